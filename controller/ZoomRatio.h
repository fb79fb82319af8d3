// Zoom magnification from the lens's zoom motor position.
#pragma once

#include "HostTypes.h"

// Motor positions of the magnifications 1x to 16x.
constexpr u32 kZoomRatioSteps = 16;
extern const u32 g_anZoomRatioTable[kZoomRatioSteps];

// Magnification in thousandths (1000 = 1x), linear between the table's positions. False for a position
// beyond the last entry: p_nRatio is then left as it was.
bool zoomRatioOf(u32 p_nPosition, int& p_nRatio);
