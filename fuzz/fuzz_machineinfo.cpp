// Fuzzes the machine information file: any text parses or fails cleanly, and a channel brought up on it
// (device type chooses the styles) neither faults nor hangs.
#include "FuzzFlash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzflash::root();
    const char* const szMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
    fuzzflash::writeFile(szMachineFile, data, size);
    MachineInfo objInfo;
    SystemInfoParser::parseMachineInfo(szMachineFile, objInfo);
    sim::VideoModule video;
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(fuzzflash::module());
    c.getSensorType();
    c.uinit();
    sim::ispReset();
    sim::clearCommands();
    return 0;
}
