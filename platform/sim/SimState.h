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
// The file watcher re-arms under the new root and tells its owner, before setRoot returns.
void fileWatchRootMoved();

// Sleeps for the span; on a GThread's own thread the wait ends early when the thread is asked to stop.
void pacingWait(std::chrono::duration<double> span);

// The focus motor's part of the ISP (SimFocus.cpp), called by the ISP model under its lock. focusSet sees every
// set of a focus command; focusGet answers true, with the position, for a read while the motor is set up.
void focusSet(int channel, int cmd, int value);
bool focusGet(int channel, int cmd, int& value);
void focusReset();
}  // namespace detail
}  // namespace sim
