// The ISP gate and the simple handlers: lens lock, busy gates, forced shutter, notifications.
#include "InternalSupport.h"

using namespace sensortest;

namespace {

// The tests call the handlers directly, without init. Controllers are local to each test and are
// given a pointer to the video module, which as a fixture member outlives them.
class HandlerTest : public ::testing::Test {
protected:
    FlashRoot root;
    sim::VideoModule video;

    // Switches the lens lock through the public setter; the other fields of the parameter keep
    // their defaults.
    void lock(ISensorController& c, bool on)
    {
        SensorZoomFocusParam p;
        p.setLockZoomFocusEnable(on);
        c.setSensorZoomFocusParam(p);
    }
};

TEST_F(HandlerTest, IaCmdSendsToTheZeroBasedChannel)
{
    ISensorController c;
    c.setChannelID(2);
    int v = 50;
    EXPECT_EQ(0, c.doIaCmd(34, IA_CMD_OPT_SET, &v));
    ASSERT_EQ(1u, sim::ispCalls().size());
    EXPECT_EQ(1, sim::ispCalls()[0].channel);
    EXPECT_EQ(34, sim::ispCalls()[0].cmd);
    EXPECT_EQ(50, sim::ispValue(1, 34));
    // An ISP error code must come back unchanged, here -4.
    sim::ispFail(1, 34, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-4, c.doIaCmd(34, IA_CMD_OPT_SET, &v));
}

TEST_F(HandlerTest, LensLockDropsCommandsFrom1536To1616)
{
    ISensorController c;
    lock(c, true);
    // The stored 900 differs from the -7 used below, so a read that reached the ISP can be told
    // from one that was dropped.
    sim::ispSetValue(0, 1552, 900);
    // Both ends of the locked range are included: 1536 and 1616 are dropped, while their
    // neighbours 1535 and 1617 pass. A dropped command also returns 0, so only the call log shows
    // the difference.
    struct Case {
        u32 cmd;
        bool sent;
    } cases[] = {{1535, true}, {1536, false}, {1569, false}, {1606, false}, {1616, false}, {1617, true}};
    for (const Case& k : cases) {
        sim::clearIspCalls();
        int v = 1;
        EXPECT_EQ(0, c.doIaCmd(k.cmd, IA_CMD_OPT_SET, &v)) << k.cmd;
        EXPECT_EQ(k.sent, !sim::ispCalls().empty()) << k.cmd;
    }
    // A locked read leaves its target as it was.
    int pos = -7;
    EXPECT_EQ(0, c.doIaCmd(1552, IA_CMD_OPT_GET, &pos));
    EXPECT_EQ(-7, pos);
    lock(c, false);
    EXPECT_EQ(0, c.doIaCmd(1552, IA_CMD_OPT_GET, &pos));
    EXPECT_EQ(900, pos);
}

TEST_F(HandlerTest, BusyMaskDropsUserAndShutterCommands)
{
    // Bits 0x01, 0x08, 0x10 and 0x20 each block on their own, while 0x02 and 0x04 do not, even
    // together as 0x06. An idle row expects two calls, one from each handler; a busy row expects
    // none, though both handlers still return 0.
    struct Case {
        u32 status;
        bool busy;
    } cases[] = {{0x00, false}, {0x01, true}, {0x02, false}, {0x04, false},
                 {0x08, true},  {0x10, true}, {0x20, true},  {0x06, false}};
    for (const Case& k : cases) {
        ISensorController c;
        TA::status(c) = k.status;
        sim::clearIspCalls();
        int v = 1;
        EXPECT_EQ(0, c.doIaCmd_User(1569, 0, &v));
        EXPECT_EQ(0, c.doIaCmdShutter(8211, 0, &v));
        EXPECT_EQ(k.busy ? 0u : 2u, sim::ispCalls().size()) << std::hex << k.status;
    }
}

TEST_F(HandlerTest, ForcedShutterPassesOnceWhileBusy)
{
    ISensorController c;
    TA::status(c) = ISensorController::STATUS_SWITCHING;
    // The flag is used up by the first command, so of two identical commands sent while switching
    // only one reaches the ISP.
    TA::forceShutterCmd(c) = true;
    int v = 3;
    c.doIaCmdShutter(8211, 0, &v);
    c.doIaCmdShutter(8211, 0, &v);
    EXPECT_EQ(1u, callsOf(8211).size());
    EXPECT_FALSE(TA::forceShutterCmd(c));
}

TEST_F(HandlerTest, AutoFocusOnceRules)
{
    // With a lens, value 1 is sent and value 0 is dropped unless the camera is thermal. Without a
    // lens nothing is sent in either row, and the thermal flag does not change that.
    struct Case {
        bool lens, thermal;
        int value;
        bool sent;
    } cases[] = {
        {true, false, 0, false},  {true, false, 1, true},  {true, true, 0, true},
        {false, false, 1, false}, {false, true, 0, false},
    };
    for (const Case& k : cases) {
        ISensorController c;
        TA::hasLensId(c) = k.lens;
        TA::thermal(c) = k.thermal;
        sim::clearIspCalls();
        int v = k.value;
        EXPECT_EQ(0, c.doIaCmd_User(KEY_AUTO_FOCUS_ONCE, 0, &v));
        EXPECT_EQ(k.sent, !sim::ispCalls().empty()) << k.lens << k.thermal << k.value;
    }
}

TEST_F(HandlerTest, HiddenWdrCachesZeroAndSendsNothing)
{
    ISensorController c;
    c.setVideoStreamModule(&video);
    TA::showWdr(c) = false;
    // The handler writes through the pointer: the caller's 2 becomes 0, so the caller sees the
    // value in force and not the one it asked for.
    int v = 2;
    EXPECT_EQ(0, c.doHwdr(2368, 0, &v));
    EXPECT_EQ(0, v);
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_TRUE(video.notices().empty());
}

TEST_F(HandlerTest, WdrBracketsTheChangeAndReturnsTheModuleResult)
{
    ISensorController c;
    c.setVideoStreamModule(&video);
    sim::ispFail(0, 2368, 0, -1);
    // Both sides fail with different codes, so the returned 9 can only come from the module and
    // not from the ISP's -1.
    video.failNotify(2368, 9);
    int v = 2;
    std::string out = captureStdout([&] { EXPECT_EQ(9, c.doHwdr(2368, 0, &v)); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed."));  // the ISP failure is only reported
    auto n = video.notices();
    ASSERT_EQ(3u, n.size());
    // Key 2370 goes to 0 before the change and back to 1 after it. The closing notice is sent even
    // though the ISP call and the 2368 notice both failed; without it 2370 would stay at 0.
    EXPECT_EQ((std::vector<int>{2370, 0, 2368, 2, 2370, 1}),
              (std::vector<int>{n[0].key, n[0].value, n[1].key, n[1].value, n[2].key, n[2].value}));
}

TEST_F(HandlerTest, NotificationHandlers)
{
    ISensorController c;
    c.setVideoStreamModule(&video);
    int v = 5;
    // Image adjustment: ISP first, then the module with the value read back.
    EXPECT_EQ(0, c.doImageAdjust(2436, 0, &v));
    EXPECT_EQ(1u, callsOf(2436).size());
    // Anti-shake: module then ISP; a failed notice is reported, the ISP result returned.
    video.failNotify(2416, 3);
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.doDIS(2416, 0, &v)); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed."));
    EXPECT_EQ(1u, callsOf(2416).size());
    // Panorama tuning and the test keys never reach the ISP and never fail.
    video.failNotify(9001, 3);
    captureStdout([&] { EXPECT_EQ(0, c.doIaCmd_PanoTuning(9001, 0, &v)); });
    video.failNotify(190, 3);
    EXPECT_EQ(0, c.test_debugParam(190, 0, &v));
    EXPECT_TRUE(callsOf(9001).empty());
    EXPECT_TRUE(callsOf(190).empty());
    // One notice from each of the four handlers; a notice that fails is still recorded.
    EXPECT_EQ(4u, video.notices().size());
}

TEST_F(HandlerTest, ImageAdjustNotifiesAfterTheIspAntiShakeBefore)
{
    ISensorController c;
    c.setVideoStreamModule(&video);
    // The preset values reveal the order of steps. The adjustment notice carries 11, read from the
    // ISP first, while the anti-shake notice carries the caller's 5 and the 12 arrives only
    // afterwards.
    sim::ispSetValue(0, 2436, 11);
    sim::ispSetValue(0, 2416, 12);
    int adjust = 5, shake = 5;
    EXPECT_EQ(0, c.doImageAdjust(2436, IA_CMD_OPT_GET, &adjust));
    EXPECT_EQ(0, c.doDIS(2416, IA_CMD_OPT_GET, &shake));
    EXPECT_EQ(12, shake);
    // A refused image adjustment is only reported: the module's answer is the result.
    sim::ispFail(0, 2439, IA_CMD_OPT_SET, -1);
    video.failNotify(2439, 4);
    int v = 1;
    std::string out = captureStdout([&] { EXPECT_EQ(4, c.doImageAdjust(2439, IA_CMD_OPT_SET, &v)); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed."));
    auto n = video.notices();
    ASSERT_EQ(3u, n.size());
    // The last notice carries 1, the value the ISP refused, because the module is told whether or
    // not the set succeeded.
    EXPECT_EQ((std::vector<int>{2436, 11, 2416, 5, 2439, 1}),
              (std::vector<int>{n[0].key, n[0].value, n[1].key, n[1].value, n[2].key, n[2].value}));
}

TEST_F(HandlerTest, NoVideoModuleMeansEveryNoticeSucceeds)
{
    ISensorController c;
    int v = 1;
    // Without a module a notice returns 0, so the handlers below have no failure to report and
    // print nothing.
    EXPECT_EQ(0, c.notifyToVideo(2416, 1));
    std::string out = captureStdout([&] {
        EXPECT_EQ(0, c.doDIS(2416, 0, &v));
        EXPECT_EQ(0, c.doIaCmd_PanoTuning(9000, 0, &v));
    });
    EXPECT_EQ("", out);
}

TEST_F(HandlerTest, NotificationChannelIsOneOnDeviceType13)
{
    // The machine file is written before each controller is built because the constructor reads
    // it. Channel 2 then notifies as channel 1 on type 13 and as channel 2 on type 14.
    root.write("/mnt/mtd/code/factory_setting/machineinfo.ini", "deviceType=13\n");
    ISensorController thermal;
    thermal.setChannelID(2);
    thermal.setVideoStreamModule(&video);
    thermal.notifyToVideo(8201, 1);
    root.write("/mnt/mtd/code/factory_setting/machineinfo.ini", "deviceType=14\n");
    ISensorController second;
    second.setChannelID(2);
    second.setVideoStreamModule(&video);
    second.notifyToVideo(8201, 1);
    ASSERT_EQ(2u, video.notices().size());
    EXPECT_EQ(1, video.notices()[0].channel);
    EXPECT_EQ(2, video.notices()[1].channel);
}

TEST_F(HandlerTest, FieldOfViewRequestIsForChannelOne)
{
    ISensorController c;
    c.setChannelID(2);
    int v = 1;
    // The request lives in static members shared by every controller, so it is cleared before the
    // test and again at the end; a leftover would be seen by later tests.
    ISensorController::m_nPassKeycmd = -1;
    ISensorController::m_nChanneldDosomething = -1;
    EXPECT_EQ(0, c.doIoCrtl(8100, 0, &v));
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
    EXPECT_EQ(0, c.doIoCrtl(8104, 0, &v));
    // Key 8100 left the request alone, whereas 8104 is stored for channel 1 although the
    // controller asking is channel 2. The handler only records the request and sends nothing to
    // the ISP.
    EXPECT_EQ(8104, ISensorController::m_nPassKeycmd.load());
    EXPECT_EQ(1, ISensorController::m_nChanneldDosomething.load());
    EXPECT_TRUE(sim::ispCalls().empty());
    ISensorController::m_nPassKeycmd = -1;
    ISensorController::m_nChanneldDosomething = -1;
}

}  // namespace
