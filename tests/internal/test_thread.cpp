// One pass of the sensor thread: pacing, the pending field-of-view request, the day/night and schedule
// switches, the LPR regime, and keeping apart from the locked operations.
#include <chrono>
#include <future>
#include <thread>

#include "InternalSupport.h"

using namespace sensortest;

namespace {

// Drives the sensor thread's work one pass at a time by calling sensorThread() directly, with the
// clock, the ISP and the flash simulated. A test sets the mode flags, the windows, the status bits
// and the current row, runs a pass, and then looks at the current row and at what was sent. Rows
// differ in brightness only, 50 + 10 * row, so a brightness of 70 means that row 2 was applied.
// The pending request lives in static members shared by all controllers, so the fixture clears it
// before and after each test.
const u32 kSchemeSum = 4;
const char* const kSyncFile = "/mnt/mtd/hd1/program/config/sync_fov.ini";

class ThreadTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;

    void SetUp() override
    {
        c.buildKeyCmdMap();
        // The mode and the four window keys must stay first and in this order, because window()
        // writes positions 1 to 4 of a row directly. A window from 00:00 to 00:00 holds no time,
        // so no row is scheduled until a test opens one. The stored day/night mode is 2 so that
        // the 0 sent by the LPR variant stands out.
        buildStore(c,
                   row({{KEY_SCHEME_MODE, 0},
                        {KEY_SCHEME_START_HOUR, 0},
                        {KEY_SCHEME_START_MIN, 0},
                        {KEY_SCHEME_END_HOUR, 0},
                        {KEY_SCHEME_END_MIN, 0},
                        {KEY_BRIGHTNESS, 50},
                        {KEY_DN_MODE, 2}}),
                   kSchemeSum);
        // Rows differ in brightness only.
        for (u32 i = 0; i <= kSchemeSum; ++i) c.setKeyValToCache(i, KEY_BRIGHTNESS, 50 + 10 * i, true);
        // The LPR working array init would allocate; the controller releases it with the store and the map.
        TA::lprKeyVal(c) = new KeyVal[170]();
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
        sim::setTime(13, 0);
        sim::clearIspCalls();
    }
    // The static members outlive the controller, and a request left in them could be picked up by
    // the next test's pass.
    void TearDown() override
    {
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
    }

    // The scheme mode as init leaves it: the flags, and the mode key in every row (a full switch applies it).
    void schemeMode(u32 mode)
    {
        // Mode 1 follows the schedule, mode 2 follows day/night, and 0 switches both off.
        TA::scheduleSwitch(c) = 1 == mode;
        TA::dnSwitch(c) = 2 == mode;
        for (u32 i = 0; i <= kSchemeSum; ++i) c.setKeyValToCache(i, KEY_SCHEME_MODE, mode, true);
    }
    void dayNightMode() { schemeMode(2); }
    void scheduleMode(bool lpr)
    {
        schemeMode(1);
        TA::lprMode(c) = lpr;
    }
    // Opens a window on whole hours in one row: window(2, 10, 12) makes row 2 the scheduled one
    // from 10:00 until just before 12:00. Equal hours close it.
    void window(u32 scheme, u32 sh, u32 eh)
    {
        KeyVal* r = TA::store(c)[scheme];
        r[1].value = sh;
        r[2].value = 0;
        r[3].value = eh;
        r[4].value = 0;
    }
    // Collects the values in the order sent, whatever the ISP channel; a test that cares about the
    // channel has to check it on the calls.
    std::vector<int> sent(int cmd)
    {
        std::vector<int> out;
        for (const auto& call : callsOf(cmd, IA_CMD_OPT_SET)) out.push_back(call.value());
        return out;
    }
};

TEST_F(ThreadTest, PassWaitsOneSecondUnlessResetting)
{
    sim::setTimeScale(0.1);  // one second of the pass is 100 ms here
    auto timed = [this] {
        auto t0 = std::chrono::steady_clock::now();
        c.sensorThread();
        return std::chrono::steady_clock::now() - t0;
    };
    // The bounds leave slack around the 100 ms wait: at least 90 ms when the pass waits, and under
    // 50 ms when the resetting bit makes it skip the wait.
    EXPECT_GE(timed(), std::chrono::milliseconds(90));
    TA::status(c) = ISensorController::STATUS_RESETTING;
    EXPECT_LT(timed(), std::chrono::milliseconds(50));
}

