// Named getters and setters: each reaches its own key; day/night mode always reads; mirror saves at once.
#include <algorithm>

#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Checks that the named getters and setters work on the right key, using a row in which each typed
// key has a value of its own. A table of member pointers covers the pairs with a common signature,
// and day/night mode and mirror, whose setters also take plain numbers, are checked by hand. A
// getter answers from the cached row and turns to the ISP when the key is missing; a setter sends
// a changed value and caches it only if it was accepted. Setting the mirror mode also writes the
// scheme file at once.
typedef bool (ISensorController::*Getter)(int&);
typedef bool (ISensorController::*Setter)(int&);

// A getter and its setter are tested against one key number, so a pair that both used a
// neighbour's key would still fail, on the value read and on the command sent.
const struct Pair {
    const char* name;
    Getter get;
    Setter set;
    u32 key;
} kPairs[] = {
    {"WDRSwitch", &ISensorController::getWDRSwitch, &ISensorController::setWDRSwitch, 2368},
    {"WDRStrength", &ISensorController::getWDRStrength, &ISensorController::setWDRStrength, 2369},
    {"HLCSwitch", &ISensorController::getHLCSwitch, &ISensorController::setHLCSwitch, 112},
    {"HLCStrength", &ISensorController::getHLCStrength, &ISensorController::setHLCStrength, 113},
    {"BLCSwitch", &ISensorController::getBLCSwitch, &ISensorController::setBLCSwitch, 128},
    {"BLCStrength", &ISensorController::getBLCStrength, &ISensorController::setBLCStrength, 130},
    {"DefogSwitch", &ISensorController::getDefogSwitch, &ISensorController::setDefogSwitch, 2400},
    {"DefogStrength", &ISensorController::getDefogStrength, &ISensorController::setDefogStrength, 2401},
    {"2DSwitch", &ISensorController::get2DSwitch, &ISensorController::set2DSwitch, 2304},
    {"2DMode", &ISensorController::get2DMode, &ISensorController::set2DMode, 2305},
    {"2DAutoMaxStrength", &ISensorController::get2DAutoMaxStrength, &ISensorController::set2DAutoMaxStrength, 2306},
    {"2DManualMaxStrength", &ISensorController::get2DManualMaxStrength, &ISensorController::set2DManualMaxStrength,
     2307},
    {"3DSwitch", &ISensorController::get3DSwitch, &ISensorController::set3DSwitch, 2308},
    {"3DMode", &ISensorController::get3DMode, &ISensorController::set3DMode, 2309},
    {"3DAutoMaxStrength", &ISensorController::get3DAutoMaxStrength, &ISensorController::set3DAutoMaxStrength, 2312},
    {"3DManualMaxStrength", &ISensorController::get3DManualMaxStrength, &ISensorController::set3DManualMaxStrength,
     2313},
    {"Beaway", &ISensorController::getBeaway, &ISensorController::setBeaway, 2385},
};

// Window 08:00-20:00 at positions 1 to 4, then every typed key with its own value (100 + position).
std::vector<KeyVal> typedRow()
{
    std::vector<KeyVal> r = row({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}});
    for (const Pair& p : kPairs) r.push_back(KeyVal{p.key, 0});
    r.push_back(KeyVal{KEY_DN_MODE, 0});
    r.push_back(KeyVal{KEY_MIRROR, 0});
    // Position 5 is the first typed key, so WDRSwitch gets 105 and WDRStrength 106. The values are
    // all different, which exposes a getter reading another key, and far from the small values the
    // tests set, so those count as changes.
    for (u32 i = 5; i < r.size(); ++i) r[i].value = 100 + i;
    return r;
}

class TypedTest : public ::testing::Test {
protected:
    FlashRoot root;
    sim::VideoModule video;
};

