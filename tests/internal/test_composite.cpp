// Composite handlers: the day/night records built from the current scheme, mirror and beaway acting on each other.
#include <cstring>

#include "InternalSupport.h"

using namespace sensortest;

namespace {

// Drives the controller's handlers for day/night thresholds (145, 146, 154), day/night times (149
// to 152), mirror (2384) and beaway (2385) against a simulated ISP and video module. Each test
// first fills the controller's store, then sets a key through setParameter or calls a handler
// directly. It then compares three results: the record the ISP received, the notices the video
// module received and the value left in the cached row. The store has to be filled before a
// handler runs, because the fields that are not being set come from it.
class CompositeTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the controller goes before the video module it
    // points to, and the flash root goes last.
    FlashRoot root;
    sim::VideoModule video;
    ISensorController c;

    void SetUp() override
    {
        c.setVideoStreamModule(&video);
        // These tests never call init, so the key map is built by hand here and released in
        // TearDown.
        c.buildKeyCmdMap();
        sim::clearIspCalls();
    }
    void TearDown() override
    {
        // The flag is set outside the controller, so a test that turns it off would change the
        // tests after it if it were not put back.
        setshowBeawayFalg(true);
        c.releaseKeyCmdMap();
        c.releaseSchemeStore();
    }
    // Drops the old store before building the new one, so a loop can call this for each case. A
    // key left out of records is missing from the row, which some cases rely on.
    void store(const std::vector<std::pair<u32, u32>>& records)
    {
        c.releaseSchemeStore();
        buildStore(c, row(records), 2);
    }
    u32 val(u32 key)
    {
        // If the lookup writes nothing, this odd value comes back and matches none of the expected
        // ones.
        u32 v = 0xdeadbeef;
        c.getKeyValFromCache(0, key, v);
        return v;
    }
    // The 32-bit words of the one record sent with cmd.
    std::vector<u32> record(int cmd)
    {
        auto calls = callsOf(cmd, IA_CMD_OPT_SET);
        EXPECT_EQ(1u, calls.size()) << cmd;
        // The count check above does not stop the test, so an empty result is returned before
        // calls[0] is touched. The caller's comparison then fails as well.
        if (calls.empty()) return {};
        std::vector<u32> words(calls[0].arg.size() / 4);
        memcpy(words.data(), calls[0].arg.data(), words.size() * 4);
        return words;
    }
    // Flattens the notices to key, value, key, value, so one vector comparison checks their order
    // and number along with their contents.
    std::vector<int> noticeList()
    {
        std::vector<int> out;
        for (const auto& n : video.notices()) {
            out.push_back(n.key);
            out.push_back(n.value);
        }
        return out;
    }
};

