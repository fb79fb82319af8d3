// Device: the camera's clock, its services and capabilities, who it is (from the profile's machine information),
// its scopes and host name.
#include <cmath>
#include <ctime>

#include "Namespaces.h"
#include "Operations.h"
#include "core/Profile.h"
#include "core/Session.h"

#ifndef SENSORCTL_VERSION
#define SENSORCTL_VERSION "0.0"
#endif

namespace sensorctl::onvif {

namespace {

// A profile's word as one path segment of a scope URI: scopes travel as a blank-separated list, so a blank (or
// any byte outside the URI's unreserved characters) in a name would split or break it.
std::string scopeSegment(const std::string& p_strWord)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (const unsigned char c : p_strWord) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || '-' == c || '.' == c ||
            '_' == c || '~' == c) {
            strOut += static_cast<char>(c);
        } else {
            strOut += '%';
            strOut += kHex[c >> 4];
            strOut += kHex[c & 0x0f];
        }
    }
    return strOut;
}

void dateTime(XmlOut& p_objOut, const char* p_szName, const struct tm& p_stTime)
{
    p_objOut.open(p_szName).open("tt:Time");
    p_objOut.leaf("tt:Hour", std::to_string(p_stTime.tm_hour))
        .leaf("tt:Minute", std::to_string(p_stTime.tm_min))
        .leaf("tt:Second", std::to_string(p_stTime.tm_sec))
        .close();
    p_objOut.open("tt:Date")
        .leaf("tt:Year", std::to_string(p_stTime.tm_year + 1900))
        .leaf("tt:Month", std::to_string(p_stTime.tm_mon + 1))
        .leaf("tt:Day", std::to_string(p_stTime.tm_mday))
        .close()
        .close();
}

std::string xaddr(const OnvifContext& p_objContext, const char* p_szPath)
{
    return p_objContext.strBaseUrl + p_szPath;
}

// The device service's own capabilities: nothing beyond what the operations above give.
void deviceCapabilities(XmlOut& p_objOut)
{
    p_objOut.open("tds:Capabilities");
    p_objOut.open("tds:Network")
        .attr("IPFilter", "false")
        .attr("ZeroConfiguration", "false")
        .attr("IPVersion6", "false")
        .attr("DynDNS", "false")
        .close();
    p_objOut.open("tds:Security")
        .attr("TLS1.2", "false")
        .attr("UsernameToken", "true")
        .attr("HttpDigest", "false")
        .close();
    p_objOut.open("tds:System")
        .attr("DiscoveryResolve", "false")
        .attr("DiscoveryBye", "false")
        .attr("RemoteDiscovery", "false")
        .attr("SystemBackup", "false")
        .attr("SystemLogging", "false")
        .attr("FirmwareUpgrade", "false")
        .close();
    p_objOut.close();
}

}  // namespace

std::string getSystemDateAndTime(OnvifContext& p_objContext, const SoapElement&)
{
    const time_t nNow = static_cast<time_t>(std::floor(p_objContext.fnCameraNow()));
    struct tm stUtc {};
    gmtime_r(&nNow, &stUtc);
    XmlOut objOut;
    objOut.open("tds:GetSystemDateAndTimeResponse").open("tds:SystemDateAndTime");
    objOut.leaf("tt:DateTimeType", "Manual").leaf("tt:DaylightSavings", "false");
    objOut.open("tt:TimeZone").leaf("tt:TZ", "UTC0").close();
    dateTime(objOut, "tt:UTCDateTime", stUtc);
    dateTime(objOut, "tt:LocalDateTime", stUtc);
    return objOut.str();
}

