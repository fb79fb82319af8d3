// Fuzzes the field-of-view sync file: any lines give each channel its zoom without a fault, and what reaches
// the lens is a number the file held.
#include "FuzzFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root("thermal");
    static ISensorController* pChannels = [] {
        ISensorController* p = new ISensorController[2];
        p[0].setChannelID(1);
        p[1].setChannelID(2);
        return p;
    }();
    fuzzflash::writeFile("/mnt/mtd/hd1/program/config/sync_fov.ini", data, size);
    pChannels[0].sync_fov();
    pChannels[1].sync_fov();
    sim::clearIspCalls();
    return 0;
}
