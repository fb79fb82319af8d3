// The apply loop through the simulated camera: what reaches the ISP and the video module, and what is cached.
#include "InternalSupport.h"

using namespace sensortest;

namespace {

// User rows are 0 to 2, so index kSchemes itself addresses the factory row behind them.
const u32 kSchemes = 3;

// The nonzero values are baselines the tests rely on. For example, 34 starts at 50 and 2337 at 64,
// and saving an equal value is skipped, so changing a number here can turn an applied record into
// a skipped one.
std::vector<KeyVal> factoryRow()
{
    return row({{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}, {34, 50}, {2337, 64}, {2353, 50}, {2321, 50},
                {144, 0},  {145, 30}, {146, 60}, {154, 2},  {149, 18}, {150, 0}, {151, 6},   {152, 0},   {224, 0},
                {161, 0},  {168, 0},  {163, 0},  {200, 0},  {165, 0},  {201, 0}, {167, 0},   {202, 0},   {171, 0},
                {175, 0},  {172, 0},  {203, 0},  {173, 0},  {204, 0},  {174, 0}, {205, 0},   {2416, 0},  {2384, 0},
                {2385, 0}, {8201, 0}, {8217, 0}, {2368, 0}, {10, 0}});
}

// Runs setParameters against a store and key map built by hand, with the simulated ISP and video
// module recording what arrives. The controller is declared last and so destroyed first, which
// keeps the video module alive for as long as the controller holds its pointer.
class ApplyTest : public ::testing::Test {
protected:
    FlashRoot root;
    sim::VideoModule video;
    ISensorController c;

    void SetUp() override
    {
        c.setVideoStreamModule(&video);
        buildStore(c, factoryRow(), kSchemes);
        c.buildKeyCmdMap();
        // Each test counts calls from zero, so anything recorded before this point must not leak
        // into its expectations.
        sim::clearIspCalls();
    }
    void TearDown() override
    {
        // Only the text tests allocate this array; for the others the pointer is null and delete[]
        // does nothing. Clearing the member keeps the controller from holding a dangling pointer
        // during the releases below.
        delete[] TA::keyValTmp(c);
        TA::keyValTmp(c) = nullptr;
        c.releaseKeyCmdMap();
        c.releaseSchemeStore();
    }

