// Internal to the simulated camera: state shared between its source files.
#pragma once

#include <atomic>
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

// The stepped clock (SimStepClock.cpp). stepWait: while the clock is stepped, a GThread body's wait lasts the
// span in simulated time (or until stop); false when the clock is not stepped and nothing was waited.
bool stepWait(std::chrono::duration<double> span, const std::atomic<bool>& stop);
void stepBodyBegins();
void stepBodyEnds();
void stepWakeAll();  // a stop was asked: waits look at their flag again
// The simulated second while the clock is stepped; false otherwise.
bool stepNow(long long& p_nSecond);

// The light model (SimLight.cpp), told of the ISP's sets and asked for its gets, under the ISP's lock.
void lightOnSet(int channel, int cmd, const unsigned char* arg, size_t size);
// True when the model answers this get (the day/night state and the lights of a channel with a scene).
bool lightAnswersGet(int channel, int cmd, unsigned char* arg, size_t size);
void lightOnIspReset();
}  // namespace detail
}  // namespace sim
