// Internal to the simulated camera: state shared between its source files.
#pragma once

#include <chrono>
#include <string>

namespace sim {
namespace detail {
// The flash root as set ("" = real root), without a trailing slash.
std::string root();
// Counts root changes, so that what was resolved under an earlier root is known to be stale.
unsigned rootGeneration();

// Sleeps for the span; on a GThread's own thread the wait ends early when the thread is asked to stop.
void pacingWait(std::chrono::duration<double> span);
}  // namespace detail
}  // namespace sim
