// Value correction against the dynamic lists of the simulated ISP.
#include "SensorTestSupport.h"
#include "SensorKeyVal.h"

using namespace sensortest;

namespace {

// Runs keyval_correct on small key/value rows and checks three outcomes: the values written back
// into the row, the requests recorded by the simulated ISP, and the texts on stdout or in the
// error log. Tests prepare the ISP first with a channel, command, default value and list of
// allowed values, since keyval_correct asks for the dynamic list before it corrects a key. Apart
// from the null array, the calls here are expected to return 0, so failures show only in the
// reports and recorded requests.
class CorrectTest : public ::testing::Test {
protected:
    FlashRoot root;
};

TEST_F(CorrectTest, ListedKeysAreCorrectedAndMissingOnesReported)
{
    sim::ispSetDynamic(0, 49, 8, {1, 2, 4, 8, 15});
    sim::ispSetDynamic(0, 51, 2, {2, 4});
    // Keys 34 and 50 are in the row but not in the ISP's list, so they stay as they are. Key 51 is
    // listed but absent from the row, which makes it the one reported.
    std::vector<KeyVal> a = row({{34, 50}, {49, 7}, {49, 3}, {50, 7}});
    std::string out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(0, a.data(), 4)); });
    EXPECT_EQ(8u, a[1].value);
    EXPECT_EQ(3u, a[2].value);  // only the first occurrence is corrected
    EXPECT_EQ(7u, a[3].value);
    EXPECT_EQ(1u, callsOf(49, IA_CMD_OPT_CORRECT_PARAM).size());
    // Reported in the default colour, without a condition line; logged under the check's tag.
    EXPECT_NE(std::string::npos, out.find("[sensor assert] file:SensorKeyValCorrect.cpp fun:keyval_correct line:"));
    EXPECT_NE(std::string::npos, out.find("\e[0m\e[0m"));
    EXPECT_NE(std::string::npos, out.find("cmd_list[1]=51\n"));
    EXPECT_EQ(std::string::npos, out.find("Assertion failed"));
    EXPECT_NE(std::string::npos, root.read("/mnt/mtd/log/SensorError.log").find("cmd_list[1]=51"));
}

TEST_F(CorrectTest, DebugTracesShowTheValueBeforeAndAfter)
{
    // The default 8 differs from the expected 15, so 14 becoming 15 shows that a listed value is
    // chosen and not simply the default.
    sim::ispSetDynamic(1, 49, 8, {1, 2, 4, 8, 15});
    setDebugFile(root, 6);
    std::vector<KeyVal> a = row({{49, 14}});
    std::string out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(1, a.data(), 1)); });
    EXPECT_EQ(15u, a[0].value);
    EXPECT_NE(std::string::npos, out.find("before correct: (49,14)\n"));
    EXPECT_NE(std::string::npos, out.find("after correct: (49,15)\n"));
}

TEST_F(CorrectTest, EmptyListNullArrayAndEmptyArray)
{
    std::vector<KeyVal> a = row({{49, 7}});
    std::string out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(0, a.data(), 1)); });
    EXPECT_EQ("", out);
    EXPECT_EQ(7u, a[0].value);

    // With the record emptied here, the check below proves that a null array is refused before
    // even the command list is requested.
    sim::clearIspCalls();
    out = captureStdout([&] { EXPECT_EQ(-1, keyval_correct(0, nullptr, 3)); });
    EXPECT_NE(std::string::npos, out.find("NULL != p_pKeyval   ~~~Assertion failed."));
    EXPECT_TRUE(sim::ispCalls().empty());

    sim::ispSetDynamic(0, 49, 8, {1, 2});
    sim::ispSetDynamic(0, 51, 2, {2, 4});
    // The pointer is valid and only the count is 0, so this is no error: both listed commands are
    // reported as missing.
    out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(0, a.data(), 0)); });
    EXPECT_NE(std::string::npos, out.find("cmd_list[0]=49\n"));
    EXPECT_NE(std::string::npos, out.find("cmd_list[1]=51\n"));
}

TEST_F(CorrectTest, FailuresAreReportedAndTheLoopGoesOn)
{
    sim::ispSetDynamic(0, 49, 8, {1, 2, 4, 8, 15});
    sim::ispSetDynamic(0, 51, 2, {2, 4});
    // Only the correction of 49 fails. It keeps its 7, while 51 is still corrected from 5 to 4.
    sim::ispFail(0, 49, IA_CMD_OPT_CORRECT_PARAM, -1);
    std::vector<KeyVal> a = row({{49, 7}, {51, 5}});
    std::string out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(0, a.data(), 2)); });
    // The report quotes the checked expression as source text, so renaming a variable in that
    // condition means changing this string too.
    EXPECT_NE(std::string::npos,
              out.find("0 == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key, IA_CMD_OPT_CORRECT_PARAM, "
                       "&p_pKeyval[index].value)   ~~~Assertion failed."));
    EXPECT_EQ(7u, a[0].value);
    EXPECT_EQ(4u, a[1].value);

    sim::ispFail(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, -1);
    sim::clearIspCalls();
    out = captureStdout([&] { EXPECT_EQ(0, keyval_correct(0, a.data(), 2)); });
    EXPECT_NE(std::string::npos, out.find("0 == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                                          "IA_CMD_OPT_GET, (void*)(&dnaCmdList))   ~~~Assertion failed."));
    EXPECT_EQ(1u, sim::ispCalls().size());  // the failed list request, nothing else
}

TEST_F(CorrectTest, CountsBeyondTheRecordAreBounded)
{
    // Sixteen listed commands and a count far above the record: only the sixteen are read.
    std::vector<KeyVal> a;
    for (int cmd = 100; cmd < 116; ++cmd) {
        sim::ispSetDynamic(0, cmd, 0, {1, 2});
        a.push_back(KeyVal{static_cast<u32>(cmd), 9});
    }
    // The first two counts exceed the sixteen entries; the two with the top bit set are negative
    // when read as signed 32-bit numbers, and no key is corrected for them.
    struct Case {
        unsigned count;
        size_t corrected;
    } cases[] = {{1000, 16}, {17, 16}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}, {3, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        sim::ispSetDynamicCount(0, k.count);
        sim::clearIspCalls();
        EXPECT_EQ(0, keyval_correct(0, a.data(), static_cast<u32>(a.size())));
        size_t n = 0;
        // The row is not refilled between cases, so this counts requests sent, not values changed.
        for (const auto& call : sim::ispCalls()) n += IA_CMD_OPT_CORRECT_PARAM == call.opt;
        EXPECT_EQ(k.corrected, n);
    }
}

}  // namespace