// The field of the key being set comes from the argument and the other two from the row: setting
// 145 to 30 over cached 10, 60, 2 sends 30, 60, 2.
TEST_F(CompositeTest, DayNightThresholdRecords)
{
    struct Case {
        std::vector<std::pair<u32, u32>> cached;
        u32 key, value;
        std::vector<u32> sent;  // d2n_thr, n2d_thr, dn_sensitivity
    } cases[] = {
        {{{145, 10}, {146, 60}, {154, 2}}, 145, 30, {30, 60, 2}},
        {{{145, 10}, {146, 60}, {154, 2}}, 146, 70, {10, 70, 2}},
        {{{145, 10}, {146, 60}, {154, 2}}, 154, 3, {10, 60, 3}},
        // Keys missing from the row fill their fields with 0.
        {{{34, 1}}, 145, 30, {30, 0, 0}},
        {{{34, 1}}, 154, 4, {0, 0, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.key << "=" << k.value);
        // Rebuilt for each case because setParameter caches what it sets; otherwise the 30 from
        // the first case would still be there in the second.
        store(k.cached);
        sim::clearIspCalls();
        EXPECT_EQ(0, c.setParameter(static_cast<int>(k.key), static_cast<int>(k.value), true));
        EXPECT_EQ(k.sent, record(static_cast<int>(k.key)));
    }
}

TEST_F(CompositeTest, DayNightTimeRecords)
{
    struct Case {
        u32 key, value;
        std::vector<u32> sent;  // d2n_hour, d2n_min, n2d_hour, n2d_min
    } cases[] = {
        {152, 15, {18, 0, 6, 15}},
        {149, 19, {19, 0, 6, 30}},
        {150, 45, {18, 45, 6, 30}},
        {151, 7, {18, 0, 7, 30}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        store({{149, 18}, {150, 0}, {151, 6}, {152, 30}});
        sim::clearIspCalls();
        EXPECT_EQ(0, c.setParameter(static_cast<int>(k.key), static_cast<int>(k.value), true));
        EXPECT_EQ(k.sent, record(static_cast<int>(k.key)));
        EXPECT_EQ(k.value, val(k.key));
    }
    // With none of the four time keys in the row, only the minute being set is filled and the
    // record is 0, 5, 0, 0.
    store({{34, 1}});
    sim::clearIspCalls();
    int v = 5;
    EXPECT_EQ(0, c.doDNTime(150, IA_CMD_OPT_SET, &v));
    EXPECT_EQ((std::vector<u32>{0, 5, 0, 0}), record(150));
}

TEST_F(CompositeTest, DayNightTraces)
{
    store({{145, 10}, {146, 60}, {154, 2}, {149, 18}, {150, 0}, {151, 6}, {152, 30}});
    // Level 6 is the lowest at which debug traces print.
    setDebugFile(root, 6);
    int v = 30;
    std::string out = captureStdout([&] { c.doDNThr(145, 0, &v); });
    EXPECT_NE(std::string::npos,
              out.find("m_nCurScheme(0) dn_thr_st.d2n_thr(30) dn_thr_st.n2d_thr(60)  dn_thr_st.dn_sensitivity(2)\n"));
    v = 15;
    out = captureStdout([&] { c.doDNTime(152, 0, &v); });
    EXPECT_NE(std::string::npos, out.find("m_nCurScheme(0) dn_time_st.d2n_hour(18) dn_time_st.d2n_min(0) "
                                          "dn_time_st.n2d_hour(6) dn_time_st.n2d_min(15) \n"));
}

// A failing threshold command returns -4 in normal running but 0 while the status is reverting, so
// setParameter carries on and caches 31.
TEST_F(CompositeTest, ThresholdFailureIsHiddenOnlyWhileReverting)
{
    store({{145, 10}, {146, 60}});
    sim::ispFail(0, 145, IA_CMD_OPT_SET, -4);
    int v = 30;
    EXPECT_EQ(-4, c.doDNThr(145, IA_CMD_OPT_SET, &v));
    TA::status(c) = ISensorController::STATUS_REVERTING;
    EXPECT_EQ(0, c.doDNThr(145, IA_CMD_OPT_SET, &v));
    EXPECT_EQ(0, c.setParameter(145, 31, true));  // the revert goes on and caches the value
    EXPECT_EQ(31u, val(145));
    sim::ispFail(0, 152, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-4, c.doDNTime(152, IA_CMD_OPT_SET, &v));  // times are not hidden
}

// With beaway 1, mirror values 1 and 2 change places on the way out, while 0 and 3 pass unchanged.
// Both the notice and the ISP get the exchanged value, but the row keeps the one asked for: set 1,
// send 2, cache 1.
TEST_F(CompositeTest, MirrorIsExchangedUnderBeawayButCachedAsSet)
{
    struct Case {
        u32 beaway, mirror, sent;
    } cases[] = {{1, 1, 2}, {1, 2, 1}, {1, 3, 3}, {1, 0, 0}, {0, 1, 1}, {0, 2, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "beaway " << k.beaway << " mirror " << k.mirror);
        // The row starts with mirror 9, which no case sets, so the cached value checked below must
        // come from this call.
        store({{2384, 9}, {2385, k.beaway}});
        sim::clearIspCalls();
        video.clearNotices();
        EXPECT_EQ(0, c.setParameter(2384, static_cast<int>(k.mirror), true));
        EXPECT_EQ((std::vector<int>{2384, static_cast<int>(k.sent)}), noticeList());
        EXPECT_EQ(std::vector<u32>{k.sent}, record(2384));
        EXPECT_EQ(k.mirror, val(2384));
    }
}

TEST_F(CompositeTest, MirrorNoticeFailureIsReportedAndTheIspResultReturned)
{
    store({{2384, 0}, {2385, 0}});
    video.failNotify(2384, 5);
    int v = 1;
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.doMirror(2384, 0, &v)); });
    // The expected text is the source text of the check inside the handler, so renaming a variable
    // there breaks this line.
    EXPECT_NE(std::string::npos, out.find("0 == notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(nMirror))"));
    EXPECT_EQ(1u, callsOf(2384, IA_CMD_OPT_SET).size());
    sim::ispFail(0, 2384, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(-1, c.doMirror(2384, 0, &v));
}

