/// @file
/// Key-value text form "(%d,%d)..." and the correction of stored values into the ISP's ranges.
#pragma once

#include <string>

#include "SensorExport.h"
#include "SensorTypes.h"

/// Position of the first record of the array with the key, or -1: every lookup by key reaches the first occurrence.
inline int findKeyVal(const KeyVal* p_pKeyval, u32 p_nKeyValNum, u32 p_nKey)
{
    for (u32 i = 0; p_pKeyval && i < p_nKeyValNum; ++i)
        if (p_pKeyval[i].key == p_nKey) return static_cast<int>(i);
    return -1;
}

/// Decodes every "(key,value)" group of the text into p_pKeyval, which must hold them all.
SENSOR_API void keyval_str2st(const std::string& p_strKeyVal, KeyVal* p_pKeyval, u32* p_pnKeyValNum);
/// Bounded form: decodes at most p_nCapacity records; returns the number of further groups left undecoded.
SENSOR_API u32 keyval_str2st(const std::string& p_strKeyVal, KeyVal* p_pKeyval, u32* p_pnKeyValNum, u32 p_nCapacity);
/// Appends p_nKeyValNum records to the text.
SENSOR_API void keyval_st2str(std::string& p_strKeyVal, KeyVal* p_pKeyval, u32 p_nKeyValNum);
/// Lets the ISP correct, in place, the value of every dynamic command present in the array.
/// 0, or -1 for a null array. p_nChannel_id is 0-based.
SENSOR_API int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 p_nKeyValNum);
