// Records shared by the controller, its files and its callers.
#pragma once

#include "HostTypes.h"

// One parameter: what schemes, parameter files and transfers are made of (8 bytes, key first).
struct KeyVal {
    u32 key;
    u32 value;
};
static_assert(sizeof(KeyVal) == 8, "a KeyVal record is 8 bytes");

// Room of a scheme row, and of the key-command map's first build: a style holds at most this many id/value
// elements.
constexpr u32 SCHEME_ROW_CAPACITY = 170;

class ISensorController;

// A handler: (ISP command of the row, ISP option, address of the value); 0 is success.
typedef int (ISensorController::*SensorHandler)(u32 p_nKey, u32 p_nDir, void* p_pVal);

// One row of the key-command map.
struct keycmd {
    u32 key;
    u32 ia_cmd;
    SensorHandler func;
    char key_name[32];  // longer names are cut to 31 characters
    char func_name[64];
};

// The module part of the system configuration.
struct ModuleConfig {
    u32 nModuleId;
    char szPlaceholderA[32];
    char szPlaceholderB[10];
    char szParameters[256];
    char szDetail[512];
};

// One entry of the UI file list.
struct UIFileInfo {
    u32 nId;
    char szLabel[32];
    char* szLanguageFile;
    char* szCommonFile;
};

// A channel's system configuration. The heap texts are C heap blocks.
struct SysConfig {
    ModuleConfig moduleConfig;
    u32 nSchemeSum;
    u32 nUIFileSum;
    UIFileInfo* pUIFileList;
    char* szUIStyle;
    u32 nDeviceType;
};

// Day/night threshold record (commands of keys 145, 146, 154).
struct dn_thr_st {
    u32 d2n_thr;
    u32 n2d_thr;
    u32 dn_sensitivity;
};

// Day/night time record (commands of keys 149 to 152).
struct dn_time_st {
    u32 d2n_hour;
    u32 d2n_min;
    u32 n2d_hour;
    u32 n2d_min;
};

// Sensor check record of command 2816: three request fields, then the answer word.
struct sensor_check_st {
    int field[3];
    int answer;
};
