// The channel's system configuration: module texts, scheme count, device type and the merged UI style.
#pragma once

#include "ModuleConfigure.h"
#include "SensorTypes.h"

int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModule, SysConfig* p_stSysConf);
void uinitSysConf(SysConfig* p_stSysConf);
