// The golden session: one scripted run on a device profile, written down as the ISP calls, the video-module
// notices, the query answers and the final flash files it produces, so that an internal change can be
// shown to leave all of them as they were.
#pragma once

#include <string>
#include <vector>

namespace golden {

// Environment variable that makes the golden suite write the recordings instead of comparing them. Set it
// only for a deliberate behaviour change, and review the diff of tests/data/golden/ it produces.
constexpr const char* kRegenerateEnv = "SENSOR_GOLDEN_REGENERATE";

// Device profiles of the source tree's devices/ directory, sorted by name.
std::vector<std::string> profiles();

// Runs the session on a fresh flash root laid from the profile and returns the recording, one line per
// fact. Steps are headed by "step <name>" lines so that a difference can be placed.
std::vector<std::string> record(const std::string& p_strProfile);

// Source tree path of a profile's recording.
std::string recordingPath(const std::string& p_strProfile);

}  // namespace golden
