// A host program outside the library's tree: one channel of a device profile on the simulated camera,
// built against an installed library (CMake package or pkg-config) or the source tree as a subproject.
// Usage: sensorhost PROFILE_DIR   (a flash tree such as share/sensorcontroller/devices/plain)
// Exits 0 when a value set, saved and read back from the scheme file is the one set.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "sim/Sim.h"

namespace fs = std::filesystem;

namespace {
const char* const kMachineInfoFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const kModuleConfigFile = "/hd1/moduleConfig/moduleConfig.xml";

// Value of a key in a scheme file under the flash root; -1 when absent.
long long savedValue(const std::string& p_strFile, u32 p_nKey)
{
    std::ifstream in(sim::resolve(p_strFile), std::ios::binary);
    KeyVal stRec;
    while (in.read(reinterpret_cast<char*>(&stRec), sizeof(stRec)))
        if (stRec.key == p_nKey) return static_cast<long long>(stRec.value);
    return -1;
}

int fail(const char* p_szWhat)
{
    fprintf(stderr, "sensorhost: %s\n", p_szWhat);
    return 1;
}

int run(const std::string& p_strRoot)
{
    MachineInfo objMachine;
    std::vector<ModuleConfigure> vecModules;
    if (!SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachine) ||
        !ModuleConfigureParser::parse(kModuleConfigFile, objMachine.getHardwareModel(), objMachine.getHardwareCode(),
                                      vecModules) ||
        vecModules.empty())
        return fail("the profile names no module for its machine");

    sim::VideoModule objVideo;
    ISensorController objController;
    objController.setChannelID(1);
    objController.setVideoStreamModule(&objVideo);
    objController.init(vecModules.front());
    if (!objController.getSensorStatus()) return fail("the channel did not come up");

    int nScheme = 0;
    objController.getParamScheme(nScheme);
    int nValue = -1;
    objController.getParameter(KEY_BRIGHTNESS, nValue);
    const int nWanted = nValue == 60 ? 40 : 60;
    const int nSet = objController.setParameter(KEY_BRIGHTNESS, nWanted, true);
    const int nFlush = objController.flush();
    objController.getParameter(KEY_BRIGHTNESS, nValue);
    const std::string strFile = "/mnt/mtd/code/config_file/sensor1_" + std::to_string(nScheme) + ".cfg";
    const long long nSaved = savedValue(strFile, KEY_BRIGHTNESS);
    objController.uinit();

    printf("sensorhost: flash root %s, scheme %d: set brightness %d (result %d), flush %d, read back %d, file %lld\n",
           p_strRoot.c_str(), nScheme, nWanted, nSet, nFlush, nValue, nSaved);
    return (0 == nSet && 0 == nFlush && nWanted == nValue && nWanted == nSaved) ? 0 : fail("the value did not hold");
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return fail("usage: sensorhost PROFILE_DIR");
    std::string strTemplate = (fs::temp_directory_path() / "sensorhost-XXXXXX").string();
    if (nullptr == mkdtemp(strTemplate.data())) return fail("cannot make a flash root");
    std::error_code ec;
    fs::copy(argv[1], strTemplate, fs::copy_options::recursive, ec);
    int nResult = ec ? fail(("cannot copy the profile: " + ec.message()).c_str()) : 0;
    if (0 == nResult) {
        sim::setRoot(strTemplate);
        nResult = run(strTemplate);
        sim::setRoot("");
    }
    fs::remove_all(strTemplate, ec);
    return nResult;
}
