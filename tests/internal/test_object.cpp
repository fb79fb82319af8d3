// The controller object: construction, channel set-up, the value cache and the schedule check.
#include "InternalSupport.h"
#include "KeyPositionIndex.h"

using namespace sensortest;

namespace {

class ObjectTest : public ::testing::Test {
protected:
    FlashRoot root;
};

// Factory row with the window records at positions 1 to 4 and one key twice.
std::vector<KeyVal> factory()
{
    return row({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {34, 50}, {2337, 64}, {34, 99}});
}

TEST_F(ObjectTest, ConstructionLeavesAnEmptyStoreAndItsDefaults)
{
    ISensorController c;
    EXPECT_EQ(1, TA::cameraId(c));
    EXPECT_EQ(-1, TA::curScheme(c).load());
    EXPECT_EQ(-1, TA::lastScheme(c).load());
    EXPECT_EQ(1, TA::paramMode(c).load());
    EXPECT_EQ(nullptr, TA::store(c));
    EXPECT_EQ(nullptr, TA::keyValTmp(c));
    EXPECT_EQ(nullptr, TA::lprKeyVal(c));
    EXPECT_EQ(0u, TA::sysConf(c).nSchemeSum);
    EXPECT_EQ(nullptr, TA::sysConf(c).szUIStyle);
    EXPECT_EQ(170u, TA::keyCmdSum(c));
    EXPECT_EQ(255u, TA::lastSchedule(c));
    EXPECT_EQ(8u, TA::version(c));
    EXPECT_TRUE(TA::showWdr(c) && TA::hasLensId(c) && TA::showLdc(c));
    EXPECT_FALSE(TA::lprMode(c) || TA::thermal(c) || TA::forceShutterCmd(c) || TA::limitedIrPower(c));
    EXPECT_NE(nullptr, TA::thread(c));
    EXPECT_FALSE(c.getSensorStatus());
    EXPECT_EQ(0, c.getSensorType());

    // A call before init finds nothing rather than garbage.
    u32 v = 5;
    EXPECT_EQ(-1, c.getKeyValFromCache(0, 34, v));
    EXPECT_EQ(5u, v);
    EXPECT_EQ(-2, c.setKeyValToCache(0, 34, 1, false));
    EXPECT_FALSE(c.isKeyValSame(KeyVal{34, 0}));
}

TEST_F(ObjectTest, ConstructionReadsMachineInformation)
{
    root.write("/mnt/mtd/code/factory_setting/machineinfo.ini",
               "[machine]\ndeviceType=14\nhardwareModel=QV-T2\nhardwareCode=IPC-T2\n");
    ISensorController c;
    EXPECT_EQ(14, TA::machineInfo(c).getDeviceType());
    EXPECT_EQ("QV-T2", TA::machineInfo(c).getHardwareModel());
}

TEST_F(ObjectTest, ValueCacheRowsAndBounds)
{
    ISensorController c;
    buildStore(c, factory(), 4);
    u32 v = 0;
    // Factory row is readable, one beyond it is not (and traces at level 6).
    EXPECT_EQ(5, c.getKeyValFromCache(4, 34, v));
    EXPECT_EQ(50u, v);
    setDebugFile(root, 6);
    std::string out = captureStdout([&] { EXPECT_EQ(-1, c.getKeyValFromCache(5, 34, v)); });
    EXPECT_EQ("\e[0m\e[0mcan not find val, invalid sheme(5) \n\e[0m", out);
    removeDebugFile(root);
    // -1 counts as the largest index.
    EXPECT_EQ(-1, c.getKeyValFromCache(static_cast<u32>(-1), 34, v));
    // User writes stop at the factory row; any-scheme writes reach it.
    EXPECT_EQ(-2, c.setKeyValToCache(4, 34, 1, false));
    EXPECT_EQ(5, c.setKeyValToCache(4, 34, 1, true));
    EXPECT_EQ(5, c.getKeyValFromCache(4, 34, v));
    EXPECT_EQ(1u, v);
    // A duplicated key: reads and writes reach the first occurrence.
    EXPECT_EQ(5, c.setKeyValToCache(2, 34, 77, false));
    EXPECT_EQ(99u, TA::store(c)[2][7].value);
    EXPECT_EQ(5, c.getKeyValFromCache(2, 34, v));
    EXPECT_EQ(77u, v);
    // Missing key.
    v = 3;
    EXPECT_EQ(-1, c.getKeyValFromCache(0, 1, v));
    EXPECT_EQ(3u, v);
    EXPECT_EQ(-1, c.setKeyValToCache(0, 1, 1, false));
    // Every user row starts as the factory row.
    for (u32 r = 0; r < 4; ++r) EXPECT_EQ(64u, TA::store(c)[r][6].value);
}

TEST_F(ObjectTest, IsKeyValSameComparesWithTheRowInForce)
{
    ISensorController c;
    buildStore(c, factory(), 4);
    c.setKeyValToCache(1, 34, 60, false);
    EXPECT_TRUE(c.isKeyValSame(KeyVal{34, 50}));
    EXPECT_FALSE(c.isKeyValSame(KeyVal{34, 60}));
    EXPECT_FALSE(c.isKeyValSame(KeyVal{1, 0}));
    // During a switch to row 1 the comparison is with the previous row 0.
    TA::lastScheme(c) = 0;
    TA::curScheme(c) = 1;
    TA::status(c) = ISensorController::STATUS_SWITCHING;
    EXPECT_TRUE(c.isKeyValSame(KeyVal{34, 50}));
    // First switch after construction: nothing is the same.
    TA::lastScheme(c) = -1;
    EXPECT_FALSE(c.isKeyValSame(KeyVal{34, 50}));
}

TEST_F(ObjectTest, SetChannelIdByDeviceType)
{
    struct Case {
        int deviceType, channel;
        int expectChannel;
        bool expectThermal;
    } cases[] = {
        {13, 1, 2, true}, {14, 2, 2, true}, {14, 1, 1, false}, {1, 2, 2, false},
        {17, 2, 2, true}, {19, 2, 2, true}, {23, 2, 2, true},  {4, 2, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.deviceType);
        root.write("/mnt/mtd/code/factory_setting/machineinfo.ini", "deviceType=" + std::to_string(k.deviceType));
        ISensorController c;
        c.setChannelID(k.channel);
        EXPECT_EQ(k.expectChannel, TA::cameraId(c));
        EXPECT_EQ(k.expectThermal, TA::thermal(c));
    }
}

// The lookup by key answers exactly what a scan from the front of the row answers, for any key layout.
TEST_F(ObjectTest, CacheLookupsAgreeWithAScanOfTheRow)
{
    std::vector<KeyVal> keys;
    for (u32 i = 0; i < 165; ++i) keys.push_back(KeyVal{(i * 37u) % 1000u, i});
    // Keys whose hashes collide or sit at the ends of the range, and duplicates of earlier keys.
    for (u32 k : {0u, 0xFFFFFFFFu, 1u << 28, 2u << 28, 3u << 28, 37u, 74u, 0u}) keys.push_back(KeyVal{k, k ^ 5u});
    ISensorController c;
    buildStore(c, keys, 2);
    auto scan = [&](u32 scheme, u32 key) {
        const KeyVal* r = TA::store(c)[scheme];
        for (u32 i = 0; i < TA::keyValSum(c); ++i)
            if (r[i].key == key) return static_cast<int>(i);
        return -1;
    };
    std::vector<u32> probes;
    for (const KeyVal& kv : keys) probes.push_back(kv.key);
    for (u32 k : {1u, 999u, 1000u, 4u << 28, 0xFFFFFFFEu}) probes.push_back(k);
    for (u32 nSum : {static_cast<u32>(keys.size()), 40u, 0u}) {
        TA::keyValSum(c) = nSum;  // a shorter row: keys past its end are absent
        for (u32 scheme = 0; scheme <= 2; ++scheme) {
            for (u32 key : probes) {
                u32 v = 12345;
                const int nPos = c.getKeyValFromCache(scheme, key, v);
                ASSERT_EQ(scan(scheme, key), nPos) << "row " << scheme << " key " << key << " of " << nSum;
                if (nPos >= 0) {
                    EXPECT_EQ(TA::store(c)[scheme][nPos].value, v);
                }
                EXPECT_EQ(nPos, c.setKeyValToCache(scheme, key, v, true));
            }
        }
    }
    TA::keyValSum(c) = static_cast<u32>(keys.size());
}

TEST_F(ObjectTest, ParamCheckWindowCodes)
{
    struct Case {
        u32 sh, sm, eh, em;
        int expect;
    } cases[] = {
        {8, 0, 8, 0, 507},
        {23, 0, 24, 0, 0},
        {24, 1, 0, 0, 505},
        {8, 0, 20, 0, 0},
        {25, 0, 26, 0, 505},
        {8, 0, 24, 1, 506},
        {20, 0, 8, 0, 507},
        {0, 0, 24, 0, 0},
        // Hours that wrap a 32-bit HHMM into a plausible time are still out of range.
        {42949673, 0, 24, 0, 505},
        {8, 0, 42949673, 0, 506},
    };
    ISensorController c;
    buildStore(c, factory(), 4);
    for (const Case& k : cases) {
        KeyVal* r = TA::store(c)[0];
        r[1].value = k.sh, r[2].value = k.sm, r[3].value = k.eh, r[4].value = k.em;
        EXPECT_EQ(k.expect, c.paramCheck()) << k.sh << ":" << k.sm << "-" << k.eh << ":" << k.em;
    }
}

TEST_F(ObjectTest, ParamCheckNeverReadsPastAShortRow)
{
    ISensorController c;
    buildStore(c, row({{8000, 0}, {8001, 8}}), 2);
    EXPECT_EQ(507, c.paramCheck());
    ISensorController empty;
    EXPECT_EQ(507, empty.paramCheck());
}

TEST_F(ObjectTest, FlagAccessorsAndSharedBeawayFlag)
{
    ISensorController a, b;
    bool flag = true;
    a.setShowWDRFalg(false);
    EXPECT_TRUE(a.getShowWDRFalg(flag));
    EXPECT_FALSE(flag);
    a.setShowBeawayFalg(false);
    EXPECT_TRUE(b.getShowBeawayFalg(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(getshowBeawayFalg());
    setshowBeawayFalg(true);
    EXPECT_TRUE(g_bShoWBeawayFalg.load());

    SensorZoomFocusParam locked;
    locked.setLockZoomFocusEnable(true);
    EXPECT_EQ(0, a.setSensorZoomFocusParam(locked));
    SensorZoomFocusParam out;
    EXPECT_EQ(0, a.getSensorZoomFocusParam(out));
    EXPECT_TRUE(out.getLockZoomFocusEnable());
}

}  // namespace

namespace {

TEST(KeyPositionIndexTest, AnswersWhatAScanFindsAfterTheArrayChangedInPlace)
{
    std::vector<KeyVal> recs;
    for (u32 i = 0; i < 40; ++i) recs.push_back(KeyVal{1000 + 7 * i, i});
    recs.push_back(KeyVal{1000, 99});  // a second record of the first key: the first one counts
    KeyPositionIndex index;
    auto find = [&](u32 key) { return index.find(recs.data(), static_cast<u32>(recs.size()), key); };
    ASSERT_EQ(0, find(1000));
    ASSERT_EQ(5, find(1035));
    EXPECT_EQ(-1, find(999));
    // Same array and count, keys moved under the index: positions 5 and 9 swap their keys, 0 takes a new one.
    std::swap(recs[5].key, recs[9].key);
    recs[0].key = 5;
    const struct {
        u32 key;
        int pos;
    } cases[] = {{1035, 9}, {1063, 5}, {1000, 40}, {1007, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.pos, find(c.key)) << c.key;
}

}  // namespace
