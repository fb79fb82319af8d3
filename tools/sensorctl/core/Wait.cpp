/*
 * Polls a condition on the calling thread against a steady-clock deadline.
 */
#include "core/Wait.h"

#include <thread>

namespace sensorctl {

bool waitUntil(const std::function<bool()>& p_fnDone, std::chrono::milliseconds p_objTimeout)
{
    const auto tEnd = std::chrono::steady_clock::now() + p_objTimeout;
    while (!p_fnDone()) {
        // Asked once more, since it may have turned true meanwhile.
        if (std::chrono::steady_clock::now() >= tEnd) return p_fnDone();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace sensorctl
