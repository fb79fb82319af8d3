/// @file
/// The process-wide trace level and assertion switch, which the host may read and set directly.
#pragma once

#include <atomic>

#include "SensorExport.h"

extern SENSOR_API std::atomic<int> g_nDebugLevel;  ///< below 0: silent; 0-3 checks; 4-5 warnings; 6 debug; 7 info
extern SENSOR_API std::atomic<bool> g_bEnAssert;   ///< a failed check aborts after reporting

/// Sets the two globals from "/tmp/Debug.sign": as the watcher last saw it while a controller runs (no system
/// call), otherwise as the file is now.
SENSOR_API void updateDebugLevel();
