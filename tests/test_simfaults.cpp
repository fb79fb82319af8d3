// The simulated flash's fault model: failures and short transfers at the nth operation of a kind, a full
// disk, sync records, and power loss that brings back only what was synced.
#include <cerrno>
#include <functional>

#include "HostSystem.h"
#include "QVFile.h"
#include "SensorTestSupport.h"

using namespace sensortest;
using sim::FileOp;

namespace {

// The target and its temporary sit in the same directory, so one hostSyncDir(kDir) covers both
// names of a rename.
const char* const kDir = "/mnt/mtd/code/config_file";
const char* const kTarget = "/mnt/mtd/code/config_file/a.cfg";
const char* const kTemp = "/mnt/mtd/code/config_file/a.cfg.tmp";

// The constructor puts "old" on the flash before a test arms anything, so every test starts from a
// target that survives a power loss without a sync. The destructor's body runs before root is
// destroyed, so an armed fault or a power cut never outlasts its test or meets the clean-up of the
// files.
class SimFaultsTest : public ::testing::Test {
public:
    SimFaultsTest() { root.write(kTarget, "old"); }
    ~SimFaultsTest() override { sim::faultsReset(); }

    // Opens the path for writing, writes the text and answers the write's count; syncs when asked.
    int writeFile(const char* path, const std::string& text, bool sync)
    {
        // Failures before and after the write have their own codes, -2 for the open and -3 for the
        // sync, so they can't be taken for the write's own result. A short write isn't a failure
        // here: it still goes on to the sync, and its smaller count is returned.
        QVFile file;
        if (!file.open(path, QVFile::modeWrite | QVFile::modeTruncate)) return -2;
        std::string bytes = text;
        int n = file.write(&bytes[0], static_cast<unsigned int>(bytes.size()));
        if (sync && !file.sync()) return -3;
        return n;
    }
    std::string readFile(const char* path, unsigned int len = 64)
    {
        QVFile file;
        if (!file.open(path, QVFile::modeRead)) return "<none>";
        // The buffer is trimmed to the count read, so a short read shows as a shorter text: "old"
        // read with one byte allowed gives "o".
        std::string buf(len, '\0');
        int n = file.read(&buf[0], len);
        return n < 0 ? "<failed>" : buf.substr(0, static_cast<size_t>(n));
    }
    // Looks at the file through root, not QVFile, so it still answers while the power is off and
    // readFile() can open nothing.
    std::string onFlash(const char* path) const { return root.exists(path) ? root.read(path) : "<none>"; }