TEST_F(ThreadTest, PendingSyncIsServedEvenWithParamModeZero)
{
    root.write(kSyncFile, "zoom1=120,\n");
    dayNightMode();
    sim::ispSetValue(0, IA_CMD_DN_STATE, 1);  // would choose row 1
    // Parameter mode 0 stops the switching but not the request. The zoom of 120 is sent and the
    // request cleared, while the row stays 0 although the state is night.
    TA::paramMode(c) = 0;
    ISensorController::m_nPassKeycmd = KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV;
    ISensorController::m_nChanneldDosomething = 1;
    captureStdout([&] { EXPECT_EQ(0, c.sensorThread()); });
    EXPECT_EQ(std::vector<int>{120}, sent(KEY_MZ_POSITION));
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
    EXPECT_EQ(-1, ISensorController::m_nChanneldDosomething.load());
    EXPECT_EQ(0, TA::curScheme(c).load());
    EXPECT_TRUE(sent(KEY_BRIGHTNESS).empty());
}

TEST_F(ThreadTest, PendingRequests)
{
    root.write(kSyncFile, "zoom1=120,\nzoom2=80,\n");
    struct Case {
        const char* name;
        int camera;
        int cmd;
        int channel;
        bool cleared;
        std::vector<int> zoom;  // sent to the ISP channel camera - 1
    } cases[] = {
        {"another channel's request is left alone", 1, 8104, 2, false, {}},
        {"another command is cleared unserved", 1, 1234, 1, true, {}},
        {"served on channel 2's own thread", 2, 8104, 2, true, {80}},
    };
    // Both members must match before anything is sent. A request for another channel stays for
    // that channel's own pass, while one for this channel is used up even if its command is not
    // known. Camera 2 takes zoom2 from the file and sends 80 to ISP channel 1.
    for (const Case& k : cases) {
        TA::cameraId(c) = k.camera;
        sim::clearIspCalls();
        ISensorController::m_nPassKeycmd = k.cmd;
        ISensorController::m_nChanneldDosomething = k.channel;
        captureStdout([&] { c.sensorThread(); });
        EXPECT_EQ(k.cleared ? -1 : k.cmd, ISensorController::m_nPassKeycmd.load()) << k.name;
        EXPECT_EQ(k.cleared ? -1 : k.channel, ISensorController::m_nChanneldDosomething.load()) << k.name;
        std::vector<int> zoom;
        for (const auto& call : callsOf(KEY_MZ_POSITION, IA_CMD_OPT_SET)) {
            EXPECT_EQ(k.camera - 1, call.channel) << k.name;
            zoom.push_back(call.value());
        }
        EXPECT_EQ(k.zoom, zoom) << k.name;
    }
}

TEST_F(ThreadTest, DayNightModeFollowsTheIspState)
{
    dayNightMode();
    // State 0 means row 0 and anything else row 1. A failed read counts as day, so the first case
    // leaves row 1 for row 0. Parameters are sent only if the row changes.
    struct Case {
        const char* name;
        int state;  // -1: the read fails
        int current;
        int expected;
        bool sends;
    } cases[] = {
        {"failed read selects row 0", -1, 1, 0, true}, {"night while row 1 is current sends nothing", 1, 1, 1, false},
        {"night selects row 1", 1, 0, 1, true},        {"day while row 0 is current sends nothing", 0, 0, 0, false},
        {"any nonzero state is night", 5, 0, 1, true},
    };
    for (const Case& k : cases) {
        // Clears the read failure set by the first case, which would otherwise hide the states of
        // the later ones.
        sim::ispReset();
        if (k.state < 0)
            sim::ispFail(0, IA_CMD_DN_STATE, IA_CMD_OPT_GET, -1);
        else
            sim::ispSetValue(0, IA_CMD_DN_STATE, k.state);
        TA::curScheme(c) = k.current;
        TA::lastScheme(c) = -1;
        sim::clearIspCalls();
        c.sensorThread();
        EXPECT_EQ(k.expected, TA::curScheme(c).load()) << k.name;
        EXPECT_EQ(k.sends, !sent(KEY_BRIGHTNESS).empty()) << k.name;
    }
}

