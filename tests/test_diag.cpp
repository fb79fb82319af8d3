// Checks and traces: levels from the debug file, console texts, error-log records, the abort.
#include <climits>

#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

// Fires the reporting macros at different levels and compares what reaches stdout with what
// reaches the error log. The debug file steers both: its first line holds the level and its second
// switches the abort on. Small named functions wrap the macros so that the function name in a
// report is predictable. The level lives in a global that is refreshed from the file when
// something is reported, so a test writes the file before it triggers a report. The death tests at
// the end cover the abort in a child process.
const char* const kLog = "/mnt/mtd/log/SensorError.log";

void failCheck(int v)
{
    SENSOR_CHECK(1 == v, "m(%d)\n", v);
}
void warn()
{
    SENSOR_WARN("w(%d)\n", 1);
}
void dbg()
{
    SENSOR_DBG("d(%d)\n", 2);
}
void err()
{
    SENSOR_ERR("e(%d)\n", 3);
}
void info()
{
    SENSOR_INFO("i(%d)\n", 4);
}
void plain()
{
    // The number ends up in the colour escape, so 32 is expected on the console as \e[32m, with no
    // tag or location before the text.
    SENSOR_PLAIN(32, "p(%d)\n", 5);
}
void notice()
{
    SENSOR_NOTICE("n(%d)\n", 6);
}

// Each flag says whether that kind of report must appear. The dbg flag also stands for the error
// and plain reports, which start at the same level.
struct LevelRow {
    const char* debugFile;  // null: no file
    bool check, warn, dbg, info;
};

class DiagTest : public ::testing::Test {
protected:
    FlashRoot root;
};

TEST_F(DiagTest, DebugFileDecidesWhatPrints)
{
    // Checks print from level 0, warnings from 4, debug traces from 6 and info from 7. An empty or
    // non-numeric first line counts as 0. The row without a file has to stay first: a missing file
    // leaves the current level in place, so after the row with 7 everything would still print.
    const LevelRow rows[] = {
        {nullptr, true, false, false, false}, {"-1\n", false, false, false, false}, {"0\n", true, false, false, false},
        {"3\n", true, false, false, false},   {"4\n", true, true, false, false},    {"5\n", true, true, false, false},
        {"6\n0\n", true, true, true, false},  {"7\n", true, true, true, true},      {"\n", true, false, false, false},
        {"abc\n", true, false, false, false},
    };
    for (const LevelRow& r : rows) {
        SCOPED_TRACE(r.debugFile ? r.debugFile : "(no file)");
        if (r.debugFile)
            root.write("/tmp/Debug.sign", r.debugFile);
        else
            removeDebugFile(root);
        // The log is appended to, so it is removed to keep one row's records from satisfying the
        // next row's checks.
        root.remove(kLog);
        std::string out = captureStdout([] {
            failCheck(0);
            warn();
            dbg();
            err();
            info();
            plain();
        });
        EXPECT_EQ(r.check, out.find("m(0)") != std::string::npos);
        EXPECT_EQ(r.warn, out.find("[sensor warn]") != std::string::npos);
        EXPECT_EQ(r.warn, out.find("w(1)") != std::string::npos);
        EXPECT_EQ(r.dbg, out.find("[sensor dbg] file:test_diag.cpp fun:dbg line:") != std::string::npos);
        EXPECT_EQ(r.dbg, out.find("[sensor err] file:test_diag.cpp fun:err line:") != std::string::npos);
        EXPECT_EQ(r.dbg, out.find("\e[0m\e[32mp(5)\n\e[0m") != std::string::npos);
        EXPECT_EQ(r.info, out.find("\e[0m\e[35m[sensor info]") != std::string::npos);
        std::string log = root.read(kLog);
        EXPECT_EQ(r.check, log.find("m(0)") != std::string::npos);
        EXPECT_EQ(r.warn, log.find("[sensor warn] w(1)") != std::string::npos);
        // Debug traces go to the console only, even at level 7.
        EXPECT_EQ(std::string::npos, log.find("d(2)"));
    }
}

TEST_F(DiagTest, FailedCheckConsoleAndLogTexts)
{
    // Must stay directly above the statement with the check, because the expected line number is
    // taken as this line plus one. The function name is operator() since the macro expands inside
    // a lambda.
    int line = __LINE__ + 1;
    std::string out = captureStdout([] { SENSOR_CHECK(2 < 1, "m(%d)\n", 7); });
    std::string loc = "[sensor assert] file:test_diag.cpp fun:operator() line:" + std::to_string(line) + "\n";
    // The console gets two coloured blocks, location with condition and then the message, each
    // opened with reset plus red and closed with a reset. The log has no colours but repeats the
    // tag before each record.
    EXPECT_EQ("\e[0m\e[31m" + loc + "2 < 1   ~~~Assertion failed.\n\e[0m\e[0m\e[31mm(7)\n\e[0m", out);
    std::string expectLog = "[sensor assert] file:test_diag.cpp fun:operator() line:" + std::to_string(line) +
                            "\n[sensor assert] 2 < 1   ~~~Assertion failed.\n[sensor assert] m(7)\n";
    EXPECT_EQ(expectLog, root.read(kLog));
}

