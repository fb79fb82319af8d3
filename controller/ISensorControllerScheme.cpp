// Scheme switching: making a row current and applying it, the LPR variant, the host's scheme and mode
// choice, and the schedule window that holds the present time.
#include <cstring>

#include "ISensorController.h"
#include "QuorvelTime.h"
#include "SchemeWindow.h"
#include "SensorDiag.h"
#include "SensorKeyVal.h"

namespace {
// Poll span while a reset, a revert or another switch is under way.
const long kHoldPollUsec = 500000;
}  // namespace

int ISensorController::switch_to(int p_nScheme, bool p_bFull)
{
    setStatus(STATUS_SWITCHING);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;

    KeyVal* pRow = schemeRow(static_cast<u32>(p_nScheme));
    if (p_bFull) {
        if (pRow) applyParameters(pRow, m_nKeyValSum, false);
    } else {
        // With bit 0x20 set the loop compares with the previous row, so only differing keys are sent.
        const int nRet = pRow ? applyParameters(pRow, m_nKeyValSum, true) : -1;
        SENSOR_CHECK_TEXT(0 == nRet, "0 == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true)",
                          "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme.load(), m_nKeyValSum);
    }

    clearStatus(STATUS_SWITCHING);
    return 0;
}

int ISensorController::LPR_switch_to(int p_nScheme)
{
    setStatus(STATUS_SWITCHING);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;

    const KeyVal* pRow = schemeRow(static_cast<u32>(p_nScheme));
    if (pRow && m_pLprKeyVal) {
        memcpy(m_pLprKeyVal, pRow, sizeof(KeyVal) * m_nKeyValSum);
        // The LPR regime runs the sensor in a fixed day/night mode; the stored row keeps its own.
        const int nPos = findKeyVal(m_pLprKeyVal, m_nKeyValSum, KEY_DN_MODE);
        if (nPos >= 0) m_pLprKeyVal[nPos].value = 0;
        applyParameters(m_pLprKeyVal, m_nKeyValSum, false);
    }

    clearStatus(STATUS_SWITCHING);
    return 0;
}

bool ISensorController::setParamScheme(int p_nScheme)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    // The store has nSchemeSum + 1 rows; nothing outside them is read or switched to.
    if (!SENSOR_CHECK(p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum, "p_nScheme(%d)\n", p_nScheme))
        return false;
    while (isSwitchHeld()) QuorvelTime::wait(QuorvelTime(0, kHoldPollUsec));
    switch_to(p_nScheme, false);
    return true;
}

bool ISensorController::getParamScheme(int& p_nScheme)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    p_nScheme = m_nCurScheme.load();
    return true;
}

bool ISensorController::getParamSchemeSum(int& p_nSchemeSum)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    const bool bHeld = nullptr != schemeRow(m_stSysConf.nSchemeSum);
    p_nSchemeSum = bHeld ? static_cast<int>(m_stSysConf.nSchemeSum) : 0;
    return bHeld;
}

bool ISensorController::setParamMode(int p_nMode)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    SENSOR_CHECK(0 == p_nMode || 1 == p_nMode, "p_nMode(%d)\n", p_nMode);
    while (isSwitchHeld()) QuorvelTime::wait(QuorvelTime(0, kHoldPollUsec));
    // Stored even when out of range: the sensor thread treats every nonzero mode as 1.
    m_nParamMode = p_nMode;
    return true;
}

bool ISensorController::getParamMode(int& p_nMode)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    p_nMode = m_nParamMode.load();
    return true;
}

int ISensorController::judgeCurScheme(int& nScheme, int& nSchedule)
{
    const QVDateTime stNow = QVDeviceTime::getCurrentTime();
    const u32 nNow = static_cast<u32>(stNow.hour) * 100 + stNow.minute;

    nSchedule = 0;
    for (u32 i = 0; i < m_stSysConf.nSchemeSum; ++i) {
        SchemeWindow stWindow;
        // A row too short to hold the window records has no window.
        if (!schemeWindow(schemeRow(i), m_nKeyValSum, stWindow)) break;
        if (stWindow.nStart <= nNow && nNow < stWindow.nEnd) {
            nScheme = static_cast<int>(i);
            nSchedule = 1;
            return 0;
        }
    }
    nScheme = 0;
    return 0;
}
