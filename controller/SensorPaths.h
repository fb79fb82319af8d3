// Flash paths that more than one part of the controller names, declared once.
#pragma once

// Machine information: device type, hardware model and code.
constexpr const char* kMachineInfoFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
// Module configuration: the modules of every hardware model and code the firmware ships in.
constexpr const char* kModuleConfigFile = "/hd1/moduleConfig/moduleConfig.xml";
// Merged UI style of a channel (1-based channel number), written by the merge and read by the queries.
constexpr const char* kMergedStyleFileFormat = "/tmp/merge_style_ch%d.xml";
