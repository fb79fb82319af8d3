// Fuzzes the ISP's answers: dynamic command lists and their counts, range records and their item counts,
// stored values and the camera version text. A channel brought up on them, its ranges, its version text and
// its sensor check neither fault nor read past a record.
#include <cstring>

#include "FuzzFlash.h"

namespace {

// Reads the input front to back; past its end every number is 0.
struct Reader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t byte()
    {
        if (0 == n) return 0;
        --n;
        return *p++;
    }
    int word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int>(v);
    }
    int cmd() { return byte() | (byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    Reader in{data, size};
    std::vector<int> vecCmds;
    while (in.more()) {
        switch (in.byte() % 5) {
            case 0: {  // a dynamic command with its default, type and items
                const int nCmd = in.cmd();
                const int nDefault = in.word();
                const int nType = in.byte();
                std::vector<int> vecItems(in.byte() % 80);
                for (int& item : vecItems) item = in.word();
                sim::ispSetDynamic(0, nCmd, nDefault, vecItems, nType);
                vecCmds.push_back(nCmd);
                break;
            }
            case 1:
                sim::ispSetDynamicCount(0, static_cast<unsigned int>(in.word()));
                break;
            case 2: {
                const int nCmd = in.cmd();
                sim::ispSetItemsCount(0, nCmd, in.word());
                break;
            }
            case 3: {
                std::vector<unsigned char> vecText(in.byte() % 64);
                for (unsigned char& c : vecText) c = in.byte();
                sim::ispSetRawText(0, 2496, vecText);
                break;
            }
            default: {
                const int nCmd = in.cmd();
                sim::ispSetValue(0, nCmd, in.word());
                break;
            }
        }
    }
    sim::VideoModule video;
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(fuzzflash::module());
    for (int nCmd : vecCmds) {
        int nDefault = 0;
        std::string strRange;
        c.getSensorParamRange(nCmd, nDefault, strRange);
    }
    std::string strText;
    c.getCameraVerInf(strText);
    strText = "(2816)";
    c.SensorCheck(strText);
    c.uinit();
    sim::ispReset();
    sim::clearCommands();
    return 0;
}
