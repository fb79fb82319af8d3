/*
 * Lets a test fill the scheme store directly, then makes row 0 current.
 */
#include "InternalSupport.h"

namespace sensortest {

void buildStore(ISensorController& c, const std::vector<KeyVal>& factory, u32 schemeSum)
{
    c.buildSchemeStore(factory.data(), static_cast<u32>(factory.size()), schemeSum);
    TA::curScheme(c) = 0;
}

}  // namespace sensortest
