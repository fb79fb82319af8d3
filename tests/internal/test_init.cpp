// Bringing a channel up and down: files against the layout version, machine facts, scheme mode, UI flags.
#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Tests here run a full init through bringUp(), which leaves a sensor thread running, so each one
// calls uinit() when it is done. Results are read from the scheme files, the recorded shell
// commands and ISP calls, and the controller's internals. The second constructor lets a derived
// fixture choose another profile.
class InitTest : public ProfileTest {
protected:
    InitTest() = default;
    explicit InitTest(const std::string& profile) : ProfileTest(profile) {}
};

TEST_F(InitTest, FreshMachineDeletesAndCreatesEverySchemeFileFromTheFactorySet)
{
    // A style whose scheme mode is not 0 shows that scheme 0's file, and the factory row, get mode 0.
    std::string style = root.read(kStyleFile);
    // Guards the replace below, which would throw if the text were absent. The 19 characters cover
    // the id and value attributes, and the new text has the same length.
    ASSERT_NE(std::string::npos, style.find("id=\"8000\" value=\"0\""));
    style.replace(style.find("id=\"8000\" value=\"0\""), 19, "id=\"8000\" value=\"2\"");
    root.write(kStyleFile, style);

    ISensorController c;
    bringUp(c);

    // Exactly one command, limited to this channel's files and to schemes 0 to 3.
    EXPECT_EQ(std::vector<std::string>{"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg"}, sim::commands());
    ASSERT_EQ(4u, TA::sysConf(c).nSchemeSum);
    const u32 nSum = TA::keyValSum(c);
    ASSERT_GT(nSum, 5u);
    // Rows 0 to 3 hold the schemes; row 4, one past the last, holds the factory values. Every
    // scheme must equal it both in its file and in memory.
    const std::vector<KeyVal> factory = rowOf(c, 4);
    EXPECT_EQ(0, valueOf(factory, KEY_SCHEME_MODE));
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(factory, records(root.read(schemeFile(1, b))));
        EXPECT_EQ(factory, rowOf(c, b));
    }
    // With four schemes the last file is number 3, so the factory row must not be written out as a
    // fifth.
    EXPECT_FALSE(root.exists(schemeFile(1, 4)));
    const std::string version = root.read(kVersionFile);
    ASSERT_EQ(4u, version.size());
    u32 nVersion = 0;
    // The version file is a bare four-byte integer in the machine's own byte order, with no text
    // around it.
    memcpy(&nVersion, version.data(), 4);
    EXPECT_EQ(8u, nVersion);

    const u32 nStatus = TA::status(c).load();
    // Compared for equality, so no switching or other busy bit may be left over once init returns.
    EXPECT_EQ(ISensorController::STATUS_INITIALISED, nStatus);
    EXPECT_EQ(165u, TA::keyCmdSum(c));
    EXPECT_NE(nullptr, TA::keyValTmp(c));
    c.uinit();
}

