/// @file
/// The channel's system configuration: module texts, scheme count, device type and the merged UI style.
#pragma once

#include "ModuleConfigure.h"
#include "SensorExport.h"
#include "SensorTypes.h"

/// Builds the channel's system configuration: module texts, scheme count (max_scheme, 4 when absent, at most 32),
/// device type, UI file list and the merged UI style chosen by device type and channel. Takes no lock; init() calls
/// it.
/// @return 0; failed steps are reported by checks.
SENSOR_API int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModule, SysConfig* p_stSysConf);
/// Releases the heap texts of a system configuration and clears it; harmless on a cleared one. Takes no lock.
SENSOR_API void uinitSysConf(SysConfig* p_stSysConf);
