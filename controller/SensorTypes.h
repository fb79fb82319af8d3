/// @file
/// Records shared by the controller, its files and its callers.
#pragma once

#include "HostTypes.h"
#include "IspRecords.h"

/// One parameter: what schemes, parameter files and transfers are made of (8 bytes, key first).
struct KeyVal {
    u32 key;    ///< the parameter key
    u32 value;  ///< its value, as the ISP and the files hold it
};
static_assert(sizeof(KeyVal) == 8, "a KeyVal record is 8 bytes");

/// Room of a scheme row, and of the key-command map's first build: a style holds at most this many id/value
/// elements.
constexpr u32 SCHEME_ROW_CAPACITY = 170;

class ISensorController;

/// A handler: (ISP command of the row, ISP option, address of the value); 0 is success.
typedef int (ISensorController::*SensorHandler)(u32 p_nKey, u32 p_nDir, void* p_pVal);

/// One row of the key-command map.
struct keycmd {
    u32 key;             ///< the parameter key
    u32 ia_cmd;          ///< the ISP command its handler sends
    SensorHandler func;  ///< the handler
    char key_name[32];   ///< longer names are cut to 31 characters
    char func_name[64];  ///< the handler's name, for traces
};

/// The module part of the system configuration.
struct ModuleConfig {
    u32 nModuleId;            ///< the module id
    char szPlaceholderA[32];  ///< reserved
    char szPlaceholderB[10];  ///< reserved
    char szParameters[256];   ///< the module's parameter text
    char szDetail[512];       ///< the module's detail text "(name=value)..."
};

/// One entry of the UI file list.
struct UIFileInfo {
    u32 nId;               ///< the entry's id
    char szLabel[32];      ///< its label
    char* szLanguageFile;  ///< the language file text (C heap)
    char* szCommonFile;    ///< the common file text (C heap)
};

/// A channel's system configuration. The heap texts are C heap blocks.
struct SysConfig {
    ModuleConfig moduleConfig;  ///< the channel's module
    u32 nSchemeSum;             ///< number of user schemes
    u32 nUIFileSum;             ///< number of UI file entries
    UIFileInfo* pUIFileList;    ///< the UI file entries (C heap)
    char* szUIStyle;            ///< the merged UI style (C heap)
    u32 nDeviceType;            ///< the machine's device type
};
