// Saves tell the truth: a row that did not reach flash is an error, temporaries are the writer's own and
// never a planted link, unchanged files are left alone, a scheme file that does not fit its row is not taken,
// and a bring-up clears what an interrupted save left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "InternalSupport.h"
#include "SensorFile.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Makes saves fail at chosen points and checks that the result says so, that the previous file
// survives where it should and that no temporary is left over. A save writes a temporary beside
// the target, syncs it, renames it over the target and syncs the directory; the simulated faults
// cut in at one of these steps. Faults are armed just before the call under test and reset right
// after it, since they would also hit the setup. Rows must hold a valid time window and differ
// from the file, or flush would fail early or have nothing to write.
const char* const kConfigDir = "/mnt/mtd/code/config_file";
const char* const kMergedFile = "/tmp/merge_style_ch1.xml";

class SaveTruthTest : public ProfileTest {
protected:
    void setWindow(ISensorController& c, u32 sh, u32 eh)
    {
        // Row 0 only, on full hours: 8 and 20 give 8:00 to 20:00, which flush accepts.
        KeyVal* p = TA::store(c)[0];
        p[1].value = sh;
        p[2].value = 0;
        p[3].value = eh;
        p[4].value = 0;
    }
    ino_t inodeOf(const std::string& flashPath) const
    {
        struct stat st;
        // A rewrite renames a new file into place while the old one still exists, so the number
        // changes; an equal number means the file was left alone. 0 stands for a file that cannot
        // be examined.
        return 0 == stat(root.path(flashPath).c_str(), &st) ? st.st_ino : 0;
    }
};

// flush with a fault of the simulated flash armed.
int flushWithFault(ISensorController& c, const std::function<void()>& p_fnArm)
{
    // Operations count from this point, so write 1 or rename 1 in a case means the first one made
    // by this flush.
    sim::faultsArm();
    p_fnArm();
    const int nRet = c.flush();
    sim::faultsReset();
    return nRet;
}

