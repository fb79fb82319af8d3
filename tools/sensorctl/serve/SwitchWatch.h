// The last scheme switch of each channel and why it happened, for the page's status bar. A watcher thread
// notices the sensor thread's own switches; the API notes the ones it asks for. One record per channel.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "SimClock.h"

namespace sensorctl {
class Session;
}

namespace sensorctl::serve {

class SwitchWatch {
public:
    SwitchWatch(Session& p_objSession, int p_nChannels, const SimClock& p_objClock, std::shared_mutex& p_objResetGuard);
    ~SwitchWatch();  // stops the watcher; call before the channels go down
    SwitchWatch(const SwitchWatch&) = delete;
    SwitchWatch& operator=(const SwitchWatch&) = delete;

    // Before the API changes the scheme itself: a switch to p_nScheme seen next on the channel carries this
    // reason instead of the one the status gives.
    void expect(int p_nChannel, int p_nScheme, const std::string& p_strReason);
    // Looks at the channel now, so that a switch the API just made is on record before it answers.
    void settle(int p_nChannel) { observe(p_nChannel); }
    // {from, to, clock: {hour, minute, second}, reason}, or null before the first switch.
    nlohmann::json last(int p_nChannel) const;

private:
    struct Record {
        int nSeen = -1;  // scheme as last seen
        bool bSwitched = false;
        int nFrom = -1, nTo = -1;
        SimClock::Reading stAt{};
        std::string strReason;
        int nExpected = -1;  // scheme and reason given by expect(), used once
        std::string strExpected;
    };
    void watch();
    void observe(int p_nChannel);

    Session& m_objSession;
    const SimClock& m_objClock;
    std::shared_mutex& m_objResetGuard;
    // Orders whole observations (read the scheme, then record it), so that an older reading never lands after
    // a newer one. Taken before the controller's lock, never inside it.
    std::mutex m_objObserve;
    mutable std::mutex m_objMutex;  // guards m_vecRecords only; never held while calling the controller
    std::vector<Record> m_vecRecords;
    std::condition_variable m_objWake;
    bool m_bQuit = false;
    std::thread m_objThread;
};

}  // namespace sensorctl::serve
