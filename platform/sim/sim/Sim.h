// Control surface of the simulated camera: flash root, clock, ISP model, video module and host commands.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VideoStreamModule.h"
// The ISP vocabulary of the recorded calls (IspCall::cmd, IspCall::opt).
#include "ia_ioctrl.h"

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
// How many calls were made since the last clear (those kept and those let go), without copying the log.
unsigned long long ispCallsMade();

// Beside the contract: raw dynamic-list answers beyond the record's bounds, for robustness tests.
void ispSetDynamicCount(int channel, unsigned int cmdCnt);                          // cmd_cnt the list reports
void ispSetItemsCount(int channel, int cmd, int itemsCnt);                          // items_cnt the range reports
void ispSetRawText(int channel, int cmd, const std::vector<unsigned char>& bytes);  // bytes written as given

// Beside the contract: a focus motor. Off until set up: a focus position set is then read back at once, as
// any value. Set up, a focus position set (1552) or a far (1554) or near (1553) step moves the lens toward its
// target at the motor's speed within its limits, and a read of 1552 answers where the lens is now. ispReset
// stops every motion; the motor stays set up until clearFocusMotor.
struct FocusMotor {
    int nNear = 0;
    int nFar = 1000;
    int nStepsPerSecond = 500;
    int nStep = 10;  // one far or near step
};
void setFocusMotor(const FocusMotor& motor);
void clearFocusMotor();
struct FocusMotorState {
    int nPosition;
    int nTarget;
    bool bMoving;
};
FocusMotorState focusMotorState(int channel);  // 0-based ISP channel; not moving when the motor is off
// The fraction of the motor's speed (0.01..1) the channel's next focus moves run at; 1 until told otherwise.
void setFocusSpeed(int channel, double fraction);

// Beside the contract: ends one failure that ispFail injected, leaving values and other failures alone.
void ispClearFail(int channel, int cmd, int opt);

// Beside the contract: the stepped clock. While it runs, the device clock shows its simulated second (counted
// from the run's first midnight) and a GThread body's waits last simulated time, so a driver can live a
// day of the camera second by second, the same way every run.
void stepClockStart(long long second);
void stepClockStop();
bool stepClockOn();
long long stepClockNow();
// Moves the clock by seconds, one at a time; before each step and after the last, waits (at most bound of
// wall time) until every GThread body is back in a wait that ends later. False when one did not come back.
bool stepClockAdvance(long long seconds, std::chrono::milliseconds bound = std::chrono::seconds(10));
bool stepClockSettle(std::chrono::milliseconds bound = std::chrono::seconds(10));

// Beside the contract: the scene light and the day/night state the ISP decides from it (platform/sim/README.md,
// "Light and day/night"). A row holds its level (0 dark to 100 bright) from its second of the day until the
// next row; the rows repeat every day.
struct LightRow {
    int second;
    int level;
};
// Gives the channel a scene (empty rows: none, and the state is a stored value again). The scene outlives
// ispReset, which is a power-up of the ISP.
void lightSetScene(int channel, const std::vector<LightRow>& rows);
struct LightState {
    bool bScene = false;   // the channel has a scene
    int nLevel = 0;        // the scene's level now
    int nMeasured = 0;     // as the sensitivity makes it
    int nDayNight = 0;     // 0 day, 1 night
    bool bIr = false;      // infrared light on
    bool bWhite = false;   // white light on
    std::string strReason; // why the state is what it is
};
LightState lightState(int channel);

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

// File faults, in the manner of a crash-testing file system: the file layer (QVFile open/read/write/close and
// sync, hostRename, hostRemove, hostSyncDir) counts its operations from faultsArm() on and can be told to fail
// one, cut one short, run out of space or lose power. Power loss puts the flash back as it would come up:
// unsynced file data dropped (or cut at a byte), an entry created, renamed or removed in a directory that was
// not synced since undone; after it every file operation and host command fails until faultsReset().
// Only files the layer touched since faultsArm() roll back; host shell commands act on the disk as they run.
enum class FileOp {
    Open,     // every QVFile::open
    Read,     // QVFile::read
    Write,    // QVFile::write
    Close,    // QVFile::close of an open file
    Sync,     // QVFile::sync
    Rename,   // hostRename
    Remove,   // hostRemove
    SyncDir,  // hostSyncDir
    Change,   // any of the above that can change the flash: open for writing, write, sync, rename, remove,
              // directory sync
    Any,      // every operation above
};
constexpr long kDropUnsynced = -1;  // power loss keeps no byte that was not synced

// Counts from zero and takes the flash as it is now for durable.
void faultsArm();
// No faults, no tracking, power on; counts and sync records cleared.
void faultsReset();
// Operations of the kind since faultsArm.
int faultCount(FileOp kind);
// The nth operation of the kind fails with errno err (default EIO), writing nothing.
void faultFailAt(FileOp kind, int n, int err = 5);
// The nth read or write of the kind moves at most bytes.
void faultShortAt(FileOp kind, int n, unsigned int bytes);
// Writes past this many more bytes move what fits and fail with ENOSPC (0: full; -1: no limit, the default).
void faultDiskSpace(long bytes);
// The nth operation of the kind is not done: power is lost there. A file's unsynced data is dropped, or with
// keepBytes >= 0 its live bytes are kept up to that many.
void faultPowerCutAt(FileOp kind, int n, long keepBytes = kDropUnsynced);
bool powerLost();
struct SyncRecord {
    FileOp op;         // Sync or SyncDir
    std::string path;  // the flash path as passed (for Sync: the path the file was opened by)
};
// Successful syncs since faultsArm, in order.
std::vector<SyncRecord> faultSyncs();

// Beside the contract: the last file operation of the flash that failed on the calling thread, with its errno,
// so that a tool can say why a save did not reach the flash. error 0: none since the last clear.
struct FileFailure {
    std::string op;    // "open", "write", "sync", "rename", "remove", "sync directory"
    std::string path;  // the flash path as the caller named it; "" where the layer does not know it
    int error = 0;
};
FileFailure lastFileFailure();
void clearFileFailure();

// Seeds the draw of the names QVFile::openUnique gives its temporaries (random by default), so that a test can
// tell the next name and plant something there first.
void seedTemporaryNames(unsigned seed);
// The file watcher (hostFileWatchStart): err != 0 makes every start fail with that errno (EMFILE as at the
// notification's limit, ENOSYS as without it) until fileWatchFail(0).
void fileWatchFail(int err);
// Reads of a file's head (hostReadFileHead) since the process started, whatever their outcome; or only those
// the calling thread made.
unsigned long fileHeadReads(bool thisThread = false);

// Host shell commands passed to sy_system: the texts exactly as passed, in order
// (they are also run, with their paths resolved inside the flash root)
std::vector<std::string> commands();
void clearCommands();
// Beside the contract: the last host command that did not succeed on the calling thread, so that a tool can
// say why. A command's own output (standard output and error together) never reaches the terminal; its first
// line is kept here, with the flash root taken out of its paths. status 0: none since the last clear.
struct CommandFailure {
    std::string command;  // as passed to sy_system
    int status = 0;       // what sy_system answered
    std::string output;   // the first line it wrote, or why it did not run: "" when it said nothing
};
CommandFailure lastCommandFailure();
void clearCommandFailure();
}  // namespace sim
