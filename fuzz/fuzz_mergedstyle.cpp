// Fuzzes the merged style as getAllParameters reads it back from "/tmp": any text there (deep, cut, binary)
// gives a listing without a fault and without waiting.
#include "FuzzFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    static sim::VideoModule video;
    static ISensorController* pChannel = [] {
        ISensorController* p = new ISensorController;
        p->setChannelID(1);
        p->setVideoStreamModule(&video);
        p->init(fuzzflash::module());
        return p;
    }();
    fuzzflash::writeFile("/tmp/merge_style_ch1.xml", data, size);
    std::string strOut;
    pChannel->getAllParameters(strOut);
    sim::clearIspCalls();
    return 0;
}
