// Checks and traces: levels from the debug file, console texts, error-log records, the abort.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct LevelRow {
    const char* debugFile;  // null: no file
    int level;              // what the globals then hold
    bool check, warn, dbg, info;
};

class DiagTest : public ::testing::Test {
protected:
    FlashRoot root;
};

TEST_F(DiagTest, DebugFileDecidesWhatPrints)
{
    const LevelRow rows[] = {
        {nullptr, 1, true, false, false, false}, {"-1\n", -1, false, false, false, false},
        {"0\n", 0, true, false, false, false},   {"3\n", 3, true, false, false, false},
        {"4\n", 4, true, true, false, false},    {"5\n", 5, true, true, false, false},
        {"6\n0\n", 6, true, true, true, false},  {"7\n", 7, true, true, true, true},
        {"\n", 1, true, false, false, false},    {"\r\n0\n", 1, true, false, false, false},
        {"abc\n", 0, true, false, false, false},
    };
    for (const LevelRow& r : rows) {
        SCOPED_TRACE(r.debugFile ? r.debugFile : "(no file)");
        if (r.debugFile)
            root.write("/tmp/Debug.sign", r.debugFile);
        else
            removeDebugFile(root);
        root.remove(kLog);
        std::string out = captureStdout([] {
            failCheck(0);
            warn();
            dbg();
            err();
            info();
            plain();
        });
        EXPECT_EQ(r.level, g_nDebugLevel.load());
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

// Reports as while a controller runs: the watcher pushes the level. A machine that cannot give one (no
// notification, or its limit reached by other processes) is said to be so, and nothing is judged on it.
class DiagWatchTest : public DiagTest {
protected:
    void SetUp() override
    {
        sensordiag::holdDebugFileWatch();
        m_bHeld = true;
        if (!sensordiag::debugLevelPushed())
            GTEST_SKIP() << "NOT JUDGED: this machine gives no file watcher now (stderr says why); the pushed "
                            "debug level cannot be tested here";
    }
    void TearDown() override
    {
        if (m_bHeld) sensordiag::releaseDebugFileWatch();
    }

private:
    bool m_bHeld = false;
};

// With the watcher the level acts at the first report after it saw the change, so the test waits for that with
// a deadline; without one, at the very next report.
void expectLevelActs(int p_nLevel, bool p_bWatched)
{
    if (p_bWatched) awaitDebugLevel(p_nLevel, false);
    std::string out = captureStdout([] { dbg(); });
    EXPECT_EQ(p_nLevel, g_nDebugLevel.load());
    EXPECT_EQ(p_nLevel > 5, out.find("d(2)") != std::string::npos) << out;
}

// Each way the debug file can change acts; neighbouring levels differ, so each change is seen on its own.
void everyKindOfChangeActs(const FlashRoot& root, bool p_bWatched)
{
    const std::string strFile = root.path("/tmp/Debug.sign");
    struct Change {
        const char* what;
        std::function<void()> apply;
        int level;  // after the change
    };
    auto writeRaw = [&](const char* text) { std::ofstream(strFile, std::ios::binary | std::ios::trunc) << text; };
    const Change changes[] = {
        {"created", [&] { writeRaw("6\n"); }, 6},
        {"rewritten in place", [&] { writeRaw("1\n"); }, 1},
        {"rewritten, same size", [&] { writeRaw("7\n"); }, 7},
        {"appended to without truncation",
         [&] {
             writeRaw("2");
             dbg();
             std::ofstream(strFile, std::ios::binary | std::ios::app) << "7\n";
         },
         27},
        {"removed", [&] { std::filesystem::remove(strFile); }, 1},
        {"replaced by a rename",
         [&] {
             root.write("/tmp/Debug.sign.new", "6\n");
             std::filesystem::rename(strFile + ".new", strFile);
         },
         6},
        {"renamed away", [&] { std::filesystem::rename(strFile, strFile + ".old"); }, 1},
        {"renamed back", [&] { std::filesystem::rename(strFile + ".old", strFile); }, 6},
        {"truncated to empty", [&] { std::filesystem::resize_file(strFile, 0); }, 1},
    };
    removeDebugFile(root);
    expectLevelActs(1, p_bWatched);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        captureStdout([&] { c.apply(); });
        expectLevelActs(c.level, p_bWatched);
    }
}

TEST_F(DiagTest, EveryKindOfChangeActsAtTheNextReport)
{
    everyKindOfChangeActs(root, false);
}

TEST_F(DiagWatchTest, EveryKindOfChangeActsOnceTheWatcherSawIt)
{
    everyKindOfChangeActs(root, true);
}

void changesActOnEveryThreadAndUnderANewRoot(const FlashRoot& root)
{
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
    g_nDebugLevel = -1;
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));

    // Another flash root has its own debug file, in force as soon as the root is.
    {
        FlashRoot other;
        EXPECT_EQ("", captureStdout([] { dbg(); }));
        setDebugFile(other, 7);
        EXPECT_NE(std::string::npos, captureStdout([] { info(); }).find("i(4)"));
    }
    sim::setRoot(root.dir());
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
    EXPECT_EQ("", captureStdout([] { info(); }));
}

