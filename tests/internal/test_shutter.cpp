// Shutter stepping by position in the ISP's list for the maximum shutter.
#include <climits>

#include "InternalSupport.h"

using namespace sensortest;

namespace {

// Runs the controller's shutter calls against a simulated ISP and compares the return value, the
// reported position, the values sent and the value left in the cache. The main test walks a table:
// each case gives the ISP a list of shutter values and a current one, makes a single call, then
// puts the cached value back to 0 for the next case. Two further tests make the ISP refuse the
// read or the write. Stepping looks up the current value in the list and applies a neighbour, so a
// value that is not listed has no position and nothing is sent.
class ShutterTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;

    void SetUp() override
    {
        c.buildKeyCmdMap();
        // The cached value differs from every list value, so an application always reaches the ISP.
        buildStore(c, row({{KEY_BRIGHTNESS, 50}, {KEY_MAX_SHUTTER, 0}}), 1);
    }
    void TearDown() override
    {
        c.releaseSchemeStore();
        c.releaseKeyCmdMap();
    }

    // Values applied to the maximum shutter since the last clear.
    std::vector<int> applied()
    {
        std::vector<int> out;
        for (const auto& call : callsOf(KEY_MAX_SHUTTER, IA_CMD_OPT_SET)) out.push_back(call.value());
        return out;
    }
    // Reads row 0, the row that a successful application must update.
    u32 cached()
    {
        u32 v = 0;
        c.getKeyValFromCache(0, KEY_MAX_SHUTTER, v);
        return v;
    }
};

// Gives 1 to n, so the value at position i is i + 1: position 29 holds 30.
std::vector<int> upTo(int n)
{
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

TEST_F(ShutterTest, StepsAlongTheList)
{
    enum Op { kGet, kUp, kDown, kSet };
    // The 35-value cases pin the limit of 30 positions: 31 sits at position 30 and is not found,
    // and a step up from 30 sends 30 again instead of 31.
    struct Case {
        const char* name;
        std::vector<int> items;  // empty: the ISP lists no items for 49
        int current;
        Op op;
        int position;  // kSet: the position given; kGet: the position expected
        bool ok;
        std::vector<int> applied;  // values applied, in order
    } cases[] = {
        {"position of 6", {1, 2, 6, 8}, 6, kGet, 2, true, {}},
        {"up from 6", {1, 2, 6, 8}, 6, kUp, 0, true, {8}},
        {"down from 6", {1, 2, 6, 8}, 6, kDown, 0, true, {2}},
        {"set position 0", {1, 2, 6, 8}, 6, kSet, 0, true, {1}},
        {"up at the last applies it again", {1, 2, 6, 8}, 8, kUp, 0, true, {8}},
        {"down at the first applies it again", {1, 2, 6, 8}, 1, kDown, 0, true, {1}},
        {"5 is not listed: get", {1, 2, 6, 8}, 5, kGet, 0, false, {}},
        {"5 is not listed: up", {1, 2, 6, 8}, 5, kUp, 0, false, {}},
        {"5 is not listed: down", {1, 2, 6, 8}, 5, kDown, 0, false, {}},
        {"set past the end", {1, 2, 6, 8}, 6, kSet, 4, false, {}},
        {"set a negative position", {1, 2, 6, 8}, 6, kSet, -1, false, {}},
        {"set the lowest int", {1, 2, 6, 8}, 6, kSet, INT_MIN, false, {}},
        {"single item", {33}, 33, kUp, 0, true, {33}},
        {"empty list: get", {}, 6, kGet, 0, false, {}},
        {"empty list: up", {}, 6, kUp, 0, false, {}},
        {"empty list: down", {}, 6, kDown, 0, false, {}},
        {"empty list: set", {}, 6, kSet, 0, false, {}},
        {"35 values: position 30 is past the table", upTo(35), 6, kSet, 30, false, {}},
        {"35 values: position 29 is the last", upTo(35), 6, kSet, 29, true, {30}},
        {"35 values: 31 is beyond the table", upTo(35), 31, kGet, 0, false, {}},
        {"35 values: up at the table's last", upTo(35), 30, kUp, 0, true, {30}},
        {"negative values", {-3, -1, 4}, -1, kDown, 0, true, {-3}},
    };
    for (const Case& k : cases) {
        sim::ispReset();
        // A case with no items leaves the ISP as the reset left it, with no list for the key.
        if (!k.items.empty()) sim::ispSetDynamic(0, KEY_MAX_SHUTTER, k.items[0], k.items);
        sim::ispSetValue(0, KEY_MAX_SHUTTER, k.current);
        sim::clearIspCalls();
        // No list position is negative, so -7 surviving a failed get shows that the output
        // argument was not written.
        int position = -7;
        bool ok = false;
        captureStdout([&] {
            switch (k.op) {
                case kGet:
                    ok = c.getShutterValue(position);
                    break;
                case kUp:
                    ok = c.shutterUp();
                    break;
                case kDown:
                    ok = c.shutterDown();
                    break;
                case kSet:
                    ok = c.setShutterValue(k.position);
                    break;
            }
        });
        EXPECT_EQ(k.ok, ok) << k.name;
        if (kGet == k.op) {
            EXPECT_EQ(k.ok ? k.position : -7, position) << k.name;
        }
        // Comparing whole vectors also checks the count: a failed call must send nothing, and a
        // step must send one value.
        EXPECT_EQ(k.applied, applied()) << k.name;
        if (!k.applied.empty()) {
            // The cache holds unsigned values, so -3 is compared as its u32 conversion,
            // 4294967293.
            EXPECT_EQ(static_cast<u32>(k.applied.back()), cached()) << k.name;
        }
        // Without this, a value cached by one case could equal the value the next one applies.
        // Position 29 caches 30, and the later step up at 30 must send 30 again.
        c.setKeyValToCache(0, KEY_MAX_SHUTTER, 0, true);
    }
}

TEST_F(ShutterTest, FailedReadOfTheCurrentValue)
{
    sim::ispSetDynamic(0, KEY_MAX_SHUTTER, 1, {1, 2, 6, 8});
    // The list stays readable here, so the failures come from the current value alone: without it
    // there is no position to report or to step from.
    sim::ispFail(0, KEY_MAX_SHUTTER, IA_CMD_OPT_GET, -1);
    int position = -7;
    captureStdout([&] {
        EXPECT_FALSE(c.getShutterValue(position));
        EXPECT_FALSE(c.shutterUp());
        EXPECT_FALSE(c.shutterDown());
    });
    EXPECT_EQ(-7, position);
    EXPECT_TRUE(applied().empty());
}

TEST_F(ShutterTest, FailedApplicationIsReported)
{
    sim::ispSetDynamic(0, KEY_MAX_SHUTTER, 1, {1, 2, 6, 8});
    sim::ispSetValue(0, KEY_MAX_SHUTTER, 6);
    sim::ispFail(0, KEY_MAX_SHUTTER, IA_CMD_OPT_SET, -4);
    captureStdout([&] {
        EXPECT_FALSE(c.shutterUp());
        EXPECT_FALSE(c.setShutterValue(1));
    });
    // The refused values were 8 (up from 6) and 2 (position 1). The cache keeps its starting 0, so
    // it changes only once the ISP has accepted a value.
    EXPECT_EQ(0u, cached());
}

}  // namespace
