// What the ONVIF operations work on: the session with its channels up, the camera's clock, the addresses the
// answers name, and the hooks through which the server sees what ONVIF changed.
#pragma once

#include <functional>
#include <shared_mutex>
#include <string>

#include "SoapTree.h"
#include "SoapWriter.h"

namespace sensorctl {
class Session;
}

namespace sensorctl::onvif {

struct OnvifContext {
    Session& objSession;
    int nChannels;
    // Held shared for every operation: a factory reset from the page holds it exclusively.
    std::shared_mutex& objResetGuard;
    // The camera's clock in seconds since the epoch (UTC), as GetSystemDateAndTime reports it.
    std::function<double()> fnCameraNow;
    // "http://127.0.0.1:8080": the base of every service address.
    std::string strBaseUrl;
    // Told when an operation makes a scheme current, so that the page's switch log names ONVIF.
    std::function<void(int p_nChannel, int p_nScheme)> fnSchemeChosen;
};

// Paths of the three services.
constexpr const char* kDevicePath = "/onvif/device_service";
constexpr const char* kMediaPath = "/onvif/media_service";
constexpr const char* kImagingPath = "/onvif/imaging_service";

// What an operation fails with: thrown by a handler, answered as the fault.
struct FaultError {
    Fault stFault;
};

// The channel a video source token names ("VideoSource_1" is channel 1); throws the NoSource fault otherwise.
int channelOfSource(const OnvifContext& p_objContext, const std::string& p_strToken);
std::string sourceToken(int p_nChannel);
std::string profileToken(int p_nChannel);
// The channel of a media profile token ("Profile_1"); throws the NoProfile fault otherwise.
int channelOfProfile(const OnvifContext& p_objContext, const std::string& p_strToken);

// A module's detail or parameters field "(name=N)"; p_nDefault when absent or not a positive number.
int moduleField(const std::string& p_strText, const char* p_szName, int p_nDefault);

// The child of that name, nullptr when there is none; a second one throws a fault: the request would say two
// things, and a reader in front of the camera could act on the other one.
const SoapElement* onlyChild(const SoapElement& p_objParent, const std::string& p_strName);
// The required child (onlyChild); throws a fault naming the missing element otherwise.
const SoapElement& requireChild(const SoapElement& p_objParent, const std::string& p_strName);

}  // namespace sensorctl::onvif
