// The lens's focus motor: a target per channel, approached at the motor's speed (or the fraction of it the
// channel's moves were given) in real time within the limits.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "SimState.h"
#include "sim/Sim.h"

namespace {

constexpr int kFocusNear = 1553;
constexpr int kFocusFar = 1554;
constexpr int kFocusPosition = 1552;

using Steady = std::chrono::steady_clock;

// Kept above zero so that a move at the slowest fraction still arrives in the end.
constexpr double kSlowestFraction = 0.01;

struct Motion {
    // Fractional, so a move restarted between two steps keeps the part of a step already
    // travelled.
    double fFrom = 0;
    int nTarget = 0;
    Steady::time_point objStart;
    double fSpeed = 1;  // fraction of the motor's speed
};

struct FocusModel {
    std::mutex lock;
    // Empty while no motor is fitted: focusSet then ignores moves and focusGet leaves the answer
    // to its caller.
    std::optional<sim::FocusMotor> optMotor;
    std::map<int, Motion> mapMotions;
    std::map<int, double> mapSpeeds;  // the fraction a channel's next moves run at
};

FocusModel& model()
{
    static FocusModel s_objModel;
    return s_objModel;
}

// The position is computed from elapsed time on each query; no thread moves the motor. From 0 to
// target 100 at 50 steps per second and fraction 0.5, two seconds give a travel of 50 and so
// position 50; after four seconds the travel covers the distance and the target itself is
// returned.
double positionNow(const sim::FocusMotor& p_stMotor, const Motion& p_stMotion, Steady::time_point p_objNow)
{
    const double fTravel = std::chrono::duration<double>(p_objNow - p_stMotion.objStart).count() *
                           std::max(1, p_stMotor.nStepsPerSecond) * p_stMotion.fSpeed;
    const double fDistance = p_stMotion.nTarget - p_stMotion.fFrom;
    if (std::fabs(fDistance) <= fTravel) return p_stMotion.nTarget;
    return p_stMotion.fFrom + (fDistance > 0 ? fTravel : -fTravel);
}

}  // namespace

namespace sim {

namespace detail {

void focusSet(int channel, int cmd, int value)
{
    if (kFocusPosition != cmd && kFocusNear != cmd && kFocusFar != cmd) return;
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.optMotor) return;
    const FocusMotor& stMotor = *m.optMotor;
    const Steady::time_point objNow = Steady::now();
    auto [it, bNew] = m.mapMotions.try_emplace(channel);
    Motion& stMotion = it->second;
    if (bNew) stMotion = {static_cast<double>(stMotor.nNear), stMotor.nNear, objNow};
    // Must be worked out before the motion is overwritten, since it needs the old start, target
    // and speed.
    const double fFrom = positionNow(stMotor, stMotion, objNow);
    int nTarget = value;
    // Near and far steps count from the target, not the present position, so quick repeats add up
    // while the motor is still moving. A zero value adds no step but still restarts the motion
    // from where the motor is.
    if (kFocusNear == cmd) nTarget = stMotion.nTarget - (value ? stMotor.nStep : 0);
    if (kFocusFar == cmd) nTarget = stMotion.nTarget + (value ? stMotor.nStep : 0);
    stMotion.fFrom = fFrom;
    stMotion.nTarget = std::clamp(nTarget, stMotor.nNear, stMotor.nFar);
    stMotion.objStart = objNow;
    const auto itSpeed = m.mapSpeeds.find(channel);
    // The speed is fixed when a move starts; a later setFocusSpeed changes only the moves after
    // it.
    stMotion.fSpeed = itSpeed == m.mapSpeeds.end() ? 1.0 : itSpeed->second;
}

bool focusGet(int channel, int cmd, int& value)
{
    // Near and far have no position to report, so reading them falls through to the stored ISP
    // values.
    if (kFocusPosition != cmd) return false;
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.optMotor) return false;
    auto it = m.mapMotions.find(channel);
    value = it == m.mapMotions.end()
                ? m.optMotor->nNear
                : static_cast<int>(std::lround(positionNow(*m.optMotor, it->second, Steady::now())));
    return true;
}

// Channels read as standing at the near limit again; the motor and the speed fractions are kept.
void focusReset()
{
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mapMotions.clear();
}

}  // namespace detail

void setFocusMotor(const FocusMotor& motor)
{
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.optMotor = motor;
    m.mapMotions.clear();
    m.mapSpeeds.clear();
}

void setFocusSpeed(int channel, double fraction)
{
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    // A NaN is no fraction: it runs at full speed rather than never arriving.
    m.mapSpeeds[channel] = std::isnan(fraction) ? 1.0 : std::clamp(fraction, kSlowestFraction, 1.0);
}

void clearFocusMotor()
{
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.optMotor.reset();
    m.mapMotions.clear();
    m.mapSpeeds.clear();
}

FocusMotorState focusMotorState(int channel)
{
    FocusModel& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.optMotor) return {0, 0, false};
    auto it = m.mapMotions.find(channel);
    if (it == m.mapMotions.end()) return {m.optMotor->nNear, m.optMotor->nNear, false};
    const int nPosition = static_cast<int>(std::lround(positionNow(*m.optMotor, it->second, Steady::now())));
    // Moving is judged on the rounded position: at 99.6 with target 100 the motor already counts
    // as arrived.
    return {nPosition, it->second.nTarget, nPosition != it->second.nTarget};
}

}  // namespace sim
