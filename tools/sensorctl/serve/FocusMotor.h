// The simulated lens's focus motor while serve runs: a finite speed, so that a focus move takes time and
// ONVIF's GetStatus sees MOVING, within the travel the focus moves are scaled to.
#pragma once

#include "onvif/FocusScale.h"
#include "sim/Sim.h"

namespace sensorctl::serve {

class FocusMotor {
public:
    FocusMotor()
    {
        sim::FocusMotor stMotor;
        stMotor.nNear = onvif::kFocusNearSteps;
        stMotor.nFar = onvif::kFocusFarSteps;
        stMotor.nStepsPerSecond = onvif::kFocusStepsPerSecond;
        sim::setFocusMotor(stMotor);
    }
    ~FocusMotor() { sim::clearFocusMotor(); }
    FocusMotor(const FocusMotor&) = delete;
    FocusMotor& operator=(const FocusMotor&) = delete;
};

}  // namespace sensorctl::serve
