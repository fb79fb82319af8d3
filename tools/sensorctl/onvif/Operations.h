// The ONVIF operations: one table of namespace, name, access class and handler.
#pragma once

#include <string>
#include <vector>

#include "OnvifContext.h"

namespace sensorctl::onvif {

enum class Access {
    kPreAuth,  // answered without credentials
    kRead,     // reads the device or media state
    kActuate,  // changes it
};

// A handler answers the content of the answer's Body, or throws FaultError.
using Handler = std::string (*)(OnvifContext& p_objContext, const SoapElement& p_objRequest);

struct Operation {
    const char* szNs;
    const char* szName;
    Access eAccess;
    Handler pHandler;
};

// The operation the Body's first element names; nullptr when none.
const Operation* findOperation(const std::string& p_strNs, const std::string& p_strName);

// The handlers, one file per service.
std::string getSystemDateAndTime(OnvifContext&, const SoapElement&);
std::string getServices(OnvifContext&, const SoapElement&);
std::string getCapabilities(OnvifContext&, const SoapElement&);
std::string getDeviceInformation(OnvifContext&, const SoapElement&);
std::string getScopes(OnvifContext&, const SoapElement&);
std::string getHostname(OnvifContext&, const SoapElement&);
std::string getDeviceServiceCapabilities(OnvifContext&, const SoapElement&);

std::string getProfiles(OnvifContext&, const SoapElement&);
std::string getProfile(OnvifContext&, const SoapElement&);
std::string getVideoSources(OnvifContext&, const SoapElement&);
std::string getVideoSourceConfigurations(OnvifContext&, const SoapElement&);
std::string getStreamUri(OnvifContext&, const SoapElement&);
std::string getSnapshotUri(OnvifContext&, const SoapElement&);
std::string getMediaServiceCapabilities(OnvifContext&, const SoapElement&);

std::string getImagingServiceCapabilities(OnvifContext&, const SoapElement&);
std::string getImagingSettings(OnvifContext&, const SoapElement&);
std::string setImagingSettings(OnvifContext&, const SoapElement&);
std::string getOptions(OnvifContext&, const SoapElement&);
std::string getMoveOptions(OnvifContext&, const SoapElement&);
std::string move(OnvifContext&, const SoapElement&);
std::string stop(OnvifContext&, const SoapElement&);
std::string getStatus(OnvifContext&, const SoapElement&);
std::string getPresets(OnvifContext&, const SoapElement&);
std::string getCurrentPreset(OnvifContext&, const SoapElement&);
std::string setCurrentPreset(OnvifContext&, const SoapElement&);

// The device's service list for GetServices and GetCapabilities: namespace, path, version.
struct ServiceEntry {
    const char* szNs;
    const char* szPath;
    int nMajor;
    int nMinor;
};
extern const ServiceEntry kServices[3];

// The device's scopes, for GetScopes and discovery.
std::vector<std::string> deviceScopes(const OnvifContext& p_objContext);
// Capabilities of the Media and Imaging services, for their GetServiceCapabilities and GetServices.
void mediaCapabilities(XmlOut& p_objOut, int p_nProfiles);
void imagingCapabilities(XmlOut& p_objOut);

}  // namespace sensorctl::onvif
