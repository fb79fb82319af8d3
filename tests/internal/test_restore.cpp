// Saving, reverting, restoring single keys and the factory reset, on the plain camera.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Exercises saving, reverting, single-key restore and the factory reset through a brought-up
// controller, comparing three places that must agree: the row in memory, the scheme file and the
// values sent to the ISP. Edits made with setParameter reach the current row and the ISP, flush
// copies that row to its file, and resetToLastParameters goes the other way. The factory row sits
// just after the user rows and has no file. Flush works on the current scheme, so tests select it
// with setParamScheme first, and they clear the recorded ISP calls just before the step they
// measure.
class RestoreTest : public ProfileTest {};

void setWindow(ISensorController& c, u32 scheme, u32 sh, u32 sm, u32 eh, u32 em)
{
    // Writes records 1 to 4 of the row directly, as start hour, start minute, end hour and end
    // minute. It goes past setParameter, so values that flush must refuse can be planted.
    KeyVal* p = TA::store(c)[scheme];
    p[1].value = sh;
    p[2].value = sm;
    p[3].value = eh;
    p[4].value = em;
}

TEST_F(RestoreTest, FlushChecksTheWindowBeforeWriting)
{
    // 24:00 is a valid end, but 24:01 gives 506. A start hour of 25 gives 505 even though the end
    // is out of range too, so the start is judged first. A start equal to the end, 9:30 to 9:30,
    // counts as out of order and gives 507.
    const struct {
        u32 sh, sm, eh, em;
        int result;
    } cases[] = {
        {8, 0, 20, 0, 0},   {23, 0, 24, 0, 0},  {25, 0, 26, 0, 505},
        {8, 0, 24, 1, 506}, {20, 0, 8, 0, 507}, {9, 30, 9, 30, 507},
    };
    ISensorController c;
    bringUp(c);
    // Flush takes the current row and setWindow below edits row 0, so the two must be the same
    // one.
    ASSERT_EQ(0, TA::curScheme(c).load());
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.sh) + ":" + std::to_string(tc.sm) + "-" + std::to_string(tc.eh) + ":" +
                     std::to_string(tc.em));
        setWindow(c, 0, tc.sh, tc.sm, tc.eh, tc.em);
        // Without the file in place, its presence afterwards proves that this very flush wrote it.
        root.remove(schemeFile(1, 0));
        EXPECT_EQ(tc.result, c.flush());
        EXPECT_EQ(0 == tc.result, root.exists(schemeFile(1, 0)));
        if (0 == tc.result) {
            EXPECT_EQ(rowOf(c, 0), records(root.read(schemeFile(1, 0))));
        }
    }
    c.uinit();
}

TEST_F(RestoreTest, FlushWritesNothingWithoutAUserRowCurrent)
{
    ISensorController c;
    EXPECT_EQ(0, c.flush());  // before init: no row at all
    bringUp(c);
    // The bring-up has created these files, so they are removed to make any write by the flushes
    // below visible.
    for (int b = 0; b < 4; ++b) root.remove(schemeFile(1, b));
    // With four user schemes, rows 0 to 3 belong to the user and row 4 is the factory row.
    ASSERT_TRUE(c.setParamScheme(4));  // the factory row has no file
    EXPECT_EQ(0, c.flush());
    c.uinit();
    EXPECT_EQ(0, c.flush());
    for (int b = 0; b <= 4; ++b) EXPECT_FALSE(root.exists(schemeFile(1, b))) << b;
}

TEST_F(RestoreTest, RevertBringsBackTheSavedValuesAndSendsOnlyTheChangedKeys)
{
    ISensorController c;
    bringUp(c);
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
    ASSERT_EQ(0, c.flush());
    const std::string saved = root.read(schemeFile(1, 0));
    ASSERT_EQ(70, valueOf(records(saved), KEY_BRIGHTNESS));

    // Two edits that are never flushed: the file still says 70 for brightness and has the earlier
    // saturation.
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 30, true));
    ASSERT_EQ(0, c.setParameter(KEY_SATURATION, 11, true));
    sim::clearIspCalls();
    EXPECT_TRUE(c.resetToLastParameters());
    std::vector<int> sent = setCommands();
    // Sorted because only the set of keys matters here, not the order in which they go out.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ((std::vector<int>{KEY_BRIGHTNESS, KEY_SATURATION}), sent);
    EXPECT_EQ(70, sim::ispValue(0, KEY_BRIGHTNESS));
    int v = 0;
    EXPECT_TRUE(c.getParameter(KEY_BRIGHTNESS, v));
    EXPECT_EQ(70, v);
    // The reverting flag must be down again once the call returns.
    EXPECT_EQ(0u, TA::status(c).load() & ISensorController::STATUS_REVERTING);

    // Saving straight after a revert gives the same bytes as before, so the revert changed no
    // other record of the row.
    ASSERT_EQ(0, c.flush());
    EXPECT_EQ(saved, root.read(schemeFile(1, 0)));
    c.uinit();
}

