// The channel's system configuration: module texts, scheme count, device type and the merged UI style.
#pragma once

#include "ModuleConfigure.h"
#include "SensorExport.h"
#include "SensorTypes.h"

SENSOR_API int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModule, SysConfig* p_stSysConf);
SENSOR_API void uinitSysConf(SysConfig* p_stSysConf);