TEST_F(DiagTest, ChangesActAtTheNextReportOnEveryThreadAndUnderANewRoot)
{
    changesActOnEveryThreadAndUnderANewRoot(root);
}

TEST_F(DiagWatchTest, ChangesActOnEveryThreadAndUnderANewRoot)
{
    changesActOnEveryThreadAndUnderANewRoot(root);
}

// The process's descriptors that are notification instances.
int notificationInstances()
{
    int nCount = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ecLink;
        if ("anon_inode:inotify" == std::filesystem::read_symlink(entry.path(), ecLink).string()) ++nCount;
    }
    return nCount;
}

// However many channels hold it, there is one watcher and one notification instance, gone with the last.
TEST_F(DiagWatchTest, OneNotificationInstanceWhateverTheNumberOfHolders)
{
    const int nBefore = notificationInstances();
    EXPECT_LE(1, nBefore);
    for (int i = 0; i < 3; ++i) sensordiag::holdDebugFileWatch();
    EXPECT_EQ(nBefore, notificationInstances());
    for (int i = 0; i < 3; ++i) sensordiag::releaseDebugFileWatch();
    EXPECT_TRUE(sensordiag::debugLevelPushed());
    EXPECT_EQ(nBefore, notificationInstances());
}

// Reports never read the file: the watcher reads it once a change shows (on its own thread, however many
// events a write raises).
TEST_F(DiagWatchTest, UnchangedDebugFileIsNotReadAgain)
{
    setDebugFile(root, 6);
    const unsigned long nReads = sim::fileHeadReads();
    const unsigned long nReadsHere = sim::fileHeadReads(true);
    std::string out = captureStdout([] {
        for (int i = 0; i < 100; ++i) dbg();
    });
    EXPECT_NE(std::string::npos, out.find("d(2)"));
    EXPECT_EQ(nReadsHere, sim::fileHeadReads(true)) << "a report read the debug file";
    setDebugFile(root, 1);
    EXPECT_LT(nReads, sim::fileHeadReads()) << "a changed file is read";
    EXPECT_EQ(nReadsHere, sim::fileHeadReads(true)) << "a report read the debug file";
}

// A link's target is watched where it lives: rewritten, replaced, removed, created again or swapped for
// another, the level follows it.
TEST_F(DiagWatchTest, ALinkedDebugFileActsWhenItsTargetChanges)
{
    const std::string strFile = root.path("/tmp/Debug.sign");
    const std::string strTarget = root.path("/mnt/mtd/debugtarget/level");
    root.write("/mnt/mtd/debugtarget/level", "6\n");
    root.write("/mnt/mtd/debugtarget/other", "3\n");
    removeDebugFile(root);
    std::filesystem::create_symlink(strTarget, strFile);
    struct Change {
        const char* what;
        std::function<void()> apply;
        int level;
    };
    const Change changes[] = {
        {"linked", [] {}, 6},
        {"target rewritten in place", [&] { root.write("/mnt/mtd/debugtarget/level", "1\n"); }, 1},
        {"target replaced by a rename",
         [&] {
             root.write("/mnt/mtd/debugtarget/level.new", "7\n");
             std::filesystem::rename(strTarget + ".new", strTarget);
         },
         7},
        {"target removed", [&] { std::filesystem::remove(strTarget); }, 1},
        {"target created again", [&] { root.write("/mnt/mtd/debugtarget/level", "6\n"); }, 6},
        {"link swapped for one to another target",
         [&] {
             std::filesystem::create_symlink(root.path("/mnt/mtd/debugtarget/other"), strFile + ".new");
             std::filesystem::rename(strFile + ".new", strFile);
         },
         3},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        expectLevelActs(c.level, true);
    }
}