std::string getServices(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const SoapElement* pInclude = nullptr;
    for (const SoapElement& objChild : p_objRequest.vecChildren)
        if ("IncludeCapability" == objChild.strName) pInclude = &objChild;
    const bool bCapabilities = pInclude && ("true" == pInclude->strText || "1" == pInclude->strText);
    XmlOut objOut;
    objOut.open("tds:GetServicesResponse");
    for (const ServiceEntry& stService : kServices) {
        objOut.open("tds:Service")
            .leaf("tds:Namespace", stService.szNs)
            .leaf("tds:XAddr", xaddr(p_objContext, stService.szPath));
        if (bCapabilities) {
            objOut.open("tds:Capabilities");
            if (ns::kDevice == std::string(stService.szNs))
                deviceCapabilities(objOut);
            else if (ns::kMedia == std::string(stService.szNs))
                mediaCapabilities(objOut, p_objContext.nChannels);
            else
                imagingCapabilities(objOut);
            objOut.close();
        }
        objOut.open("tds:Version")
            .leaf("tt:Major", std::to_string(stService.nMajor))
            .leaf("tt:Minor", std::to_string(stService.nMinor))
            .close()
            .close();
    }
    return objOut.str();
}

std::string getDeviceServiceCapabilities(OnvifContext&, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("tds:GetServiceCapabilitiesResponse");
    deviceCapabilities(objOut);
    return objOut.str();
}

std::string getCapabilities(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("tds:GetCapabilitiesResponse").open("tds:Capabilities");
    objOut.open("tt:Device").leaf("tt:XAddr", xaddr(p_objContext, kDevicePath)).close();
    objOut.open("tt:Imaging").leaf("tt:XAddr", xaddr(p_objContext, kImagingPath)).close();
    objOut.open("tt:Media").leaf("tt:XAddr", xaddr(p_objContext, kMediaPath));
    objOut.open("tt:StreamingCapabilities")
        .leaf("tt:RTPMulticast", "false")
        .leaf("tt:RTP_TCP", "false")
        .leaf("tt:RTP_RTSP_TCP", "false")
        .close();
    return objOut.str();
}

std::string getDeviceInformation(OnvifContext& p_objContext, const SoapElement&)
{
    const Profile& objProfile = p_objContext.objSession.profile();
    MachineInfo objMachine = objProfile.machine();
    const std::string strModel = objMachine.getHardwareModel();
    const std::string strCode = objMachine.getHardwareCode();
    XmlOut objOut;
    objOut.open("tds:GetDeviceInformationResponse")
        .leaf("tds:Manufacturer", "sensorctl simulated camera")
        .leaf("tds:Model", strModel.empty() ? objProfile.name() : strModel)
        .leaf("tds:FirmwareVersion", SENSORCTL_VERSION)
        .leaf("tds:SerialNumber", strCode + "-" + objProfile.name())
        .leaf("tds:HardwareId", strCode.empty() ? std::to_string(objProfile.deviceType()) : strCode);
    return objOut.str();
}

std::vector<std::string> deviceScopes(const OnvifContext& p_objContext)
{
    MachineInfo objMachine = p_objContext.objSession.profile().machine();
    return {"onvif://www.onvif.org/type/video_source", "onvif://www.onvif.org/Profile/Streaming",
            "onvif://www.onvif.org/name/" + scopeSegment(p_objContext.objSession.profile().name()),
            "onvif://www.onvif.org/hardware/" + scopeSegment(objMachine.getHardwareModel()),
            "onvif://www.onvif.org/location/simulated"};
}

std::string getScopes(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("tds:GetScopesResponse");
    for (const std::string& strScope : deviceScopes(p_objContext))
        objOut.open("tds:Scopes").leaf("tt:ScopeDef", "Fixed").leaf("tt:ScopeItem", strScope).close();
    return objOut.str();
}

std::string getHostname(OnvifContext& p_objContext, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("tds:GetHostnameResponse")
        .open("tds:HostnameInformation")
        .leaf("tt:FromDHCP", "false")
        .leaf("tt:Name", "sensorctl-" + p_objContext.objSession.profile().name());
    return objOut.str();
}

}  // namespace sensorctl::onvif
