// The conformance walk of one channel: its own checks (factory set, first boot, scheme windows, tabs,
// factory reset) and the walk of every key of its factory set, on a flash root laid afresh from the profile.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/CheckResult.h"
#include "core/Profile.h"

namespace sensorctl {
namespace check {

struct ChannelCheckOptions {
    std::vector<u32> vecKeys;          // only these keys; empty: every key of the factory set
    std::function<void()> fnIspSetUp;  // runs after every reset of the simulated ISP; may be empty
};

// The walk of several channels of one profile, each on its own flash root in a directory of p_strRootParent.
// p_vecChannels: host channel numbers (1-based). p_strRootParent: an existing directory in which each channel
// gets a flash root of its own, removed after its walk.
CheckReport checkProfile(const Profile& p_objProfile, const std::vector<int>& p_vecChannels,
                         const std::string& p_strRootParent, const ChannelCheckOptions& p_objOptions);

// p_strRoot: an empty directory for the channel's flash root.
ChannelReport checkChannel(const Profile& p_objProfile, int p_nHostChannel, const std::string& p_strRoot,
                           const ChannelCheckOptions& p_objOptions);

}  // namespace check
}  // namespace sensorctl
