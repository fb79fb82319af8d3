// Every flash path the controller names, declared once.
#pragma once

// Machine information: device type, hardware model and code.
constexpr const char* kMachineInfoFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
// Module configuration: the modules of every hardware model and code the firmware ships in.
constexpr const char* kModuleConfigFile = "/hd1/moduleConfig/moduleConfig.xml";

// Base styles and the variant files that go with them.
constexpr const char* kPlainStyleFile = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
constexpr const char* kPlainDiversityFile = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
constexpr const char* kDomeStyleFile = "/hd1/moduleConfig/sensorConfig/style/Style_dome.xml";
constexpr const char* kDomeDiversityFile = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_dome.xml";
constexpr const char* kThermalStyleFile = "/hd1/moduleConfig/sensorConfig/style/Style_Thermal.xml";
constexpr const char* kThermalDiversityFile =
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_Thermal.xml";
// Merged UI style of a channel (1-based channel number), written by the merge and read by the queries.
constexpr const char* kMergedStyleFileFormat = "/tmp/merge_style_ch%d.xml";

// Scheme files: of a channel and scheme, and of a thermal sensor's scheme.
constexpr const char* kSchemeFileFormat = "/mnt/mtd/code/config_file/sensor%d_%d.cfg";
constexpr const char* kThermalSchemeFileFormat = "/mnt/mtd/code/config_file/sensor-thermal%d.cfg";
// The host commands that delete them: a channel's schemes 0 to 3, and every thermal scheme file.
constexpr const char* kDeleteSchemeFilesFormat = "rm -rf /mnt/mtd/code/config*/sensor%d_[0-3].cfg";
constexpr const char* kDeleteThermalSchemeFiles = "rm -rf /mnt/mtd/code/config*/sensor-thermal*.cfg";
// The layout version the scheme files were written with.
constexpr const char* kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";

// Zoom positions of the visible lens that the thermal field of view follows.
constexpr const char* kSyncFovFile = "/mnt/mtd/hd1/program/config/sync_fov.ini";

// Debug level and assertion switch, and the log of failed checks.
constexpr const char* kDebugFile = "/tmp/Debug.sign";
constexpr const char* kErrorLog = "/mnt/mtd/log/SensorError.log";