// The sensor thread's one-second pacing does not hold up uinit.
TEST_F(InitTest, UinitReturnsWithoutWaitingOutTheThreadsPass)
{
    ISensorController c;
    bringUp(c);
    // Set after the bring-up so that the thread's wait lasts a real second. About 980 ms of it
    // remain after the 20 ms sleep, so a uinit that sat it out would miss the 500 ms limit.
    sim::setTimeScale(1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread is inside a one-second wait
    auto t0 = std::chrono::steady_clock::now();
    c.uinit();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(InitTest, TracesFollowTheDebugLevel)
{
    // A missing version file counts as version 0, which is why the text says local(0).
    const std::string warning =
        "check the sensor version,   local(0) --> libdraxil.so(8), source the cmd: rm -rf "
        "/mnt/mtd/code/config*/sensor*\n";
    // The warning appears from level 4 on. The success line is absent at 4 and present at 6, so it
    // needs a higher level than the warning.
    const struct {
        int level;
        bool warned;
        bool success;
    } cases[] = {{3, false, false}, {4, true, false}, {6, true, true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.level);
        // Without this the version would match after the first pass and no warning would be due.
        // The log goes too, so that text left by an earlier level cannot satisfy the check.
        root.remove(kVersionFile);
        root.remove("/mnt/mtd/log/SensorError.log");
        setDebugFile(root, tc.level);
        ISensorController c;
        const std::string out = captureStdout([&] { bringUp(c); });
        removeDebugFile(root);
        EXPECT_EQ(tc.warned, out.find("[sensor warn]") != std::string::npos);
        EXPECT_EQ(tc.warned, out.find(warning) != std::string::npos);
        EXPECT_EQ(tc.warned, root.read("/mnt/mtd/log/SensorError.log").find(warning) != std::string::npos);
        EXPECT_EQ(tc.success, out.find("ISensorController::initSensor  success\n") != std::string::npos);
        c.uinit();
    }
}

// A flash root without one of the start-up files: the first report names that file, before the failed checks
// that follow from it; a complete root gives no such warning.
TEST_F(InitTest, MissingStartUpFileIsNamedBeforeTheChecksItCauses)
{
    // The last entry removes nothing and serves as the control: a complete root must give no
    // warning.
    for (const char* file : {kMachineFile, kModuleFile, ""}) {
        SCOPED_TRACE(file);
        const std::string kept = *file ? root.read(file) : "";
        if (*file) root.remove(file);
        std::string out;
        {
            // The constructor reads the machine information too.
            ISensorController c;
            out = captureStdout([&] { bringUp(c); });
            c.uinit();
        }
        // Put back before the next pass, so that each pass lacks only the one file it names.
        if (*file) root.write(file, kept);
        const std::string warning = std::string("warning: ") + file + " is missing";
        const size_t at = out.find("warning: ");
        if (!*file) {
            EXPECT_EQ(std::string::npos, at) << out;
            continue;
        }
        ASSERT_NE(std::string::npos, at) << out;
        EXPECT_EQ(warning, out.substr(at, warning.size()));
        // Only the location line of this report comes before it.
        EXPECT_EQ(out.find("[sensor"), out.rfind("[sensor", at)) << out;
        // The first and last positions agree only if the text occurs once.
        EXPECT_EQ(out.find(warning), out.rfind(warning)) << "named once";
    }
}

TEST_F(InitTest, SecondInitDeletesNothingAndReadsTheRowsBack)
{
    ISensorController c;
    bringUp(c);
    c.uinit();

    std::vector<KeyVal> row2 = records(root.read(schemeFile(1, 2)));
    // A value that differs from the factory row proves that row 2 comes from the file on the
    // second init.
    setValue(row2, KEY_BRIGHTNESS, 77);
    root.write(schemeFile(1, 2), bytesOf(row2));
    // A file shorter than the row: the records it lacks keep the factory values.
    std::vector<KeyVal> row1 = records(root.read(schemeFile(1, 1)));
    const std::vector<KeyVal> factory = row1;
    // Keeps six records and changes the last by one. The loaded row must then show the changed
    // record at index 5 and factory values from index 6 on.
    row1.resize(6);
    row1[5].value += 1;
    root.write(schemeFile(1, 1), bytesOf(row1));
    const std::string file0 = root.read(schemeFile(1, 0));
    // The first bring-up recorded its delete command; the check below is about the second one
    // only.
    sim::clearCommands();

    bringUp(c);
    EXPECT_TRUE(sim::commands().empty());
    EXPECT_EQ(row2, rowOf(c, 2));
    std::vector<KeyVal> expected1 = factory;
    expected1[5] = row1[5];
    EXPECT_EQ(expected1, rowOf(c, 1));
    // Loading does not pad the short file: it still holds six records, although the row in memory
    // is complete.
    EXPECT_EQ(6u * sizeof(KeyVal), root.read(schemeFile(1, 1)).size());
    // An untouched file must come through the second init byte for byte.
    EXPECT_EQ(file0, root.read(schemeFile(1, 0)));
    c.uinit();
}

TEST_F(InitTest, VersionMismatchRecreatesOnlyThisChannelsFiles)
{
    {
        ISensorController c;
        bringUp(c);
        c.uinit();
    }
    std::vector<KeyVal> row0 = records(root.read(schemeFile(1, 0)));
    const std::vector<KeyVal> factory = row0;
    // This edit has to be lost: on a version mismatch the file is deleted and written again from
    // the factory row.
    setValue(row0, KEY_BRIGHTNESS, 77);
    root.write(schemeFile(1, 0), bytesOf(row0));
    // A plain marker for channel 2. Its file must survive, since the delete pattern names sensor1
    // only.
    root.write(schemeFile(2, 0), "other channel");
    // One below the library's 8, enough to count as a mismatch.
    const u32 nOld = 7;
    root.write(kVersionFile, std::string(reinterpret_cast<const char*>(&nOld), 4));
    sim::clearCommands();

    // Level 4 is the lowest at which the version warning is printed, and the test reads the old
    // version from that text.
    setDebugFile(root, 4);
    ISensorController c;
    const std::string out = captureStdout([&] { bringUp(c); });
    EXPECT_NE(std::string::npos, out.find("local(7) --> libdraxil.so(8)"));
    EXPECT_EQ(std::vector<std::string>{"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg"}, sim::commands());
    EXPECT_EQ(factory, records(root.read(schemeFile(1, 0))));
    EXPECT_EQ(factory, rowOf(c, 0));
    EXPECT_EQ("other channel", root.read(schemeFile(2, 0)));
    c.uinit();
}

TEST_F(InitTest, ModuleDetailDecidesLensAndInfraredFacts)
{
    // A lens needs a complete, non-zero lensId field: 0, a missing field and one without its
    // closing bracket all mean no lens. Infrared power is limited for 17 but not for 1.
    const struct {
        const char* detail;
        bool hasLens;
        bool limitedIr;
    } cases[] = {
        {"(lensId=0)(isInfrared=1)(max_scheme=4)", false, false},
        {"(lensId=3)(isInfrared=1)(max_scheme=4)", true, false},
        {"(isInfrared=1)(max_scheme=4)(lensId=3", false, false},
        {"(isInfrared=1)(max_scheme=4)", false, false},
        {"(lensId=5)(isInfrared=17)(max_scheme=4)", true, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.detail);
        ISensorController c;
        const std::string out = captureStdout([&] { bringUp(c, tc.detail); });
        EXPECT_EQ(tc.hasLens, TA::hasLensId(c));
        EXPECT_EQ(tc.limitedIr, TA::limitedIrPower(c));
        EXPECT_EQ(tc.limitedIr, out.find("#### m_bisLimitedIrPower is true!\n") != std::string::npos);
        EXPECT_FALSE(TA::lprMode(c));
        if (tc.limitedIr) {
            // Near and far manual infrared strength share a budget of 100.
            ASSERT_EQ(0, c.setParameter(KEY_IR_MANUAL_STRG_NEAR, 0, true));
            ASSERT_EQ(0, c.setParameter(KEY_IR_MANUAL_STRG_FAR, 60, true));
            // Far already uses 60 of the 100, so near 50 would make 110 and is refused with the
            // negated key, while 40 makes exactly 100 and fits. Near was set to 0 first so that
            // far 60 is accepted whatever the starting value was.
            EXPECT_EQ(-static_cast<int>(KEY_IR_MANUAL_STRG_NEAR), c.setParameter(KEY_IR_MANUAL_STRG_NEAR, 50, true));
            EXPECT_EQ(0, c.setParameter(KEY_IR_MANUAL_STRG_NEAR, 40, true));
        }
        c.uinit();
    }
}

TEST_F(InitTest, SchemeModeOfRowZeroChoosesHowTheStartingSchemeIsApplied)
{
    {
        ISensorController c;
        bringUp(c);
        c.uinit();
    }
    // Mode 1 turns on the schedule switch and mode 2 the day/night switch; modes 0 and 3 turn on
    // neither. In mode 2 the starting scheme follows the day/night state, 1 giving scheme 1 and 0
    // giving scheme 0.
    const struct {
        u32 mode;
        int dnState;
        bool schedule;
        bool dayNight;
        int curScheme;
    } cases[] = {
        {0, 1, false, false, 0},                          // switch_to(0) applies row 0; no mode, no automatic switch
        {2, 1, false, true, 1},                           // the one direct pass picks the night row
        {2, 0, false, true, 0},  {1, 1, true, false, 0},  // noon lies in row 0's 08:00-20:00 window
        {3, 1, false, false, 0},
    };
    // Taken once before the loop, so each case starts from the same row and differs only in its
    // mode.
    const std::vector<KeyVal> factory = records(root.read(schemeFile(1, 0)));
    sim::setTime(12, 0);
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        std::vector<KeyVal> row0 = factory;
        setValue(row0, KEY_SCHEME_MODE, tc.mode);
        root.write(schemeFile(1, 0), bytesOf(row0));
        // Must be in place before the bring-up, because init itself reads the state when it picks
        // the starting scheme.
        sim::ispSetValue(0, IA_CMD_DN_STATE, tc.dnState);
        // Drops the calls of the previous case, so the brightness call found below belongs to this
        // bring-up.
        sim::clearIspCalls();

        ISensorController c;
        bringUp(c);
        EXPECT_EQ(tc.schedule, TA::scheduleSwitch(c).load());
        EXPECT_EQ(tc.dayNight, TA::dnSwitch(c).load());
        c.setParamMode(0);  // hold the thread still while the switch is inspected
        EXPECT_EQ(tc.curScheme, TA::curScheme(c).load());
        // Exactly one switch, the first after start: nothing was current before it, so every key went out.
        EXPECT_EQ(-1, TA::lastScheme(c).load());
        EXPECT_FALSE(callsOf(KEY_BRIGHTNESS, IA_CMD_OPT_SET).empty());
        c.uinit();
    }
}

TEST_F(InitTest, VideoModuleDecidesTheUiFlags)
{
    // One stream entry of {1, 240} or {1, 255} clears the beaway flag, even behind {1, 1080}; {1,
    // 288}, {2, 240} and the QV-X1 model leave it set. WDR is hidden when the first two numbers
    // are 0 and 1. LDC is shown when the last two are both 1, and 1 with 0 is not enough.
    const struct {
        const char* model;
        std::vector<std::pair<int, int>> streams;
        int wdr[4];
        bool beaway;
        bool showWdr;
        bool showLdc;
    } cases[] = {
        {"Hi3516AV200", {{1, 240}}, {0, 0, 0, 0}, false, true, false},
        {"Hi3516AV200", {{1, 288}}, {0, 0, 0, 0}, true, true, false},
        {"Hi3516AV200", {{2, 240}}, {0, 0, 0, 0}, true, true, false},
        {"Hi3516AV200Thermal", {{1, 1080}, {1, 255}}, {0, 0, 0, 0}, false, true, false},
        {"QV-X1", {{1, 240}}, {0, 0, 0, 0}, true, true, false},
        {"Hi3516AV200", {}, {0, 1, 0, 0}, true, false, false},
        {"Hi3516AV200", {}, {1, 1, 0, 0}, true, true, false},
        {"Hi3516AV200", {}, {0, 0, 1, 1}, true, true, true},
        {"Hi3516AV200", {}, {0, 0, 1, 0}, true, true, false},
    };
    for (const auto& tc : cases) {
        // The model name repeats between cases, so the index, taken from the element's address in
        // the array, tells them apart.
        SCOPED_TRACE(std::string(tc.model) + " case " + std::to_string(&tc - cases));
        rewriteMachine(1, tc.model);
        video.setStreams(tc.streams);
        video.setWdr(tc.wdr[0], tc.wdr[1], tc.wdr[2], tc.wdr[3]);
        // Starts from the opposite value, so a match afterwards proves that init wrote the flag.
        setshowBeawayFalg(!tc.beaway);
        ISensorController c;
        bringUp(c);
        EXPECT_EQ(tc.beaway, getshowBeawayFalg());
        EXPECT_EQ(tc.showWdr, TA::showWdr(c));
        EXPECT_EQ(tc.showLdc, TA::showLdc(c));
        c.uinit();
    }
    // The flag belongs to no controller and outlives the test, so it is set to true again for the
    // tests that follow.
    setshowBeawayFalg(true);
}

TEST_F(InitTest, WithoutVideoModuleTheFlagsKeepTheirDefaults)
{
    // Set against the default, so the true found below shows that init resets the flag even
    // without a video module.
    setshowBeawayFalg(false);
    ISensorController c;
    bringUp(c, kPlainDetail, 1, false);
    EXPECT_TRUE(c.getSensorStatus());
    EXPECT_TRUE(getshowBeawayFalg());
    EXPECT_TRUE(TA::showWdr(c));
    EXPECT_FALSE(TA::showLdc(c));
    c.uinit();
}

TEST_F(InitTest, UinitReleasesOnceAndKeepsTheInitialisedBit)
{
    ISensorController c;
    c.uinit();  // before any init: nothing to do
    EXPECT_EQ(0u, TA::status(c).load());
    EXPECT_FALSE(TA::forceShutterCmd(c));
    EXPECT_FALSE(c.getSensorStatus());

    bringUp(c);
    EXPECT_TRUE(c.getSensorStatus());
    // Moved away from 1 so that the check further down shows uinit putting it back.
    TA::paramMode(c) = 0;
    c.uinit();
    // The status follows the initialised bit, which uinit leaves set. A true result therefore does
    // not mean that the tables still exist.
    EXPECT_TRUE(c.getSensorStatus());
    EXPECT_EQ(ISensorController::STATUS_INITIALISED, TA::status(c).load());
    EXPECT_TRUE(TA::forceShutterCmd(c));
    // Released pointers are nulled and the count goes to zero, which is what lets a second uinit
    // find nothing to free.
    EXPECT_EQ(nullptr, TA::store(c));
    EXPECT_EQ(nullptr, TA::fctKeyVal(c));
    EXPECT_EQ(nullptr, TA::keyValTmp(c));
    EXPECT_EQ(nullptr, TA::lprKeyVal(c));
    EXPECT_EQ(nullptr, TA::keyCmdMap(c));
    EXPECT_EQ(nullptr, TA::sysConf(c).szUIStyle);
    EXPECT_EQ(0u, TA::keyValSum(c));
    EXPECT_EQ(-1, TA::curScheme(c).load());
    EXPECT_EQ(-1, TA::lastScheme(c).load());
    EXPECT_EQ(1, TA::paramMode(c).load());
    // The module copy stays for a factory reset.
    EXPECT_STREQ(kPlainDetail, TA::sysConf(c).moduleConfig.szDetail);

    // A second shutdown finds nothing to stop or free (a double free would abort under the sanitizers).
    TA::forceShutterCmd(c) = false;
    c.uinit();
    EXPECT_FALSE(TA::forceShutterCmd(c));
    EXPECT_EQ(ISensorController::STATUS_INITIALISED, TA::status(c).load());
}

TEST_F(InitTest, InitOnARunningChannelReleasesTheFirstBringUp)
{
    ISensorController c;
    bringUp(c);
    // The channel and video module stay as set; only init is called again while the thread runs.
    EXPECT_TRUE(c.init(module(3, kPlainDetail)));
    EXPECT_TRUE(c.getSensorStatus());
    EXPECT_EQ(0, TA::curScheme(c).load());
    int v = -1;
    EXPECT_TRUE(c.getParameter(KEY_BRIGHTNESS, v));
    // Reading a parameter through the public call and comparing it with row 0 shows that the
    // rebuilt tables are in use.
    EXPECT_EQ(valueOf(rowOf(c, 0), KEY_BRIGHTNESS), v);
    c.uinit();
}

// Selects the lpr profile only; the LPR mode itself still depends on the module detail given to
// bringUp().
class LprInitTest : public InitTest {
protected:
    LprInitTest() : InitTest("lpr") {}
};

TEST_F(LprInitTest, NightSchemeFileCarriesTheLprOverrides)
{
    // Key and value pairs expected in the night scheme, number 1. Every other record of that row
    // must stay at its factory value.
    const std::pair<u32, u32> overrides[] = {{KEY_DN_MODE, 0},    {KEY_MAX_SHUTTER, 18}, {KEY_MIN_SHUTTER, 20},
                                             {KEY_METER_AREA, 1}, {KEY_IR_MODE, 2},      {KEY_IR_MANUAL_STRG_NEAR, 40}};
    // A scheme mode in the style shows that the LPR camera's scheme 0 keeps it: no mode 0 written there.
    std::string style = root.read(kStyleFile);
    ASSERT_NE(std::string::npos, style.find("id=\"8000\" value=\"0\""));
    style.replace(style.find("id=\"8000\" value=\"0\""), 19, "id=\"8000\" value=\"1\"");
    root.write(kStyleFile, style);

    ISensorController c;
    bringUp(c, "(lensId=7)(plateMode=1)(max_scheme=4)");
    EXPECT_TRUE(TA::lprMode(c));
    const std::vector<KeyVal> factory = rowOf(c, 4);
    // The mode 1 from the style survives in the factory row and in scheme 0, where a camera
    // outside the LPR mode would get 0.
    EXPECT_EQ(1, valueOf(factory, KEY_SCHEME_MODE));
    EXPECT_EQ(factory, records(root.read(schemeFile(1, 0))));
    std::vector<KeyVal> expected = factory;
    for (const auto& o : overrides) {
        SCOPED_TRACE(o.first);
        // Each key has to exist in the factory row, otherwise the expected row would not really
        // carry the override.
        ASSERT_NE(-1, valueOf(factory, o.first));
        setValue(expected, o.first, o.second);
    }
    // If the profile's defaults already matched the overrides, the comparison that follows would
    // prove nothing.
    EXPECT_NE(factory, expected);
    EXPECT_EQ(expected, records(root.read(schemeFile(1, 1))));
    // Scheme 2 equals the factory row, so the overrides reach scheme 1 and do not spread to the
    // one after it.
    EXPECT_EQ(factory, records(root.read(schemeFile(1, 2))));
    c.uinit();
}

TEST_F(LprInitTest, AnInfraredMarkerEndsTheLprRegime)
{
    for (const char* detail : {"(lensId=7)(isInfrared=0)(max_scheme=4)", "(lensId=7)(isInfrared=1)(max_scheme=4)"}) {
        SCOPED_TRACE(detail);
        // Forces a version mismatch on each pass, so scheme 1 is written anew for this detail and
        // not read back from the pass before.
        root.remove(kVersionFile);
        ISensorController c;
        bringUp(c, detail);
        EXPECT_FALSE(TA::lprMode(c));
        // Without the LPR mode scheme 1 is a plain copy of the factory row, with none of the night
        // overrides.
        EXPECT_EQ(rowOf(c, 4), records(root.read(schemeFile(1, 1))));
        c.uinit();
    }
}

}  // namespace
