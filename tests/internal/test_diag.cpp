// Checks and traces: levels from the debug file, console texts, error-log records, the abort.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "InternalSupport.h"
#include "SensorDiag.h"

using namespace sensortest;

namespace {

// Exercises the check and trace macros: what they print and log at each level, the exact texts,
// and when a failed check aborts. The level comes from the first line of /tmp/Debug.sign under the
// test's flash root, and a 1 on the second line turns on the abort. Each report refreshes the
// process-wide level before deciding what to print, so the tests change the file, report once and
// inspect the captured console and the error log. Small wrapper functions hold one macro call
// each, so the function name in the output is known.
const char* const kLog = "/mnt/mtd/log/SensorError.log";

// Passes only for 1; the tests call it with 0, so the message to look for is m(0).
void failCheck(int v)
{
    SENSOR_CHECK(1 == v, "m(%d)\n", v);
}
void warn()
{
    SENSOR_WARN("w(%d)\n", 1);
}
// The name is part of the expected output (fun:dbg), so renaming the function breaks the tests
// that match it.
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
    // 32 is the terminal colour code, seen in the output as \e[32m. This macro prints its text
    // without a tag or location line.
    SENSOR_PLAIN(32, "p(%d)\n", 5);
}
void notice()
{
    SENSOR_NOTICE("n(%d)\n", 6);
}

// One debug file content and the kinds of report expected from it. The dbg flag also stands for
// the err and plain reports, which appear at the same levels.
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
    // Checks print at 0 and up, warnings from 4, debug, error and plain texts from 6, and info
    // from 7. Only -1 silences checks too. An empty line or a word that is not a number acts like
    // 0 here, and so does a missing file.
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
        // The log is cleared for each row, so a record from an earlier level cannot satisfy this
        // one.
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
        // Debug traces go to the console only: at levels 6 and 7 they print but still leave no
        // record in the log.
        EXPECT_EQ(std::string::npos, log.find("d(2)"));
    }
}

TEST_F(DiagTest, FailedCheckConsoleAndLogTexts)
{
    // The check must stay on the line directly below this one, since its line number is part of
    // the expected text. The macro runs inside a lambda, which is why the function is reported as
    // operator().
    int line = __LINE__ + 1;
    std::string out = captureStdout([] { SENSOR_CHECK(2 < 1, "m(%d)\n", 7); });
    std::string loc = "[sensor assert] file:test_diag.cpp fun:operator() line:" + std::to_string(line) + "\n";
    // The console gets two red blocks, each with its own colour start and reset: first the
    // location and condition, then the message. The log carries no colour codes and starts the
    // location, condition and message records with the tag.
    EXPECT_EQ("\e[0m\e[31m" + loc + "2 < 1   ~~~Assertion failed.\n\e[0m\e[0m\e[31mm(7)\n\e[0m", out);
    std::string expectLog = "[sensor assert] file:test_diag.cpp fun:operator() line:" + std::to_string(line) +
                            "\n[sensor assert] 2 < 1   ~~~Assertion failed.\n[sensor assert] m(7)\n";
    EXPECT_EQ(expectLog, root.read(kLog));
}

// An empty message still produces its second colour block, with nothing between the codes, and a
// log record made of the tag alone.
TEST_F(DiagTest, EmptyMessageKeepsColourCodesAndLogsEmptyRecord)
{
    std::string out = captureStdout([] { SENSOR_CHECK(false, ""); });
    EXPECT_NE(std::string::npos, out.find("~~~Assertion failed.\n\e[0m\e[0m\e[31m\e[0m"));
    std::string log = root.read(kLog);
    EXPECT_NE(std::string::npos, log.find("~~~Assertion failed.\n[sensor assert] "));
}

// The macro yields its condition, so callers can branch on it, and with aborts off the code after
// a failed check still runs.
TEST_F(DiagTest, CheckEvaluatesToItsConditionAndContinues)
{
    bool passed = true, failed = true;
    captureStdout([&] {
        passed = SENSOR_CHECK(1 == 1, "");
        failed = SENSOR_CHECK(1 == 2, "");
    });
    EXPECT_TRUE(passed);
    EXPECT_FALSE(failed);
}

