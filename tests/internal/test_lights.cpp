// Lights and lens state: the exclusive infrared and white-light switches, white mode, light type, iris
// value, heater and temperature reads, the infrared LED record.
#include <functional>

#include "InternalSupport.h"

using namespace sensortest;

namespace {

const int kWhiteSwitchCmd = 168;  // the ISP command of KEY_WHITE_SWITCH
const int kWhiteModeCmd = 169;    // the ISP command of KEY_WHITE_MODE

// The store has one user row, and its keys start at 7, a value no test here applies, so a cached 7
// means that nothing was saved. The key map and the store are released in the reverse order of
// their building, before the controller goes away.
class LightsTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;

    void SetUp() override
    {
        c.buildKeyCmdMap();
        buildStore(c, row({{KEY_IR_SWITCH, 7}, {KEY_WHITE_SWITCH, 7}, {KEY_WHITE_MODE, 7}, {KEY_LIGHT_TYPE, 7}}), 1);
    }
    void TearDown() override
    {
        c.releaseSchemeStore();
        c.releaseKeyCmdMap();
    }

    // The lookup result is ignored and a missing key reads as 0, so ask only for keys that SetUp
    // puts in the row.
    u32 cached(u32 key)
    {
        u32 v = 0;
        c.getKeyValFromCache(0, key, v);
        return v;
    }
    void lock(bool on)
    {
        SensorZoomFocusParam p;
        p.setLockZoomFocusEnable(on);
        c.setSensorZoomFocusParam(p);
    }
};

// Value 1 first reads the other light, switches it off if it is on, and only then applies its own
// switch. If the read or the switch-off fails, the requested light is not switched on, so both are
// never lit together. Other values, 0 for infrared and 2 for white, go straight out without a look
// at the other light.
TEST_F(LightsTest, SwitchingOneLightOnSwitchesTheOtherOff)
{
    struct Case {
        const char* name;
        bool ir;  // setIRSwitch, else setWhiteSwitch
        int value;
        int otherState;      // what the other light reads; -1: its read fails
        bool otherOffFails;  // switching the other light off fails
        bool ok;
        std::vector<std::pair<int, int>> sets;  // ISP sets attempted, in order
    } cases[] = {
        {"IR on, white on", true, 1, 1, false, true, {{kWhiteSwitchCmd, 0}, {160, 1}}},
        {"IR on, white off", true, 1, 0, false, true, {{160, 1}}},
        {"IR on, white read fails", true, 1, -1, false, false, {}},
        {"IR on, white cannot be switched off", true, 1, 1, true, false, {{kWhiteSwitchCmd, 0}}},
        {"IR off does not look at white", true, 0, 1, false, true, {{160, 0}}},
        {"white on, IR on", false, 1, 1, false, true, {{160, 0}, {kWhiteSwitchCmd, 1}}},
        {"white on, IR read fails", false, 1, -1, false, false, {}},
        {"white state 2 applied directly", false, 2, 1, false, true, {{kWhiteSwitchCmd, 2}}},
    };
    for (const Case& k : cases) {
        sim::ispReset();
        // Resetting the simulator does not touch the cache. Without going back to 7, a value saved
        // by an earlier case could satisfy the cache check below.
        for (u32 key : {KEY_IR_SWITCH, KEY_WHITE_SWITCH}) c.setKeyValToCache(0, key, 7, true);
        const int otherCmd = k.ir ? kWhiteSwitchCmd : 160;
        if (k.otherState < 0)
            sim::ispFail(0, otherCmd, IA_CMD_OPT_GET, -1);
        else
            sim::ispSetValue(0, otherCmd, k.otherState);
        if (k.otherOffFails) sim::ispFail(0, otherCmd, IA_CMD_OPT_SET, -4);
        sim::clearIspCalls();
        // Starting from the opposite result makes the case fail if the captured call never assigns
        // it.
        bool ok = !k.ok;
        captureStdout([&] { ok = k.ir ? c.setIRSwitch(k.value) : c.setWhiteSwitch(k.value); });
        EXPECT_EQ(k.ok, ok) << k.name;
        std::vector<std::pair<int, int>> got;
        // Reads of the other light are left out. A set that fails is still recorded, which is why
        // the case with the failing switch-off expects one entry.
        for (const auto& call : sim::ispCalls())
            if (IA_CMD_OPT_SET == call.opt) got.emplace_back(call.cmd, call.value());
        EXPECT_EQ(k.sets, got) << k.name;
        // Applied values are kept in the current scheme.
        if (k.ok) {
            // Both lights are checked: with white on, switching infrared on must leave white
            // cached as 0 and infrared as 1.
            for (const auto& s : k.sets) {
                const u32 key = kWhiteSwitchCmd == s.first ? KEY_WHITE_SWITCH : KEY_IR_SWITCH;
                EXPECT_EQ(static_cast<u32>(s.second), cached(key)) << k.name;
            }
        }
    }
}

// The values -1 and 4 lie just outside the range and must be refused before anything reaches the
// ISP; 0 and 3 are sent once and cached.
TEST_F(LightsTest, LightTypeZeroToThree)
{
    for (int type : {-1, 0, 3, 4}) {
        sim::clearIspCalls();
        const bool valid = type >= 0 && type <= 3;
        bool ok = !valid;
        captureStdout([&] { ok = c.setLightType(type); });
        EXPECT_EQ(valid, ok) << type;
        EXPECT_EQ(valid ? 1u : 0u, callsOf(KEY_LIGHT_TYPE, IA_CMD_OPT_SET).size()) << type;
        if (valid) {
            EXPECT_EQ(static_cast<u32>(type), cached(KEY_LIGHT_TYPE));
        }
    }
}

