#include "core/SimCamera.h"

#include "ISensorController.h"
#include "sim/Sim.h"

namespace sensorctl {

const std::vector<DynamicOffer>& dynamicOffer()
{
    // This sensor tops out at 1/1000 s and runs 25 or 30 frames a second.
    static const std::vector<DynamicOffer> s_vecOffer = {
        {KEY_MAX_SHUTTER, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {KEY_SENSOR_FPS, 25, {25, 30}},
    };
    return s_vecOffer;
}

void offerDynamicLists(int p_nChannel)
{
    for (const DynamicOffer& stOffer : dynamicOffer())
        sim::ispSetDynamic(p_nChannel - 1, static_cast<int>(stOffer.nCmd), stOffer.nDefault, stOffer.vecItems);
}

}  // namespace sensorctl