TEST_F(DiagTest, EmptyMessageKeepsColourCodesAndLogsEmptyRecord)
{
    std::string out = captureStdout([] { SENSOR_CHECK(false, ""); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed.\n\e[0m\e[0m\e[31m\e[0m"));
    std::string log = root.read(kLog);
    EXPECT_NE(std::string::npos, log.find("~~~Assertion failed.\n[sensor assert] "));
}

TEST_F(DiagTest, CheckEvaluatesToItsConditionAndContinues)
{
    bool passed = true, failed = true;
    captureStdout([&] {
        // The macro is an expression with the value of its condition, so callers can branch on it
        // after a failure has been reported.
        passed = SENSOR_CHECK(1 == 1, "");
        failed = SENSOR_CHECK(1 == 2, "");
    });
    EXPECT_TRUE(passed);
    EXPECT_FALSE(failed);
}

TEST_F(DiagTest, NoticeReportsWithoutConditionLineInDefaultColour)
{
    std::string out = captureStdout([] { notice(); });
    // Position 0 means the output starts here. The second reset stands where a failed check would
    // have \e[31m.
    EXPECT_EQ(0u, out.find("\e[0m\e[0m[sensor assert] file:test_diag.cpp fun:notice line:"));
    EXPECT_NE(std::string::npos, out.find("n(6)\n\e[0m"));
    EXPECT_EQ(std::string::npos, out.find("Assertion failed"));
    EXPECT_NE(std::string::npos, root.read(kLog).find("[sensor assert] n(6)"));
}

TEST_F(DiagTest, LongTextsReachTheConsoleWholeAndAreCutInTheLog)
{
    // Level 7 is needed because the info report is one of the three long texts counted below.
    setDebugFile(root, 7);
    const std::string longText(5000, 'x');
    const std::string longCond(3000, 'c');
    std::string out = captureStdout([&] {
        SENSOR_CHECK_TEXT(false, longCond.c_str(), "%s", longText.c_str());
        SENSOR_WARN("%s", longText.c_str());
        SENSOR_INFO("%s", longText.c_str());  // the merged style dump is a whole document
    });
    size_t nWhole = 0;
    // Advancing by one character does not count a text twice, because each printed run is exactly
    // 5000 characters long and is followed by something else.
    for (size_t pos = out.find(longText); pos != std::string::npos; pos = out.find(longText, pos + 1)) ++nWhole;
    EXPECT_EQ(3u, nWhole);
    EXPECT_NE(std::string::npos, out.find(longCond + "   ~~~Assertion failed.\n"));

    // Each log record stops at the buffer: the condition record, the check message and the warning.
    const std::string cut(sensordiag::kRecordSize - 1, 'x');
    std::string log = root.read(kLog);
    EXPECT_NE(std::string::npos, log.find("[sensor assert] " + std::string(sensordiag::kRecordSize - 1, 'c') + "\n"));
    EXPECT_NE(std::string::npos, log.find("[sensor assert] " + cut + "\n"));
    EXPECT_NE(std::string::npos, log.find("[sensor warn] " + cut + "\n"));
    // One more x after the cut would mean that a record had grown past kRecordSize - 1 characters.
    EXPECT_EQ(std::string::npos, log.find(cut + "x"));
}

TEST_F(DiagTest, DebugFileIsReReadAtEveryReport)
{
    setDebugFile(root, 6);
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
    setDebugFile(root, 1);
    EXPECT_EQ("", captureStdout([] { dbg(); }));
    EXPECT_EQ(1, g_nDebugLevel.load());
    removeDebugFile(root);
    updateDebugLevel();
    // Without a file the last level read stays in force, here 1; it does not fall back to 0.
    EXPECT_EQ(1, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
}

using DiagDeathTest = DiagTest;

TEST_F(DiagDeathTest, AssertionsOnAbortAfterReporting)
{
    // Forked in place (no threads run here), so the child reports into this root.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The last argument becomes the second line of the debug file, which turns the abort on.
    setDebugFile(root, 1, 1);
    EXPECT_DEATH(failCheck(0), "Assertion `bRet' failed");
    // The child reported before it aborted.
    EXPECT_NE(std::string::npos, root.read(kLog).find("[sensor assert] m(0)"));
}

TEST_F(DiagDeathTest, SilencedLevelStillAbortsWithOnlyTheStandardMessage)
{
    // In this style the child runs the test again from its start, so the debug file is written
    // there too before the check fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setDebugFile(root, -1, 1);
    // The pattern allows no opening bracket before the assert text, so a tag such as [sensor
    // assert] on stderr would fail it.
    EXPECT_DEATH(failCheck(0), "^[^\\[]*Assertion `bRet' failed");
}

TEST_F(DiagDeathTest, EmptyFirstLineWithAssertSecondLineAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The two lines are read independently: an empty level does not keep the 1 below it from
    // enabling the abort.
    root.write("/tmp/Debug.sign", "\n1\n");
    EXPECT_DEATH(failCheck(0), "Assertion `bRet' failed");
}

}  // namespace
