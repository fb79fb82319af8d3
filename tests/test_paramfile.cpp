// Parameter files: the raw row format, short/long/missing reads, the version word, and replacement that
// survives an interrupted write.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include "SensorFile.h"
#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

const char* const kScheme = "/mnt/mtd/code/config_file/sensor1_0.cfg";
const char* const kVersion = "/mnt/mtd/code/config_file/snsversion.cfg";

std::string bytes(std::initializer_list<unsigned> list)
{
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

std::vector<KeyVal> rowOf(u32 count, u32 base)
{
    std::vector<KeyVal> v;
    for (u32 i = 0; i < count; ++i) v.push_back(KeyVal{base + i, 0x01020304u * (i + 1)});
    return v;
}

std::string rowBytes(const std::vector<KeyVal>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(KeyVal));
}

class ParamFileTest : public ::testing::Test {
protected:
    FlashRoot root;
    char path[256] = {0};
    void SetUp() override { strcpy(path, kScheme); }
};

TEST_F(ParamFileTest, RowIsWrittenAsRawLittleEndianRecords)
{
    std::vector<KeyVal> v = rowOf(100, 0x11223344u);
    std::string out = captureStdout([&] { EXPECT_EQ(0, keyValToFile(path, v.data(), 100)); });
    EXPECT_EQ("", out);
    std::string file = root.read(kScheme);
    ASSERT_EQ(800u, file.size());
    EXPECT_EQ(bytes({0x44, 0x33, 0x22, 0x11, 0x04, 0x03, 0x02, 0x01}), file.substr(0, 8));
    EXPECT_EQ(rowBytes(v), file);
    EXPECT_FALSE(root.exists(std::string(kScheme) + ".tmp"));

    std::vector<KeyVal> back(100, KeyVal{0, 0});
    EXPECT_EQ(0, keyValFromFile(path, back.data(), 100));
    EXPECT_EQ(rowBytes(v), rowBytes(back));
}

