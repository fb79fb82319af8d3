// The watcher polls with a short timeout so that it also ends when the server stops for another reason.
#include "StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace sensorctl::serve {

namespace {
sigset_t stopSet()
{
    sigset_t stSet;
    sigemptyset(&stSet);
    sigaddset(&stSet, SIGINT);
    sigaddset(&stSet, SIGTERM);
    return stSet;
}
}  // namespace

StopSignals::StopSignals(std::function<void()> p_fnOnStop) : m_fnOnStop(std::move(p_fnOnStop))
{
    const sigset_t stSet = stopSet();
    pthread_sigmask(SIG_BLOCK, &stSet, nullptr);
    m_objWatcher = std::thread([this] {
        const sigset_t stWait = stopSet();
        const timespec stPoll = {0, 100 * 1000 * 1000};
        while (!m_bQuit) {
            const int nSignal = sigtimedwait(&stWait, nullptr, &stPoll);
            if (nSignal > 0) {
                m_nSignal = nSignal;
                m_fnOnStop();
                return;
            }
        }
    });
}

StopSignals::~StopSignals()
{
    m_bQuit = true;
    if (m_objWatcher.joinable()) m_objWatcher.join();
}

}  // namespace sensorctl::serve
