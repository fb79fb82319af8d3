// Fuzzes the debug file: any bytes at "/tmp/Debug.sign" (huge, unterminated, binary) give a level and an
// assertion switch without a fault, and a trace at that level runs.
#include "FuzzFlash.h"
#include "SensorDiag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    fuzzflash::writeFile("/tmp/Debug.sign", data, size);
    updateDebugLevel();
    // A warning reads the level again; it never aborts, whatever the switch says.
    SENSOR_WARN("fuzz level %d\n", g_nDebugLevel.load());
    return 0;
}
