// The daily time window of a scheme row: records 1 to 4 hold start hour, start minute, end hour, end minute.
#pragma once

#include "SensorTypes.h"

struct SchemeWindow {
    // HHMM, computed wide: hour x 100 + minute of 32-bit values must not wrap into a plausible time.
    unsigned long long nStart;
    unsigned long long nEnd;
};

constexpr u32 kSchemeWindowRecords = 5;

// False when the row is too short to hold the window records.
inline bool schemeWindow(const KeyVal* p_pRow, u32 p_nRecords, SchemeWindow& p_stWindow)
{
    if (nullptr == p_pRow || p_nRecords < kSchemeWindowRecords) return false;
    p_stWindow.nStart = 100ULL * p_pRow[1].value + p_pRow[2].value;
    p_stWindow.nEnd = 100ULL * p_pRow[3].value + p_pRow[4].value;
    return true;
}
