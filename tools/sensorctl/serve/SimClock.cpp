// A ticker thread keeps sim::setTime on the running clock; the sensor thread's one-second wait is scaled
// with the speed (down to 1/100) so that schedule and day/night passes keep pace with the clock.
#include "SimClock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "sim/Sim.h"

namespace sensorctl::serve {

namespace {
const int kSecondsPerDay = 24 * 60 * 60;
const double kMinTimeScale = 0.01;
const auto kTickEvery = std::chrono::milliseconds(10);

// Speeds 0 and 1 leave waits unscaled, which also keeps zero out of the division. Speed 50 gives
// 0.02; from 100 upward the floor holds the scale at 0.01.
double timeScaleFor(int p_nSpeed)
{
    if (p_nSpeed <= 1) return 1.0;
    return std::max(kMinTimeScale, 1.0 / p_nSpeed);
}
}  // namespace

SimClock::SimClock(std::optional<std::pair<int, int>> p_optStart)
{
    const time_t nNow = time(nullptr);
    struct tm stLocal = {};
    localtime_r(&nNow, &stLocal);
    if (p_optStart) {
        stLocal.tm_hour = p_optStart->first;
        stLocal.tm_min = p_optStart->second;
        stLocal.tm_sec = 0;
    }
    m_fBase = stLocal.tm_hour * 3600 + stLocal.tm_min * 60 + stLocal.tm_sec;
    m_objBaseTime = Steady::now();
    sim::setTime(stLocal.tm_hour, stLocal.tm_min);
    sim::setTimeScale(1.0);
    // Started last, because tick() reads the base, the speed and the quit flag set up before it.
    m_objTicker = std::thread([this] { tick(); });
}

SimClock::~SimClock()
{
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        m_bQuit = true;
    }
    m_objWake.notify_all();
    // Joined before the real clock returns, or a late tick could set simulated time again.
    m_objTicker.join();
    sim::setTimeScale(1.0);
    sim::useRealTime();
}

// Computed from the base on each call, so late ticks add no drift. The remainder wraps midnight:
// base 86390 plus 20 s at speed 1 reads 10.
double SimClock::secondsOfDay() const
{
    const double fElapsed = std::chrono::duration<double>(Steady::now() - m_objBaseTime).count();
    return std::fmod(m_fBase + fElapsed * m_nSpeed, kSecondsPerDay);
}

void SimClock::set(int p_nHour, int p_nMinute, int p_nSpeed)
{
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Base, start instant and speed change under one lock: with the old instant kept, time
        // already elapsed would count again at the new speed.
        m_fBase = p_nHour * 3600 + p_nMinute * 60;
        m_objBaseTime = Steady::now();
        m_nSpeed = p_nSpeed;
        sim::setTime(p_nHour, p_nMinute);
        sim::setTimeScale(timeScaleFor(p_nSpeed));
    }
    m_objWake.notify_all();
}

double SimClock::secondsNow() const
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    return secondsOfDay();
}

SimClock::Reading SimClock::now() const
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    const int nSeconds = static_cast<int>(secondsOfDay());
    // For example, 45296 s reads as 12:34:56.
    return Reading{nSeconds / 3600, nSeconds / 60 % 60, nSeconds % 60, m_nSpeed};
}

void SimClock::tick()
{
    std::unique_lock<std::mutex> objLock(m_objMutex);
    while (!m_bQuit) {
        // At speed 0 the time stays where set() put it.
        if (m_nSpeed > 0) {
            const int nSeconds = static_cast<int>(secondsOfDay());
            sim::setTime(nSeconds / 3600, nSeconds / 60 % 60);
        }
        // The wait releases the mutex to set() and the readers; a notify ends it early.
        m_objWake.wait_for(objLock, kTickEvery);
    }
}

}  // namespace sensorctl::serve
