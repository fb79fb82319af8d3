// Parameter ranges from the dynamic lists of the simulated ISP.
#include <algorithm>
#include <cstdint>

#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

// Checks getSensorParamRange against the simulated ISP. A test lists commands on channel 0 with a
// default, items and sometimes an injected failure, then asks the controller and compares the
// return value, the two outputs, the printed line and the requests the ISP logged. Outputs are
// preset to -1 or "keep" where a test must show whether they were written. The root is declared
// before the controller, so it is built first and destroyed last.
class RangeTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;
};

TEST_F(RangeTest, EachOfTheSevenCommandsIsAnswered)
{
    for (int cmd : {49, 50, 51, 55, 56, 82, 1537}) {
        SCOPED_TRACE(cmd);
        sim::ispReset();
        // Command 34 takes the first place of the list, so the tested command is found only if the
        // search goes on past the first entry.
        sim::ispSetDynamic(0, 34, 0, {1});
        sim::ispSetDynamic(0, cmd, 8, {1, 2, 4, 8, 15});
        int def = -1;
        std::string range;
        std::string out = captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(cmd, def, range)); });
        EXPECT_EQ(8, def);
        EXPECT_EQ("1 2 4 8 15", range);
        EXPECT_EQ("cmd=" + std::to_string(cmd) + " DefaltParam=8 strParamRange=1 2 4 8 15\n", out);
    }
}

TEST_F(RangeTest, UnlistedOrUnaskableCommandsAreNotAnswered)
{
    sim::ispSetDynamic(0, 34, 5, {1, 2});
    sim::ispSetDynamic(0, 49, 8, {1, 2});
    // 50 is not listed at all, while 34 is listed but is still turned down.
    for (int cmd : {50, 34}) {
        int def = -1;
        std::string range = "keep";
        std::string out = captureStdout([&] { EXPECT_FALSE(c.getSensorParamRange(cmd, def, range)); });
        EXPECT_EQ("", out);
        EXPECT_EQ(-1, def);
        EXPECT_EQ("keep", range);
    }
    // The refusal of 34 comes before any range request is sent.
    EXPECT_TRUE(callsOf(34, IA_CMD_OPT_GET_PARAM_RNAGE).empty());
}

TEST_F(RangeTest, RangeTextShapes)
{
    struct Case {
        std::vector<int> items;
        const char* before;
        const char* after;
    } cases[] = {
        {{5}, "", "5"},
        {{1, 2}, "x", "x1 2"},
        {{-3, 0, 7}, "", "-3 0 7"},
        {{}, "", ""},
    };
    for (const Case& k : cases) {
        sim::ispReset();
        sim::ispSetDynamic(0, 49, 4, k.items);
        int def = 0;
        // Items are appended to the caller's text: "x" with 1 and 2 becomes "x1 2".
        std::string range = k.before;
        captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(49, def, range)); });
        EXPECT_EQ(k.after, range);
    }
}

TEST_F(RangeTest, NonListParameterLeavesTheOutputsAlone)
{
    // The last argument sets param_type to 1. The call still returns true, but writes neither
    // output.
    sim::ispSetDynamic(0, 82, 4, {1, 2}, 1);
    int def = -1;
    std::string range = "keep";
    std::string out = captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(82, def, range)); });
    EXPECT_EQ(-1, def);
    EXPECT_EQ("keep", range);
    EXPECT_EQ("", out);
}

TEST_F(RangeTest, LensLockSendsNoRangeRequest)
{
    SensorZoomFocusParam p;
    p.setLockZoomFocusEnable(true);
    c.setSensorZoomFocusParam(p);
    sim::ispSetDynamic(0, 1537, 4, {1, 2});
    int def = -1;
    std::string range;
    captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(1537, def, range)); });
    EXPECT_TRUE(callsOf(1537).empty());
    // The attribute record is zeroed before the skipped read: default 0, no items.
    EXPECT_EQ(0, def);
    EXPECT_EQ("", range);
}

TEST_F(RangeTest, FailedReadsAreReported)
{
    sim::ispSetDynamic(0, 49, 4, {1, 2});
    // Only the range request fails. The list read before it works, so the command counts as listed
    // and the call returns true.
    sim::ispFail(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, -1);
    int def = -1;
    std::string range;
    std::string out = captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(49, def, range)); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed."));
    EXPECT_EQ(0, def);

    // Without the list the command cannot be found, so this failure makes the call return false.
    sim::ispFail(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, -1);
    out = captureStdout([&] { EXPECT_FALSE(c.getSensorParamRange(49, def, range)); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed."));
}

TEST_F(RangeTest, CountsBeyondTheRecordsAreBounded)
{
    std::vector<int> items;
    for (int i = 0; i < 64; ++i) items.push_back(i);
    sim::ispSetDynamic(0, 49, 0, items);
    struct Case {
        int itemsCnt;
        size_t numbers;
    } cases[] = {{1000, 64}, {65, 64}, {-1, 0}, {INT32_MIN, 0}, {2, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.itemsCnt);
        sim::ispSetItemsCount(0, 49, k.itemsCnt);
        int def = 0;
        std::string range;
        captureStdout([&] { EXPECT_TRUE(c.getSensorParamRange(49, def, range)); });
        // Numbers are one more than the spaces between them; empty text needs its own case, or it
        // would count as 1.
        size_t numbers = range.empty() ? 0 : 1 + std::count(range.begin(), range.end(), ' ');
        EXPECT_EQ(k.numbers, numbers);
    }

    // The command in the 17th place lies beyond the list record and is never reached.
    sim::ispReset();
    for (int cmd = 100; cmd < 116; ++cmd) sim::ispSetDynamic(0, cmd, 0, {1});
    sim::ispSetDynamic(0, 50, 0, {1});
    // The claimed 1000 exceeds the 16 places, so the search must end at the record, not at the
    // count.
    sim::ispSetDynamicCount(0, 1000);
    int def = 0;
    std::string range;
    EXPECT_FALSE(c.getSensorParamRange(50, def, range));
}

}  // namespace
