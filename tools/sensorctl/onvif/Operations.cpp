// The operation table. Dispatch is on the namespace-resolved name of the Body's first element only: real
// clients send SOAPAction wrongly or not at all.
#include "Operations.h"

#include <cstring>

#include "Namespaces.h"

namespace sensorctl::onvif {

const ServiceEntry kServices[3] = {
    {ns::kDevice, kDevicePath, 2, 40},
    {ns::kMedia, kMediaPath, 2, 40},
    {ns::kImaging, kImagingPath, 2, 40},
};

namespace {
const Operation kOperations[] = {
    {ns::kDevice, "GetSystemDateAndTime", Access::kPreAuth, getSystemDateAndTime},
    {ns::kDevice, "GetServices", Access::kPreAuth, getServices},
    {ns::kDevice, "GetServiceCapabilities", Access::kPreAuth, getDeviceServiceCapabilities},
    {ns::kDevice, "GetCapabilities", Access::kRead, getCapabilities},
    {ns::kDevice, "GetDeviceInformation", Access::kRead, getDeviceInformation},
    {ns::kDevice, "GetScopes", Access::kRead, getScopes},
    {ns::kDevice, "GetHostname", Access::kRead, getHostname},

    {ns::kMedia, "GetServiceCapabilities", Access::kPreAuth, getMediaServiceCapabilities},
    {ns::kMedia, "GetProfiles", Access::kRead, getProfiles},
    {ns::kMedia, "GetProfile", Access::kRead, getProfile},
    {ns::kMedia, "GetVideoSources", Access::kRead, getVideoSources},
    {ns::kMedia, "GetVideoSourceConfigurations", Access::kRead, getVideoSourceConfigurations},
    {ns::kMedia, "GetStreamUri", Access::kRead, getStreamUri},
    {ns::kMedia, "GetSnapshotUri", Access::kRead, getSnapshotUri},

    {ns::kImaging, "GetServiceCapabilities", Access::kPreAuth, getImagingServiceCapabilities},
    {ns::kImaging, "GetImagingSettings", Access::kRead, getImagingSettings},
    {ns::kImaging, "SetImagingSettings", Access::kActuate, setImagingSettings},
    {ns::kImaging, "GetOptions", Access::kRead, getOptions},
    {ns::kImaging, "GetMoveOptions", Access::kRead, getMoveOptions},
    {ns::kImaging, "Move", Access::kActuate, move},
    {ns::kImaging, "Stop", Access::kActuate, stop},
    {ns::kImaging, "GetStatus", Access::kRead, getStatus},
    {ns::kImaging, "GetPresets", Access::kRead, getPresets},
    {ns::kImaging, "GetCurrentPreset", Access::kRead, getCurrentPreset},
    {ns::kImaging, "SetCurrentPreset", Access::kActuate, setCurrentPreset},
};
}  // namespace

const Operation* findOperation(const std::string& p_strNs, const std::string& p_strName)
{
    for (const Operation& stOp : kOperations)
        if (p_strNs == stOp.szNs && p_strName == stOp.szName) return &stOp;
    return nullptr;
}

}  // namespace sensorctl::onvif
