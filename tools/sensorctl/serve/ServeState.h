// What the API's routes share: the session with every channel up, the running clock, the switch watch and
// the failures injected into the simulated ISP. Everything here is bounded in size.
#pragma once

#include <httplib.h>

#include <mutex>
#include <set>
#include <tuple>

#include "SimClock.h"
#include "SwitchWatch.h"

namespace sensorctl {
class Session;
}

namespace sensorctl::serve {

struct ServeState {
    ServeState(Session& p_objSession, int p_nChannels)
        : objSession(p_objSession), nChannels(p_nChannels), objWatch(p_objSession, p_nChannels, objClock)
    {
    }

    Session& objSession;
    const int nChannels;
    SimClock objClock;
    SwitchWatch objWatch;

    // Failures injected through the API (channel, command, option), at most kMaxFaults at once. The mutex
    // orders changes to the simulated camera's controls; no controller call is made while it is held.
    static constexpr std::size_t kMaxFaults = 64;
    std::mutex objSimMutex;
    std::set<std::tuple<int, int, int>> setFaults;
};

// Route groups, each in its own file.
void addDeviceRoutes(httplib::Server& p_objServer, ServeState& p_objState);  // device, status, style
void addParamRoutes(httplib::Server& p_objServer, ServeState& p_objState);   // params list and set
void addSchemeRoutes(httplib::Server& p_objServer, ServeState& p_objState);  // flush, revert, reset, scheme, mode
void addSimRoutes(httplib::Server& p_objServer, ServeState& p_objState);     // the simulated camera's panel

}  // namespace sensorctl::serve