TEST_F(ThreadTest, ScheduleModeSwitchesToTheWindowRowAndBackToRowZero)
{
    scheduleMode(false);
    window(2, 10, 12);
    TA::curScheme(c) = 0;
    sim::setTime(11, 0);
    c.sensorThread();
    EXPECT_EQ(2, TA::curScheme(c).load());
    EXPECT_EQ(std::vector<int>{70}, sent(KEY_BRIGHTNESS));

    sim::clearIspCalls();
    c.sensorThread();  // already current
    // No call at all, not even a read: in schedule mode the pass decides from the clock and the
    // stored windows.
    EXPECT_TRUE(sim::ispCalls().empty());

    // The end of a window is exclusive: at 12:00 the 10:00-12:00 window no longer holds, and with
    // no other window open the pass falls back to row 0.
    sim::setTime(12, 0);
    c.sensorThread();
    EXPECT_EQ(0, TA::curScheme(c).load());
    EXPECT_EQ(std::vector<int>{50}, sent(KEY_BRIGHTNESS));
}

// A window holds the present time and the state is night, so either mode would switch; with both
// flags off, the pass does not even read the state.
TEST_F(ThreadTest, NeitherModeSwitchesNothing)
{
    window(2, 10, 12);
    sim::setTime(11, 0);
    sim::ispSetValue(0, IA_CMD_DN_STATE, 1);
    c.sensorThread();
    EXPECT_EQ(0, TA::curScheme(c).load());
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(ThreadTest, LprRegimeFollowsItsTable)
{
    scheduleMode(true);
    // Actions told apart by what reaches the ISP: the LPR variant sends the day/night mode as 0, a full
    // switch sends the stored 2, a difference switch only the brightness.
    enum Action { kNothing, kLpr, kFull, kDiff };
    // The last value tells the regime, not the row: 0 is outside any window, 1 inside one, and 255
    // neither so far. Outside, the day/night state picks the row, and the LPR variant is sent if
    // the regime or the row changed. Entering a window sends a full switch even if its row is
    // already current, as with last 0 and window row 0, which ends with 1. Inside, a new row needs
    // only the differences.
    struct Case {
        u32 last;
        int windowRow;  // -1: no window holds the present time
        int dnState;
        int current;
        Action action;
        int expected;
        u32 newLast;
    } cases[] = {
        {255, -1, 1, 1, kLpr, 1, 0},  {1, -1, 0, 0, kLpr, 0, 0},   {0, -1, 0, 0, kNothing, 0, 0},
        {0, -1, 1, 0, kLpr, 1, 0},    {255, 1, 0, 1, kFull, 1, 1}, {0, 0, 1, 0, kFull, 0, 1},
        {1, 1, 0, 1, kNothing, 1, 1}, {1, 1, 0, 0, kDiff, 1, 1},
    };
    for (const Case& k : cases) {
        // Closes the window opened by the case before, so that at most one row holds 11:00.
        for (u32 i = 0; i < kSchemeSum; ++i) window(i, 0, 0);
        if (k.windowRow >= 0) window(static_cast<u32>(k.windowRow), 10, 12);
        sim::setTime(11, 0);
        // In the window cases this state points to the other row, so the expected row also shows
        // that an open window wins over day/night.
        sim::ispSetValue(0, IA_CMD_DN_STATE, k.dnState);
        TA::lastSchedule(c) = k.last;
        TA::curScheme(c) = k.current;
        sim::clearIspCalls();
        c.sensorThread();
        const std::string name = "last " + std::to_string(k.last) + " window " + std::to_string(k.windowRow) +
                                 " current " + std::to_string(k.current);
        EXPECT_EQ(k.expected, TA::curScheme(c).load()) << name;
        EXPECT_EQ(k.newLast, TA::lastSchedule(c)) << name;
        const std::vector<int> dnMode = sent(KEY_DN_MODE);
        const std::vector<int> brightness = sent(KEY_BRIGHTNESS);
        switch (k.action) {
            case kNothing:
                EXPECT_TRUE(dnMode.empty() && brightness.empty()) << name;
                break;
            case kLpr:
                EXPECT_EQ(std::vector<int>{0}, dnMode) << name;
                EXPECT_EQ(std::vector<int>{50 + 10 * k.expected}, brightness) << name;
                break;
            case kFull:
                EXPECT_EQ(std::vector<int>{2}, dnMode) << name;
                EXPECT_EQ(std::vector<int>{50 + 10 * k.expected}, brightness) << name;
                break;
            case kDiff:
                EXPECT_TRUE(dnMode.empty()) << name;
                EXPECT_EQ(std::vector<int>{50 + 10 * k.expected}, brightness) << name;
                break;
        }
        u32 stored = 0;
        // The LPR variant sends 0 to the ISP but must not store it: the row keeps its 2, which a
        // later full switch sends again.
        c.getKeyValFromCache(static_cast<u32>(k.expected), KEY_DN_MODE, stored);
        EXPECT_EQ(2u, stored) << name;
    }
}

TEST_F(ThreadTest, HoldBitsStopEverySwitch)
{
    sim::ispSetValue(0, IA_CMD_DN_STATE, 1);
    window(2, 10, 12);
    sim::setTime(11, 0);
    for (u32 bit : {ISensorController::STATUS_RESETTING, ISensorController::STATUS_REVERTING,
                    ISensorController::STATUS_SWITCHING}) {
        // Each mode has a switch waiting: row 1 for night, row 2 for the window with and without
        // LPR. A single hold bit must stop it, and the last schedule must stay 255 so that the
        // change is still seen once the bit is gone.
        for (int mode = 0; mode < 3; ++mode) {
            if (0 == mode) dayNightMode();
            if (1 == mode) scheduleMode(false);
            if (2 == mode) scheduleMode(true);
            TA::curScheme(c) = 0;
            TA::lastSchedule(c) = 255;
            TA::status(c) = bit;
            sim::clearIspCalls();
            c.sensorThread();
            EXPECT_EQ(0, TA::curScheme(c).load()) << bit << " mode " << mode;
            EXPECT_EQ(255u, TA::lastSchedule(c)) << bit << " mode " << mode;
            EXPECT_TRUE(sent(KEY_BRIGHTNESS).empty()) << bit << " mode " << mode;
        }
    }
}

TEST_F(ThreadTest, SwitchIsLeftToALaterPassWhileTheMutexIsHeld)
{
    sim::ispSetValue(0, IA_CMD_DN_STATE, 1);
    window(2, 10, 12);
    sim::setTime(11, 0);
    for (int mode = 0; mode < 2; ++mode) {
        if (0 == mode) dayNightMode();
        if (1 == mode) scheduleMode(true);
        TA::curScheme(c) = 0;
        TA::lastSchedule(c) = 255;
        sim::clearIspCalls();

        std::promise<void> locked, release;
        std::thread holder([&] {
            TA::mutex(c).Lock(__FILE__, __LINE__);
            locked.set_value();
            release.get_future().wait();
            TA::mutex(c).Unlock(__FILE__, __LINE__);
        });
        // The pass may start only once the holder really has the mutex; otherwise it could switch
        // before the lock is taken.
        locked.get_future().wait();
        // The pass runs on its own thread so that a pass blocking on the mutex fails the test, not hangs it.
        auto pass = std::async(std::launch::async, [this] { return c.sensorThread(); });
        // Five seconds leave ample room for the pass's own one-second wait, so a timeout means
        // that it is blocked.
        const bool returned = std::future_status::ready == pass.wait_for(std::chrono::seconds(5));
        EXPECT_TRUE(returned) << "the pass blocked on the mutex, mode " << mode;
        // A pass that has not returned may still be changing this state, so it is read only after
        // the pass has finished.
        if (returned) {
            EXPECT_EQ(0, TA::curScheme(c).load()) << mode;
            EXPECT_EQ(255u, TA::lastSchedule(c)) << mode;
            EXPECT_TRUE(sent(KEY_BRIGHTNESS).empty()) << mode;
        }
        // The release must come before the join and the get: the holder waits for it, and a
        // blocked pass could not finish without it.
        release.set_value();
        holder.join();
        pass.get();
        if (!returned) return;

        // The skipped switch is not lost. The unchanged row and last schedule make the next pass
        // decide the same again and switch, to row 1 for night or row 2 for the window.
        c.sensorThread();
        EXPECT_EQ(0 == mode ? 1 : 2, TA::curScheme(c).load()) << mode;
        EXPECT_FALSE(sent(KEY_BRIGHTNESS).empty()) << mode;
    }
}

TEST_F(ThreadTest, DirectPassDuringAFactoryResetNeitherBlocksNorSwitches)
{
    // A reset holds the mutex on its own thread while init runs the pass directly, with bit 0x08 set.
    dayNightMode();
    sim::ispSetValue(0, IA_CMD_DN_STATE, 1);
    TA::status(c) = ISensorController::STATUS_RESETTING;
    TA::mutex(c).Lock(__FILE__, __LINE__);
    // The mutex is held by the calling thread itself, so a pass that waited for another thread to
    // release it would never return.
    EXPECT_EQ(0, c.sensorThread());
    TA::mutex(c).Unlock(__FILE__, __LINE__);
    EXPECT_EQ(0, TA::curScheme(c).load());
    EXPECT_TRUE(sent(KEY_BRIGHTNESS).empty());
}

}  // namespace