TEST_F(RestoreTest, RevertWithoutAUserRowSendsNothing)
{
    ISensorController c;
    // Having nothing to revert counts as success in all three states: before init, on the factory
    // row and after uinit.
    EXPECT_TRUE(c.resetToLastParameters());  // before init
    bringUp(c);
    ASSERT_TRUE(c.setParamScheme(4));
    sim::clearIspCalls();
    EXPECT_TRUE(c.resetToLastParameters());
    EXPECT_TRUE(sim::ispCalls().empty());
    c.uinit();
    EXPECT_TRUE(c.resetToLastParameters());
}

TEST_F(RestoreTest, RevertFromAShortFileLeavesTheUncoveredRecordsAlone)
{
    ISensorController c;
    bringUp(c);
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 30, true));
    // The scratch array holds another list's records; none of them may leak into the row.
    KeyVal* pTmp = TA::keyValTmp(c);
    // Filled with brightness 99, the scratch array would give itself away if records beyond the
    // end of the file were taken from it.
    for (u32 i = 0; i < TA::keyValSum(c); ++i) pTmp[i] = KeyVal{KEY_BRIGHTNESS, 99};
    std::vector<KeyVal> head = records(root.read(schemeFile(1, 0)));
    // Five records reach only to the end of the time window, so the file says nothing about
    // brightness.
    head.resize(5);
    root.write(schemeFile(1, 0), bytesOf(head));

    sim::clearIspCalls();
    EXPECT_TRUE(c.resetToLastParameters());
    EXPECT_TRUE(callsOf(KEY_BRIGHTNESS).empty());
    int v = 0;
    EXPECT_TRUE(c.getParameter(KEY_BRIGHTNESS, v));
    // The unsaved 30 stays: it is replaced neither by the 99 from the scratch array nor by a value
    // from a file that no longer has one.
    EXPECT_EQ(30, v);
    c.uinit();
}

TEST_F(RestoreTest, RevertReportsAFailedApplication)
{
    ISensorController c;
    bringUp(c);
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 30, true));
    sim::ispFail(0, KEY_BRIGHTNESS, IA_CMD_OPT_SET, -1);
    EXPECT_FALSE(c.resetToLastParameters());
    // The flag has to fall on the failure path as well, or the channel would go on looking as if a
    // revert were running.
    EXPECT_EQ(0u, TA::status(c).load() & ISensorController::STATUS_REVERTING);
    c.uinit();
}

TEST_F(RestoreTest, RestoreSendsTheStoredValueOfOneKey)
{
    ISensorController c;
    EXPECT_EQ(-1, c.restore(KEY_BRIGHTNESS));  // before init: no row
    bringUp(c);
    const long long stored = valueOf(rowOf(c, 0), KEY_BRIGHTNESS);
    // Since the ISP holds the same value, a send that skipped unchanged keys would do nothing;
    // restore must send regardless.
    ASSERT_EQ(stored, sim::ispValue(0, KEY_BRIGHTNESS));  // the ISP already holds it
    sim::clearIspCalls();
    EXPECT_EQ(0, c.restore(KEY_BRIGHTNESS));
    const auto calls = callsOf(KEY_BRIGHTNESS, IA_CMD_OPT_SET);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(stored, calls[0].value());
    // Counts calls of every kind, so restoring one key neither reads first nor touches another
    // key.
    EXPECT_EQ(1u, sim::ispCalls().size());

    sim::clearIspCalls();
    // A key outside the row is refused before the ISP is reached.
    const std::string out = captureStdout([&] { EXPECT_EQ(-1, c.restore(9999)); });
    EXPECT_NE(std::string::npos, out.find("-1 != nPos"));
    EXPECT_NE(std::string::npos, out.find("restore key(9999) failed! make sure it is sensor ui key \n"));
    EXPECT_TRUE(sim::ispCalls().empty());
    c.uinit();
    EXPECT_EQ(-1, c.restore(KEY_BRIGHTNESS));
}

