// Field-of-view sync: brings the zoom to the position stored for this channel in the sync file.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sstream>

#include "ISensorController.h"
#include "SensorDiag.h"
#include "SensorPaths.h"
#include "SensorReadFile.h"
#include "ZoomRatio.h"

namespace {

// The sync file holds a few lines; a longer one is not read.
const INT64 kMaxSyncFileSize = 64 * 1024;

// Enough for "focus" and any int channel number.
const unsigned kEntryKeySize = 24;

// Decimal number at p_szText as atoi reads it, held to the int range.
int decimalAt(const char* p_szText)
{
    const long nValue = strtol(p_szText, nullptr, 10);
    if (nValue > INT_MAX) return INT_MAX;
    if (nValue < INT_MIN) return INT_MIN;
    return static_cast<int>(nValue);
}

// The entry p_szKey of a line: its value counts only when a ',' follows its '='.
void readEntry(const std::string& p_strLine, const char* p_szKey, int& p_nValue)
{
    const size_t nKey = p_strLine.find(p_szKey);
    if (std::string::npos == nKey) return;
    const size_t nEqual = p_strLine.find('=', nKey);
    if (std::string::npos == nEqual) return;
    if (std::string::npos == p_strLine.find(',', nEqual)) return;
    p_nValue = decimalAt(p_strLine.c_str() + nEqual + 1);
}
}  // namespace

bool ISensorController::sync_fov()
{
    // A missing file yields no lines; a FIFO or a device is refused without waiting on it.
    std::string strText;
    readTextFile(kSyncFovFile, kMaxSyncFileSize, strText);
    std::vector<std::string> vecLines;
    std::istringstream objLines(strText);
    for (std::string strLine; std::getline(objLines, strLine);) {
        if (!strLine.empty() && '\r' == strLine.back()) strLine.pop_back();
        vecLines.push_back(strLine);
    }

    char szZoomKey[kEntryKeySize];
    char szFocusKey[kEntryKeySize];
    snprintf(szZoomKey, sizeof(szZoomKey), "zoom%d", m_nCameraID);
    snprintf(szFocusKey, sizeof(szFocusKey), "focus%d", m_nCameraID);

    int nZoom = -1;
    int nFocus = -1;
    for (const std::string& strLine : vecLines) {
        readEntry(strLine, szZoomKey, nZoom);
        readEntry(strLine, szFocusKey, nFocus);
        printf("zoom= %d,focus= %d \n", nZoom, nFocus);
        // The focus entry only ends the search early; it is never applied.
        if (nZoom > 0 && nFocus > 0) break;
    }
    // The lens takes positions up to its last magnification's; a larger number is not sent to the motor.
    const int nLastPosition = static_cast<int>(g_anZoomRatioTable[kZoomRatioSteps - 1]);
    if (!SENSOR_CHECK(nZoom <= nLastPosition, "file(%s) zoom%d(%d) beyond the lens's last position(%d)\n", kSyncFovFile,
                      m_nCameraID, nZoom, nLastPosition))
        return true;
    if (nZoom > 0) setZoomValue(nZoom);
    return true;
}
