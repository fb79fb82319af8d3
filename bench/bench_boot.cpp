// Bring-up and take-down against their I/O floor: init on a fresh flash (first boot) and on the files the
// first one left (second boot), on every device profile, at time scale 0; uinit; flush.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <tinyxml.h>

#include "BenchSupport.h"
#include "GThread.h"
#include "HostSystem.h"
#include "QVFile.h"
#include "function.h"

namespace fs = std::filesystem;

namespace {

// What one run of a callable read and wrote under the flash root, by flash path; each file once.
struct FileTraffic {
    std::set<std::string> setRead;
    std::map<std::string, std::string> mapWritten;  // final bytes
    std::vector<std::string> vecCommands;           // host commands, as passed
};

FileTraffic trafficOf(const sensortest::FlashRoot& root, const std::function<void()>& run)
{
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::map<int, std::string> mapDirs;
    for (const auto& entry : fs::recursive_directory_iterator(root.dir())) {
        if (!entry.is_directory()) continue;
        int wd = inotify_add_watch(fd, entry.path().c_str(), IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO);
        if (wd >= 0) mapDirs[wd] = entry.path().string().substr(root.dir().size());
    }
    sim::clearCommands();
    run();
    FileTraffic traffic;
    traffic.vecCommands = sim::commands();
    alignas(struct inotify_event) char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        for (ssize_t pos = 0; pos < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + pos);
            pos += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (0 == ev->len || !mapDirs.count(ev->wd)) continue;
            const std::string strPath = mapDirs[ev->wd] + "/" + ev->name;
            if (strPath.size() > 4 && 0 == strPath.compare(strPath.size() - 4, 4, ".tmp")) continue;
            if (ev->mask & IN_CLOSE_NOWRITE) traffic.setRead.insert(strPath);
            if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) traffic.mapWritten[strPath];
        }
    }
    close(fd);
    for (auto& written : traffic.mapWritten) written.second = root.read(written.first);
    return traffic;
}

std::string readAll(const std::string& path)
{
    std::string text;
    QVFile file;
    if (!file.open(path.c_str(), QVFile::modeRead)) return text;
    const INT64 nLen = file.getLength();
    text.resize(nLen > 0 ? static_cast<size_t>(nLen) : 0);
    const int nRead = file.read(&text[0], static_cast<unsigned>(text.size()));
    text.resize(nRead > 0 ? static_cast<size_t>(nRead) : 0);
    return text;
}

// A durable replace (temporary, sync, rename, directory sync); under /tmp a plain write, as it is volatile.
void writeFile(const std::string& path, std::string bytes)
{
    const bool bVolatile = 0 == path.compare(0, 5, "/tmp/");
    const std::string strTmp = bVolatile ? path : path + ".tmp";
    QVFile file;
    if (!file.open(strTmp.c_str(), QVFile::modeWrite | QVFile::modeTruncate)) return;
    file.write(&bytes[0], static_cast<unsigned>(bytes.size()));
    if (bVolatile) return;
    file.sync();
    file.close();
    hostRename(strTmp.c_str(), path.c_str());
    hostSyncDir(path.substr(0, path.rfind('/')).c_str());
}

// The floor of a boot: reading each file it reads once and parsing the XML among them, writing what it wrote
// and running the host commands it ran.
void readFloorOf(const FileTraffic& traffic)
{
    for (const std::string& strPath : traffic.setRead) {
        std::string text = readAll(strPath);
        if (strPath.size() > 4 && 0 == strPath.compare(strPath.size() - 4, 4, ".xml")) {
            TiXmlDocument doc;
            doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
            benchmark::DoNotOptimize(doc.RootElement());
        }
        benchmark::DoNotOptimize(text);
    }
}

// The floor of a write: the same bytes to the same files, with the same durability.
void writeFloorOf(const FileTraffic& traffic)
{
    for (const auto& written : traffic.mapWritten) writeFile(written.first, written.second);
}

