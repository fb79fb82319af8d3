// The namespaces the services read and write, and the prefixes answers declare for them.
#pragma once

namespace sensorctl::onvif::ns {

constexpr const char* kSoapEnv = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSchema = "http://www.onvif.org/ver10/schema";
constexpr const char* kDevice = "http://www.onvif.org/ver10/device/wsdl";
constexpr const char* kMedia = "http://www.onvif.org/ver10/media/wsdl";
constexpr const char* kImaging = "http://www.onvif.org/ver20/imaging/wsdl";
constexpr const char* kError = "http://www.onvif.org/ver10/error";
constexpr const char* kSecurity = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kSecurityUtility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char* kPasswordDigest =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr const char* kAddressing2005 = "http://www.w3.org/2005/08/addressing";
constexpr const char* kAddressing2004 = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr const char* kDiscovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr const char* kNetworkVideo = "http://www.onvif.org/ver10/network/wsdl";

}  // namespace sensorctl::onvif::ns