TEST_F(RestoreTest, RestoreAeModeFollowsLensAndThermal)
{
    // A lens brings in the focus mode and a thermal camera leaves out the exposure mode. With
    // thermal set and no lens nothing is sent, and that still succeeds.
    const struct {
        bool thermal;
        bool lens;
        std::vector<int> sent;
    } cases[] = {
        {true, true, {KEY_AUTO_FOCUS_MODE}},
        {true, false, {}},
        {false, false, {KEY_EXPOSE_MODE}},
        {false, true, {KEY_AUTO_FOCUS_MODE, KEY_EXPOSE_MODE}},
    };
    ISensorController c;
    bringUp(c);
    ASSERT_NE(-1, valueOf(rowOf(c, 0), KEY_AUTO_FOCUS_MODE));
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.thermal) + std::to_string(tc.lens));
        // The two traits are switched in place, so one bring-up serves all four cases.
        TA::thermal(c) = tc.thermal;
        TA::hasLensId(c) = tc.lens;
        sim::clearIspCalls();
        EXPECT_TRUE(c.restoreAeMode());
        // The lists are compared unsorted: focus has to go out before exposure.
        EXPECT_EQ(tc.sent, setCommands());
    }
    // A failed focus restore stops before the exposure mode.
    TA::thermal(c) = false;
    TA::hasLensId(c) = true;
    sim::ispFail(0, KEY_AUTO_FOCUS_MODE, IA_CMD_OPT_SET, -1);
    sim::clearIspCalls();
    EXPECT_FALSE(c.restoreAeMode());
    EXPECT_TRUE(callsOf(KEY_EXPOSE_MODE).empty());
    c.uinit();
}

TEST_F(RestoreTest, FactoryResetRecreatesRowsZeroToThreeAndKeepsTheRest)
{
    // Six user schemes make rows 4 and 5 ones that the reset must spare, and move the factory row
    // to index 6.
    const std::string detail = "(lensId=3)(isInfrared=1)(max_scheme=6)";
    ISensorController c;
    bringUp(c, detail);
    const std::vector<KeyVal> factory = rowOf(c, 6);
    // Row 4 is saved with 77 and row 0 with 66. The reset must undo the second and leave the first
    // alone.
    ASSERT_TRUE(c.setParamScheme(4));
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 77, true));
    ASSERT_EQ(0, c.flush());
    ASSERT_TRUE(c.setParamScheme(0));
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 66, true));
    ASSERT_EQ(0, c.flush());
    const std::string file4 = root.read(schemeFile(1, 4));
    // Selecting schemes and saving have already left records behind, so both logs are emptied to
    // hold the reset alone.
    sim::clearCommands();
    sim::clearIspCalls();

    EXPECT_TRUE(c.resetParameters());
    EXPECT_EQ(std::vector<std::string>{"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg"}, sim::commands());
    // The factory row goes out first with only the keys that differ from row 0, then the bring-up sends row 0.
    const auto brightness = callsOf(KEY_BRIGHTNESS, IA_CMD_OPT_SET);
    // Row 0 had 66, so brightness differs from the factory row and goes out in both passes.
    // Saturation was not edited and goes out only in the second.
    ASSERT_EQ(2u, brightness.size());
    for (const auto& call : brightness) EXPECT_EQ(valueOf(factory, KEY_BRIGHTNESS), call.value());
    EXPECT_EQ(1u, callsOf(KEY_SATURATION, IA_CMD_OPT_SET).size());
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(factory, records(root.read(schemeFile(1, b))));
        EXPECT_EQ(factory, rowOf(c, b));
    }
    // Compared byte for byte: the command's pattern stops at 3, and the bring-up inside the reset
    // must not rewrite this file.
    EXPECT_EQ(file4, root.read(schemeFile(1, 4)));
    EXPECT_EQ(77, valueOf(rowOf(c, 4), KEY_BRIGHTNESS));
    EXPECT_EQ(0, TA::curScheme(c).load());
    EXPECT_EQ(ISensorController::STATUS_INITIALISED, TA::status(c).load());
    EXPECT_EQ(static_cast<long>(factory.size()), static_cast<long>(TA::keyValSum(c)));
    // The reset takes the channel down and up again, so its worker thread must be serving requests
    // once more.
    EXPECT_TRUE(threadServesRequest(1));
    c.uinit();
}