// The mode goes out once under its ISP command and is cached under its key, so a later read from
// the current scheme agrees with the hardware.
TEST_F(LightsTest, WhiteModeIsAppliedAndSaved)
{
    captureStdout([&] { EXPECT_TRUE(c.setWhiteMode(3)); });
    ASSERT_EQ(1u, callsOf(kWhiteModeCmd, IA_CMD_OPT_SET).size());
    EXPECT_EQ(3, callsOf(kWhiteModeCmd, IA_CMD_OPT_SET)[0].value());
    EXPECT_EQ(3u, cached(KEY_WHITE_MODE));
}

// Two sets are sent: exposure mode 3, then the position. Anything below 256, negative values
// included, is raised to 256. Values up to 25600 pass unchanged, and 25601 or more is sent as
// 1048576, not cut to 25600.
TEST_F(LightsTest, IrisValueIsBounded)
{
    struct Case {
        int value, sent;
    } cases[] = {{100, 256}, {255, 256}, {256, 256}, {-5, 256}, {25600, 25600}, {25601, 1048576}};
    for (const Case& k : cases) {
        sim::clearIspCalls();
        EXPECT_TRUE(c.setIrisValue(k.value)) << k.value;
        auto calls = sim::ispCalls();
        ASSERT_EQ(2u, calls.size()) << k.value;
        EXPECT_EQ(KEY_EXPOSE_MODE, static_cast<u32>(calls[0].cmd));
        EXPECT_EQ(3, calls[0].value());
        EXPECT_EQ(KEY_IRIS_POSITION, static_cast<u32>(calls[1].cmd));
        EXPECT_EQ(k.sent, calls[1].value()) << k.value;
    }
    // The value 1000 is within the bounds, so the refusal comes from the failed mode set alone.
    // The position must not be sent after it.
    sim::ispFail(0, KEY_EXPOSE_MODE, IA_CMD_OPT_SET, -1);
    sim::clearIspCalls();
    EXPECT_FALSE(c.setIrisValue(1000));
    EXPECT_TRUE(callsOf(KEY_IRIS_POSITION).empty());
}

// Each read hands back the ISP value unchanged. For the iris that means 37 comes back as 37,
// although setIrisValue would never send less than 256.
TEST_F(LightsTest, Reads)
{
    struct Read {
        const char* name;
        std::function<bool(ISensorController&, int&)> call;
        int cmd;
    } reads[] = {
        {"getIRSwitch", [](ISensorController& c, int& v) { return c.getIRSwitch(v); }, 160},
        {"getWhiteSwitch", [](ISensorController& c, int& v) { return c.getWhiteSwitch(v); }, kWhiteSwitchCmd},
        {"getWhiteMode", [](ISensorController& c, int& v) { return c.getWhiteMode(v); }, kWhiteModeCmd},
        {"getLightType", [](ISensorController& c, int& v) { return c.getLightType(v); }, 224},
        {"getIrisValue", [](ISensorController& c, int& v) { return c.getIrisValue(v); }, 82},
        {"getTempValue", [](ISensorController& c, int& v) { return c.getTempValue(v); }, 1607},
    };
    for (const Read& r : reads) {
        sim::ispReset();
        sim::ispSetValue(0, r.cmd, 37);
        int v = -7;
        EXPECT_TRUE(r.call(c, v)) << r.name;
        EXPECT_EQ(37, v) << r.name;
        sim::ispFail(0, r.cmd, IA_CMD_OPT_GET, -1);
        EXPECT_FALSE(r.call(c, v)) << r.name;
    }
}

// Any non-zero word counts as true. 0x100 has a zero low byte, so a read that looked at that byte
// alone would wrongly answer false.
TEST_F(LightsTest, HeatStatusIsReadAsAWord)
{
    struct Case {
        int answer;
        bool status;
    } cases[] = {{0, false}, {1, true}, {0x100, true}};
    for (const Case& k : cases) {
        sim::ispSetValue(0, IA_CMD_HEAT_STATUS, k.answer);
        bool status = !k.status;
        EXPECT_TRUE(c.getHeatStatus(status)) << k.answer;
        EXPECT_EQ(k.status, status) << k.answer;
    }
    // After a failed read the caller keeps its earlier status, here true.
    sim::ispFail(0, IA_CMD_HEAT_STATUS, IA_CMD_OPT_GET, -1);
    bool status = true;
    EXPECT_FALSE(c.getHeatStatus(status));
    EXPECT_TRUE(status);
}

TEST_F(LightsTest, LensLockLeavesHeaterAndTemperatureUnchanged)
{
    lock(true);
    sim::ispSetValue(0, IA_CMD_HEAT_STATUS, 1);
    sim::ispSetValue(0, IA_CMD_TEMP_VALUE, 40);
    sim::clearIspCalls();
    // Both start values are tried, since with one alone a fixed answer could pass for an untouched
    // output. The ISP holds 1 and 40, and neither may appear.
    for (bool before : {false, true}) {
        bool status = before;
        EXPECT_TRUE(c.getHeatStatus(status));
        EXPECT_EQ(before, status);
    }
    int temp = -7;
    EXPECT_TRUE(c.getTempValue(temp));
    EXPECT_EQ(-7, temp);
    EXPECT_TRUE(sim::ispCalls().empty());
}

// The caller passes the record by address, and its first word must reach the ISP unaltered. A
// failed set is returned to the caller.
TEST_F(LightsTest, IrLedInfoPassesTheRecordThrough)
{
    int record = 0x1234;
    EXPECT_TRUE(c.setIrLedInfo(&record));
    ASSERT_EQ(1u, callsOf(IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET).size());
    EXPECT_EQ(0x1234, callsOf(IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET)[0].value());
    sim::ispFail(0, IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET, -1);
    EXPECT_FALSE(c.setIrLedInfo(&record));
}

}  // namespace
