// Fuzzes the scheme and version files as bring-up reads them: whatever bytes the flash holds, init neither
// faults nor reads or writes past its rows, and the channel still answers, saves and comes down.
#include <algorithm>

#include "FuzzFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    if (size < 1) return 0;
    // First byte: the version file's length (0 to 8), then its bytes; the rest is spread over the four
    // scheme files in equal parts.
    const size_t nVersion = std::min<size_t>(data[0] % 9, size - 1);
    fuzzflash::writeFile("/mnt/mtd/code/config_file/snsversion.cfg", data + 1, nVersion);
    const uint8_t* pRest = data + 1 + nVersion;
    const size_t nRest = size - 1 - nVersion;
    for (size_t b = 0; b < 4; ++b) {
        const size_t nFrom = nRest * b / 4;
        const size_t nTo = nRest * (b + 1) / 4;
        fuzzflash::writeFile("/mnt/mtd/code/config_file/sensor1_" + std::to_string(b) + ".cfg", pRest + nFrom,
                             nTo - nFrom);
    }
    sim::VideoModule video;
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(fuzzflash::module());
    std::string strOut;
    c.getParameters("(34,2337,8000,8001)", strOut);
    c.getAllParameters(strOut);
    c.setParamScheme(1);
    c.setParameter(KEY_BRIGHTNESS, 51, true);
    c.flush();
    c.resetToLastParameters();
    c.uinit();
    sim::ispReset();
    sim::clearCommands();
    return 0;
}
