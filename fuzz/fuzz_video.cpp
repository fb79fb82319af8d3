// Fuzzes the video module's answers: the stream list, the limited-frames WDR record, busy answers and the
// result of every notice. A channel brought up on them, set key by key and asked for its UI style neither
// faults nor waits without end.
#include <mutex>

#include "FuzzFlash.h"
#include "SensorKeyVal.h"

namespace {

class FuzzVideo : public VideoStreamModule {
public:
    FuzzVideo(const uint8_t* p_pData, size_t p_nSize) : m_pData(p_pData), m_nSize(p_nSize) {}

    int getAVStreamParams(std::vector<AVStreamParam>& p_vecStreams) override
    {
        p_vecStreams.resize(byte() % 8);
        for (AVStreamParam& stream : p_vecStreams) {
            stream.setVideoEncoderType(word());
            stream.setVideoHeight(word());
        }
        return static_cast<int8_t>(byte());
    }
    int notifySensorParam(int, int, int) override { return static_cast<int8_t>(byte()); }
    int getLimitedFramesWDRModeParam(int, LimitedFramesWDRModeParam& p_objParam) override
    {
        p_objParam.setLimitFramesModeId(word());
        p_objParam.setLimitWdr(word());
        p_objParam.setLDCSupport(word());
        p_objParam.setLDCSwitch(word());
        return static_cast<int8_t>(byte());
    }
    // Busy as the input says, then never again: the module's answers are finite.
    int isBusy() override { return byte() & 1; }

    // The input's next bytes; 0 once it is used up.
    uint8_t byte()
    {
        // The sensor thread asks too.
        std::lock_guard<std::mutex> guard(m_objLock);
        if (0 == m_nSize) return 0;
        --m_nSize;
        return *m_pData++;
    }
    int word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int>(v);
    }

private:
    std::mutex m_objLock;
    const uint8_t* m_pData;
    size_t m_nSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    FuzzVideo video(data, size);
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(fuzzflash::module());
    std::string strAll;
    c.getAllParameters(strAll);
    std::vector<KeyVal> vecRow(256);
    u32 nRow = 0;
    keyval_str2st(strAll, vecRow.data(), &nRow, static_cast<u32>(vecRow.size()));
    for (u32 i = 0; i < nRow; ++i) c.setParameter(static_cast<int>(vecRow[i].key), video.word() % 256, true);
    c.getUIStyleFile();
    c.uinit();
    sim::ispReset();
    sim::clearCommands();
    return 0;
}
