/*
 * Sets up what the benchmark programs share: cameras on a device profile, the list of profiles,
 * and the common main. A Camera lays its flash root, reads the module list and makes one
 * controller per module; up and down then init and uninit them together, so a benchmark can time
 * either step alone. runMain parses the command line, starts the optional load threads, and only
 * then silences stdout and runs the benchmarks.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace bench {

std::vector<ModuleConfigure> machineModules()
{
    MachineInfo info;
    std::vector<ModuleConfigure> modules;
    // A machine file that fails to parse gives an empty list, hence a Camera with no channels.
    if (!SystemInfoParser::parseMachineInfo(kMachineFile, info)) return modules;
    ModuleConfigureParser::parse(kModuleFile, info.getHardwareModel(), info.getHardwareCode(), modules);
    return modules;
}

std::vector<std::string> profileNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SENSOR_SOURCE_DIR) + "/devices"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified; sorting keeps the order the same between runs.
    std::sort(names.begin(), names.end());
    return names;
}

Camera::Camera(const std::string& profile, bool bringUp) : m_objRoot(profile)
{
    m_vecModules = machineModules();
    for (size_t i = 0; i < m_vecModules.size(); ++i) {
        m_vecChannels.emplace_back(new ISensorController);
        // IDs count from 1: the module at index 0 gets channel 1.
        m_vecChannels.back()->setChannelID(static_cast<int>(i) + 1);
        m_vecChannels.back()->setVideoStreamModule(&m_objVideo);
    }
    if (bringUp) up();
}

Camera::~Camera()
{
    down();
}

void Camera::up()
{
    for (size_t i = 0; i < m_vecChannels.size(); ++i) m_vecChannels[i]->init(m_vecModules[i]);
    m_bUp = true;
}

void Camera::down()
{
    // Makes a second call harmless, as when the destructor follows an explicit down().
    if (!m_bUp) return;
    for (auto& c : m_vecChannels) c->uinit();
    m_bUp = false;
}

namespace {
// Threads that keep every core busy for the whole run, floors included: SENSOR_BENCH_BUSY_THREADS of them.
class BusyThreads {
public:
    explicit BusyThreads(int p_nCount)
    {
        for (int i = 0; i < p_nCount; ++i)
            m_vecThreads.emplace_back([this] {
                // Relaxed order is enough below, as the flag guards no other data.
                unsigned long n = 0;
                while (!m_bStop.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++n);
            });
    }
    ~BusyThreads()
    {
        // Set before the joins, which would otherwise wait forever.
        m_bStop = true;
        for (std::thread& th : m_vecThreads) th.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_vecThreads;
};
}  // namespace

int runMain(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* szBusy = getenv("SENSOR_BENCH_BUSY_THREADS");
    // Unset or non-numeric text gives 0, so no threads.
    const int nBusy = szBusy ? atoi(szBusy) : 0;
    BusyThreads objBusy(nBusy > 0 && nBusy <= 1024 ? nBusy : 0);
    if (nBusy > 0) benchmark::AddCustomContext("busy_threads", std::to_string(nBusy));
    // The apply loop ends every call with a line feed on stdout.
    if (nullptr == freopen("/dev/null", "w", stdout)) return 1;
    // Long runs keep a bounded simulator log; the figures include its cost as every ISP call does.
    sim::setIspCallCapacity(4096);
    benchmark::ConsoleReporter objConsole(benchmark::ConsoleReporter::OO_None);
    objConsole.SetOutputStream(&std::cerr);
    objConsole.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&objConsole);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
