// The apply loop: brings a list of key/value records into force and keeps them in the current scheme.
#include <cstdio>

#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"
#include "SensorKeyInfo.h"
#include "SensorKeyVal.h"
#include "ia_ioctrl.h"

namespace {

// The first member of a light pair serves light types other than 2, the second type 2.
const u32 kLightTypeSecond = 2;

void fillSubstituteRow(keycmd& p_stRow, u32 p_nKey)
{
    p_stRow.key = p_nKey;
    p_stRow.ia_cmd = p_nKey;
    // An unknown key may name a record command: the ISP must not read past the 32-bit value.
    p_stRow.func = &ISensorController::doIaCmdWord;
    snprintf(p_stRow.key_name, sizeof(p_stRow.key_name), "%s", "unknow key");
    snprintf(p_stRow.func_name, sizeof(p_stRow.func_name), "%s", "ISensorController::doIaCmd");
}

}  // namespace

int ISensorController::setParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    return applyParameters(p_pKeyval, p_nKeyValNum, p_bSave);
}

int ISensorController::applyParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave)
{
    // A count without records: nothing to apply, and nothing that may be read.
    if (!SENSOR_CHECK(nullptr != p_pKeyval || 0 == p_nKeyValNum, "p_pKeyval(null) p_nKeyValNum(%u)\n", p_nKeyValNum))
        return -1;
    const u32 nCur = static_cast<u32>(m_nCurScheme.load());
    const u32 nSchemeSum = m_stSysConf.nSchemeSum;
    // The light type's place in the current row is fixed for the call (only values change), so it is found
    // once; its value is still read per record, since an earlier record of the list may have changed it.
    KeyVal* const pCurRow = schemeRow(nCur);
    u32 nUnused = 0;
    const int nLightTypePos = pCurRow ? getKeyValFromCache(nCur, KEY_LIGHT_TYPE, nUnused) : -1;
    // So is the row a record is compared with (during a switch, the one in force before it); a scheme
    // without a row is left to isKeyValSame, which reports it.
    const u32 nSameScheme =
        static_cast<u32>((m_byStatus.load() & STATUS_SWITCHING) ? m_nLastScheme.load() : m_nCurScheme.load());
    const KeyVal* const pSameRow = schemeRow(nSameScheme);

    for (u32 i = 0; i < p_nKeyValNum; ++i) {
        KeyVal& stRec = p_pKeyval[i];
        const u32 nKey = stRec.key;
        if (p_bSave) {
            const int nSamePos = pSameRow ? rowKeyPos(nSameScheme, pSameRow, nKey) : -1;
            if (pSameRow ? nSamePos >= 0 && pSameRow[nSamePos].value == stRec.value : isKeyValSame(stRec)) continue;
        }

        // Keys of the thermal direct path, stored-only keys and the scheme mode are never looked up in the map.
        const KeyCmdEntry* pFacts = keyCatalogueRow(nKey);
        const u32 nFlags = pFacts ? pFacts->flags : 0;
        if (m_bThermal && (nFlags & KEY_FLAG_THERMAL_HANDLER)) {
            (this->*pFacts->func)(nKey, IA_CMD_OPT_SET, &stRec.value);
        } else if (m_bThermal && (nFlags & KEY_FLAG_THERMAL_NOTICE)) {
            notifyToVideo(static_cast<int>(nKey), static_cast<int>(stRec.value));
        } else if (nFlags & SENSOR_KEY_FLAG_STORED_ONLY) {
            // Only cached, below.
        } else if (KEY_SCHEME_MODE == nKey) {
            if (0 == nCur) {
                const u32 nMode = stRec.value;
                m_bScheduleSwitch = 1 == nMode;
                m_bDNSwitch = 2 == nMode;
                const u32 nSpread = (1 == nMode || 2 == nMode) ? nMode : 0;
                for (u32 nRow = 1; nRow < nSchemeSum; ++nRow) setKeyValToCache(nRow, KEY_SCHEME_MODE, nSpread, true);
            }
        } else {
            bool bApply = true;
            if (m_bDNSwitch && (nFlags & SENSOR_KEY_FLAG_DAY_NIGHT_SHARED)) {
                // Scheme 1 exists only with two user schemes; below that row 1 is the factory row or nothing.
                if (0 == nCur) {
                    if (1 < nSchemeSum) setKeyValToCache(1, nKey, stRec.value, true);
                } else {
                    bApply = false;
                }
            }

            const u32 nLightType = nLightTypePos >= 0 ? pCurRow[nLightTypePos].value : 0;

            if (m_bisLimitedIrPower && (nFlags & SENSOR_KEY_FLAG_IR_BUDGET)) {
                const u32 nPartner = irBudgetPartnerOf(nKey);
                u32 nVal = static_cast<u32>(-1);
                if (-1 == getKeyValFromCache(nCur, nPartner, nVal)) {
                    const int nRet = doIaCmd(nPartner, IA_CMD_OPT_GET, &nVal);
                    SENSOR_CHECK(0 == nRet, "get key(%d) val from 2a err", nPartner);
                    printf("### %s doIaCmd %s\n", keyCatalogueRow(nPartner)->key_name, 0 == nRet ? "sucess" : "error");
                }
                // Summed wide: a wrapped 32-bit sum would let an out-of-range strength through.
                if (static_cast<u32>(-1) != nVal &&
                    static_cast<unsigned long long>(nVal) + stRec.value > SENSOR_IR_POWER_BUDGET) {
                    return -static_cast<int>(p_pKeyval[0].key);
                }
            }

            u32 nApplyKey = nKey;
            if (nFlags & SENSOR_KEY_FLAG_LIGHT_PAIR) {
                const bool bSecond = 0 != (nFlags & KEY_FLAG_LIGHT_SECOND);
                if (bSecond != (kLightTypeSecond == nLightType)) continue;
                setKeyValToCache(nCur, pFacts->light_partner, stRec.value, true);
                nApplyKey = bSecond ? pFacts->light_partner : nKey;
            }

            if (bApply) {
                keycmd stKeyCmdTmp;
                const int nPos = findFromKeyCmdMap(m_pKeyCmdMap, nApplyKey, stKeyCmdTmp);
                if (!SENSOR_CHECK_TEXT(-1 != nPos, "-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)",
                                       "p_pKeyval[%u].key(%u)", i, nApplyKey)) {
                    SENSOR_PLAIN(32, "not find (%d) \n", nApplyKey);
                    fillSubstituteRow(stKeyCmdTmp, nApplyKey);
                }
                SENSOR_PLAIN(31, "====================== set %s (%d,%d) func:%s ia_cmd:%d =====================\n",
                             stKeyCmdTmp.key_name, stKeyCmdTmp.key, stRec.value, stKeyCmdTmp.func_name,
                             stKeyCmdTmp.ia_cmd);
                const int nRet = (this->*stKeyCmdTmp.func)(stKeyCmdTmp.ia_cmd, IA_CMD_OPT_SET, &stRec.value);
                if (0 != nRet) {
                    if (-1 == nRet || -4 == nRet || -5 == nRet) {
                        SENSOR_ERR("set %s (%d,%d) func:%s ia_cmd:%d ~~~failed ia_ret=%d\n", stKeyCmdTmp.key_name,
                                   stKeyCmdTmp.key, stRec.value, stKeyCmdTmp.func_name, stKeyCmdTmp.ia_cmd, nRet);
                    }
                    return -static_cast<int>(stKeyCmdTmp.key);
                }
            }
        }

        if (p_bSave && -1 == setKeyValToCache(nCur, nKey, stRec.value, false)) {
            SENSOR_DBG(
                "SET_KEY_VAL FAILED, m_nCurScheme(%d), p_pKeyval[%d].key(%d), p_pKeyval[%d].value(%d),  maybe "
                "jixin\n",
                nCur, i, nKey, i, stRec.value);
        }
    }
    printf("\n");
    return 0;
}

int ISensorController::setParameter(int key, int value, bool p_bSave)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    SENSOR_DBG("p_Parameters22222222222(%d, %d)\n", key, value);
    KeyVal stRec = {static_cast<u32>(key), static_cast<u32>(value)};
    return applyParameters(&stRec, 1, p_bSave);
}

int ISensorController::setParameters(const std::string& p_Parameters, bool p_bSave)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    SENSOR_DBG("p_Parameters1111111111(%s)\n", p_Parameters.c_str());
    u32 nKeyValNum = 0;
    // The scratch array holds m_nKeyValSum records; groups beyond it are reported and left out.
    const u32 nCapacity = m_pstKeyValTmp ? m_nKeyValSum : 0;
    const u32 nSurplus = keyval_str2st(p_Parameters, m_pstKeyValTmp, &nKeyValNum, nCapacity);
    SENSOR_CHECK(0 == nSurplus, "p_Parameters has %u records more than m_pstKeyValTmp holds(%u)\n", nSurplus,
                 nCapacity);
    return applyParameters(m_pstKeyValTmp, nKeyValNum, p_bSave);
}