TEST_F(ParamFileTest, ReadsOfShortLongAndMissingFiles)
{
    struct Case {
        const char* name;
        int fileRecords;  // -1: no file
        bool openCheck, sizeCheck;
        u32 recordsCovered;
        const char* sizeMessage;
    };
    const Case cases[] = {
        {"short", 3, false, true, 3,
         "file_name(/mnt/mtd/code/config_file/sensor1_0.cfg) nSize(24) sizeof(KeyVal) = 8, p_nKeyValNum(5)"},
        {"long", 9, false, false, 5, nullptr},
        {"missing", -1, true, true, 0, "nSize(-1) sizeof(KeyVal) = 8, p_nKeyValNum(5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.remove(kScheme);
        std::vector<KeyVal> onFile = rowOf(c.fileRecords < 0 ? 0 : c.fileRecords, 100);
        if (c.fileRecords >= 0) root.write(kScheme, rowBytes(onFile));
        std::vector<KeyVal> dest(5, KeyVal{7, 7});
        int ret = -1;
        std::string out = captureStdout([&] { ret = keyValFromFile(path, dest.data(), 5); });
        EXPECT_EQ(0, ret);
        EXPECT_EQ(c.openCheck, out.find("file.open(file_name)   ~~~Assertion failed.") != std::string::npos);
        EXPECT_EQ(c.sizeCheck,
                  out.find("nSize == sizeof(KeyVal)*p_nKeyValNum   ~~~Assertion failed.") != std::string::npos);
        if (c.sizeMessage) {
            EXPECT_NE(std::string::npos, out.find(c.sizeMessage)) << out;
        }
        for (u32 i = 0; i < 5; ++i) {
            if (i < c.recordsCovered) {
                EXPECT_EQ(onFile[i].key, dest[i].key);
                EXPECT_EQ(onFile[i].value, dest[i].value);
            } else {
                EXPECT_EQ(7u, dest[i].key);
                EXPECT_EQ(7u, dest[i].value);
            }
        }
    }
}

TEST_F(ParamFileTest, LoadAndLengthOfWholeFiles)
{
    char buf[16] = {0};
    std::string out = captureStdout([&] { EXPECT_EQ(-1, loadFromFile("/tmp/none.xml", buf, 4)); });
    EXPECT_EQ("", out);

    root.write("/tmp/a.txt", "abc");
    EXPECT_EQ(-1, loadFromFile("/tmp/a.txt", buf, 5));
    EXPECT_EQ(-1, loadFromFile("/tmp/a.txt", buf, -1));
    memset(buf, 0, sizeof(buf));
    EXPECT_EQ(2, loadFromFile("/tmp/a.txt", buf, 2));
    EXPECT_STREQ("ab", buf);
    EXPECT_EQ(3, getFileLen("/tmp/a.txt"));

    INT64 len = 0;
    out = captureStdout([&] { len = getFileLen("/tmp/none.xml"); });
    EXPECT_LT(len, 0);
    // The open check's message has no line feed of its own.
    EXPECT_NE(std::string::npos, out.find("file.open(file_name)   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, out.find("file_name(/tmp/none.xml)\e[0m"));
}

TEST_F(ParamFileTest, VersionFile)
{
    struct Case {
        const char* name;
        const char* content;  // null: no file
        size_t size;
        int ret;
        u32 version;
    };
    const char eight[] = {8, 0, 0, 0, 9, 0, 0, 0};
    const Case cases[] = {
        {"missing", nullptr, 0, -1, 77},
        {"three bytes", eight, 3, -1, 77},
        {"four", eight, 4, 0, 8},
        {"longer", eight, 8, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.remove(kVersion);
        if (c.content) root.write(kVersion, std::string(c.content, c.size));
        u32 v = 77;
        EXPECT_EQ(c.ret, getVersion(&v));
        EXPECT_EQ(c.version, v);
    }

    root.write(kVersion, std::string(12, '\x55'));
    EXPECT_EQ(0, setVersion(8));
    EXPECT_EQ(bytes({8, 0, 0, 0}), root.read(kVersion));
    EXPECT_FALSE(root.exists(std::string(kVersion) + ".tmp"));
}

TEST_F(ParamFileTest, SaveToFileReturnsTheWrittenCount)
{
    char name[] = "/tmp/merge_style_ch1.xml";
    char text[] = "<style/>";
    EXPECT_EQ(8, saveToFile(name, text, 8));
    EXPECT_EQ("<style/>", root.read("/tmp/merge_style_ch1.xml"));

    // A missing directory: both checks, the count of the failed write, nothing created.
    char bad[] = "/nodir/x.cfg";
    int ret = 0;
    std::string out = captureStdout([&] { ret = saveToFile(bad, text, 8); });
    EXPECT_EQ(-1, ret);
    EXPECT_NE(std::string::npos,
              out.find("file.open(file_name, QVFile::modeWrite | QVFile::modeTruncate)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, out.find("file_name(/nodir/x.cfg)\n"));
    EXPECT_NE(std::string::npos, out.find("file_len == (nSize=file.write(data, file_len))   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, out.find("file_len(8)\n"));
}

// Runs p_fnWrite in a child whose files may not grow beyond p_nLimit bytes. With p_bKill the child dies at
// the write that crosses the limit (as a power cut would stop it); otherwise the write comes back short.
int writeInChild(rlim_t p_nLimit, bool p_bKill, const std::function<void()>& p_fnWrite)
{
    fflush(stdout);
    pid_t pid = fork();
    if (0 == pid) {
        signal(SIGXFSZ, p_bKill ? SIG_DFL : SIG_IGN);
        struct rlimit lim = {p_nLimit, p_nLimit};
        setrlimit(RLIMIT_FSIZE, &lim);
        // No core file for the killed child.
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        p_fnWrite();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Files on flash are synced with their directory; the volatile ones under /tmp are replaced whole but not synced.
TEST_F(ParamFileTest, OnlyFilesOnFlashAreSynced)
{
    struct Case {
        const char* path;
        bool synced;
    } cases[] = {
        {"/mnt/mtd/code/config_file/durable.cfg", true},
        {"/tmp/sensor_ui_style1.xml", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        std::string text = "<style/>";
        sim::faultsArm();
        EXPECT_EQ(static_cast<int>(text.size()),
                  saveToFile(const_cast<char*>(k.path), &text[0], static_cast<INT64>(text.size())));
        const std::vector<sim::SyncRecord> syncs = sim::faultSyncs();
        sim::faultsReset();
        EXPECT_EQ(text, root.read(k.path));
        EXPECT_EQ(k.synced ? 2u : 0u, syncs.size()) << "the file and its directory";
        if (k.synced && 2u == syncs.size()) {
            EXPECT_EQ(sim::FileOp::Sync, syncs[0].op);
            EXPECT_EQ(sim::FileOp::SyncDir, syncs[1].op);
            EXPECT_EQ("/mnt/mtd/code/config_file", syncs[1].path);
        }
    }
}

TEST_F(ParamFileTest, InterruptedWriteKeepsThePreviousFile)
{
    std::vector<KeyVal> oldRow = rowOf(100, 1);
    std::vector<KeyVal> newRow = rowOf(100, 5000);
    char version = 8;
    struct Case {
        const char* name;
        const char* file;
        std::string before;
        rlim_t limit;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"scheme row", kScheme, rowBytes(oldRow), 100, [&] { keyValToFile(path, newRow.data(), 100); }},
        {"version", kVersion, std::string(&version, 1) + std::string(3, '\0'), 2, [] { setVersion(9); }},
    };
    // Silence the children's reports: their log would cross the limit too.
    setDebugFile(root, -1);
    for (const Case& c : cases) {
        for (bool bKill : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (bKill ? ", killed" : ", short write"));
            root.write(c.file, c.before);
            int status = writeInChild(c.limit, bKill, c.write);
            if (bKill) {
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
            } else {
                ASSERT_TRUE(WIFEXITED(status)) << status;
                EXPECT_FALSE(root.exists(std::string(c.file) + ".tmp"));
            }
            EXPECT_EQ(c.before, root.read(c.file));
            root.remove(std::string(c.file) + ".tmp");
        }
    }
}

TEST_F(ParamFileTest, FailedReplaceIsReportedAndKeepsThePreviousFile)
{
    std::vector<KeyVal> oldRow = rowOf(10, 1);
    std::vector<KeyVal> newRow = rowOf(10, 900);
    const std::string oldVersion = bytes({8, 0, 0, 0});
    struct Case {
        const char* name;
        bool readOnly;       // the directory takes no new file
        const char* reason;  // what the check says
    };
    const Case cases[] = {
        {"read-only flash", true, "errno(13: Permission denied)"},
        {"directory in the file's place", false, "errno(21: Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        int schemeRet = 0;
        int versionRet = 0;
        if (c.readOnly) {
            root.write(kScheme, rowBytes(oldRow));
            root.write(kVersion, oldVersion);
            ReadOnlyDir readOnly(root, "/mnt/mtd/code/config_file");
            out = captureStdout([&] {
                schemeRet = keyValToFile(path, newRow.data(), 10);
                versionRet = setVersion(9);
            });
        } else {
            ASSERT_EQ(0, mkdir(root.path(kScheme).c_str(), 0755));
            ASSERT_EQ(0, mkdir(root.path(kVersion).c_str(), 0755));
            out = captureStdout([&] {
                schemeRet = keyValToFile(path, newRow.data(), 10);
                versionRet = setVersion(9);
            });
        }
        EXPECT_EQ(-1, schemeRet);
        EXPECT_EQ(-1, versionRet);
        EXPECT_NE(std::string::npos, out.find(std::string("file_name(") + kScheme + ")\n" + c.reason)) << out;
        EXPECT_NE(std::string::npos, out.find(std::string("file_name(") + kVersion + ")\n" + c.reason)) << out;
        if (c.readOnly) {
            EXPECT_EQ(rowBytes(oldRow), root.read(kScheme));
            EXPECT_EQ(oldVersion, root.read(kVersion));
        }
        // No temporary is left beside the files.
        for (const auto& entry : std::filesystem::directory_iterator(root.path("/mnt/mtd/code/config_file")))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
        std::filesystem::remove_all(root.path(kScheme));
        std::filesystem::remove_all(root.path(kVersion));
    }
}

}  // namespace
