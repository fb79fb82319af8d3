// Control surface of the simulated camera: flash root, clock, ISP model, video module and host commands.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VideoStreamModule.h"

namespace sim {
// Flash root: every absolute path the library opens, tests, deletes or names in a host command
// resolves under this directory. "" (the default) is the real root.
void setRoot(const std::string& dir);
std::string resolve(const std::string& path);  // root + path

// Clock and waits
void setTime(int hour, int minute);  // local time that QVDeviceTime::getCurrentTime reports
void useRealTime();
void setTimeScale(double factor);  // QuorvelTime::wait sleeps factor x the span; 1.0 default

// The simulator's logs (ISP calls, video notices) are rings: past their capacity the oldest entry goes.
// The default holds everything a test run does; a long benchmark or soak run may set a smaller one.
constexpr size_t kDefaultLogCapacity = size_t(1) << 20;

// ISP, per 0-based channel
struct IspCall {
    int channel;
    int cmd;
    int opt;
    std::vector<unsigned char> arg;
    int result;
    int value() const;
};
std::vector<IspCall> ispCalls();  // every ia_ioctrl_v2 call in order, failed ones included;
                                  // arg = the bytes passed in; value() = its first 32-bit word
void clearIspCalls();
void ispReset();                                    // values, dynamic lists, failures, texts and calls
void ispSetValue(int channel, int cmd, int value);  // what a get of cmd answers
int ispValue(int channel, int cmd);                 // last value set (or ispSetValue'd)
void ispSetDynamic(int channel, int cmd, int defaultValue, const std::vector<int>& items, int paramType = 0);
void ispFail(int channel, int cmd, int opt, int result);         // that call answers result, writing nothing
                                                                 // into its argument, until ispReset
void ispSetText(int channel, int cmd, const std::string& text);  // text records, e.g. the camera version

// Beside the contract: the call log's capacity (0 keeps no calls) and how many calls it let go since the
// last clear.
void setIspCallCapacity(size_t calls);
size_t ispCallCapacity();
unsigned long long ispCallsDropped();

// Beside the contract: raw dynamic-list answers beyond the record's bounds, for robustness tests.
void ispSetDynamicCount(int channel, unsigned int cmdCnt);                          // cmd_cnt the list reports
void ispSetItemsCount(int channel, int cmd, int itemsCnt);                          // items_cnt the range reports
void ispSetRawText(int channel, int cmd, const std::vector<unsigned char>& bytes);  // bytes written as given

// Video module
class VideoModule : public VideoStreamModule {
public:
    struct Notice {
        int channel;
        int key;
        int value;
    };
    std::vector<Notice> notices() const;
    void clearNotices();
    void failNotify(int key, int result);  // notifySensorParam(.., key, ..) answers result
    void setStreams(const std::vector<std::pair<int, int>>& encoderTypeAndHeight);
    void setWdr(int modeId, int limitWdr, int ldcSupport, int ldcSwitch);
    void setBusy(int times);  // isBusy answers busy this many times, then not

    int getAVStreamParams(std::vector<AVStreamParam>& p_vecStreams) override;
    int notifySensorParam(int channel, int key, int value) override;
    int getLimitedFramesWDRModeParam(int channel, LimitedFramesWDRModeParam& p_objParam) override;
    int isBusy() override;
    int busyPolls() const;  // how many times isBusy was asked
    // The notices are a ring of this capacity (0 keeps none), like the ISP call log.
    void setNoticeCapacity(size_t notices);
    unsigned long long noticesDropped() const;

private:
    mutable std::mutex m_objLock;
    std::deque<Notice> m_deqNotices;
    size_t m_nNoticeCapacity = kDefaultLogCapacity;
    unsigned long long m_nNoticesDropped = 0;
    std::vector<std::pair<int, int>> m_vecFailures;
    std::vector<std::pair<int, int>> m_vecStreams;
    int m_anWdr[4] = {0, 0, 0, 0};
    int m_nBusy = 0;
    int m_nBusyPolls = 0;
};

// Host shell commands passed to sy_system: the texts exactly as passed, in order
// (they are also run, with their paths resolved inside the flash root)
std::vector<std::string> commands();
void clearCommands();
}  // namespace sim
