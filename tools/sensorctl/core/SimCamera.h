// What the simulated ISP offers beyond storing values: the dynamic parameter lists of a few commands, so that
// the adjusted style shows what a real ISP's lists do to the merged style (combo items removed, defaults
// taken from the ISP). Set for a channel before it is brought up.
#pragma once

#include <vector>

#include "HostTypes.h"

namespace sensorctl {

struct DynamicOffer {
    u32 nCmd;
    int nDefault;
    std::vector<int> vecItems;
};

// The offer of every channel; a style without one of these elements is left as it is.
const std::vector<DynamicOffer>& dynamicOffer();
// Loads the offer into the simulated ISP for one channel.
void offerDynamicLists(int p_nChannel);

}  // namespace sensorctl
