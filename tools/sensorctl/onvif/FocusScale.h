// The simulated lens motor's travel and its scale to the 0..1 positions of focus moves. serve sets the motor up
// with these limits, so that the two always agree.
#pragma once

#include <algorithm>
#include <cmath>

namespace sensorctl::onvif {

constexpr int kFocusNearSteps = 0;
constexpr int kFocusFarSteps = 1000;
// Steps per second: a full travel takes two seconds, long enough for a client to see MOVING.
constexpr int kFocusStepsPerSecond = 500;
// A move's Speed is the fraction of that speed it runs at, from this slowest one to 1 (the default).
constexpr double kSlowestFocusSpeed = 0.01;

inline int fractionToSteps(double p_fFraction)
{
    return static_cast<int>(std::lround(p_fFraction * (kFocusFarSteps - kFocusNearSteps)));
}

inline double stepsToFraction(int p_nSteps)
{
    return std::clamp(static_cast<double>(p_nSteps - kFocusNearSteps) / (kFocusFarSteps - kFocusNearSteps), 0.0, 1.0);
}

}  // namespace sensorctl::onvif
