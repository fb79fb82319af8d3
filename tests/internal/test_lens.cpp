// Lens, iris and PTZ commands: the zoom ratio, the no-lens column, the two-command motions and the
// camera version.
#include <functional>

#include "InternalSupport.h"
#include "ZoomRatio.h"

using namespace sensortest;

namespace {

// None of these tests builds a value store or a key map, so every method under test works from the
// lens flag, the lock parameter and what the simulated ISP answers.
class LensTest : public ::testing::Test {
protected:
    // Keep root declared before c. Members are built in declaration order, and the controller's
    // constructor reads machineinfo.ini, so the flash tree has to exist first and outlive the
    // controller.
    FlashRoot root;
    ISensorController c;

    // The parameter object is new on each call, so everything except the lock flag goes back to
    // its default.
    void lock(bool on)
    {
        SensorZoomFocusParam p;
        p.setLockZoomFocusEnable(on);
        c.setSensorZoomFocusParam(p);
    }
};

// Ratios are in thousandths. From 16384 to 20480 the ratio rises by 500 over 4096 positions, about
// 0.12 a position, yet 16385 must already read 1001: a started thousandth counts as a whole one.
// Positions below 16384, such as 0, stay at 1000.
TEST_F(LensTest, ZoomRatioFromThePosition)
{
    struct Case {
        u32 position;
        int ratio;
    };
    std::vector<Case> cases = {{0, 1000}, {16384, 1000}, {20480, 1500}, {16385, 1001}, {24567, 1999}};
    // Entry k - 1 is the position where the ratio is exactly 1000 * k, so entry 1 must read 2000.
    // Rounding up must not push these exact hits to the next thousandth.
    for (u32 k = 2; k <= kZoomRatioSteps; ++k) cases.push_back({g_anZoomRatioTable[k - 1], static_cast<int>(1000 * k)});
    for (const Case& k : cases) {
        sim::ispSetValue(0, KEY_MZ_POSITION, static_cast<int>(k.position));
        // Starting from -7, which no case expects, shows that both outputs were really written.
        int position = -7, ratio = -7;
        EXPECT_TRUE(c.getZoomValue(position, ratio)) << k.position;
        EXPECT_EQ(static_cast<int>(k.position), position);
        EXPECT_EQ(k.ratio, ratio) << k.position;
    }
}

// The call succeeds and reports the position, but the ratio is not touched. 0x80000000 turns
// negative when stored as an int; compared as signed it would fall below the table and read 1000
// like position 0, so it has to be treated as a large unsigned value.
TEST_F(LensTest, ZoomRatioBeyondTheTableIsLeftAsTheCallerSetIt)
{
    for (u32 position : {31425u, 0x80000000u}) {
        sim::ispSetValue(0, KEY_MZ_POSITION, static_cast<int>(position));
        int pos = 0, ratio = -7;
        EXPECT_TRUE(c.getZoomValue(pos, ratio));
        EXPECT_EQ(-7, ratio) << position;
    }
}

// A failed read must end the call before the ratio is worked out, so a caller keeps its previous
// ratio.
TEST_F(LensTest, ZoomPositionReadFailure)
{
    sim::ispFail(0, KEY_MZ_POSITION, IA_CMD_OPT_GET, -1);
    int pos = 3, ratio = -7;
    EXPECT_FALSE(c.getZoomValue(pos, ratio));
    EXPECT_EQ(-7, ratio);
}

// One direct method: what it sends, or what it answers without a lens.
struct Direct {
    const char* name;
    std::function<bool(ISensorController&)> call;
    int cmd;
    int opt;
    int value;  // the value sent with a set
    // When set, a controller without a lens answers true and sends nothing; otherwise the command
    // goes out either way.
    bool lensOnly;
};

// The command numbers are literals, so a changed key constant makes the test fail. Methods with an
// argument send it unchanged, while zoomIn and zoomOut take none and send 1.
std::vector<Direct> directMethods()
{
    return {
        {"setZoomValue", [](ISensorController& c) { return c.setZoomValue(300); }, 1568, 0, 300, true},
        {"setPTZRunState", [](ISensorController& c) { return c.setPTZRunState(2); }, 1632, 0, 2, true},
        {"setFocusValue", [](ISensorController& c) { return c.setFocusValue(77); }, 1552, 0, 77, true},
        {"zoomIn", [](ISensorController& c) { return c.zoomIn(); }, 1569, 0, 1, false},
        {"zoomOut", [](ISensorController& c) { return c.zoomOut(); }, 1570, 0, 1, false},
        {"setFocusMode", [](ISensorController& c) { return c.setFocusMode(2); }, 1536, 0, 2, false},
        {"setDNState", [](ISensorController& c) { return c.setDNState(1); }, 153, 0, 1, false},
        {"setExposureStrategy",
         [](ISensorController& c) {
             int v = 4;
             return c.setExposureStrategy(v);
         },
         225, 0, 4, false},
    };
}

TEST_F(LensTest, DirectCommandsAndTheNoLensColumn)
{
    for (bool hasLens : {true, false}) {
        TA::hasLensId(c) = hasLens;
        for (const Direct& d : directMethods()) {
            // The reset drops the failure armed at the end of the previous round. Without it the
            // second pass, with hasLens false, would meet the same failing commands.
            sim::ispReset();
            EXPECT_TRUE(d.call(c)) << d.name;
            // This is a copy, so the second call further down does not alter what is checked here.
            const auto calls = sim::ispCalls();
            if (d.lensOnly && !hasLens) {
                EXPECT_TRUE(calls.empty()) << d.name;
                continue;
            }
            ASSERT_EQ(1u, calls.size()) << d.name;
            EXPECT_EQ(d.cmd, calls[0].cmd) << d.name;
            EXPECT_EQ(d.opt, calls[0].opt) << d.name;
            EXPECT_EQ(d.value, calls[0].value()) << d.name;
            // An ISP failure is the method's failure.
            sim::ispFail(0, d.cmd, d.opt, -1);
            EXPECT_FALSE(d.call(c)) << d.name;
        }
    }
}

// Without a lens getFocusValue succeeds with 0 and leaves the ISP alone; the other reads do not
// depend on the lens flag.
TEST_F(LensTest, ReadsAndTheNoLensColumn)
{
    struct Read {
        const char* name;
        std::function<bool(ISensorController&, int&)> call;
        int cmd;
        bool lensOnly;
    } reads[] = {
        {"getFocusValue", [](ISensorController& c, int& v) { return c.getFocusValue(v); }, 1552, true},
        {"getFocusMode", [](ISensorController& c, int& v) { return c.getFocusMode(v); }, 1536, false},
        {"getDNState", [](ISensorController& c, int& v) { return c.getDNState(v); }, 153, false},
        {"getWDR", [](ISensorController& c, int& v) { return c.getWDR(v); }, 2368, false},
        {"getAFStatistic",
         [](ISensorController& c, int& v) {
             // getAFStatistic fills an unsigned, so it needs a local of that type before the
             // result fits the common int signature.
             unsigned u = 0;
             const bool ok = c.getAFStatistic(u);
             v = static_cast<int>(u);
             return ok;
         },
         1648, false},
        {"getCmdExecStatus", [](ISensorController& c, int& v) { return c.getCmdExecStatus(2368, v); }, 2368, false},
    };
    for (bool hasLens : {true, false}) {
        TA::hasLensId(c) = hasLens;
        for (const Read& r : reads) {
            sim::ispReset();
            sim::ispSetValue(0, r.cmd, 41);
            int v = -7;
            EXPECT_TRUE(r.call(c, v)) << r.name;
            if (r.lensOnly && !hasLens) {
                EXPECT_EQ(0, v) << r.name;
                EXPECT_TRUE(sim::ispCalls().empty()) << r.name;
                continue;
            }
            ASSERT_EQ(1u, sim::ispCalls().size()) << r.name;
            EXPECT_EQ(r.cmd, sim::ispCalls()[0].cmd) << r.name;
            const int opt = sim::ispCalls()[0].opt;
            // getCmdExecStatus uses the same command as getWDR, 2368, and only the option tells
            // the two requests apart.
            EXPECT_EQ(std::string("getCmdExecStatus") == r.name ? IA_CMD_OPT_GET_EXEC_STATUS : IA_CMD_OPT_GET, opt);
            // The value 41 is set for a plain get, so it is not expected from a status request.
            if (IA_CMD_OPT_GET == opt) {
                EXPECT_EQ(41, v) << r.name;
            }
            // The failure is armed for the option just seen, which makes it hit the status request
            // as well as the plain gets.
            sim::ispFail(0, r.cmd, opt, -1);
            EXPECT_FALSE(r.call(c, v)) << r.name;
        }
    }
}

// The position is forced to 0 but the ratio stays as it was, although position 0 with a lens reads
// 1000. The 30000 held by the ISP must not show up.
TEST_F(LensTest, ZoomValueWithoutALens)
{
    TA::hasLensId(c) = false;
    sim::ispSetValue(0, KEY_MZ_POSITION, 30000);
    sim::clearIspCalls();
    int position = -7, ratio = -7;
    EXPECT_TRUE(c.getZoomValue(position, ratio));
    EXPECT_EQ(0, position);
    EXPECT_EQ(-7, ratio);
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(LensTest, MotionsSetTheirModeFirst)
{
    struct Motion {
        const char* name;
        std::function<bool(ISensorController&)> call;
        // The mode command carries modeValue; the motion command that follows carries 1.
        int modeCmd, modeValue, motionCmd;
        bool modeGates;  // a failed mode set ends the motion
        bool lensOnly;
    } motions[] = {
        {"focusFar", [](ISensorController& c) { return c.focusFar(); }, 1536, 1, 1554, false, true},
        {"focusNear", [](ISensorController& c) { return c.focusNear(); }, 1536, 1, 1553, false, true},
        {"irisUp", [](ISensorController& c) { return c.irisUp(); }, 16, 3, 83, true, false},
        {"irisDown", [](ISensorController& c) { return c.irisDown(); }, 16, 3, 84, true, false},
    };
    for (const Motion& m : motions) {
        sim::ispReset();
        EXPECT_TRUE(m.call(c)) << m.name;
        auto calls = sim::ispCalls();
        ASSERT_EQ(2u, calls.size()) << m.name;
        EXPECT_EQ(m.modeCmd, calls[0].cmd) << m.name;
        EXPECT_EQ(m.modeValue, calls[0].value()) << m.name;
        EXPECT_EQ(m.motionCmd, calls[1].cmd) << m.name;
        EXPECT_EQ(1, calls[1].value()) << m.name;

        // A failed mode set.
        sim::ispReset();
        sim::ispFail(0, m.modeCmd, IA_CMD_OPT_SET, -1);
        // Focus motions ignore a failed mode set: focusFar still sends 1554 and returns true. Iris
        // motions stop there: irisUp returns false and 83 is never sent.
        EXPECT_EQ(!m.modeGates, m.call(c)) << m.name;
        EXPECT_EQ(m.modeGates ? 0u : 1u, callsOf(m.motionCmd).size()) << m.name;

        // The motion's own failure.
        sim::ispReset();
        sim::ispFail(0, m.motionCmd, IA_CMD_OPT_SET, -1);
        EXPECT_FALSE(m.call(c)) << m.name;

        // Without a lens.
        TA::hasLensId(c) = false;
        sim::ispReset();
        EXPECT_TRUE(m.call(c)) << m.name;
        // Focus motions send nothing without a lens, while iris motions still send both commands.
        EXPECT_EQ(m.lensOnly ? 0u : 2u, sim::ispCalls().size()) << m.name;
        // All motions share one controller. If the flag stayed false, focusNear would send nothing
        // in the next round and fail the two-call check.
        TA::hasLensId(c) = true;
    }
}

// A locked lens differs from a missing one: the read succeeds and keeps the caller's -7, where a
// missing lens gives 0.
TEST_F(LensTest, LensLockLeavesAFocusReadUnchanged)
{
    lock(true);
    sim::ispSetValue(0, KEY_MF_POSITION, 900);
    sim::clearIspCalls();
    int v = -7;
    EXPECT_TRUE(c.getFocusValue(v));
    EXPECT_EQ(-7, v);
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(LensTest, CameraVersion)
{
    sim::ispSetText(0, IA_CMD_CAMERA_VERSION, "CAM-2.4.1 build 17");
    std::string version = "old";
    EXPECT_TRUE(c.getCameraVerInf(version));
    EXPECT_EQ("CAM-2.4.1 build 17", version);

    // Fifty bytes without a terminator: at most 49 characters are taken.
    sim::ispSetRawText(0, IA_CMD_CAMERA_VERSION, std::vector<unsigned char>(50, 'V'));
    EXPECT_TRUE(c.getCameraVerInf(version));
    EXPECT_EQ(std::string(49, 'V'), version);

    // A failed read returns false without clearing the caller's string.
    sim::ispFail(0, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, -1);
    version = "kept";
    EXPECT_FALSE(c.getCameraVerInf(version));
    EXPECT_EQ("kept", version);
}

}  // namespace