// The host commands the run needed, run the same way.
void commandFloorOf(const FileTraffic& traffic)
{
    for (const std::string& strCommand : traffic.vecCommands)
        benchmark::DoNotOptimize(sy_system(strCommand.c_str(), 30));
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_Init(benchmark::State& state, const std::string& profile, bool second)
{
    sim::setTimeScale(0);
    std::unique_ptr<bench::Camera> cam;
    for (auto _ : state) {
        if (!second || !cam) {
            cam.reset();
            cam.reset(new bench::Camera(profile, false));
            sim::setTimeScale(0);
            if (second) {
                cam->up();
                cam->down();
            }
        }
        auto t0 = std::chrono::steady_clock::now();
        cam->up();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
        cam->down();
    }
    bench::pairWith(state, "Floor_BootIo/" + profile + (second ? "/second" : "/first"));
}

void Floor_BootIo(benchmark::State& state, const std::string& profile, bool second)
{
    sim::setTimeScale(0);
    bench::Camera cam(profile, false);
    sim::setTimeScale(0);
    if (second) {
        cam.up();
        cam.down();
    }
    const FileTraffic traffic = trafficOf(cam.root(), [&] { cam.up(); });
    cam.down();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        readFloorOf(traffic);
        writeFloorOf(traffic);
        commandFloorOf(traffic);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
    state.counters["files_read"] = static_cast<double>(traffic.setRead.size());
    state.counters["files_written"] = static_cast<double>(traffic.mapWritten.size());
    state.counters["host_commands"] = static_cast<double>(traffic.vecCommands.size());
}

// The host command a first boot runs to clear a channel's old scheme files, alone.
void BM_HostCommand(benchmark::State& state)
{
    sensortest::FlashRoot root("plain");
    for (auto _ : state) benchmark::DoNotOptimize(sy_system("rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg", 30));
}
BENCHMARK(BM_HostCommand)->Unit(benchmark::kMicrosecond);

// uinit of a running camera whose sensor thread is inside its one-second pacing wait; unwatched, as where no
// watcher of the debug file can run, so that the watcher's share of the figure shows.
void BM_Uinit(benchmark::State& state, bool watched)
{
    if (!watched) sim::fileWatchFail(ENOSYS);
    bench::Camera cam("plain", false);
    for (auto _ : state) {
        sim::setTimeScale(0);
        cam.up();
        sim::setTimeScale(1.0);
        usleep(2000);
        auto t0 = std::chrono::steady_clock::now();
        cam.down();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
    bench::pairWith(state, "Floor_LastUinit");
    sim::fileWatchFail(0);
}
// Each iteration brings a camera up untimed: a fixed count keeps the run short.
BENCHMARK_CAPTURE(BM_Uinit, watched, true)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Uinit, unwatched, false)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

struct Idle {
    int body() { return 0; }
};

// What the last channel's uinit cannot do without: stopping two threads (its sensor thread and the debug file's
// watcher) and closing a notification instance that watches the debug file's directory and the file. The kernel
// answers that close only after its watches are torn down, which is most of it.
void Floor_LastUinit(benchmark::State& state)
{
    sensortest::FlashRoot root;
    sensortest::setDebugFile(root, 1);
    Idle idle;
    std::vector<std::unique_ptr<GThread>> vecThreads;
    for (int i = 0; i < 2; ++i)
        vecThreads.emplace_back(new GThread(function<int>(&Idle::body, &idle), "Floor",
                                            function<int>(&GThread::emptyFun), function<int>(&GThread::emptyFun)));
    for (auto _ : state) {
        for (auto& th : vecThreads) th->start();
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, root.path("/tmp").c_str(), IN_CREATE | IN_DELETE | IN_MODIFY);
        inotify_add_watch(fd, root.path("/tmp/Debug.sign").c_str(), IN_MODIFY);
        usleep(2000);
        auto t0 = std::chrono::steady_clock::now();
        for (auto& th : vecThreads) th->stop();
        close(fd);
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
}
BENCHMARK(Floor_LastUinit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// flush of the current row, one value changed between flushes.
void BM_Flush(benchmark::State& state)
{
    bench::Camera cam("plain");
    sim::setTimeScale(1.0);
    int v = 40;
    for (auto _ : state) {
        v = 90 - v;
        cam.channel().setParameter(KEY_BRIGHTNESS, v, true);
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(cam.channel().flush());
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
    bench::pairWith(state, "Floor_FlushIo");
}
BENCHMARK(BM_Flush)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Floor_FlushIo(benchmark::State& state)
{
    bench::Camera cam("plain");
    sim::setTimeScale(1.0);
    cam.channel().setParameter(KEY_BRIGHTNESS, 77, true);
    const FileTraffic traffic = trafficOf(cam.root(), [&] { cam.channel().flush(); });
    for (auto _ : state) writeFloorOf(traffic);
    state.counters["files_written"] = static_cast<double>(traffic.mapWritten.size());
}
BENCHMARK(Floor_FlushIo)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    for (const std::string& profile : bench::profileNames()) {
        for (bool second : {false, true}) {
            const std::string strKind = second ? "/second" : "/first";
            benchmark::RegisterBenchmark(("Floor_BootIo/" + profile + strKind).c_str(), Floor_BootIo, profile, second)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            // Each first boot lays a fresh profile untimed: a fixed count keeps the run short.
            benchmark::RegisterBenchmark(("BM_Init/" + profile + strKind).c_str(), BM_Init, profile, second)
                ->UseManualTime()
                ->Iterations(second ? 100 : 40)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return bench::runMain(argc, argv);
}
