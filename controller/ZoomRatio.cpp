// Zoom magnification from the lens's zoom motor position.
#include "ZoomRatio.h"

const u32 g_anZoomRatioTable[kZoomRatioSteps] = {16384, 24576, 27264, 28672, 29056, 29440, 29728, 30016,
                                                 30208, 30400, 30560, 30720, 30912, 31104, 31232, 31424};

bool zoomRatioOf(u32 p_nPosition, int& p_nRatio)
{
    const u32* T = g_anZoomRatioTable;
    if (p_nPosition <= T[0]) {
        p_nRatio = 1000;
        return true;
    }
    for (u32 k = 2; k <= kZoomRatioSteps; ++k) {
        const u32 nLow = T[k - 2];
        const u32 nHigh = T[k - 1];
        if (nLow < p_nPosition && p_nPosition <= nHigh) {
            // Rises from just above (k - 1) x to exactly k x across the interval.
            p_nRatio = static_cast<int>(1000 * k - 1000 * (nHigh - p_nPosition) / (nHigh - nLow));
            return true;
        }
    }
    return false;
}
