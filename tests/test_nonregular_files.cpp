// Files that are not regular files, where the library reads one: refused at once with a check naming the
// file, never waited on (a FIFO without a writer would hold the caller, and with it the controller's mutex).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

const char* const kSyncFile = "/mnt/mtd/hd1/program/config/sync_fov.ini";
const char* const kMergedFile = "/tmp/merge_style_ch1.xml";

enum class Kind { Fifo, Directory, LinkToDevice, LinkToFifo };

struct KindInfo {
    Kind kind;
    const char* name;
    const char* reason;
};
const KindInfo kKinds[] = {
    {Kind::Fifo, "FIFO", "errno(22: Invalid argument)"},
    {Kind::Directory, "directory", "errno(21: Is a directory)"},
    {Kind::LinkToDevice, "symlink to /dev/zero", "errno(22: Invalid argument)"},
    {Kind::LinkToFifo, "symlink to a FIFO", "errno(22: Invalid argument)"},
};

// Puts the special file at the flash path; the FIFO to release when a reader blocks on it, or "".
std::string plant(const FlashRoot& r, const std::string& flashPath, Kind kind)
{
    const std::string path = r.path(flashPath);
    r.remove(flashPath);
    switch (kind) {
        case Kind::Fifo:
            EXPECT_EQ(0, mkfifo(path.c_str(), 0644));
            return path;
        case Kind::Directory:
            EXPECT_EQ(0, mkdir(path.c_str(), 0755));
            return "";
        case Kind::LinkToDevice:
            EXPECT_EQ(0, symlink("/dev/zero", path.c_str()));
            return "";
        case Kind::LinkToFifo:
            EXPECT_EQ(0, mkfifo((path + ".fifo").c_str(), 0644));
            EXPECT_EQ(0, symlink((path + ".fifo").c_str(), path.c_str()));
            return path + ".fifo";
    }
    return "";
}

// Runs p_fnCall, giving it five seconds. If it is still waiting then, the FIFO is opened from the other end
// until the call is done and the test goes on: false.
bool returnsAtOnce(const std::function<void()>& p_fnCall, const std::string& p_strFifo)
{
    std::packaged_task<void()> task(p_fnCall);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool bReturned = std::future_status::ready == done.wait_for(std::chrono::seconds(5));
    // A reader blocked in open is released by a writer, a writer by a reader (held, and drained, so that the
    // call's writes neither block nor break the pipe); a call that opens the FIFO again is released again.
    int nReader = -1;
    while (!p_strFifo.empty() && std::future_status::ready != done.wait_for(std::chrono::milliseconds(10))) {
        if (nReader < 0) nReader = open(p_strFifo.c_str(), O_RDONLY | O_NONBLOCK);
        char buf[4096];
        while (nReader >= 0 && read(nReader, buf, sizeof(buf)) > 0) {
        }
        const int nWriter = open(p_strFifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (nWriter >= 0) close(nWriter);
    }
    runner.join();
    if (nReader >= 0) close(nReader);
    return bReturned;
}

class SpecialFileTest : public ProfileTest {};

TEST_F(SpecialFileTest, EveryFileTheLibraryReadsRefusesWhatIsNotARegularFile)
{
    struct Place {
        const char* file;
        bool afterBringUp;  // planted after init, read by the call below
        std::function<void(ISensorController&)> call;
    };
    std::string all;
    const Place places[] = {
        {"/mnt/mtd/code/config_file/sensor1_0.cfg", false, [](ISensorController&) {}},
        {kVersionFile, false, [](ISensorController&) {}},
        {kStyleFile, false, [](ISensorController&) {}},
        {kMergedFile, true, [&](ISensorController& c) { c.getAllParameters(all); }},
        {kSyncFile, true, [](ISensorController& c) { c.sync_fov(); }},
    };
    for (const Place& p : places) {
        for (const KindInfo& k : kKinds) {
            SCOPED_TRACE(std::string(p.file) + " as " + k.name);
            FlashRoot fresh("plain");
            // A current version word, so that the scheme files are read rather than deleted first.
            fresh.write(kVersionFile, std::string("\x08\0\0\0", 4));
            ISensorController c;
            std::string fifo;
            std::string out;
            if (!p.afterBringUp) fifo = plant(fresh, p.file, k.kind);
            EXPECT_TRUE(returnsAtOnce([&] { out += captureStdout([&] { bringUp(c); }); }, fifo));
            if (p.afterBringUp) {
                fifo = plant(fresh, p.file, k.kind);
                EXPECT_TRUE(returnsAtOnce([&] { out += captureStdout([&] { p.call(c); }); }, fifo));
            }
            EXPECT_NE(std::string::npos, out.find(std::string("file_name(") + p.file + ")\n" + k.reason)) << out;
            EXPECT_TRUE(returnsAtOnce([&] { c.uinit(); }, fifo));
        }
    }
}

TEST_F(SpecialFileTest, ErrorLogThatIsNotARegularFileNeverHoldsAReport)
{
    // Every failed check appends to the error log; the report still goes to standard output.
    for (const KindInfo& k : kKinds) {
        SCOPED_TRACE(k.name);
        FlashRoot fresh("plain");
        fresh.write(kStyleFile, "<style");
        const std::string fifo = plant(fresh, "/mnt/mtd/log/SensorError.log", k.kind);
        ISensorController c;
        std::string out;
        EXPECT_TRUE(returnsAtOnce([&] { out = captureStdout([&] { bringUp(c); }); }, fifo));
        EXPECT_NE(std::string::npos, out.find("~~~Assertion failed.")) << out;
        c.uinit();
    }
}

}  // namespace
