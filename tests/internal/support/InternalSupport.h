// What the suites that reach the controller's internals share: the test-access friend, and stores and key
// maps built without init.
#pragma once

#include <vector>

#include "SensorTestSupport.h"
#include "TestAccess.h"

namespace sensortest {

// Builds a controller's store from a factory row (same code that init uses), row 0 current.
void buildStore(ISensorController& c, const std::vector<KeyVal>& factory, u32 schemeSum);

}  // namespace sensortest

namespace bringup {

inline std::vector<KeyVal> rowOf(ISensorController& c, u32 scheme)
{
    const KeyVal* p = TA::store(c)[scheme];
    return std::vector<KeyVal>(p, p + TA::keyValSum(c));
}

// A store (and the key map) built without init for a unit test, released at the end of the scope.
class ScopedStore {
public:
    ScopedStore(ISensorController& c, const std::vector<KeyVal>& factory, u32 schemes) : m_c(c)
    {
        sensortest::buildStore(c, factory, schemes);
        c.buildKeyCmdMap();
    }
    ~ScopedStore()
    {
        m_c.releaseKeyCmdMap();
        m_c.releaseSchemeStore();
    }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

private:
    ISensorController& m_c;
};

}  // namespace bringup
