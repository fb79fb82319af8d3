// Handlers that send several cached keys as one ISP record, and the mirror/beaway pair that act on each other.
#include "ISensorController.h"
#include "SensorDiag.h"
#include "ia_ioctrl.h"

namespace {
// A nonzero beaway setting exchanges the mirror values 1 and 2.
u32 mirrorUnderBeaway(u32 p_nMirror, u32 p_nBeaway)
{
    if (0 == p_nBeaway) return p_nMirror;
    if (1 == p_nMirror) return 2;
    if (2 == p_nMirror) return 1;
    return p_nMirror;
}
}  // namespace

int ISensorController::doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    const u32 nVal = *static_cast<u32*>(p_pVal);
    // Every field starts from the current scheme (0 when a key is missing), so the record is never undefined.
    dn_thr_st stThr;
    stThr.d2n_thr = cachedValue(KEY_DTN_THR, 0);
    stThr.n2d_thr = cachedValue(KEY_NTD_THR, 0);
    stThr.dn_sensitivity = cachedValue(KEY_DN_SENSITIVITY, 0);
    if (KEY_DTN_THR == p_nKey) {
        stThr.d2n_thr = nVal;
    } else if (KEY_NTD_THR == p_nKey) {
        stThr.n2d_thr = nVal;
    } else if (KEY_DN_SENSITIVITY == p_nKey) {
        stThr.dn_sensitivity = nVal;
    }
    SENSOR_PLAIN(0, "m_nCurScheme(%u) dn_thr_st.d2n_thr(%u) dn_thr_st.n2d_thr(%u)  dn_thr_st.dn_sensitivity(%u)\n",
                 static_cast<u32>(m_nCurScheme.load()), stThr.d2n_thr, stThr.n2d_thr, stThr.dn_sensitivity);
    const int nRet = doIaCmd(p_nKey, p_nDir, &stThr);
    // A revert pushes a whole scheme; a rejected threshold must not stop it.
    if (0 != (m_byStatus.load() & STATUS_REVERTING)) return 0;
    return nRet;
}

int ISensorController::doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    const u32 nVal = *static_cast<u32*>(p_pVal);
    dn_time_st stTime;
    stTime.d2n_hour = cachedValue(KEY_DTN_H, 0);
    stTime.d2n_min = cachedValue(KEY_DTN_M, 0);
    stTime.n2d_hour = cachedValue(KEY_NTD_H, 0);
    stTime.n2d_min = cachedValue(KEY_NTD_M, 0);
    if (KEY_DTN_H == p_nKey) {
        stTime.d2n_hour = nVal;
    } else if (KEY_DTN_M == p_nKey) {
        stTime.d2n_min = nVal;
    } else if (KEY_NTD_H == p_nKey) {
        stTime.n2d_hour = nVal;
    } else {
        stTime.n2d_min = nVal;
    }
    SENSOR_PLAIN(0,
                 "m_nCurScheme(%u) dn_time_st.d2n_hour(%u) dn_time_st.d2n_min(%u) dn_time_st.n2d_hour(%u) "
                 "dn_time_st.n2d_min(%u) \n",
                 static_cast<u32>(m_nCurScheme.load()), stTime.d2n_hour, stTime.d2n_min, stTime.n2d_hour,
                 stTime.n2d_min);
    return doIaCmd(p_nKey, p_nDir, &stTime);
}

int ISensorController::doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // The caller's value stays as the user set it; only what is sent is exchanged.
    u32 nMirror = mirrorUnderBeaway(*static_cast<u32*>(p_pVal), cachedValue(KEY_BEAWAY, 0));
    SENSOR_CHECK(0 == notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(nMirror)), "");
    return doIaCmd(p_nKey, p_nDir, &nMirror);
}

int ISensorController::doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    if (!getshowBeawayFalg()) {
        *static_cast<u32*>(p_pVal) = 0;
        return 0;
    }
    u32 nBeaway = *static_cast<u32*>(p_pVal);
    u32 nMirror = mirrorUnderBeaway(cachedValue(KEY_MIRROR, 0), nBeaway);
    SENSOR_CHECK(0 == notifyToVideo(IA_CMD_UI_MIRROR, static_cast<int>(nMirror)), "");
    SENSOR_CHECK(0 == notifyToVideo(static_cast<int>(p_nKey), static_cast<int>(nBeaway)), "");
    doIaCmd(IA_CMD_UI_MIRROR, p_nDir, &nMirror);
    return doIaCmd(p_nKey, p_nDir, &nBeaway);
}