    FlashRoot root;
};

TEST_F(SimFaultsTest, TheNthOperationOfAKindFailsWithItsErrnoAndNoOther)
{
    struct Case {
        FileOp kind;
        std::function<bool(SimFaultsTest&)> op;  // true when the operation succeeded
    };
    // Each operation can be repeated and leaves the target at "old": the rename goes onto itself,
    // and the removal first writes the temporary it removes. The helpers also open files on the
    // way, but only operations of the case's own kind count towards its fault.
    const Case cases[] = {
        {FileOp::Open,
         [](SimFaultsTest&) {
             QVFile f;
             return f.open(kTarget, QVFile::modeRead);
         }},
        {FileOp::Read, [](SimFaultsTest& t) { return "old" == t.readFile(kTarget); }},
        {FileOp::Write, [](SimFaultsTest& t) { return 3 == t.writeFile(kTemp, "new", false); }},
        {FileOp::Sync, [](SimFaultsTest& t) { return 3 == t.writeFile(kTemp, "new", true); }},
        {FileOp::Rename, [](SimFaultsTest&) { return 0 == hostRename(kTarget, kTarget); }},
        {FileOp::Remove,
         [](SimFaultsTest& t) { return 3 == t.writeFile(kTemp, "new", false) && 0 == hostRemove(kTemp); }},
        {FileOp::SyncDir, [](SimFaultsTest&) { return 0 == hostSyncDir(kDir); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        sim::faultsArm();
        // The 2 makes the first call pass, the second fail and the third pass again, which shows
        // that the fault strikes once.
        sim::faultFailAt(c.kind, 2, ENOSPC);
        EXPECT_TRUE(c.op(*this));
        const int nBefore = sim::faultCount(c.kind);
        // Cleared so that ENOSPC can only come from the failing call. The helper's QVFile is
        // already destroyed when errno is checked, so closing it must not change errno.
        errno = 0;
        EXPECT_FALSE(c.op(*this));
        EXPECT_EQ(ENOSPC, errno);
        // A failed operation is counted too; otherwise the third call would be the second
        // operation again and fail as well.
        EXPECT_GT(sim::faultCount(c.kind), nBefore);
        EXPECT_TRUE(c.op(*this));
        EXPECT_EQ("old", onFlash(kTarget));
    }
}

TEST_F(SimFaultsTest, ShortTransfersAndAFullDiskMoveOnlyWhatFits)
{
    sim::faultsArm();
    // The first write moves 2 of its 3 bytes, so "new" becomes "ne", and the sync after it still
    // succeeds.
    sim::faultShortAt(FileOp::Write, 1, 2);
    EXPECT_EQ(2, writeFile(kTemp, "new", true));
    EXPECT_EQ("ne", onFlash(kTemp));
    sim::faultShortAt(FileOp::Read, 1, 1);
    EXPECT_EQ("o", readFile(kTarget));
    EXPECT_EQ("old", readFile(kTarget));

    // The space is a budget of bytes that truncating the file doesn't refill: "abc" takes 3 of 5,
    // "defg" gets the last 2 and "h" gets none. Running out is reported as a short count together
    // with ENOSPC, not as -1.
    sim::faultDiskSpace(5);
    EXPECT_EQ(3, writeFile(kTemp, "abc", true));
    errno = 0;
    EXPECT_EQ(2, writeFile(kTemp, "defg", true));
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_EQ(0, writeFile(kTemp, "h", true));
    EXPECT_EQ(ENOSPC, errno);
    // A negative space lifts the limit, so all 4 bytes go through.
    sim::faultDiskSpace(-1);
    EXPECT_EQ(4, writeFile(kTemp, "ijkl", true));
}

TEST_F(SimFaultsTest, AFailedCloseLosesWhatWasNotSynced)
{
    const struct {
        const char* name;
        bool synced;
        const char* left;
    } cases[] = {{"unsynced", false, "old"}, {"synced", true, "new"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.write(kTarget, "old");
        sim::faultsArm();
        sim::faultFailAt(FileOp::Close, 1);
        EXPECT_EQ(3, writeFile(kTarget, "new", c.synced));  // closed, and the close fails, as it goes
        EXPECT_EQ(1, sim::faultCount(FileOp::Close));
        EXPECT_EQ(c.left, onFlash(kTarget));
        sim::faultsReset();
    }
}

TEST_F(SimFaultsTest, SyncsOfFilesAndDirectoriesAreRecordedInOrder)
{
    sim::faultsArm();
    ASSERT_EQ(3, writeFile(kTemp, "new", true));
    ASSERT_EQ(0, hostRename(kTemp, kTarget));
    ASSERT_EQ(0, hostSyncDir(kDir));
    const std::vector<sim::SyncRecord> syncs = sim::faultSyncs();
    ASSERT_EQ(2u, syncs.size());
    EXPECT_EQ(FileOp::Sync, syncs[0].op);
    // The record keeps the name the file had when it was synced, although it has been renamed
    // since.
    EXPECT_EQ(kTemp, syncs[0].path);
    EXPECT_EQ(FileOp::SyncDir, syncs[1].op);
    EXPECT_EQ(kDir, syncs[1].path);
    // Open for writing, write, sync, rename and directory sync change the flash; the close does not.
    EXPECT_EQ(5, sim::faultCount(FileOp::Change));
    // Any also counts the close of the written file: 5 + 1 = 6.
    EXPECT_EQ(6, sim::faultCount(FileOp::Any));
}

// Each script runs on a flash whose target holds "old" and loses power at the operation after it.
TEST_F(SimFaultsTest, PowerLossBringsBackOnlyWhatWasSynced)
{
    struct Case {
        const char* what;
        std::function<void(SimFaultsTest&)> script;
        // How many bytes of an unsynced write survive the cut, or kDropUnsynced for none: with 2,
        // "newer" leaves "ne".
        long keep;
        std::string target;
        std::string temp;
    };
    auto replace = [](bool syncFile, bool syncDir) {
        // The flags are captured by value because the script runs after replace() has returned and
        // its parameters are gone.
        return [=](SimFaultsTest& t) {
            t.writeFile(kTemp, "new", syncFile);
            hostRename(kTemp, kTarget);
            if (syncDir) hostSyncDir(kDir);
        };
    };
    // File syncs keep contents and directory syncs keep names, so a replacement needs both. With
    // only the file synced, the rename is undone and the temporary's new name is lost too, leaving
    // "old"; with only the directory synced, the new name stays but its contents are empty.
    const Case cases[] = {
        {"an unsynced overwrite is dropped", [](SimFaultsTest& t) { t.writeFile(kTarget, "new", false); },
         sim::kDropUnsynced, "old", "<none>"},
        {"or cut at a byte", [](SimFaultsTest& t) { t.writeFile(kTarget, "newer", false); }, 2, "ne", "<none>"},
        {"a synced overwrite stays", [](SimFaultsTest& t) { t.writeFile(kTarget, "new", true); }, 2, "new", "<none>"},
        {"a new file in an unsynced directory vanishes", [](SimFaultsTest& t) { t.writeFile(kTemp, "new", true); },
         sim::kDropUnsynced, "old", "<none>"},
        {"a rename without a directory sync is undone", replace(true, false), sim::kDropUnsynced, "old", "<none>"},
        {"a renamed file that was never synced comes back empty", replace(false, true), sim::kDropUnsynced, "",
         "<none>"},
        {"a synced rename in a synced directory stays", replace(true, true), sim::kDropUnsynced, "new", "<none>"},
        {"a removal without a directory sync is undone", [](SimFaultsTest&) { hostRemove(kTarget); },
         sim::kDropUnsynced, "old", "<none>"},
        {"a synced removal stays",
         [](SimFaultsTest&) {
             hostRemove(kTarget);
             hostSyncDir(kDir);
         },
         sim::kDropUnsynced, "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have changed or removed the target, so both files are put back
        // before arming; what is there by then counts as already on the flash.
        root.write(kTarget, "old");
        root.remove(kTemp);
        sim::faultsArm();
        c.script(*this);
        // Counting after the script puts the cut on the very next operation, whatever the script's
        // length. The full replacement makes 6 operations (open, write, sync, close, rename,
        // directory sync), so its cut is at the 7th.
        sim::faultPowerCutAt(FileOp::Any, sim::faultCount(FileOp::Any) + 1, c.keep);
        EXPECT_FALSE(sim::powerLost());
        EXPECT_EQ(-1, hostRemove(kTarget));  // the cut: not done
        EXPECT_TRUE(sim::powerLost());
        EXPECT_EQ(c.target, onFlash(kTarget));
        EXPECT_EQ(c.temp, onFlash(kTemp));
        sim::faultsReset();
    }
}

TEST_F(SimFaultsTest, WithoutPowerNothingReachesTheFlashUntilReset)
{
    sim::faultsArm();
    // The open and the write before the sync succeed as usual; only the sync meets the cut, and
    // the truncation is lost with the new bytes.
    sim::faultPowerCutAt(FileOp::Sync, 1);
    QVFile file;
    ASSERT_TRUE(file.open(kTarget, QVFile::modeWrite | QVFile::modeTruncate));
    char bytes[] = "new";
    EXPECT_EQ(3, file.write(bytes, 3));
    EXPECT_FALSE(file.sync());
    EXPECT_TRUE(sim::powerLost());
    // A file opened before the cut fails as well, not just new opens.
    EXPECT_EQ(-1, file.write(bytes, 3));
    file.close();
    EXPECT_EQ("old", onFlash(kTarget));
    EXPECT_EQ(-2, writeFile(kTemp, "new", true));
    EXPECT_EQ("<none>", readFile(kTarget));
    EXPECT_EQ(-1, hostRename(kTarget, kTemp));
    EXPECT_EQ(-1, hostSyncDir(kDir));
    EXPECT_EQ(-1, sy_system("touch /tmp/ran", 5));
    EXPECT_FALSE(root.exists("/tmp/ran"));

    // The reset restores the power, so the same write and command that failed above now succeed.
    sim::faultsReset();
    EXPECT_FALSE(sim::powerLost());
    EXPECT_EQ(3, writeFile(kTemp, "new", true));
    EXPECT_EQ(0, sy_system("touch /tmp/ran", 5));
    EXPECT_TRUE(root.exists("/tmp/ran"));
}

}  // namespace