TEST_F(DiagTest, NoticeReportsWithoutConditionLineInDefaultColour)
{
    std::string out = captureStdout([] { notice(); });
    // Position 0 means the output begins with this text. The second \e[0m stands where a failed
    // check has the red code \e[31m.
    EXPECT_EQ(0u, out.find("\e[0m\e[0m[sensor assert] file:test_diag.cpp fun:notice line:"));
    EXPECT_NE(std::string::npos, out.find("n(6)\n\e[0m"));
    EXPECT_EQ(std::string::npos, out.find("Assertion failed"));
    EXPECT_NE(std::string::npos, root.read(kLog).find("[sensor assert] n(6)"));
}

TEST_F(DiagTest, LongTextsReachTheConsoleWholeAndAreCutInTheLog)
{
    setDebugFile(root, 7);
    // Both lengths have to stay above kRecordSize, or nothing would be cut in the log.
    const std::string longText(5000, 'x');
    const std::string longCond(3000, 'c');
    std::string out = captureStdout([&] {
        // This form takes the condition as a text, which lets the test pass one of 3000
        // characters.
        SENSOR_CHECK_TEXT(false, longCond.c_str(), "%s", longText.c_str());
        SENSOR_WARN("%s", longText.c_str());
        SENSOR_INFO("%s", longText.c_str());  // the merged style dump is a whole document
    });
    size_t nWhole = 0;
    // Each whole text is exactly 5000 characters and ends in a different character, so stepping by
    // one still counts it once. The three are the check message, the warning and the info text.
    for (size_t pos = out.find(longText); pos != std::string::npos; pos = out.find(longText, pos + 1)) ++nWhole;
    EXPECT_EQ(3u, nWhole);
    EXPECT_NE(std::string::npos, out.find(longCond + "   ~~~Assertion failed.\n"));

    // Each log record stops at the buffer: the condition record, the check message and the warning.
    const std::string cut(sensordiag::kRecordSize - 1, 'x');
    std::string log = root.read(kLog);
    EXPECT_NE(std::string::npos, log.find("[sensor assert] " + std::string(sensordiag::kRecordSize - 1, 'c') + "\n"));
    EXPECT_NE(std::string::npos, log.find("[sensor assert] " + cut + "\n"));
    EXPECT_NE(std::string::npos, log.find("[sensor warn] " + cut + "\n"));
    // One character more than the cut length must not occur anywhere in the log, so no record runs
    // past the buffer.
    EXPECT_EQ(std::string::npos, log.find(cut + "x"));
}

TEST_F(DiagTest, DebugFileIsReReadAtEveryReport)
{
    setDebugFile(root, 6);
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
    setDebugFile(root, 1);
    EXPECT_EQ("", captureStdout([] { dbg(); }));
    // The report itself stored the level read from the file in the global.
    EXPECT_EQ(1, g_nDebugLevel.load());
    removeDebugFile(root);
    updateDebugLevel();
    // With no file the level is 1 and aborting is off.
    EXPECT_EQ(1, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
}

// Each way the debug file can change acts at the very next report, with no pause between the change and it.
TEST_F(DiagTest, EveryKindOfChangeActsAtTheNextReport)
{
    const std::string strFile = root.path("/tmp/Debug.sign");
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool dbgAfter;  // a debug trace prints after the change
    };
    // Each entry starts from the file the one before it left, so the order matters: the file can
    // only be renamed back after it was renamed away.
    const Change changes[] = {
        {"created", [&] { setDebugFile(root, 6); }, true},
        {"rewritten in place", [&] { setDebugFile(root, 1); }, false},
        {"rewritten, same size", [&] { setDebugFile(root, 7); }, true},
        {"appended to without truncation",
         [&] {
             std::ofstream(strFile, std::ios::binary | std::ios::trunc) << "2";
             // This report reads level 2 and prints nothing. The append then turns the line into
             // 27, which is above 6, so the next report prints.
             dbg();
             std::ofstream(strFile, std::ios::binary | std::ios::app) << "7\n";
         },
         true},
        {"removed", [&] { removeDebugFile(root); }, false},
        {"replaced by a rename",
         [&] {
             // The new content is written beside the file and moved over it, so the path leads to
             // a different file and not to a rewritten one.
             root.write("/tmp/Debug.sign.new", "6\n");
             std::filesystem::rename(strFile + ".new", strFile);
         },
         true},
        {"renamed away", [&] { std::filesystem::rename(strFile, strFile + ".old"); }, false},
        {"renamed back", [&] { std::filesystem::rename(strFile + ".old", strFile); }, true},
        {"truncated to empty", [&] { std::filesystem::resize_file(strFile, 0); }, false},
    };
    removeDebugFile(root);
    // Sets the starting point, no file and no trace, against which the first change is seen.
    EXPECT_EQ("", captureStdout([] { dbg(); }));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::string out = captureStdout([&] {
            c.apply();
            dbg();
        });
        EXPECT_EQ(c.dbgAfter, out.find("d(2)") != std::string::npos) << out;
    }
}