// Setting beaway sends the cached mirror first, exchanged according to the new beaway value and
// not the cached 7. Mirror 2 with beaway 1 goes out as 1, then beaway 1 follows, and the row still
// holds mirror 2.
TEST_F(CompositeTest, BeawayResendsTheMirrorFirst)
{
    struct Case {
        u32 mirror, beaway, mirrorSent;
    } cases[] = {{2, 1, 1}, {1, 1, 2}, {3, 1, 3}, {2, 0, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << k.mirror << " beaway " << k.beaway);
        store({{2384, k.mirror}, {2385, 7}});
        sim::clearIspCalls();
        video.clearNotices();
        EXPECT_EQ(0, c.setParameter(2385, static_cast<int>(k.beaway), true));
        EXPECT_EQ((std::vector<int>{2384, static_cast<int>(k.mirrorSent), 2385, static_cast<int>(k.beaway)}),
                  noticeList());
        auto calls = sim::ispCalls();
        // Stops the test on a wrong count, since both calls are indexed below.
        ASSERT_EQ(2u, calls.size());
        EXPECT_EQ((std::vector<int>{2384, static_cast<int>(k.mirrorSent), 2385, static_cast<int>(k.beaway)}),
                  (std::vector<int>{calls[0].cmd, calls[0].value(), calls[1].cmd, calls[1].value()}));
        EXPECT_EQ(k.beaway, val(2385));
        EXPECT_EQ(k.mirror, val(2384));
    }
}

TEST_F(CompositeTest, BeawayReturnsOnlyItsOwnResult)
{
    store({{2384, 1}, {2385, 0}});
    // The mirror command fails with -1, yet the handler returns 0; only the later failure of the
    // beaway command itself, -5, comes back.
    sim::ispFail(0, 2384, IA_CMD_OPT_SET, -1);
    int v = 1;
    EXPECT_EQ(0, c.doBeaway(2385, 0, &v));
    sim::ispFail(0, 2385, IA_CMD_OPT_SET, -5);
    EXPECT_EQ(-5, c.doBeaway(2385, 0, &v));
    // Failed notices are reported and the commands are still sent.
    sim::ispReset();
    video.failNotify(2384, 1);
    video.failNotify(2385, 1);
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.doBeaway(2385, 0, &v)); });
    EXPECT_NE(std::string::npos, out.find("0 == notifyToVideo(IA_CMD_UI_MIRROR, static_cast<int>(nMirror))"));
    EXPECT_NE(std::string::npos, out.find("0 == notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(nBeaway))"));
    EXPECT_EQ(2u, sim::ispCalls().size());
}

// With the flag off, a request for 1 succeeds but 0 is cached. The mirror is not resent either,
// although the row holds one.
TEST_F(CompositeTest, HiddenBeawayCachesZeroAndSendsNothing)
{
    store({{2384, 2}, {2385, 0}});
    setshowBeawayFalg(false);
    EXPECT_EQ(0, c.setParameter(2385, 1, true));
    EXPECT_EQ(0u, val(2385));
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_TRUE(video.notices().empty());
}

}  // namespace