std::string readHostFile(const std::string& p_strPath)
{
    // Takes a full host path, since the fixture's own reader stays tied to its original root. A
    // file that cannot be opened gives an empty string.
    std::ifstream in(p_strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Brightness 77 saved in rows 0 to 3 of a brought-up plain channel: a reset that happened brings back 50.
void saveBrightnessInRows(ISensorController& c)
{
    for (int b = 0; b < 4; ++b) {
        // Both setParameter and flush act on the current scheme, so it is switched for each row;
        // row 3 is current at the end.
        ASSERT_TRUE(c.setParamScheme(b));
        // An 8:00 to 20:00 window passes the checks in flush, which would otherwise refuse to save
        // the row.
        setWindow(c, static_cast<u32>(b), 8, 0, 20, 0);
        ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 77, true));
        ASSERT_EQ(0, c.flush());
    }
}

TEST_F(RestoreTest, FactoryResetOnARootWhosePathAShellWouldReadStaysInsideItAndHappens)
{
    namespace fs = std::filesystem;
    // What an unquoted root would do: delete the word before a blank, run a second command, stop at a lone
    // quote, expand a variable or a glob.
    const struct {
        const char* name;
        const char* dir;
    } cases[] = {
        {"blank", "cam one"},
        {"semicolon", "cam;touch pwned"},
        {"single quote", "cam'one"},
        {"double quote", "cam\"one"},
        {"dollar", "cam$HOME"},
        {"newline", "cam\ntouch pwned"},
        {"glob", "cam*"},
    };
    const std::string base = root.dir();
    // Files in the parent root that a misread path could reach. Each holds the word keep, so
    // removing or overwriting one shows in the check after every case.
    const std::vector<std::string> bait = {"/cam", "/pwned", "/mnt/mtd/code/config_file/sensor1_0.cfg",
                                           "/mnt/mtd/code/config_file/sensor1_1.cfg"};
    for (const std::string& f : bait) root.write(f, "keep");
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string odd = base + "/" + tc.dir;
        // The odd directory gets a complete profile, so the bring-up there works as it does on the
        // normal root.
        fs::copy(profileDir("plain"), odd, fs::copy_options::recursive);
        sim::setRoot(odd);
        {
            ISensorController c;
            captureStdout([&] { bringUp(c); });
            saveBrightnessInRows(c);
            const std::vector<KeyVal> factoryRow = rowOf(c, 4);
            const long long factory = valueOf(factoryRow, KEY_BRIGHTNESS);
            // The test can only see a reset if the factory value is not 77.
            ASSERT_NE(77, factory);
            // Starts at a value other than success, so the 0 expected below must have been written
            // by the reset.
            int nResult = -1;
            const std::string out = captureStdout([&] { EXPECT_TRUE(c.resetParameters(nResult)); });
            EXPECT_EQ(0, nResult) << out;
            for (int b = 0; b < 4; ++b) {
                // File and row are both checked: a removal command that missed the odd path would
                // leave 77 in the file.
                EXPECT_EQ(factory, valueOf(records(readHostFile(odd + schemeFile(1, b))), KEY_BRIGHTNESS)) << b;
                EXPECT_EQ(factory, valueOf(rowOf(c, b), KEY_BRIGHTNESS)) << b;
            }
            c.uinit();
        }
        // The controller has left its scope by now; only then does the simulated root go back to
        // the parent.
        sim::setRoot(base);
        for (const std::string& f : bait) EXPECT_EQ("keep", root.read(f)) << f;
        EXPECT_FALSE(fs::exists(odd + "/pwned"));
        fs::remove_all(odd);
    }
}