TEST_F(DiagTest, ChangesActAtTheNextReportOnEveryThreadAndUnderANewRoot)
{
    // Runs one report on a new thread and joins it before returning, so two captures never
    // overlap. A level remembered separately by each thread would show up here as a stale result.
    auto dbgOnOtherThread = [] {
        std::string out;
        std::thread th([&] { out = captureStdout([] { dbg(); }); });
        th.join();
        return out;
    };
    for (int i = 0; i < 20; ++i) {
        setDebugFile(root, 6);
        EXPECT_NE(std::string::npos, dbgOnOtherThread().find("d(2)"));
        setDebugFile(root, 1);
        EXPECT_EQ("", dbgOnOtherThread());
    }

    // A direct write of the level is overridden by the next report, file unchanged.
    setDebugFile(root, 6);
    captureStdout([] { dbg(); });
    // The file still says 6, so the next report has to put the level back even though the file did
    // not change.
    g_nDebugLevel = -1;
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));

    // Another flash root has its own debug file.
    {
        // The new root becomes the current one and has no debug file yet, so the trace that
        // printed under the first root is now silent.
        FlashRoot other;
        EXPECT_EQ("", captureStdout([] { dbg(); }));
        setDebugFile(other, 7);
        EXPECT_NE(std::string::npos, captureStdout([] { info(); }).find("i(4)"));
    }
    // Back under the first root its file still says 6: the debug trace prints, while info, which
    // needs 7, does not.
    sim::setRoot(root.dir());
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
    EXPECT_EQ("", captureStdout([] { info(); }));
}

// The file is read once after a change and not again while it stays as it is.
TEST_F(DiagTest, UnchangedDebugFileIsNotReadAgain)
{
    setDebugFile(root, 6);
    // This report takes in the changed file before the watch is placed, so its read is not
    // counted.
    captureStdout([] { dbg(); });
    // Non-blocking, so with no event waiting the read below returns -1 at once, which is the
    // result the test wants after the hundred reports.
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_LE(0, fd);
    ASSERT_LE(0, inotify_add_watch(fd, root.path("/tmp/Debug.sign").c_str(), IN_OPEN | IN_ACCESS));
    std::string out = captureStdout([] {
        for (int i = 0; i < 100; ++i) dbg();
    });
    EXPECT_NE(std::string::npos, out.find("d(2)"));
    char buf[4096];
    EXPECT_GT(0, read(fd, buf, sizeof(buf))) << "the debug file was opened or read";
    setDebugFile(root, 1);
    captureStdout([] { dbg(); });
    EXPECT_LT(0, read(fd, buf, sizeof(buf))) << "a changed file is read";
    close(fd);
}

