// Time spans, waits scaled for tests, and the device clock with a settable hour and minute.
#include <atomic>
#include <chrono>
#include <ctime>

#include "QuorvelTime.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {
// Atomic, so one thread may change the clock settings while others wait or read the time.
std::atomic<double> g_fTimeScale{1.0};
std::atomic<bool> g_bFixedTime{false};
std::atomic<int> g_nFixedHour{0};
std::atomic<int> g_nFixedMinute{0};
}  // namespace

namespace sim {

void setTime(int hour, int minute)
{
    g_nFixedHour = hour;
    g_nFixedMinute = minute;
    // Set last: a reader that sees the flag also finds the hour and minute stored before it.
    g_bFixedTime = true;
}

void useRealTime()
{
    g_bFixedTime = false;
}

void setTimeScale(double factor)
{
    // Zero, negative and NaN factors all become 0, which makes every wait return at once.
    g_fTimeScale = factor > 0 ? factor : 0.0;
}

}  // namespace sim

QuorvelTime::QuorvelTime(long sec, long usec) : m_nSec(sec), m_nUsec(usec) {}

QuorvelTime::~QuorvelTime() {}

void QuorvelTime::wait(const QuorvelTime& span)
{
    // For example, 1 s and 500000 us at scale 0.1 give 0.15 s.
    double fSeconds = (static_cast<double>(span.m_nSec) + static_cast<double>(span.m_nUsec) / 1e6) * g_fTimeScale;
    if (fSeconds <= 0) return;
    sim::detail::pacingWait(std::chrono::duration<double>(fSeconds));
}

QVDateTime QVDeviceTime::getCurrentTime()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    QVDateTime stTime;
    stTime.year = static_cast<unsigned short>(local.tm_year + 1900);
    stTime.month = static_cast<unsigned short>(local.tm_mon + 1);
    stTime.day = static_cast<unsigned short>(local.tm_mday);
    stTime.hour = static_cast<unsigned short>(local.tm_hour);
    stTime.minute = static_cast<unsigned short>(local.tm_min);
    stTime.second = static_cast<unsigned short>(local.tm_sec);
    long long nStep = 0;
    if (sim::detail::stepNow(nStep)) {
        // The stepped clock counts from the first midnight of the run; the date moves with its days.
        // Floor division: a run may start its clock a second before its first midnight.
        const long long nOfDay = ((nStep % 86400) + 86400) % 86400;
        const long long nDay = (nStep - nOfDay) / 86400;
        stTime.day = static_cast<unsigned short>(1 + ((nDay % 28) + 28) % 28);
        stTime.hour = static_cast<unsigned short>(nOfDay / 3600);
        stTime.minute = static_cast<unsigned short>(nOfDay / 60 % 60);
        stTime.second = static_cast<unsigned short>(nOfDay % 60);
        return stTime;
    }
    if (g_bFixedTime) {
        stTime.hour = static_cast<unsigned short>(g_nFixedHour.load());
        stTime.minute = static_cast<unsigned short>(g_nFixedMinute.load());
        stTime.second = 0;
    }
    return stTime;
}
