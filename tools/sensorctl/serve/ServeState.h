// What the API's routes share: the session with every channel up, the running clock, the switch watch and
// the failures injected into the simulated ISP. Everything here is bounded in size.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <shared_mutex>
#include <tuple>

#include "HttpRoutes.h"
#include "SimClock.h"
#include "SwitchWatch.h"
#include "core/Session.h"

namespace sensorctl::serve {

struct ServeState {
    ServeState(Session& p_objSession, int p_nChannels)
        : objSession(p_objSession),
          nChannels(p_nChannels),
          objClock(p_objSession.fixedClock()),
          objWatch(p_objSession, p_nChannels, objClock, objResetGuard)
    {
    }

    Session& objSession;
    const int nChannels;
    std::shared_mutex objResetGuard;  // see statusOf
    SimClock objClock;
    SwitchWatch objWatch;

    // Failures injected through the API (channel, command, option), at most kMaxFaults at once. The mutex
    // orders changes to the simulated camera's controls; no controller call is made while it is held.
    static constexpr std::size_t kMaxFaults = 64;
    std::mutex objSimMutex;
    std::set<std::tuple<int, int, int>> setFaults;
};

// The status document of a channel. It reads the scheme windows through a call the library leaves unlocked
// (judgeCurScheme), while a factory reset frees and rebuilds those rows under the controller's lock: a reset
// holds the guard exclusively, every status read shared. The guard is always taken before any controller
// call and never while one is held, and the controller never calls back into the server, so no order inverts.
nlohmann::json statusOf(Session& p_objSession, std::shared_mutex& p_objResetGuard, int p_nChannel);

// Route groups, each in its own file.
void addDeviceRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState);  // device, status, style
void addParamRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState);   // params list and set
void addSchemeRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState);  // flush, revert, reset, scheme, mode
void addSimRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState);     // the simulated camera's panel
void addDayRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState);     // the Day view's simulated day

}  // namespace sensorctl::serve
