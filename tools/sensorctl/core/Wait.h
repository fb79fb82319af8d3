// Waiting, in real time, for the sensor thread to do what the simulated state asks of it.
#pragma once

#include <chrono>
#include <functional>

namespace sensorctl {

// Polls p_fnDone every millisecond until it answers true or the timeout passes; its last answer.
bool waitUntil(const std::function<bool()>& p_fnDone, std::chrono::milliseconds p_objTimeout = std::chrono::seconds(3));

}  // namespace sensorctl