    // Reads one cached value. A negative result means the key is not in the row; the odd start
    // value then makes the caller's comparison fail too, instead of passing by chance on a zero.
    u32 val(u32 scheme, u32 key)
    {
        u32 v = 0xdeadbeef;
        EXPECT_LE(0, c.getKeyValFromCache(scheme, key, v)) << "key " << key << " not in row " << scheme;
        return v;
    }
    // Writes the cache directly, so a test can prepare a row without going through the apply loop.
    void put(u32 scheme, u32 key, u32 v) { ASSERT_LE(0, c.setKeyValToCache(scheme, key, v, true)); }
    // Takes the list by value because setParameters may rewrite the records it is given. A test
    // that wants to see such a rewrite has to call setParameters itself.
    int apply(std::vector<KeyVal> list, bool save)
    {
        return c.setParameters(list.data(), static_cast<u32>(list.size()), save);
    }
    // Values sent with the set option for one command, in order.
    std::vector<int> sent(int cmd)
    {
        std::vector<int> out;
        for (const auto& call : callsOf(cmd, IA_CMD_OPT_SET)) out.push_back(call.value());
        return out;
    }
};

// The comparison with the cache happens only when saving. With p_bSave true, 34=50 and 2416=1
// match row 0 and are dropped; with false the same two records are sent again, although nothing
// has changed.
TEST_F(ApplyTest, SaveSkipsUnchangedValues)
{
    // 2416 goes through doDIS: a skipped record sends neither an ISP command nor a notice.
    put(0, 2416, 1);
    EXPECT_EQ(0, apply(row({{34, 50}, {2416, 1}}), true));
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_TRUE(video.notices().empty());

    EXPECT_EQ(0, apply(row({{34, 50}, {2416, 1}, {2337, 70}}), false));
    EXPECT_EQ(std::vector<int>{50}, sent(34));
    EXPECT_EQ(std::vector<int>{1}, sent(2416));
    EXPECT_EQ(1u, video.notices().size());
    EXPECT_EQ(std::vector<int>{70}, sent(2337));
    EXPECT_EQ(64u, val(0, 2337));  // not cached without p_bSave

    // The earlier unsaved 70 left 64 in the cache, so this record still counts as a change and is
    // applied and stored.
    EXPECT_EQ(0, apply(row({{2337, 70}}), true));
    EXPECT_EQ(70u, val(0, 2337));
}

// These keys have no ISP side: the call succeeds, row 0 takes the new values and no command is
// issued.
TEST_F(ApplyTest, StoredOnlyKeysAreCachedButNeverSent)
{
    EXPECT_EQ(0, apply(row({{8001, 7}, {8004, 30}, {10, 1}}), true));
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_EQ(7u, val(0, 8001));
    EXPECT_EQ(30u, val(0, 8004));
    EXPECT_EQ(1u, val(0, 10));
}

// Mode 1 turns on the schedule switch, mode 2 the day/night switch, and 3 and 0 turn both off.
// Modes 1 and 2 are copied as they are into user rows 1 and 2, while mode 3 arrives there as 0.
TEST_F(ApplyTest, SchemeModeOnSchemeZeroSetsFlagsAndSpreadsOverUserRows)
{
    struct Case {
        u32 mode;
        bool schedule, dn;
        u32 spread;
    } cases[] = {{1, true, false, 1}, {2, false, true, 2}, {3, false, false, 0}, {0, false, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        // Both flags start at the opposite of the expected result, so a flag that the call leaves
        // untouched fails the check.
        TA::scheduleSwitch(c) = !k.schedule;
        TA::dnSwitch(c) = !k.dn;
        EXPECT_EQ(0, apply(row({{8000, k.mode}}), false));
        EXPECT_EQ(k.schedule, TA::scheduleSwitch(c).load());
        EXPECT_EQ(k.dn, TA::dnSwitch(c).load());
        for (u32 r = 1; r < kSchemes; ++r) EXPECT_EQ(k.spread, val(r, 8000)) << r;
        EXPECT_EQ(0u, val(kSchemes, 8000));  // the factory row is not touched
    }
    EXPECT_EQ(0u, val(0, 8000));  // p_bSave false: row 0 itself keeps its value
    EXPECT_TRUE(sim::ispCalls().empty());
}

// On scheme 0, mode 2 would clear the schedule switch, set the day/night switch and spread to the
// other rows. With scheme 1 current none of that happens, and only row 1 changes.
TEST_F(ApplyTest, SchemeModeOnSchemeOneOnlyCachesItsOwnRow)
{
    TA::curScheme(c) = 1;
    TA::scheduleSwitch(c) = true;
    EXPECT_EQ(0, apply(row({{8000, 2}}), true));
    EXPECT_TRUE(TA::scheduleSwitch(c).load());
    EXPECT_FALSE(TA::dnSwitch(c).load());
    EXPECT_EQ(2u, val(1, 8000));
    EXPECT_EQ(0u, val(0, 8000));
    EXPECT_EQ(0u, val(2, 8000));
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(ApplyTest, DayNightKeysAreSharedBySchemesZeroAndOne)
{
    TA::dnSwitch(c) = true;
    EXPECT_EQ(0, apply(row({{145, 40}}), true));
    // Two rows receive the value, but the ISP gets it only once.
    ASSERT_EQ(1u, callsOf(145, IA_CMD_OPT_SET).size());
    EXPECT_EQ(40u, val(0, 145));
    EXPECT_EQ(40u, val(1, 145));

    // Scheme 1 follows scheme 0: the value is only cached.
    sim::clearIspCalls();
    TA::curScheme(c) = 1;
    EXPECT_EQ(0, apply(row({{145, 45}, {144, 1}}), true));
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_EQ(45u, val(1, 145));
    EXPECT_EQ(1u, val(1, 144));
    EXPECT_EQ(40u, val(0, 145));

    // The copy into scheme 1 does not depend on p_bSave; the sensitivity is not shared.
    TA::curScheme(c) = 0;
    // With saving off, 146=70 reaches row 1 while row 0 keeps 60. The sensitivity, key 154, stays
    // at 2 in row 1.
    EXPECT_EQ(0, apply(row({{146, 70}, {154, 3}}), false));
    EXPECT_EQ(70u, val(1, 146));
    EXPECT_EQ(60u, val(0, 146));
    EXPECT_EQ(2u, val(1, 154));
}

TEST_F(ApplyTest, DayNightSharingNeverWritesTheFactoryRow)
{
    // With one user scheme, row 1 is the factory set.
    c.releaseSchemeStore();
    // The key map from SetUp stays in use; only the rows are replaced. Index 1 is now both the
    // sharing target and the factory row, and 145 must keep its factory value of 30 there.
    buildStore(c, factoryRow(), 1);
    TA::dnSwitch(c) = true;
    EXPECT_EQ(0, apply(row({{145, 40}}), true));
    EXPECT_EQ(40u, val(0, 145));
    EXPECT_EQ(30u, val(1, 145));
}

// Each light pair: light type 2 applies the second member through the first member's row.
TEST_F(ApplyTest, LightPairsFollowTheLightType)
{
    struct Pair {
        u32 first, second;
        // Not always the key's own number: 171, for instance, is sent as command 169, so the
        // checks below must look for this value and not for the first key.
        int cmd;  // ISP command of the first member's row
    } pairs[] = {{161, 168, 161}, {163, 200, 163}, {165, 201, 165}, {167, 202, 167},
                 {171, 175, 169}, {172, 203, 170}, {173, 204, 171}, {174, 205, 172}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.first);
        // The previous pass ends with light type 0, so type 2 has to be set again. The calls are
        // then cleared because the same command is checked twice within a pass.
        put(0, 224, 2);
        sim::clearIspCalls();
        EXPECT_EQ(0, apply(row({{p.first, 9}}), true));  // skipped entirely
        EXPECT_TRUE(sim::ispCalls().empty());
        EXPECT_EQ(0u, val(0, p.first));
        // Under type 2 the second member is the active one: 7 goes out through the first member's
        // command, and both keys end up cached as 7.
        EXPECT_EQ(0, apply(row({{p.second, 7}}), true));
        EXPECT_EQ(std::vector<int>{7}, sent(p.cmd));
        EXPECT_EQ(7u, val(0, p.first));
        EXPECT_EQ(7u, val(0, p.second));

        put(0, 224, 0);
        sim::clearIspCalls();
        EXPECT_EQ(0, apply(row({{p.second, 5}}), true));  // skipped entirely
        EXPECT_TRUE(sim::ispCalls().empty());
        EXPECT_EQ(7u, val(0, p.second));
        // Under type 0 the roles swap. The unsaved 3 is sent and copied to the second member,
        // while the first member keeps the 7 stored above.
        EXPECT_EQ(0, apply(row({{p.first, 3}}), false));
        EXPECT_EQ(std::vector<int>{3}, sent(p.cmd));
        EXPECT_EQ(3u, val(0, p.second));  // the partner copy is made without p_bSave
        EXPECT_EQ(7u, val(0, p.first));
    }
}

// Saving governs only the key named in the record. The copy to its partner is made either way, so
// 161 becomes 2 while 168 keeps 0.
TEST_F(ApplyTest, SecondMemberWithoutSaveCachesOnlyTheFirst)
{
    put(0, 224, 2);
    EXPECT_EQ(0, apply(row({{168, 2}}), false));
    EXPECT_EQ(std::vector<int>{2}, sent(161));
    EXPECT_EQ(2u, val(0, 161));
    EXPECT_EQ(0u, val(0, 168));
}

TEST_F(ApplyTest, InfraredPowerBudgetWithCachedPartner)
{
    TA::limitedIrPower(c) = true;
    // With the limit on, 163 and 167 together may not exceed 100. The cached 60 plus the requested
    // 50 makes 110, so 163 is neither sent nor cached and the list ends before 2337.
    put(0, 167, 60);
    std::string out = captureStdout([&] { EXPECT_EQ(-34, apply(row({{34, 10}, {163, 50}, {2337, 1}}), true)); });
    EXPECT_EQ(std::vector<int>{10}, sent(34));  // records before the refused one stay applied
    EXPECT_TRUE(sent(163).empty());
    EXPECT_TRUE(sent(2337).empty());
    EXPECT_EQ(0u, val(0, 163));
    EXPECT_EQ(std::string::npos, out.find("###"));  // the partner was cached: no ISP read

    EXPECT_EQ(0, apply(row({{163, 40}}), true));  // exactly 100 is allowed
    EXPECT_EQ(std::vector<int>{40}, sent(163));
    EXPECT_EQ(40u, val(0, 163));

    // The test runs before the light type: a record that type 2 would skip is still refused.
    put(0, 224, 2);
    // 163 was cached as 40 just above, so 61 brings the sum to 101, one over the limit.
    EXPECT_EQ(-167, apply(row({{167, 61}}), true));
    // A wrapping value does not slip under the budget.
    EXPECT_EQ(-163, apply(row({{163, 0xFFFFFFFFu}}), true));
}

// When the partner key is not in the row, its value is fetched from the ISP for the sum. 50 + 60
// is refused, 40 + 60 is exactly 100 and passes, and 90 + 20 is refused.
TEST_F(ApplyTest, InfraredPowerBudgetReadsAMissingPartnerFromTheIsp)
{
    c.releaseSchemeStore();
    buildStore(c, row({{34, 0}, {163, 0}, {167, 0}, {224, 0}}), kSchemes);
    TA::limitedIrPower(c) = true;
    struct Case {
        std::vector<std::pair<u32, u32>> store;  // the row without the partner
        u32 key, value, partner;
        int ispValue;
        bool readFails;
        int result;
        // The trace names the partner that was read, not the key being set: setting 163 prints the
        // line for 167.
        const char* line;
    } cases[] = {
        {{{34, 0}, {163, 0}, {224, 0}}, 163, 50, 167, 60, false, -163, "### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n"},
        {{{34, 0}, {163, 0}, {224, 0}}, 163, 40, 167, 60, false, 0, "### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n"},
        {{{34, 0}, {167, 0}, {224, 0}}, 167, 90, 163, 20, false, -167, "### KEY_IR_MANUAL_STRG_NEAR doIaCmd sucess\n"},
        // A failed read leaves the partner unknown: the value is accepted.
        {{{34, 0}, {167, 0}, {224, 0}}, 167, 90, 163, 20, true, 0, "### KEY_IR_MANUAL_STRG_NEAR doIaCmd error\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.key << "=" << k.value);
        c.releaseSchemeStore();
        buildStore(c, row(k.store), kSchemes);
        // The reset comes before the value and the failure are set up, so every case starts from a
        // clean simulator and the count of one read below belongs to this case alone.
        sim::ispReset();
        sim::ispSetValue(0, static_cast<int>(k.partner), k.ispValue);
        if (k.readFails) sim::ispFail(0, static_cast<int>(k.partner), IA_CMD_OPT_GET, -1);
        std::string out = captureStdout([&] { EXPECT_EQ(k.result, apply(row({{k.key, k.value}}), true)); });
        EXPECT_EQ(1u, callsOf(static_cast<int>(k.partner), IA_CMD_OPT_GET).size());
        EXPECT_NE(std::string::npos, out.find(k.line)) << out;
        EXPECT_EQ(k.readFails,
                  std::string::npos != out.find("get key(" + std::to_string(k.partner) + ") val from 2a err"));
        // An accepted value is sent exactly once; a refused one never reaches the ISP.
        EXPECT_EQ(0 == k.result ? 1u : 0u, callsOf(static_cast<int>(k.key), IA_CMD_OPT_SET).size());
    }
}

// Any nonzero ISP result stops the list, and the call returns the failed key negated, here -2353.
// The error trace appears only for the negative results; 7 fails in the same way but without it.
TEST_F(ApplyTest, FailingHandlerStopsTheListWithItsNegatedKey)
{
    struct Case {
        int ispResult;
        bool errTrace;
    } cases[] = {{-4, true}, {-1, true}, {-5, true}, {7, false}};
    setDebugFile(root, 6);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ispResult);
        // The records before the failure are cached on every pass. Without a fresh store, 34=1 and
        // 2337=2 would match the cache from the second case on and be skipped, and the checks on
        // them would prove nothing.
        c.releaseSchemeStore();
        buildStore(c, factoryRow(), kSchemes);
        sim::ispReset();
        sim::ispFail(0, 2353, IA_CMD_OPT_SET, k.ispResult);
        std::string out = captureStdout([&] {
            EXPECT_EQ(-2353, apply(row({{34, 1}, {2337, 2}, {2353, 3}, {2321, 4}}), true));
        });
        EXPECT_EQ(1u, val(0, 34));
        EXPECT_EQ(2u, val(0, 2337));
        EXPECT_EQ(50u, val(0, 2353));
        EXPECT_EQ(50u, val(0, 2321));
        EXPECT_TRUE(sent(2321).empty());
        const std::string err =
            "set KEY_CONTRAST (2353,3) func:&ISensorController::doIaCmd ia_cmd:2353 ~~~failed ia_ret=" +
            std::to_string(k.ispResult) + "\n";
        EXPECT_EQ(k.errTrace, std::string::npos != out.find(err)) << out;
        EXPECT_EQ(k.errTrace, std::string::npos != out.find("[sensor err] file:"));
    }
}

// Under light type 2, record 168 is applied through the row of 161, so a caller gets -161 for a
// key that was not in its list.
TEST_F(ApplyTest, NegatedKeyOfAPairIsTheAppliedFirstMember)
{
    put(0, 224, 2);
    sim::ispFail(0, 161, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(-161, apply(row({{168, 1}}), true));
    EXPECT_EQ(0u, val(0, 168));
    EXPECT_EQ(1u, val(0, 161));  // the pair copy was made before the handler ran
}

// 4242 is neither in the key map nor in the row. The failed lookup is traced, the value goes out
// as command 4242, and the failed caching is traced as well, yet the call still returns 0.
TEST_F(ApplyTest, UnknownKeyIsReportedAndSentWithItsOwnNumber)
{
    setDebugFile(root, 6);
    std::string out = captureStdout([&] { EXPECT_EQ(0, apply(row({{34, 9}, {4242, 17}}), true)); });
    EXPECT_NE(std::string::npos,
              out.find("-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, out.find("p_pKeyval[1].key(4242)"));
    EXPECT_NE(std::string::npos, out.find("\e[0m\e[32mnot find (4242) \n"));
    EXPECT_NE(std::string::npos,
              out.find("====================== set unknow key (4242,17) func:ISensorController::doIaCmd ia_cmd:4242 "
                       "=====================\n"));
    // Not in the row: applied, not cached.
    EXPECT_NE(std::string::npos, out.find("SET_KEY_VAL FAILED, m_nCurScheme(0), p_pKeyval[1].key(4242), "
                                          "p_pKeyval[1].value(17),  maybe jixin\n"));
    EXPECT_EQ(std::vector<int>{17}, sent(4242));
    EXPECT_EQ(9u, val(0, 34));
}

// Both keys take the same path as 4242 above: they are sent under their own numbers with just the
// 32-bit value from the record.
TEST_F(ApplyTest, UnknownKeysNamingRecordCommandsNeverLetTheIspReadPastTheValue)
{
    // 2816 (sensor check) and 4112 (dynamic list) carry records of 16 and 68 bytes; the value is 4.
    captureStdout([&] { EXPECT_EQ(0, apply(row({{2816, 5}, {4112, 6}}), true)); });
    EXPECT_EQ(std::vector<int>{5}, sent(2816));
    EXPECT_EQ(std::vector<int>{6}, sent(4112));
}

TEST_F(ApplyTest, AppliedKeyTraceIsRedAndTheCallEndsWithALineFeed)
{
    setDebugFile(root, 6);
    std::string out = captureStdout([&] { EXPECT_EQ(0, apply(row({{34, 51}}), true)); });
    EXPECT_NE(std::string::npos,
              out.find("\e[0m\e[31m====================== set KEY_BRIGHTNESS (34,51) func:&ISensorController::doIaCmd "
                       "ia_cmd:34 =====================\n"));
    EXPECT_EQ('\n', out.back());

    // Level 5 hides the trace that level 6 prints, leaving only the closing line feed. The value
    // moves on to 52 because 51 is now cached: saving it again would be skipped, and the silence
    // would say nothing about the level.
    setDebugFile(root, 5);
    out = captureStdout([&] { EXPECT_EQ(0, apply(row({{34, 52}}), true)); });
    EXPECT_EQ("\n", out);
}

TEST_F(ApplyTest, OnTheFactoryRowValuesAreSentButNeverCached)
{
    setDebugFile(root, 6);
    // Index kSchemes makes the factory row current. Its value of 50 differs from 77, so the record
    // is sent, but the cache refuses the write and the call still returns 0.
    TA::curScheme(c) = kSchemes;
    std::string out = captureStdout([&] { EXPECT_EQ(0, apply(row({{34, 77}}), true)); });
    EXPECT_EQ(std::vector<int>{77}, sent(34));
    EXPECT_EQ(50u, val(kSchemes, 34));
    // The refused write (-2) is not a missing key: no trace.
    EXPECT_EQ(std::string::npos, out.find("SET_KEY_VAL FAILED")) << out;
}

// A null list is accepted when the count is zero: nothing is applied, the result is 0, and the
// closing line feed is still printed.
TEST_F(ApplyTest, EmptyListPrintsALineFeed)
{
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.setParameters(nullptr, 0, true)); });
    EXPECT_EQ("\n", out);
    EXPECT_TRUE(sim::ispCalls().empty());
}

// In thermal mode the failing 2384 neither ends the list nor changes the result, and its value is
// cached all the same. 8201 and 8217 produce a notice but no ISP command, 2416 produces both, and
// 34 is sent without a notice.
TEST_F(ApplyTest, ThermalDirectPathIgnoresHandlerResults)
{
    TA::thermal(c) = true;
    sim::ispFail(0, 2384, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(0, apply(row({{2384, 1}, {8201, 3}, {8217, 1}, {2416, 1}, {34, 5}}), true));
    EXPECT_EQ(1u, callsOf(2384, IA_CMD_OPT_SET).size());
    EXPECT_TRUE(sent(8201).empty());
    EXPECT_TRUE(sent(8217).empty());
    EXPECT_EQ(std::vector<int>{1}, sent(2416));
    EXPECT_EQ(std::vector<int>{5}, sent(34));
    EXPECT_EQ(1u, val(0, 2384));
    EXPECT_EQ(3u, val(0, 8201));
    auto n = video.notices();
    ASSERT_EQ(4u, n.size());
    // Notices must arrive in list order, each with the key and value of its record.
    EXPECT_EQ(
        (std::vector<int>{2384, 1, 8201, 3, 8217, 1, 2416, 1}),
        (std::vector<int>{n[0].key, n[0].value, n[1].key, n[1].value, n[2].key, n[2].value, n[3].key, n[3].value}));
}

// With thermal off, 8201 becomes an ordinary ISP command without a notice. The 2384 failure that
// thermal mode ignores now returns -2384 and stops the list before 34 is sent.
TEST_F(ApplyTest, WithoutThermalTheDirectKeysTakeTheMap)
{
    EXPECT_EQ(0, apply(row({{8201, 3}}), true));
    EXPECT_EQ(std::vector<int>{3}, sent(8201));
    EXPECT_TRUE(video.notices().empty());
    sim::ispFail(0, 2384, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(-2384, apply(row({{2384, 1}, {34, 5}}), true));
    EXPECT_TRUE(sent(34).empty());
}

TEST_F(ApplyTest, AHandlersRewriteIsWhatGetsCached)
{
    TA::showWdr(c) = false;
    std::vector<KeyVal> list = row({{2368, 2}});
    // Called directly, not through apply, because the rewrite must be visible in the caller's
    // list. With showWdr off the requested 2 becomes 0 in the record itself, 0 is what the cache
    // holds, and nothing is sent.
    EXPECT_EQ(0, c.setParameters(list.data(), 1, true));
    EXPECT_EQ(0u, list[0].value);
    EXPECT_EQ(0u, val(0, 2368));
    EXPECT_TRUE(sent(2368).empty());
}

TEST_F(ApplyTest, SetParameterAppliesOneRecord)
{
    setDebugFile(root, 6);
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.setParameter(34, -5, true)); });
    EXPECT_NE(std::string::npos, out.find("p_Parameters22222222222(34, -5)\n"));
    EXPECT_EQ(std::vector<int>{-5}, sent(34));
    // Values are stored as u32, so -5 is cached as 2^32 - 5, while the ISP call still shows it as
    // -5.
    EXPECT_EQ(0xFFFFFFFBu, val(0, 34));
    sim::ispFail(0, 2337, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(-2337, c.setParameter(2337, 1, true));
}

// Adds the scratch array that the text form of setParameters decodes into. The base SetUp must run
// first, since building the store sets the record count that sizes the array; the base TearDown
// frees it.
class ApplyTextTest : public ApplyTest {
protected:
    void SetUp() override
    {
        ApplyTest::SetUp();
        TA::keyValTmp(c) = new KeyVal[TA::keyValSum(c)];
    }
};

// Each bracketed group becomes one record, and -1 is cached as 0xFFFFFFFF. After decoding, the
// list follows the usual rules, so a failing handler returns its negated key here too.
TEST_F(ApplyTextTest, TextListIsDecodedAndApplied)
{
    setDebugFile(root, 6);
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.setParameters("(34,40)(2337,-1)", true)); });
    EXPECT_NE(std::string::npos, out.find("p_Parameters1111111111((34,40)(2337,-1))\n"));
    EXPECT_EQ(40u, val(0, 34));
    EXPECT_EQ(0xFFFFFFFFu, val(0, 2337));
    sim::ispFail(0, 2353, IA_CMD_OPT_SET, -1);
    EXPECT_EQ(-2353, c.setParameters("(2353,1)", true));
}