// Whatever stands at the debug file's path, a report costs one bounded read and never blocks.
TEST_F(DiagTest, DebugFileReadIsBoundedAndRegularFilesOnly)
{
    const std::string strFile = root.path("/tmp/Debug.sign");
    struct Case {
        const char* what;
        std::function<void()> make;
        bool dbgPrints;
    };
    const Case cases[] = {
        {"a FIFO without a writer", [&] { ASSERT_EQ(0, mkfifo(strFile.c_str(), 0644)); }, false},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", strFile); }, false},
        {"a directory", [&] { std::filesystem::create_directory(strFile); }, false},
        {"10 MB without a line end",
         [&] {
             std::ofstream out(strFile, std::ios::binary);
             // The level is the first character of one huge line, so a read that stops early still
             // finds 6 and the trace prints.
             out << "6";
             out << std::string(10 << 20, ' ');
         },
         true},
        {"a link to a regular file", [&] { setDebugFile(root, 6); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears what the last case left, even a directory, so that setDebugFile does not meet a
        // FIFO or a link to /dev/zero. The error code keeps a missing path from throwing.
        std::filesystem::remove_all(strFile, ec);
        setDebugFile(root, 1);  // a known level before: what is not a regular file leaves it
        dbg();
        // The path has to be free again, because creating a FIFO or a link fails where something
        // already exists.
        std::filesystem::remove(strFile, ec);
        c.make();
        // The clock starts after the file is made, so writing 10 MB is not counted, only the
        // report. Waiting for a FIFO writer or reading /dev/zero to its end would never finish.
        auto t0 = std::chrono::steady_clock::now();
        std::string out = captureStdout([] { dbg(); });
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        EXPECT_EQ(c.dbgPrints, out.find("d(2)") != std::string::npos);
    }

    // A link's target changing is a change of the debug file too.
    std::error_code ec;
    std::filesystem::remove_all(strFile, ec);
    root.write("/tmp/target", "6\n");
    std::filesystem::create_symlink(root.path("/tmp/target"), strFile);
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
    // Only the target is rewritten and the link itself stays the same, so the change has to be
    // noticed through the link.
    root.write("/tmp/target", "1\n");
    EXPECT_EQ("", captureStdout([] { dbg(); }));
}

using DiagDeathTest = DiagTest;

// Re-executed, the child starts as a new process does. An emulated target program cannot start another, so a
// cross run asks for forking in place through GTEST_DEATH_TEST_STYLE=fast, which then stands.
void useFreshProcessDeathTests()
{
    // A style given in the environment wins. It has to be chosen before EXPECT_DEATH runs, and
    // googletest restores its flags after each test, so each death test sets it again.
    if (nullptr == getenv("GTEST_DEATH_TEST_STYLE")) GTEST_FLAG_SET(death_test_style, "threadsafe");
}

TEST_F(DiagDeathTest, AssertionsOnAbortAfterReporting)
{
    // Forked in place (no threads run here), so the child reports into this root.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The last argument puts 1 on the second line, which makes a failed check abort after it has
    // reported.
    setDebugFile(root, 1, 1);
    // The pattern is the standard assert message, which quotes the asserted expression, so the
    // name bRet in the diagnostics code is part of this test.
    EXPECT_DEATH(failCheck(0), "Assertion `bRet' failed");
    // The child reported before it aborted.
    EXPECT_NE(std::string::npos, root.read(kLog).find("[sensor assert] m(0)"));
}

TEST_F(DiagDeathTest, SilencedLevelStillAbortsWithOnlyTheStandardMessage)
{
    useFreshProcessDeathTests();
    setDebugFile(root, -1, 1);
    // No square bracket may come before the assertion message, so a report tag such as [sensor
    // assert] ahead of it would fail the match.
    EXPECT_DEATH(failCheck(0), "^[^\\[]*Assertion `bRet' failed");
}

TEST_F(DiagDeathTest, EmptyFirstLineWithAssertSecondLineAborts)
{
    useFreshProcessDeathTests();
    // The empty first line still counts as a line, so the 1 is read as the second line's abort
    // switch and not as the level.
    root.write("/tmp/Debug.sign", "\n1\n");
    EXPECT_DEATH(failCheck(0), "Assertion `bRet' failed");
}

}  // namespace