TEST_F(RestoreTest, FactoryResetThatLeftTheFilesOrCouldNotWriteThemAnewSaysSo)
{
    const struct {
        const char* name;
        // Each case runs its own reset so that the fault covers that call alone and not the
        // bring-up or the saves before it.
        std::function<bool(ISensorController&, int&)> reset;
        const char* reported;
        bool keepsUserSchemes;
    } cases[] = {
        // The removal command fails ("rm: ... Permission denied") and the user's files stay as they were.
        {"read-only scheme directory",
         [&](ISensorController& c, int& r) {
             // The directory stays read-only until this object is destroyed, which happens after
             // the reset in the return statement has finished.
             ReadOnlyDir readOnly(root, "/mnt/mtd/code/config_file");
             return c.resetParameters(r);
         },
         ") is still there after cmd(rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg)", true},
        // The files are gone but the flash takes no new ones.
        {"full flash",
         [](ISensorController& c, int& r) {
             sim::faultsArm();
             sim::faultDiskSpace(0);
             const bool bOk = c.resetParameters(r);
             // Disarmed before returning, so the checks and the later reset see a flash with space
             // again.
             sim::faultsReset();
             return bOk;
         },
         "left 4 scheme files unwritten", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        sensortest::FlashRoot fresh("plain");
        ISensorController c;
        captureStdout([&] { bringUp(c); });
        saveBrightnessInRows(c);
        // Both start out as success, so the failure expected below has to come from the call.
        int nResult = 0;
        bool bOk = true;
        const std::string out = captureStdout([&] { bOk = tc.reset(c, nResult); });
        EXPECT_FALSE(bOk);
        EXPECT_EQ(ISensorController::RESULT_NOT_RESET, nResult);
        EXPECT_NE(std::string::npos, out.find(tc.reported)) << out;
        // The blocked removal leaves 77 in all four files. On the full flash the files are gone,
        // and no record with 77 can be read from them.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(tc.keepsUserSchemes, 77 == valueOf(records(fresh.read(schemeFile(1, b))), KEY_BRIGHTNESS)) << b;
        // The channel is up again either way, and the bool form answers the same.
        EXPECT_EQ(ISensorController::STATUS_INITIALISED, TA::status(c).load());
        // The helper left scheme 3 current, so 0 shows that the bring-up ran even though the reset
        // failed.
        EXPECT_EQ(0, TA::curScheme(c).load());
        EXPECT_TRUE(threadServesRequest(1));
        {
            ReadOnlyDir readOnly(fresh, "/mnt/mtd/code/config_file");
            captureStdout([&] { EXPECT_FALSE(c.resetParameters()); });
        }
        c.uinit();
    }
}

TEST_F(RestoreTest, SchemeCountComesFromTheChannelEvenWhileAResetRewritesItsFiles)
{
    ISensorController c;
    int nSum = -1;
    // A failed query still writes the output: the -1 becomes 0.
    EXPECT_FALSE(c.getParamSchemeSum(nSum));  // no store before init
    EXPECT_EQ(0, nSum);
    captureStdout([&] { bringUp(c, "(lensId=3)(isInfrared=1)(max_scheme=6)"); });
    ASSERT_TRUE(c.getParamSchemeSum(nSum));
    EXPECT_EQ(6, nSum);
    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::atomic<int> nAsked{0};
    // Asks without pause while the resets below delete and rewrite the files, so a count taken
    // from those files would at some moment be wrong or missing.
    std::thread asker([&] {
        while (!bStop) {
            int n = -1;
            // A refused query counts as wrong just as a number other than 6 does.
            if (!c.getParamSchemeSum(n) || 6 != n) ++nWrong;
            ++nAsked;
        }
    });
    captureStdout([&] {
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.resetParameters());
    });
    bStop = true;
    // The thread uses the controller, so it must have ended before uinit below.
    asker.join();
    EXPECT_EQ(0, nWrong.load()) << nAsked.load() << " asked";
    // Without a single query the zero above would prove nothing.
    EXPECT_GT(nAsked.load(), 0);
    c.uinit();
    EXPECT_FALSE(c.getParamSchemeSum(nSum));
}

TEST_F(RestoreTest, FactoryResetTakesTheModuleFromTheFileOnlyAtHighDebugLevels)
{
    // Kept because each case overwrites the module file, and the listed cases need the original
    // text back.
    const std::string profileModules = root.read(kModuleFile);
    const struct {
        int level;
        bool machineListed;
        int moduleId;
    } cases[] = {
        {1, true, 99},   // the copy kept at the last bring-up
        {6, true, 3},    // the profile's module for this machine
        {6, false, 99},  // no record for this machine: the kept copy again
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.level) + (tc.machineListed ? " listed" : " unlisted"));
        root.write(kModuleFile, tc.machineListed ? profileModules : "<moduleConfig></moduleConfig>\n");
        ISensorController c;
        // Started by hand so that init can be given module 99, an id the profile does not list for
        // this machine. Channel and video module are set before init.
        c.setChannelID(1);
        c.setVideoStreamModule(&video);
        c.init(module(99, kPlainDetail));
        // The level is raised only after init, so the file can affect nothing but the reset.
        setDebugFile(root, tc.level);
        updateDebugLevel();
        captureStdout([&] { EXPECT_TRUE(c.resetParameters()); });
        // The level goes back down before the next case, whose own init must run at the normal
        // level.
        removeDebugFile(root);
        updateDebugLevel();
        // At level 1 the listed module 3 is ignored and 99 stays. At level 6 it is taken, unless
        // the file has no record for this machine.
        EXPECT_EQ(tc.moduleId, c.getSensorType());
        EXPECT_STREQ(kPlainDetail, TA::sysConf(c).moduleConfig.szDetail);
        c.uinit();
    }
}

}  // namespace