// The child of a fork has no watcher thread: its reports ask the file, and a bring-up there starts a watcher of
// its own. The parent's watcher goes on.
TEST_F(DiagWatchTest, AForkedChildHasAWorkingLevelSource)
{
    setDebugFile(root, 6);
    const std::string strFile = root.path("/tmp/Debug.sign");
    fflush(stdout);
    const pid_t pid = fork();
    ASSERT_LE(0, pid);
    if (0 == pid) {
        int nFaults = 0;
        if (sensordiag::debugLevelPushed()) nFaults |= 1;
        std::ofstream(strFile, std::ios::trunc) << "7\n";
        updateDebugLevel();
        if (7 != g_nDebugLevel.load()) nFaults |= 2;
        sensordiag::holdDebugFileWatch();
        if (!sensordiag::debugLevelPushed()) nFaults |= 4;
        std::ofstream(strFile, std::ios::trunc) << "2\n";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (updateDebugLevel(), 2 != g_nDebugLevel.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (2 != g_nDebugLevel.load()) nFaults |= 8;
        _exit(nFaults);
    }
    int nStatus = 0;
    ASSERT_EQ(pid, waitpid(pid, &nStatus, 0));
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(0, WEXITSTATUS(nStatus)) << "1: child still pushed, 2: child's report missed the file, "
                                          "4: no watcher in the child, 8: the child's watcher missed a change";
    EXPECT_TRUE(sensordiag::debugLevelPushed());
    setDebugFile(root, 1);
    expectLevelActs(1, true);
}

// Where no watcher can run, reports ask the file each time, as without a controller, and the hold says so
// once on stderr.
TEST_F(DiagTest, WithoutAWatcherReportsAskTheFileAndTheHoldSaysSoOnce)
{
    sim::fileWatchFail(EMFILE);
    testing::internal::CaptureStderr();
    sensordiag::holdDebugFileWatch();
    sensordiag::holdDebugFileWatch();
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sensordiag::debugLevelPushed());
    const std::string strSaid =
        std::string("/tmp/Debug.sign cannot be watched (") + strerror(EMFILE) + "): the debug level is read";
    const size_t nAt = strErr.find(strSaid);
    EXPECT_NE(std::string::npos, nAt) << strErr;
    EXPECT_EQ(std::string::npos, strErr.find(strSaid, nAt + 1)) << strErr;
    everyKindOfChangeActs(root, false);
    sensordiag::releaseDebugFileWatch();
    sensordiag::releaseDebugFileWatch();
    sim::fileWatchFail(0);
}

// A watcher that can no longer watch (a limit reached while re-arming after a change) stops pushing; the next
// report says so once and from then on asks the file.
TEST_F(DiagWatchTest, AWatcherThatLosesItsWatchFallsBackAndSaysSoOnce)
{
    sim::fileWatchFail(ENOSPC);
    testing::internal::CaptureStderr();
    setDebugFile(root, 6);
    captureStdout([] {
        for (int i = 0; i < 10; ++i) dbg();
    });
    const std::string strErr = testing::internal::GetCapturedStderr();
    sim::fileWatchFail(0);
    EXPECT_FALSE(sensordiag::debugLevelPushed());
    const std::string strSaid = "/tmp/Debug.sign can no longer be watched: the debug level is read";
    const size_t nAt = strErr.find(strSaid);
    EXPECT_NE(std::string::npos, nAt) << strErr;
    EXPECT_EQ(std::string::npos, strErr.find(strSaid, nAt + 1)) << strErr;
    everyKindOfChangeActs(root, false);
}

// Whatever stands at the debug file's path, a report costs one bounded read and never blocks; what is not a
// regular file leaves the level as it was.
TEST_F(DiagTest, DebugFileReadIsBoundedAndRegularFilesOnly)
{
    const std::string strFile = root.path("/tmp/Debug.sign");
    struct Case {
        const char* what;
        std::function<void()> make;
        int level;  // after it: 6 is the level before, kept
    };
    const Case cases[] = {
        {"a FIFO without a writer", [&] { ASSERT_EQ(0, mkfifo(strFile.c_str(), 0644)); }, 6},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", strFile); }, 6},
        {"a link to /dev/null", [&] { std::filesystem::create_symlink("/dev/null", strFile); }, 6},
        {"a directory", [&] { std::filesystem::create_directory(strFile); }, 6},
        {"10 MB without a line end",
         [&] {
             std::ofstream out(strFile, std::ios::binary);
             out << "1";
             out << std::string(10 << 20, ' ');
         },
         1},
        {"a link to a regular file",
         [&] {
             root.write("/tmp/target", "1\n");
             std::filesystem::create_symlink(root.path("/tmp/target"), strFile);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove_all(strFile, ec);
        setDebugFile(root, 6);
        std::filesystem::remove(strFile, ec);
        c.make();
        auto t0 = std::chrono::steady_clock::now();
        std::string out = captureStdout([] { dbg(); });
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        EXPECT_EQ(c.level, g_nDebugLevel.load());
        EXPECT_EQ(c.level > 5, out.find("d(2)") != std::string::npos);
    }

    // A link's target changing is a change of the debug file too.
    std::error_code ec;
    std::filesystem::remove_all(strFile, ec);
    root.write("/tmp/target", "6\n");
    std::filesystem::create_symlink(root.path("/tmp/target"), strFile);
    EXPECT_NE(std::string::npos, captureStdout([] { dbg(); }).find("d(2)"));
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
