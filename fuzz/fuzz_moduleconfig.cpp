// Fuzzes the module configuration file: any text parses or fails cleanly, and the first module it yields
// for this machine brings a channel up without a fault.
#include "FuzzFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    const char* const szModuleFile = "/hd1/moduleConfig/moduleConfig.xml";
    fuzzflash::writeFile(szModuleFile, data, size);
    std::vector<ModuleConfigure> vecModules;
    if (!ModuleConfigureParser::parse(szModuleFile, "QV-C3", "IPC-A1", vecModules) || vecModules.empty()) return 0;
    sim::VideoModule video;
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(vecModules.front());
    c.uinit();
    sim::ispReset();
    sim::clearCommands();
    return 0;
}