TEST_F(ApplyTextTest, TextLongerThanTheScratchArrayAppliesWhatFits)
{
    // More groups than m_nKeyValSum records: the surplus is reported, the records that fit are applied.
    const u32 nSum = TA::keyValSum(c);
    std::string text;
    // Fills the array exactly with changes to 34, so the three groups for 2337 are the surplus.
    // The factory row has 41 records: 44 groups go in, the last one kept is 34=40, and 2337 stays
    // at 64.
    for (u32 i = 0; i < nSum; ++i) text += "(34," + std::to_string(i) + ")";
    text += "(2337,1)(2337,2)(2337,3)";
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.setParameters(text, true)); });
    EXPECT_NE(std::string::npos, out.find("0 == nSurplus   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, out.find("p_Parameters has 3 records more"));
    EXPECT_EQ(nSum - 1, val(0, 34));
    EXPECT_EQ(64u, val(0, 2337));
    EXPECT_TRUE(sent(2337).empty());
}

TEST_F(ApplyTextTest, WithoutAScratchArrayNothingIsDecoded)
{
    delete[] TA::keyValTmp(c);
    // The null pointer is what tells the controller that there is no room, and it lets TearDown
    // run its delete[] harmlessly. The single group then counts as surplus: it is reported and not
    // applied, and the call returns 0.
    TA::keyValTmp(c) = nullptr;
    std::string out = captureStdout([&] { EXPECT_EQ(0, c.setParameters("(34,40)", true)); });
    EXPECT_NE(std::string::npos, out.find("0 == nSurplus   ~~~Assertion failed."));
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_EQ(50u, val(0, 34));
    // Nothing to report for an empty text.
    out = captureStdout([&] { EXPECT_EQ(0, c.setParameters("", true)); });
    EXPECT_EQ("\n", out);
}

}  // namespace
