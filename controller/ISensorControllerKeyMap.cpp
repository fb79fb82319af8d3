// The key-command map of one controller: built from the table, searched by key.
#include <cstring>

#include "ISensorController.h"
#include "KeyCmdMap.h"

void ISensorController::buildKeyCmdMap()
{
    releaseKeyCmdMap();
    // m_nKeyCmdSum is the capacity at the first build (170) and the row count afterwards; the table must fit.
    const u32 nRows = m_nKeyCmdSum < g_nKeyCmdTableRows ? g_nKeyCmdTableRows : m_nKeyCmdSum;
    m_pKeyCmdMap = new keycmd[nRows];
    memset(static_cast<void*>(m_pKeyCmdMap), 0, sizeof(keycmd) * nRows);
    for (u32 i = 0; i < g_nKeyCmdTableRows; ++i) fillKeyCmdRow(g_astKeyCmdTable[i], m_pKeyCmdMap[i]);
    m_nKeyCmdSum = g_nKeyCmdTableRows;
}

void ISensorController::releaseKeyCmdMap()
{
    delete[] m_pKeyCmdMap;
    m_pKeyCmdMap = nullptr;
}

int ISensorController::findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stRow)
{
    // A map not built yet holds no rows.
    for (u32 i = 0; p_pMap && i < m_nKeyCmdSum; ++i) {
        if (p_pMap[i].key == p_nKey) {
            p_stRow = p_pMap[i];
            return static_cast<int>(i);
        }
    }
    SENSOR_PLAIN(0, "cand not find key-cmd while key=%d\n", p_nKey);
    return -1;
}