TEST_F(TypedTest, EachPairReadsAndStoresItsOwnKey)
{
    ISensorController c;
    c.setVideoStreamModule(&video);
    const std::vector<KeyVal> r = typedRow();
    // Declared after the controller, so it is destroyed first, while the controller still exists.
    ScopedStore store(c, r, 4);
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.name);
        int v = -1;
        EXPECT_TRUE((c.*p.get)(v));
        EXPECT_EQ(valueOf(r, p.key), v);

        // The setters take a non-const reference, so the value has to be a variable.
        int next = 1;
        sim::clearIspCalls();
        EXPECT_TRUE((c.*p.set)(next));
        const std::vector<int> sent = setCommands();
        // The key has to be among the commands sent; the test does not require it to be the only
        // one.
        EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), static_cast<int>(p.key)));
        EXPECT_TRUE((c.*p.get)(v));
        EXPECT_EQ(1, v);
    }

    int v = -1;
    EXPECT_TRUE(c.getDNMode(v));
    EXPECT_EQ(valueOf(r, KEY_DN_MODE), v);
    EXPECT_TRUE(c.setDNMode(2));
    // Asks the simulated ISP directly, so this does not depend on the getter that follows.
    EXPECT_EQ(2, sim::ispValue(0, KEY_DN_MODE));
    EXPECT_TRUE(c.getDNMode(v));
    EXPECT_EQ(2, v);
    EXPECT_TRUE(c.getMirrorValue(v));
    EXPECT_EQ(valueOf(r, KEY_MIRROR), v);
}

// The row holds only the scheme keys, so both getters have to ask the ISP, which refuses. The
// common getter reports failure, while getDNMode returns true and leaves the caller's 7 in place:
// its result does not tell whether a value was read.
TEST_F(TypedTest, MissingKeyWithARefusedReadFailsExceptForTheDayNightMode)
{
    ISensorController c;
    ScopedStore store(c, row({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}}), 4);
    sim::ispFail(0, KEY_WDR_MODE, IA_CMD_OPT_GET, -1);
    sim::ispFail(0, KEY_DN_MODE, IA_CMD_OPT_GET, -1);
    captureStdout([&] {
        int v = 7;
        EXPECT_FALSE(c.getWDRSwitch(v));
        EXPECT_EQ(7, v);
        EXPECT_TRUE(c.getDNMode(v));
        EXPECT_EQ(7, v);
    });
}

TEST_F(TypedTest, SettersSkipUnchangedValuesAndReportRefusals)
{
    ISensorController c;
    const std::vector<KeyVal> r = typedRow();
    ScopedStore store(c, r, 4);
    // HLC strength is at position 8, so this is the cached 108: setting it again succeeds without
    // a call to the ISP.
    int v = static_cast<int>(valueOf(r, KEY_HLC_STRG));
    sim::clearIspCalls();
    EXPECT_TRUE(c.setHLCStrength(v));
    EXPECT_TRUE(sim::ispCalls().empty());

    sim::ispFail(0, KEY_HLC_STRG, IA_CMD_OPT_SET, -1);
    v = 3;
    EXPECT_FALSE(c.setHLCStrength(v));
    EXPECT_TRUE(c.getHLCStrength(v));
    // The refused 3 never reached the cache, and since v held 3 before the call, reading 108 also
    // shows that the getter wrote it.
    EXPECT_EQ(valueOf(r, KEY_HLC_STRG), v);
}

TEST_F(TypedTest, MirrorModeSavesTheSchemeOnlyWhenApplied)
{
    const std::string file = schemeFile(1, 0);
    ISensorController c;
    c.setVideoStreamModule(&video);
    ScopedStore store(c, typedRow(), 4);
    EXPECT_TRUE(c.setMirrorMode(1));
    ASSERT_TRUE(root.exists(file));
    // The whole row is saved, not just the mirror key, so the file must match row 0 record by
    // record.
    EXPECT_EQ(rowOf(c, 0), records(root.read(file)));
    EXPECT_EQ(1, valueOf(records(root.read(file)), KEY_MIRROR));

    // With the first file gone, a file found at the end could only come from the refused call,
    // which must not save.
    root.remove(file);
    sim::ispFail(0, KEY_MIRROR, IA_CMD_OPT_SET, -1);
    EXPECT_FALSE(c.setMirrorMode(0));
    EXPECT_FALSE(root.exists(file));
}

}  // namespace
