// Scheme switching: full and difference switches, the LPR variant, the host's scheme and mode choice,
// and the schedule windows.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "InternalSupport.h"

using namespace sensortest;

namespace {

// User rows are 0 to 3, and the factory row follows at index 4, so the store holds five rows.
const u32 kSchemeSum = 4;

// Runs scheme switching without a bring-up. SetUp builds the key map, a store of equal rows and
// the LPR array by hand, with row 0 current. A test then makes rows differ, switches, and reads
// from the recorded ISP calls which keys were sent.
class SchemeTest : public ::testing::Test {
protected:
    // Declared before the controller and therefore destroyed after it, so the simulated flash
    // still exists while the controller is torn down.
    FlashRoot root;
    ISensorController c;

    void SetUp() override
    {
        c.buildKeyCmdMap();
        // Eight records per row, with the window at positions 1 to 4 because window() writes by
        // position. The rows start out equal, so a difference switch sends only what a test has
        // changed.
        buildStore(c,
                   row({{KEY_SCHEME_MODE, 0},
                        {KEY_SCHEME_START_HOUR, 0},
                        {KEY_SCHEME_START_MIN, 0},
                        {KEY_SCHEME_END_HOUR, 0},
                        {KEY_SCHEME_END_MIN, 0},
                        {KEY_BRIGHTNESS, 50},
                        {KEY_SATURATION, 60},
                        {KEY_DN_MODE, 2}}),
                   kSchemeSum);
        // The LPR working array init would allocate; the controller releases it with the store and the map.
        TA::lprKeyVal(c) = new KeyVal[170]();
        sim::clearIspCalls();
    }
    // Changes the stored row without making it current. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void set(u32 scheme, u32 key, u32 value) { ASSERT_GE(c.setKeyValToCache(scheme, key, value, true), 0); }
    u32 get(u32 scheme, u32 key)
    {
        // The return value is ignored, so this preset makes a key that was not found stand out
        // from a stored value.
        u32 v = 0xdeadbeef;
        c.getKeyValFromCache(scheme, key, v);
        return v;
    }
    void window(u32 scheme, u32 sh, u32 sm, u32 eh, u32 em)
    {
        KeyVal* r = TA::store(c)[scheme];
        r[1].value = sh;
        r[2].value = sm;
        r[3].value = eh;
        r[4].value = em;
    }
    // Values sent with the set option for cmd, in order.
    std::vector<int> sent(int cmd)
    {
        std::vector<int> out;
        for (const auto& call : callsOf(cmd, IA_CMD_OPT_SET)) out.push_back(call.value());
        return out;
    }
};

TEST_F(SchemeTest, JudgeCurSchemeFindsTheFirstWindowHoldingTheTime)
{
    struct Window {
        u32 sh, sm, eh, em;
    };
    // Start equals end, so this window holds no time at all, not even midnight: in the 0:00 case
    // the first three rows have it and row 3 is still the one found.
    const Window none = {0, 0, 0, 0};
    struct Case {
        const char* name;
        Window rows[kSchemeSum];
        int hour, minute;
        // A window includes its start and excludes its end: with 8:00 to 20:00, 8:00 gives
        // schedule 1 and 20:00 gives 0. When no window matches, scheme falls back to 0, so only
        // schedule tells this apart from a match in row 0.
        int scheme, schedule;
    } cases[] = {
        {"before 08:00", {{8, 0, 20, 0}, {0, 0, 8, 0}, none, none}, 7, 59, 1, 1},
        {"start is inside", {{8, 0, 20, 0}, {0, 0, 8, 0}, none, none}, 8, 0, 0, 1},
        {"end is outside", {{8, 0, 20, 0}, {0, 0, 8, 0}, none, none}, 20, 0, 0, 0},
        {"overlap: lower row wins", {none, {10, 0, 12, 0}, {9, 0, 13, 0}, none}, 11, 0, 1, 1},
        {"no wrap past midnight, late", {none, none, {22, 0, 6, 0}, none}, 23, 0, 0, 0},
        {"no wrap past midnight, early", {none, none, {22, 0, 6, 0}, none}, 3, 0, 0, 0},
        {"all day, last minute", {none, none, none, {0, 0, 24, 0}}, 23, 59, 3, 1},
        {"all day, midnight", {none, none, none, {0, 0, 24, 0}}, 0, 0, 3, 1},
        {"start hour wrapping 32 bits", {{42949673, 0, 24, 0}, none, none, none}, 0, 10, 0, 0},
    };
    // In the last case, 42949673 * 100 is 4294967300, which wraps to 4 in 32 bits. Read as hour
    // times 100 plus minute, the window would seem to start at 0:04 and hold 0:10, yet no match is
    // expected.
    for (const Case& k : cases) {
        for (u32 i = 0; i < kSchemeSum; ++i) window(i, k.rows[i].sh, k.rows[i].sm, k.rows[i].eh, k.rows[i].em);
        // The factory row is never examined.
        window(kSchemeSum, 0, 0, 24, 0);
        sim::setTime(k.hour, k.minute);
        // Neither output can properly be -7, so a value that was not written is noticed.
        int scheme = -7, schedule = -7;
        EXPECT_EQ(0, c.judgeCurScheme(scheme, schedule));
        EXPECT_EQ(k.scheme, scheme) << k.name;
        EXPECT_EQ(k.schedule, schedule) << k.name;
    }
}

TEST_F(SchemeTest, JudgeCurSchemeSeesNoWindowInARowTooShortToHoldOne)
{
    // Three records per row: positions 3 and 4 of row 0 would be the factory row's first two records.
    ISensorController s;
    buildStore(s, row({{KEY_SCHEME_START_HOUR, 0}, {KEY_SCHEME_START_MIN, 0}, {KEY_SCHEME_END_HOUR, 0}}), 1);
    // This record lies where position 3 of row 0 would be. Reading on past the row would give a
    // window from 0:00 to 23:00, which holds 12:00 and would set schedule to 1.
    TA::store(s)[1][0].value = 23;
    sim::setTime(12, 0);
    int scheme = -7, schedule = -7;
    EXPECT_EQ(0, s.judgeCurScheme(scheme, schedule));
    EXPECT_EQ(0, scheme);
    EXPECT_EQ(0, schedule);
    s.releaseSchemeStore();
}

TEST_F(SchemeTest, FirstSwitchAfterConstructionAppliesEveryRecord)
{
    // With no current row there is nothing to compare with, so even a switch that does not ask for
    // a full send has to send every record.
    TA::curScheme(c) = -1;
    TA::lastScheme(c) = -1;
    EXPECT_EQ(0, c.switch_to(0, false));
    EXPECT_EQ(std::vector<int>{50}, sent(KEY_BRIGHTNESS));
    EXPECT_EQ(std::vector<int>{60}, sent(KEY_SATURATION));
    EXPECT_EQ(std::vector<int>{2}, sent(KEY_DN_MODE));
    EXPECT_EQ(0, TA::curScheme(c).load());
    // There was no row before this one, so the last scheme stays at -1.
    EXPECT_EQ(-1, TA::lastScheme(c).load());
    EXPECT_EQ(0u, TA::status(c).load() & ISensorController::STATUS_SWITCHING);
}

TEST_F(SchemeTest, SetParamSchemeSendsOnlyTheDifferingKeys)
{
    set(1, KEY_BRIGHTNESS, 70);
    EXPECT_TRUE(c.setParamScheme(1));
    EXPECT_EQ(std::vector<int>{70}, sent(KEY_BRIGHTNESS));
    EXPECT_TRUE(sent(KEY_SATURATION).empty());
    EXPECT_TRUE(sent(KEY_DN_MODE).empty());
    int scheme = -7;
    EXPECT_TRUE(c.getParamScheme(scheme));
    EXPECT_EQ(1, scheme);
    // The row just left, 0, is remembered as the last scheme.
    EXPECT_EQ(0, TA::lastScheme(c).load());

    // The current row again: every record equals itself.
    sim::clearIspCalls();
    EXPECT_TRUE(c.setParamScheme(1));
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(SchemeTest, SetParamSchemeToTheFactoryRow)
{
    set(kSchemeSum, KEY_SATURATION, 10);
    // The factory index is the upper end of the accepted range, and this row is compared and sent
    // like a user row.
    EXPECT_TRUE(c.setParamScheme(static_cast<int>(kSchemeSum)));
    EXPECT_EQ(std::vector<int>{10}, sent(KEY_SATURATION));
    EXPECT_TRUE(sent(KEY_BRIGHTNESS).empty());
    int scheme = -7;
    c.getParamScheme(scheme);
    EXPECT_EQ(static_cast<int>(kSchemeSum), scheme);
}

TEST_F(SchemeTest, SetParamSchemeOutOfRangeIsRefusedWithoutTouchingTheStore)
{
    // Covers the four user rows and the factory row in one block, 5 * 8 records, which works
    // because the rows lie one after another in memory.
    const size_t nBytes = sizeof(KeyVal) * TA::keyValSum(c) * (kSchemeSum + 1);
    std::vector<unsigned char> before(nBytes);
    memcpy(before.data(), TA::store(c)[0], nBytes);
    // Valid schemes are 0 to 4, so -1 and 5 lie just outside either end.
    for (int scheme : {-1, static_cast<int>(kSchemeSum) + 1, 1000}) {
        bool ok = true;
        std::string out = captureStdout([&] { ok = c.setParamScheme(scheme); });
        EXPECT_FALSE(ok) << scheme;
        EXPECT_NE(std::string::npos, out.find("p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum   "
                                              "~~~Assertion failed."))
            << out;
        EXPECT_NE(std::string::npos, out.find("p_nScheme(" + std::to_string(scheme) + ")\n")) << out;
        EXPECT_EQ(0, TA::curScheme(c).load());
    }
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_EQ(0, memcmp(before.data(), TA::store(c)[0], nBytes));
}

TEST_F(SchemeTest, FullSwitchSendsEveryRecordEvenWhenUnchanged)
{
    // Row 1 equals row 0, so a difference switch would send nothing here. The true flag is what
    // makes every record go out.
    EXPECT_EQ(0, c.switch_to(1, true));
    EXPECT_EQ(std::vector<int>{50}, sent(KEY_BRIGHTNESS));
    EXPECT_EQ(std::vector<int>{60}, sent(KEY_SATURATION));
    EXPECT_EQ(std::vector<int>{2}, sent(KEY_DN_MODE));
    EXPECT_EQ(1, TA::curScheme(c).load());
}

TEST_F(SchemeTest, FailedDifferenceSwitchIsReportedAndKeepsTheNewRow)
{
    set(1, KEY_BRIGHTNESS, 70);
    sim::ispFail(0, KEY_BRIGHTNESS, IA_CMD_OPT_SET, -4);
    int ret = -7;
    std::string out = captureStdout([&] { ret = c.switch_to(1, false); });
    // The return value stays 0 although the ISP refused the key; the failure shows only in the
    // printed assertion. Row 1 remains current and the switching bit is cleared.
    EXPECT_EQ(0, ret);
    EXPECT_NE(std::string::npos,
              out.find("0 == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true)   ~~~Assertion failed."))
        << out;
    EXPECT_NE(std::string::npos, out.find("m_nCurScheme(1) m_nKeyValSum(8)\n")) << out;
    EXPECT_EQ(1, TA::curScheme(c).load());
    EXPECT_EQ(0u, TA::status(c).load() & ISensorController::STATUS_SWITCHING);
}

TEST_F(SchemeTest, LprSwitchSendsDayNightModeZeroAndKeepsTheStoredRow)
{
    set(1, KEY_BRIGHTNESS, 70);
    EXPECT_EQ(0, c.LPR_switch_to(1));
    // Row 1 stores 2 for this key, but 0 is sent. The stored value must survive, or a later normal
    // switch would send the LPR value.
    EXPECT_EQ(std::vector<int>{0}, sent(KEY_DN_MODE));
    EXPECT_EQ(std::vector<int>{70}, sent(KEY_BRIGHTNESS));
    // Saturation is the same in both rows and is still sent, so this switch does not skip equal
    // records.
    EXPECT_EQ(std::vector<int>{60}, sent(KEY_SATURATION));
    EXPECT_EQ(2u, get(1, KEY_DN_MODE));
    EXPECT_EQ(1, TA::curScheme(c).load());
    EXPECT_EQ(0, TA::lastScheme(c).load());
    EXPECT_EQ(0u, TA::status(c).load() & ISensorController::STATUS_SWITCHING);
}

TEST_F(SchemeTest, SetParamModeStoresEvenAnInvalidMode)
{
    for (int mode : {0, 1, 2}) {
        bool ok = false;
        std::string out = captureStdout([&] { ok = c.setParamMode(mode); });
        EXPECT_TRUE(ok);
        const bool reported = std::string::npos != out.find("0 == p_nMode || 1 == p_nMode   ~~~Assertion failed.");
        // Only 0 and 1 pass without a report. Mode 2 is reported but still answers true and is
        // stored, as the read below confirms.
        EXPECT_EQ(2 == mode, reported) << out;
        if (2 == mode) {
            EXPECT_NE(std::string::npos, out.find("p_nMode(2)\n")) << out;
        }
        int got = -7;
        EXPECT_TRUE(c.getParamMode(got));
        EXPECT_EQ(mode, got);
    }
}

TEST_F(SchemeTest, SchemeAndModeChangesWaitForTheHoldBits)
{
    set(1, KEY_BRIGHTNESS, 70);
    for (u32 bit : {ISensorController::STATUS_RESETTING, ISensorController::STATUS_REVERTING,
                    ISensorController::STATUS_SWITCHING}) {
        // Row and mode are put back before the bit is set, so that in every round both calls have
        // a visible change to make.
        TA::curScheme(c) = 0;
        TA::paramMode(c) = 1;
        sim::clearIspCalls();
        TA::status(c) = bit;
        std::atomic<bool> schemeDone{false}, modeDone{false};
        std::thread scheme([&] {
            c.setParamScheme(1);
            schemeDone = true;
        });
        std::thread mode([&] {
            c.setParamMode(0);
            modeDone = true;
        });
        // Gives both threads time to go through if they did not wait. On a slow machine this can
        // miss a fault but cannot fail a correct run.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(schemeDone.load()) << bit;
        EXPECT_FALSE(modeDone.load()) << bit;
        EXPECT_EQ(0, TA::curScheme(c).load()) << bit;
        EXPECT_EQ(1, TA::paramMode(c).load()) << bit;
        // Releases both threads. It has to come before the joins, which would otherwise wait for
        // calls that are still held.
        TA::status(c) = 0;
        scheme.join();
        mode.join();
        EXPECT_EQ(1, TA::curScheme(c).load()) << bit;
        EXPECT_EQ(0, TA::paramMode(c).load()) << bit;
        // The held switch is carried out once after the release, not dropped: brightness goes from
        // 50 to 70 in a single call.
        EXPECT_EQ(std::vector<int>{70}, sent(KEY_BRIGHTNESS)) << bit;
    }
}

}  // namespace
