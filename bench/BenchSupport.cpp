/*
 * Builds the cameras that the benchmarks measure and runs the registered benchmarks. A Camera
 * makes one controller per module, all sharing one video module, and up and down start and stop
 * them as a group, repeatedly if needed. Programs register their benchmarks before calling
 * runMain.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace bench {

std::vector<ModuleConfigure> machineModules()
{
    MachineInfo info;
    std::vector<ModuleConfigure> modules;
    // If parsing fails the list is empty, so a Camera gets no channels and channel(0) must not be
    // called.
    if (!SystemInfoParser::parseMachineInfo(kMachineFile, info)) return modules;
    ModuleConfigureParser::parse(kModuleFile, info.getHardwareModel(), info.getHardwareCode(), modules);
    return modules;
}

std::vector<std::string> profileNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SENSOR_SOURCE_DIR) + "/devices"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified; sorting keeps it stable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

Camera::Camera(const std::string& profile, bool bringUp) : m_objRoot(profile)
{
    m_vecModules = machineModules();
    for (size_t i = 0; i < m_vecModules.size(); ++i) {
        m_vecChannels.emplace_back(new ISensorController);
        // Channel IDs start at 1: module 0 becomes channel 1.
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
    // Makes the destructor's call harmless after an explicit down, or if up never ran.
    if (!m_bUp) return;
    for (auto& c : m_vecChannels) c->uinit();
    m_bUp = false;
}

int runMain(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so leftovers are errors.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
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