TEST_F(SaveTruthTest, FlushAnswersNotSavedWhenTheRowDoesNotReachFlash)
{
    const std::string file = schemeFile(1, 0);
    // This step fails on the directory, so the message names the directory and not the scheme
    // file.
    const std::string dirSync = std::string("dir(") + kConfigDir + ")\nerrno(5: Input/output error)";
    struct Case {
        const char* name;
        std::string reported;
        std::function<int(ISensorController&, FlashRoot&)> flush;
        bool keepsOldFile;
    };
    // The last flag says whether the old content must survive. It is false twice: one case
    // replaces the file by a directory, and in the last the rename has already put the new file in
    // place when the sync fails.
    const Case cases[] = {
        {"read-only flash", "file_name(" + file + ")\nerrno(13: Permission denied)",
         [](ISensorController& c, FlashRoot& r) {
             ReadOnlyDir readOnly(r, kConfigDir);
             return c.flush();
         },
         true},
        {"full flash", "file_name(" + file + ")\nerrno(28: No space left on device)",
         [](ISensorController& c, FlashRoot&) { return flushWithFault(c, [] { sim::faultDiskSpace(0); }); }, true},
        {"directory in the scheme file's place", "file_name(" + file + ")\nerrno(21: Is a directory)",
         [&](ISensorController& c, FlashRoot& r) {
             r.remove(file);
             // A file cannot be renamed over a directory, which is what makes this save fail.
             EXPECT_EQ(0, mkdir(r.path(file).c_str(), 0755));
             return c.flush();
         },
         false},
        // Two bytes of the row reach the temporary: it must never take the file's place.
        {"short write", "nSize == sizeof(KeyVal)*p_nKeyValSum",
         [](ISensorController& c, FlashRoot&) {
             return flushWithFault(c, [] { sim::faultShortAt(sim::FileOp::Write, 1, 2); });
         },
         true},
        {"rename refused", "file_name(" + file + ")\nerrno(5: Input/output error)",
         [](ISensorController& c, FlashRoot&) {
             return flushWithFault(c, [] { sim::faultFailAt(sim::FileOp::Rename, 1); });
         },
         true},
        // The new file is in place but would not survive a power cut.
        {"directory sync refused", dirSync,
         [](ISensorController& c, FlashRoot&) {
             return flushWithFault(c, [] { sim::faultFailAt(sim::FileOp::SyncDir, 1); });
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FlashRoot fresh("plain");
        ISensorController c;
        // The row goes straight into the store with a valid window, so no bring-up writes files of
        // its own here.
        ScopedStore store(c, row({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {KEY_BRIGHTNESS, 50}}), 4);
        // A good save first, which leaves the old content that the failing save is compared with.
        ASSERT_EQ(0, c.flush());
        const std::string before = fresh.read(file);
        // Without a change the second flush would find the file up to date and never reach the
        // fault.
        ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
        int nRet = 0;
        const std::string out = captureStdout([&] { nRet = k.flush(c, fresh); });
        EXPECT_EQ(ISensorController::RESULT_NOT_SAVED, nRet);
        EXPECT_NE(std::string::npos, out.find(k.reported)) << out;
        if (k.keepsOldFile) {
            EXPECT_EQ(before, fresh.read(file));
        }
        // Whatever step failed, the writer has to clear away its own temporary.
        for (const auto& entry : std::filesystem::directory_iterator(fresh.path(kConfigDir)))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
        // Removes a directory as well as a file, as one of the cases leaves a directory here.
        std::filesystem::remove_all(fresh.path(file));
    }
}

TEST_F(SaveTruthTest, ShortWriteIsNoSaveAndTheVersionStaysAsItWas)
{
    setDebugFile(root, -1);
    ASSERT_EQ(0, setVersion(8));
    char szPath[] = "/mnt/mtd/code/config_file/snsversion.cfg";
    u32 nNine = 9;
    struct Case {
        const char* name;
        std::function<int()> save;
    };
    const Case cases[] = {
        {"saveToFile", [&] { return saveToFile(szPath, reinterpret_cast<char*>(&nNine), sizeof(nNine)); }},
        {"setVersion", [] { return setVersion(9); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The version word has four bytes. Nothing, half and all but one are each too little, and
        // each must give -1.
        for (unsigned nBytes : {0u, 2u, 3u}) {
            SCOPED_TRACE(nBytes);
            sim::faultsArm();
            sim::faultShortAt(sim::FileOp::Write, 1, nBytes);
            const int nRet = k.save();
            sim::faultsReset();
            EXPECT_EQ(-1, nRet);
            u32 nRead = 0;
            EXPECT_EQ(0, getVersion(&nRead));
            // The earlier 8 is still readable, so the incomplete temporary was never renamed over
            // it.
            EXPECT_EQ(8u, nRead);
        }
    }
    // Whole, it saves and says how many bytes.
    EXPECT_EQ(4, saveToFile(szPath, reinterpret_cast<char*>(&nNine), sizeof(nNine)));
    u32 nRead = 0;
    EXPECT_EQ(0, getVersion(&nRead));
    EXPECT_EQ(9u, nRead);
}

TEST_F(SaveTruthTest, BringUpReportsAVersionFileThatDidNotReachFlash)
{
    ISensorController c;
    captureStdout([&] { bringUp(c); });
    c.uinit();
    u32 nOwn = 0;
    // The first bring-up leaves this build's own version in the file; one more than that is sure
    // to look foreign.
    ASSERT_EQ(0, getVersion(&nOwn));
    // Another layout's version: the bring-up writes the scheme files anew and then, last, its own version word.
    ASSERT_EQ(0, setVersion(nOwn + 1));
    // A rehearsal without faults. It counts the writes of such a bring-up, and that count is also
    // the position of its last write.
    sim::faultsArm();
    captureStdout([&] { bringUp(c); });
    const int nWrites = sim::faultCount(sim::FileOp::Write);
    const std::vector<sim::SyncRecord> syncs = sim::faultSyncs();
    sim::faultsReset();
    c.uinit();
    std::string strLastFile;
    // Keeps the last file sync and passes over directory syncs, which are recorded with another
    // operation.
    for (const sim::SyncRecord& r : syncs)
        if (sim::FileOp::Sync == r.op) strLastFile = r.path;
    // Makes sure that the last file is the version file's temporary; otherwise the fault below
    // would strike some other file.
    ASSERT_EQ(std::string(kVersionFile) + ".tmp.", strLastFile.substr(0, strlen(kVersionFile) + 5));
    // The foreign version is put back so that the second bring-up takes the same path with the
    // same number of writes. It is done before arming, to stay out of the count.
    ASSERT_EQ(0, setVersion(nOwn + 1));
    sim::faultsArm();
    // Two of the four bytes of the last write get through, so only the version word is lost.
    sim::faultShortAt(sim::FileOp::Write, nWrites, 2);
    const std::string out = captureStdout([&] { bringUp(c); });
    sim::faultsReset();
    EXPECT_NE(std::string::npos, out.find("0 == setVersion(m_nVersion)")) << out;
    u32 nRead = 0;
    EXPECT_EQ(0, getVersion(&nRead));
    // The foreign version remains in the file, so the next bring-up will see a mismatch again.
    EXPECT_EQ(nOwn + 1, nRead);
    c.uinit();
}

TEST_F(SaveTruthTest, MirrorChangeThatWasNotSavedIsNotReportedAsDone)
{
    ISensorController c;
    captureStdout([&] { bringUp(c); });
    // With a valid window, the read-only directory is the only thing left that can make the save
    // fail.
    setWindow(c, 8, 20);
    {
        ReadOnlyDir readOnly(root, kConfigDir);
        captureStdout([&] { EXPECT_FALSE(c.setMirrorMode(1)); });
    }
    // The directory is writable again here, and the next change succeeds without a new bring-up.
    EXPECT_TRUE(c.setMirrorMode(0));
    c.uinit();
}

TEST_F(SaveTruthTest, PlantedLinksAtTheOldTemporaryNamesAreNeverFollowed)
{
    // Anyone may create these names in /tmp; none of the library's writes may go through them.
    const std::string victim = "/victim.txt";
    root.write(victim, "untouched");
    // The plain names with .tmp and nothing after it, one for each kind of file written here:
    // scheme, version and merged style.
    const std::vector<std::string> planted = {schemeFile(1, 0) + ".tmp", std::string(kVersionFile) + ".tmp",
                                              std::string(kMergedFile) + ".tmp"};
    for (const std::string& link : planted)
        ASSERT_EQ(0, symlink(root.path(victim).c_str(), root.path(link).c_str())) << link;

    ISensorController c;
    captureStdout([&] { bringUp(c); });
    setWindow(c, 8, 20);
    // Changes the row so that flush has to write the scheme file instead of finding it up to date.
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
    EXPECT_EQ(0, c.flush());
    c.uinit();
    EXPECT_EQ("untouched", root.read(victim));
    // The saves went through as well: the links neither received the data nor stopped the files
    // from being written.
    EXPECT_EQ(70, valueOf(records(root.read(schemeFile(1, 0))), KEY_BRIGHTNESS));
    EXPECT_NE(std::string::npos, root.read(kMergedFile).find("<style"));
}

TEST_F(SaveTruthTest, ConcurrentWritersOfOneFileNeverShareATemporary)
{
    // Two channels writing one file (the version file, the thermal schemes) must each leave a whole file.
    const std::string path = std::string(kConfigDir) + "/shared.cfg";
    // Different letters and lengths, so a cut-off text or a mix of the two writers equals neither
    // whole text.
    const std::string a(1000, 'a');
    const std::string b(3000, 'b');
    std::atomic<bool> bStop{false};
    std::atomic<int> nTorn{0};
    std::atomic<int> nFailed{0};
    setDebugFile(root, -1);
    auto writer = [&](const std::string& text) {
        // Each thread has its own writable copies of name and data, as saveToFile is given plain
        // char pointers.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        std::vector<char> data(text.begin(), text.end());
        for (int i = 0; i < 300; ++i) {
            // Alternate with an empty file so that every write really replaces.
            char empty = 0;
            if (saveToFile(name.data(), data.data(), static_cast<INT64>(data.size())) != static_cast<int>(data.size()))
                ++nFailed;
            saveToFile(name.data(), &empty, 0);
        }
    };
    std::thread reader([&] {
        while (!bStop) {
            const std::string now = root.read(path);
            // Empty is a legal state, because both writers store an empty file between their
            // texts.
            if (!now.empty() && now != a && now != b) ++nTorn;
        }
    });
    std::thread w1(writer, a);
    std::thread w2(writer, b);
    w1.join();
    w2.join();
    // The reader is stopped only after both writers have finished, so it watches the whole run.
    bStop = true;
    reader.join();
    EXPECT_EQ(0, nTorn.load());
    EXPECT_EQ(0, nFailed.load());
}

TEST_F(SaveTruthTest, FilesAreRewrittenOnlyWhenTheirBytesChange)
{
    ISensorController c;
    captureStdout([&] { bringUp(c); });
    setWindow(c, 8, 20);
    ASSERT_EQ(0, c.flush());
    // Taken after a first flush, when the file already matches the row.
    const ino_t nScheme = inodeOf(schemeFile(1, 0));
    const ino_t nVersion = inodeOf(kVersionFile);
    ASSERT_NE(0u, nScheme);
    EXPECT_EQ(0, c.flush());
    EXPECT_EQ(nScheme, inodeOf(schemeFile(1, 0)));
    // A second bring-up writes the same version word: the file stays as it was.
    c.uinit();
    captureStdout([&] { bringUp(c); });
    // The scheme was saved in between, yet the version word is the same, so its file keeps its
    // number.
    EXPECT_EQ(nVersion, inodeOf(kVersionFile));
    // A changed row is written.
    setWindow(c, 8, 21);
    EXPECT_EQ(0, c.flush());
    EXPECT_NE(nScheme, inodeOf(schemeFile(1, 0)));
    // Record 3 is the end hour, changed from 20 to 21 just above.
    EXPECT_EQ(21u, records(root.read(schemeFile(1, 0)))[3].value);
    c.uinit();
}

TEST_F(SaveTruthTest, SchemeFileThatDoesNotFitTheRowIsNotTaken)
{
    std::vector<KeyVal> factory;
    {
        ISensorController probe;
        captureStdout([&] { bringUp(probe); });
        // With four user schemes row 4 is the factory row, which the cases below use as the
        // expected fallback.
        factory = rowOf(probe, 4);
        probe.uinit();
    }
    // The right keys and values in the wrong places, so checking the set of keys would not be
    // enough.
    std::vector<KeyVal> reversed(factory.rbegin(), factory.rend());
    // As many records as the row has, so the size gives no reason to refuse the file and the keys
    // have to.
    std::vector<KeyVal> garbage(factory.size());
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = KeyVal{0xDEADBEEFu + static_cast<u32>(i), 0xFFFFFFFFu};
    struct Case {
        const char* name;
        std::vector<KeyVal> file;
    };
    const Case cases[] = {{"garbage", garbage}, {"records in another order", reversed}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        root.write(schemeFile(1, 0), bytesOf(k.file));
        ISensorController c;
        const std::string out = captureStdout([&] { bringUp(c); });
        EXPECT_NE(std::string::npos, out.find("file_name(" + schemeFile(1, 0) + ") record(")) << out;
        EXPECT_NE(std::string::npos, out.find("file not adopted"));
        // The whole row comes from the factory values; nothing is picked out of the refused file.
        EXPECT_EQ(factory, rowOf(c, 0));
        // Saving works again at once, with no factory reset.
        EXPECT_EQ(0, c.flush());
        EXPECT_EQ(factory, records(root.read(schemeFile(1, 0))));
        c.uinit();
    }
}

TEST_F(SaveTruthTest, ModuleWithoutSchemesStillSaves)
{
    ISensorController c;
    const std::string out = captureStdout([&] { bringUp(c, "(lensId=3)(isInfrared=1)(max_scheme=0)"); });
    EXPECT_NE(std::string::npos, out.find("max_scheme(0)"));
    // A count of 0 is reported and replaced by 4, so there are user rows to edit and save.
    EXPECT_EQ(4u, TA::sysConf(c).nSchemeSum);
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
    EXPECT_EQ(0, c.flush());
    // The file is looked up by the current scheme, whichever one the bring-up has selected.
    EXPECT_EQ(70, valueOf(records(root.read(schemeFile(1, TA::curScheme(c).load()))), KEY_BRIGHTNESS));
    c.uinit();
}

TEST_F(SaveTruthTest, BringUpRemovesTheStaleTemporariesOfItsOwnFilesOnly)
{
    // Both forms belong to this channel's own files: the bare .tmp and .tmp with a further dot and
    // suffix.
    const std::vector<std::string> own = {schemeFile(1, 0) + ".tmp", schemeFile(1, 3) + ".tmp.Ab12Cd",
                                          std::string(kVersionFile) + ".tmp", std::string(kMergedFile) + ".tmp.x1y2z3"};
    // Another channel's temporaries may belong to a save in progress; other names are not ours at all.
    const std::vector<std::string> others = {schemeFile(2, 0) + ".tmp", std::string(kConfigDir) + "/notes.tmp",
                                             "/tmp/merge_style_ch2.xml.tmp", schemeFile(1, 0) + ".tmpfile"};
    for (const std::string& f : own) root.write(f, "half");
    for (const std::string& f : others) root.write(f, "keep");
    setDebugFile(root, 4);
    ISensorController c;
    const std::string out = captureStdout([&] { bringUp(c); });
    for (const std::string& f : own) {
        EXPECT_FALSE(root.exists(f)) << f;
        EXPECT_NE(std::string::npos, out.find("removed the stale temporary " + f)) << f;
    }
    // The content is compared too, so a file that was removed and created anew would not pass.
    for (const std::string& f : others) EXPECT_EQ("keep", root.read(f)) << f;
    c.uinit();
}

}  // namespace
