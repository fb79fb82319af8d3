/// @file
/// Read-only facts of every parameter key, for tools and hosts: its constant's name, its ISP command and how
/// the controller treats it. The rows are the controller's own key catalogue; nothing here changes them.
#pragma once

#include <cstddef>

#include "HostTypes.h"
#include "SensorExport.h"

/// Behaviour flags of a key (SensorKeyInfo::nFlags).
constexpr u32 SENSOR_KEY_FLAG_MAP_ROW = 0x0001;             ///< has a row in the key-command map
constexpr u32 SENSOR_KEY_FLAG_STORED_ONLY = 0x0002;         ///< kept in the scheme, never sent anywhere
constexpr u32 SENSOR_KEY_FLAG_HAS_RANGE = 0x0004;           ///< the ISP may answer its range of items
constexpr u32 SENSOR_KEY_FLAG_STYLE_VALUE_STANDS = 0x0008;  ///< the style's value may stand over the ISP's items
constexpr u32 SENSOR_KEY_FLAG_LENS_LOCKED = 0x0010;         ///< dropped while zoom and focus are locked
constexpr u32 SENSOR_KEY_FLAG_DAY_NIGHT_SHARED = 0x0020;    ///< day and night schemes share it in day/night mode
constexpr u32 SENSOR_KEY_FLAG_UNCACHED_IR =
    0x0040;  ///< an infrared key a row may lack: then it reads as -1, not from the ISP
constexpr u32 SENSOR_KEY_FLAG_LIGHT_PAIR = 0x0080;      ///< one of a light setting's two members
constexpr u32 SENSOR_KEY_FLAG_IR_BUDGET = 0x0100;       ///< shares the infrared power budget with a partner
constexpr u32 SENSOR_KEY_FLAG_TYPED_ACCESSOR = 0x0200;  ///< ISensorController has a getter/setter for it
constexpr u32 SENSOR_KEY_FLAG_TO_VIDEO = 0x0400;        ///< the video module is told of it

/// On a module with the limited infrared power (detail field isInfrared=17) the two SENSOR_KEY_FLAG_IR_BUDGET
/// strengths never sum above this; a record that would is refused, and the records after it in its list too.
constexpr u32 SENSOR_IR_POWER_BUDGET = 100;

/// One key of the catalogue: its number, its constant's name, the ISP command it sends and how the controller treats
/// it. Read-only; any thread.
struct SensorKeyInfo {
    u32 nKey;                  ///< the key number
    const char* szName;        ///< the key constant's name, e.g. "KEY_BRIGHTNESS"
    u32 nIspCmd;               ///< the ISP command its map row sends; 0 when it has none
    const char* szIspCmdName;  ///< that command's constant, e.g. "KEY_BRIGHTNESS" or "IA_CMD_IRIS_SIZE"; "" if none
    u32 nFlags;                ///< SENSOR_KEY_FLAG_...
};

/// The key's row; nullptr for a number that is no key.
SENSOR_API const SensorKeyInfo* sensorKeyInfo(u32 p_nKey);
/// The row of a constant's name, case-insensitive, with or without its "KEY_" prefix; nullptr if none.
SENSOR_API const SensorKeyInfo* sensorKeyInfoByName(const char* p_szName);
/// Every row, in key-command map order (keys without a map row last); returns the count.
SENSOR_API size_t sensorKeyCatalogue(const SensorKeyInfo** p_ppRows);

/// A flag's short name for listings ("stored-only", ...); "" for anything but one of the flags above.
SENSOR_API const char* sensorKeyFlagName(u32 p_nFlag);
