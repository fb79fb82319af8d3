// The key-command map of one controller: built from the table, searched by key.
#include <cstring>

#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "ControllerCaches.h"
#include "SensorDiag.h"

void ISensorController::buildKeyCmdMap()
{
    releaseKeyCmdMap();
    // m_nKeyCmdSum is the capacity at the first build (SCHEME_ROW_CAPACITY) and the row count afterwards; the table
    // must fit.
    const u32 nRows = m_nKeyCmdSum < g_nKeyCmdTableRows ? g_nKeyCmdTableRows : m_nKeyCmdSum;
    m_pKeyCmdMap = new keycmd[nRows];
    memset(static_cast<void*>(m_pKeyCmdMap), 0, sizeof(keycmd) * nRows);
    for (u32 i = 0; i < g_nKeyCmdTableRows; ++i) fillKeyCmdRow(g_astKeyCmdTable[i], m_pKeyCmdMap[i]);
    m_nKeyCmdSum = g_nKeyCmdTableRows;
    m_pCaches->objKeyCmdMap.build(m_pKeyCmdMap, m_nKeyCmdSum);
}

void ISensorController::releaseKeyCmdMap()
{
    delete[] m_pKeyCmdMap;
    m_pKeyCmdMap = nullptr;
    if (m_pCaches) m_pCaches->objKeyCmdMap.clear();
}

int ISensorController::findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stRow)
{
    // A map not built yet holds no rows. The controller's own map is looked up through its index.
    int nPos = -1;
    if (nullptr != p_pMap && p_pMap == m_pKeyCmdMap && nullptr != m_pCaches) {
        nPos = m_pCaches->objKeyCmdMap.find(p_pMap, m_nKeyCmdSum, p_nKey);
    } else {
        for (u32 i = 0; p_pMap && i < m_nKeyCmdSum && nPos < 0; ++i)
            if (p_pMap[i].key == p_nKey) nPos = static_cast<int>(i);
    }
    if (nPos >= 0) {
        p_stRow = p_pMap[nPos];
        return nPos;
    }
    SENSOR_PLAIN(0, "cand not find key-cmd while key=%d\n", p_nKey);
    return -1;
}
