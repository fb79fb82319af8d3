// Shared by the benchmark programs: channels brought up on a device profile, and the pairing of each figure
// with the floor it is compared against (measured in the same run; scripts/run-bench turns pairs into ratios).
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "InternalSupport.h"
#include "sim/Sim.h"

namespace bench {

// Paths of the files a bring-up reads.
constexpr const char* kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
constexpr const char* kModuleFile = "/hd1/moduleConfig/moduleConfig.xml";

// The label scripts/run-bench reads: the floor benchmark's full name, and when the floor is one unit's cost,
// the counter that holds the figure's count of units.
inline void pairWith(benchmark::State& state, const std::string& floorName, const std::string& perCounter = "")
{
    state.SetLabel("floor=" + floorName + (perCounter.empty() ? "" : " per=" + perCounter));
}

// The modules of the profile's machine, as the host reads them.
std::vector<ModuleConfigure> machineModules();

// The device profiles in the source tree, by name.
std::vector<std::string> profileNames();

// Every channel of a profile brought up on a fresh flash root, and taken down at the end.
class Camera {
public:
    explicit Camera(const std::string& profile, bool bringUp = true);
    ~Camera();
    void up();
    void down();
    ISensorController& channel(size_t i = 0) { return *m_vecChannels[i]; }
    size_t channels() const { return m_vecChannels.size(); }
    sensortest::FlashRoot& root() { return m_objRoot; }
    sim::VideoModule& video() { return m_objVideo; }
    const std::vector<ModuleConfigure>& modules() const { return m_vecModules; }

private:
    sensortest::FlashRoot m_objRoot;
    sim::VideoModule m_objVideo;
    std::vector<ModuleConfigure> m_vecModules;
    std::vector<std::unique_ptr<ISensorController>> m_vecChannels;
    bool m_bUp = false;
};

// Runs the registered benchmarks with stdout silenced (the library traces there) and reports on stderr,
// or in the format and file the command line asks for.
int runMain(int argc, char** argv);

}  // namespace bench
