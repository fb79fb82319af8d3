// The watcher reads each channel's scheme through the controller's public call (its own lock), then records
// under the watch's own mutex, which is never held together with the controller's. The observation lock is
// always taken first and the controller never calls back into the watch, so the order cannot invert.
#include "SwitchWatch.h"

#include <chrono>

#include "ServeState.h"
#include "core/Session.h"

namespace sensorctl::serve {

namespace {
const auto kWatchEvery = std::chrono::milliseconds(50);
}

SwitchWatch::SwitchWatch(Session& p_objSession, int p_nChannels, const SimClock& p_objClock,
                         std::shared_mutex& p_objResetGuard)
    : m_objSession(p_objSession),
      m_objClock(p_objClock),
      m_objResetGuard(p_objResetGuard),
      m_vecRecords(static_cast<size_t>(p_nChannels))
{
    for (int nChannel = 1; nChannel <= p_nChannels; ++nChannel) {
        int nScheme = -1;
        m_objSession.controller(nChannel).getParamScheme(nScheme);
        m_vecRecords[static_cast<size_t>(nChannel - 1)].nSeen = nScheme;
    }
    m_objThread = std::thread([this] { watch(); });
}

SwitchWatch::~SwitchWatch()
{
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        m_bQuit = true;
    }
    m_objWake.notify_all();
    m_objThread.join();
}

void SwitchWatch::expect(int p_nChannel, int p_nScheme, const std::string& p_strReason)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    Record& stRec = m_vecRecords.at(static_cast<size_t>(p_nChannel - 1));
    stRec.nExpected = p_nScheme;
    stRec.strExpected = p_strReason;
}

nlohmann::json SwitchWatch::last(int p_nChannel) const
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    const Record& stRec = m_vecRecords.at(static_cast<size_t>(p_nChannel - 1));
    if (!stRec.bSwitched) return nullptr;
    return {{"from", stRec.nFrom},
            {"to", stRec.nTo},
            {"clock", {{"hour", stRec.stAt.hour}, {"minute", stRec.stAt.minute}, {"second", stRec.stAt.second}}},
            {"reason", stRec.strReason}};
}

void SwitchWatch::observe(int p_nChannel)
{
    std::lock_guard<std::mutex> objObserving(m_objObserve);
    int nScheme = -1;
    m_objSession.controller(p_nChannel).getParamScheme(nScheme);
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        Record& stRec = m_vecRecords[static_cast<size_t>(p_nChannel - 1)];
        if (nScheme == stRec.nSeen) return;
        stRec.nFrom = stRec.nSeen;
        stRec.nTo = stRec.nSeen = nScheme;
        stRec.stAt = m_objClock.now();
        stRec.bSwitched = true;
        stRec.strReason = nScheme == stRec.nExpected ? stRec.strExpected : std::string();
        stRec.nExpected = -1;
        stRec.strExpected.clear();
        if (!stRec.strReason.empty()) return;
    }
    // A switch the sensor thread made: the controller's status says what it follows now.
    const nlohmann::json objStatus = statusOf(m_objSession, m_objResetGuard, p_nChannel);
    const std::string strReason = objStatus.value("reason", std::string("sensor thread"));
    std::lock_guard<std::mutex> objLock(m_objMutex);
    Record& stRec = m_vecRecords[static_cast<size_t>(p_nChannel - 1)];
    if (stRec.nTo == nScheme && stRec.strReason.empty()) stRec.strReason = strReason;
}

void SwitchWatch::watch()
{
    std::unique_lock<std::mutex> objLock(m_objMutex);
    while (!m_bQuit) {
        const int nChannels = static_cast<int>(m_vecRecords.size());
        objLock.unlock();
        for (int nChannel = 1; nChannel <= nChannels; ++nChannel) observe(nChannel);
        objLock.lock();
        m_objWake.wait_for(objLock, kWatchEvery);
    }
}

}  // namespace sensorctl::serve
