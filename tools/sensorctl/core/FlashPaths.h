// Paths on the camera's flash that the tool reads or shows; the library names the same files.
#pragma once

namespace sensorctl {

constexpr const char* kMachineInfoPath = "/mnt/mtd/code/factory_setting/machineinfo.ini";
constexpr const char* kModuleConfigPath = "/hd1/moduleConfig/moduleConfig.xml";
constexpr const char* kBaseStyleDir = "/hd1/moduleConfig/sensorConfig/style";
constexpr const char* kVariantStyleDir = "/hd1/moduleConfig/sensorConfig/styleDiversity";
constexpr const char* kSchemeFileDir = "/mnt/mtd/code/config_file";
constexpr const char* kMergedStyleFormat = "/tmp/merge_style_ch%d.xml";  // 1-based channel
constexpr const char* kDebugFile = "/tmp/Debug.sign";
constexpr const char* kErrorLog = "/mnt/mtd/log/SensorError.log";

}  // namespace sensorctl
