// The stepped clock: simulated seconds that only the driver moves, and the GThread bodies' waits measured in
// them, so that a day of the camera runs in seconds of wall time and every run of it is the same.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "SimState.h"
#include "sim/Sim.h"

namespace {

const long long kMicrosPerSecond = 1000000;

struct StepClock {
    std::mutex lock;
    std::condition_variable changed;  // the clock moved, a body parked or ended, a stop was asked
    bool bOn = false;
    long long nNowUs = 0;
    int nBodies = 0;                                 // GThread bodies running
    std::map<std::thread::id, long long> mapParked;  // bodies in a wait, with the moment it ends
};

StepClock& stepClock()
{
    static StepClock s_objClock;
    return s_objClock;
}

// Every body is in a wait that ends later than now.
bool settled(const StepClock& c)
{
    if (static_cast<int>(c.mapParked.size()) < c.nBodies) return false;
    for (const auto& parked : c.mapParked)
        if (parked.second <= c.nNowUs) return false;
    return true;
}

}  // namespace

namespace sim {

void stepClockStart(long long second)
{
    StepClock& c = stepClock();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.bOn = true;
        c.nNowUs = second * kMicrosPerSecond;
    }
    c.changed.notify_all();
}

void stepClockStop()
{
    StepClock& c = stepClock();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.bOn = false;
    }
    c.changed.notify_all();
}

bool stepClockOn()
{
    StepClock& c = stepClock();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.bOn;
}

long long stepClockNow()
{
    StepClock& c = stepClock();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.nNowUs / kMicrosPerSecond;
}

bool stepClockSettle(std::chrono::milliseconds bound)
{
    StepClock& c = stepClock();
    std::unique_lock<std::mutex> lock(c.lock);
    return c.changed.wait_for(lock, bound, [&c] { return settled(c); });
}

bool stepClockAdvance(long long seconds, std::chrono::milliseconds bound)
{
    StepClock& c = stepClock();
    for (long long n = 0; n < seconds; ++n) {
        {
            std::unique_lock<std::mutex> lock(c.lock);
            if (!c.bOn) return false;
            // A body still busy with the last second finishes it before the clock moves on.
            if (!c.changed.wait_for(lock, bound, [&c] { return settled(c); })) return false;
            c.nNowUs += kMicrosPerSecond;
        }
        c.changed.notify_all();
    }
    return stepClockSettle(bound);
}

namespace detail {

bool stepWait(std::chrono::duration<double> span, const std::atomic<bool>& stop)
{
    StepClock& c = stepClock();
    std::unique_lock<std::mutex> lock(c.lock);
    if (!c.bOn) return false;
    const long long nEnd = c.nNowUs + static_cast<long long>(span.count() * kMicrosPerSecond);
    const std::thread::id self = std::this_thread::get_id();
    c.mapParked[self] = nEnd;
    c.changed.notify_all();
    c.changed.wait(lock, [&] { return !c.bOn || c.nNowUs >= nEnd || stop.load(); });
    c.mapParked.erase(self);
    return true;
}

void stepBodyBegins()
{
    StepClock& c = stepClock();
    std::lock_guard<std::mutex> guard(c.lock);
    ++c.nBodies;
}

void stepBodyEnds()
{
    StepClock& c = stepClock();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        --c.nBodies;
    }
    c.changed.notify_all();
}

void stepWakeAll()
{
    StepClock& c = stepClock();
    {
        std::lock_guard<std::mutex> guard(c.lock);
    }
    c.changed.notify_all();
}

bool stepNow(long long& p_nSecond)
{
    StepClock& c = stepClock();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.bOn) return false;
    p_nSecond = c.nNowUs / kMicrosPerSecond;
    return true;
}

}  // namespace detail
}  // namespace sim
