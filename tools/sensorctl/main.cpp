// Example: one channel of the plain camera on the simulated platform, from bring-up to shutdown.
// Usage: sensorctl [flash-root]   (default: a fresh directory under /tmp, removed at the end)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "sim/Sim.h"

namespace fs = std::filesystem;

namespace {
const char* const kProfile = "plain";
const char* const kMachineInfoFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const kModuleConfigFile = "/hd1/moduleConfig/moduleConfig.xml";
const char* const kConfigDir = "/mnt/mtd/code/config_file";
const int kChannel = 1;
const int kKey = KEY_BRIGHTNESS;

std::string makeFreshRoot()
{
    std::string strTemplate = (fs::temp_directory_path() / "sensorctl-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back('\0');
    if (nullptr == mkdtemp(buf.data())) return std::string();
    return buf.data();
}

// The value a scheme file holds for a key, read straight from the flash root; -1 when absent.
long savedValue(const std::string& p_strFile, u32 p_nKey)
{
    std::ifstream in(sim::resolve(p_strFile), std::ios::binary);
    KeyVal stRec;
    while (in.read(reinterpret_cast<char*>(&stRec), sizeof(stRec)))
        if (stRec.key == p_nKey) return static_cast<long>(stRec.value);
    return -1;
}

int readBack(ISensorController& p_objController)
{
    int nValue = -1;
    p_objController.getParameter(kKey, nValue);
    return nValue;
}

void listSchemeFiles()
{
    std::vector<std::string> vecNames;
    for (const auto& objEntry : fs::directory_iterator(sim::resolve(kConfigDir)))
        if (objEntry.path().extension() == ".cfg") vecNames.push_back(objEntry.path().filename().string());
    std::sort(vecNames.begin(), vecNames.end());
    printf("files in %s:\n", kConfigDir);
    for (const std::string& strName : vecNames) {
        const uintmax_t nBytes = fs::file_size(sim::resolve(std::string(kConfigDir) + "/" + strName));
        if (0 == strName.rfind("sensor", 0))
            printf("  %-16s %ju records\n", strName.c_str(), nBytes / sizeof(KeyVal));
        else
            printf("  %-16s %ju bytes\n", strName.c_str(), nBytes);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const bool bOwnRoot = argc < 2;
    const std::string strRoot = bOwnRoot ? makeFreshRoot() : std::string(argv[1]);
    std::error_code ec;
    if (strRoot.empty() || (fs::create_directories(strRoot, ec), ec)) {
        fprintf(stderr, "sensorctl: cannot create the flash root\n");
        return 1;
    }
    fs::copy(std::string(SENSOR_SOURCE_DIR) + "/devices/" + kProfile, strRoot,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fprintf(stderr, "sensorctl: cannot copy the device profile: %s\n", ec.message().c_str());
        return 1;
    }
    sim::setRoot(strRoot);
    printf("device profile %s in flash root %s\n", kProfile, strRoot.c_str());

    // The host side: the machine and the channel's module, as the camera's application finds them.
    MachineInfo objMachine;
    std::vector<ModuleConfigure> vecModules;
    if (!SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachine) ||
        !ModuleConfigureParser::parse(kModuleConfigFile, objMachine.getHardwareModel(), objMachine.getHardwareCode(),
                                      vecModules) ||
        vecModules.empty()) {
        fprintf(stderr, "sensorctl: the profile names no module for this machine\n");
        return 1;
    }
    const ModuleConfigure& objModule = vecModules.front();
    printf("machine: device type %d, %s / %s; module %d %s\n", objMachine.getDeviceType(),
           objMachine.getHardwareModel().c_str(), objMachine.getHardwareCode().c_str(), objModule.getModuleId(),
           objModule.getDetail().c_str());

    sim::VideoModule objVideo;
    {
        ISensorController objController;
        objController.setChannelID(kChannel);
        objController.setVideoStreamModule(&objVideo);
        printf("\n== bring up channel %d\n", kChannel);
        objController.init(objModule);
        printf("initialised: %s\n", objController.getSensorStatus() ? "yes" : "no");
        listSchemeFiles();
        int nScheme = -1;
        objController.getParamScheme(nScheme);
        printf("starting scheme: %d\n", nScheme);

        const std::string strFile =
            std::string(kConfigDir) + "/sensor" + std::to_string(kChannel) + "_" + std::to_string(nScheme) + ".cfg";
        const int nFactory = readBack(objController);
        printf("\n== brightness (key %d): %d\n", kKey, nFactory);
        const int nSaved = nFactory + 20;
        int nRet = objController.setParameter(kKey, nSaved, true);
        printf("set %d: result %d, read back %d, ISP holds %d\n", nSaved, nRet, readBack(objController),
               sim::ispValue(kChannel - 1, kKey));
        nRet = objController.flush();
        printf("flush: result %d, %s holds %ld\n", nRet, strFile.c_str(), savedValue(strFile, kKey));

        printf("\n== revert an unsaved change\n");
        const int nUnsaved = nFactory - 20;
        objController.setParameter(kKey, nUnsaved, true);
        printf("set %d, not flushed: read back %d, file still holds %ld\n", nUnsaved, readBack(objController),
               savedValue(strFile, kKey));
        const bool bReverted = objController.resetToLastParameters();
        printf("resetToLastParameters: %s, read back %d, ISP holds %d\n", bReverted ? "ok" : "failed",
               readBack(objController), sim::ispValue(kChannel - 1, kKey));

        printf("\n== shut down\n");
        objController.uinit();
        printf("thread stopped, arrays released (status bit still reports %s)\n",
               objController.getSensorStatus() ? "initialised" : "not initialised");
    }

    sim::setRoot("");
    if (bOwnRoot) fs::remove_all(strRoot, ec);
    return 0;
}
