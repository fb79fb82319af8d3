// Direct lens, iris and PTZ commands and the ISP states the host polls. Nothing here is cached.
#include <cstring>

#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "ZoomRatio.h"
#include "ia_ioctrl.h"

namespace {
// One direct ISP command. bLens: on a module without a lens the command is not sent; it succeeds and a
// read yields 0.
struct DirectCmd {
    u32 nCmd;
    u32 nOpt;
    bool bLens;
};

const DirectCmd kZoomIn = {KEY_ZOOM_IN, IA_CMD_OPT_SET, false};
const DirectCmd kZoomOut = {KEY_ZOOM_OUT, IA_CMD_OPT_SET, false};
const DirectCmd kSetZoom = {KEY_MZ_POSITION, IA_CMD_OPT_SET, true};
const DirectCmd kGetZoom = {KEY_MZ_POSITION, IA_CMD_OPT_GET, true};
const DirectCmd kSetPtzRunState = {IA_CMD_PTZ_RUN_STATE, IA_CMD_OPT_SET, true};
const DirectCmd kSetFocus = {KEY_MF_POSITION, IA_CMD_OPT_SET, true};
const DirectCmd kGetFocus = {KEY_MF_POSITION, IA_CMD_OPT_GET, true};
const DirectCmd kSetFocusMode = {KEY_AUTO_FOCUS_MODE, IA_CMD_OPT_SET, false};
const DirectCmd kGetFocusMode = {KEY_AUTO_FOCUS_MODE, IA_CMD_OPT_GET, false};
const DirectCmd kSetDNState = {IA_CMD_DN_STATE, IA_CMD_OPT_SET, false};
const DirectCmd kGetDNState = {IA_CMD_DN_STATE, IA_CMD_OPT_GET, false};
const DirectCmd kGetAFStatistic = {IA_CMD_AF_STATISTIC, IA_CMD_OPT_GET, false};
const DirectCmd kGetWdr = {KEY_WDR_MODE, IA_CMD_OPT_GET, false};
const DirectCmd kSetExposureStrategy = {IA_CMD_EXPOSURE_STRATEGY, IA_CMD_OPT_SET, false};

// A lens motion: a mode set, then the motion command with 1. bModeGates: a failed mode set ends the
// motion with false; otherwise the motion's result alone counts.
struct LensMotion {
    u32 nModeCmd;
    int nModeVal;
    u32 nMotionKey;  // sent with the ISP command the key-command table gives it
    bool bModeGates;
    bool bLens;
};

const int kFocusModeForMotion = 1;

const LensMotion kFocusFar = {KEY_AUTO_FOCUS_MODE, kFocusModeForMotion, KEY_FOCUS_FAR, false, true};
const LensMotion kFocusNear = {KEY_AUTO_FOCUS_MODE, kFocusModeForMotion, KEY_FOCUS_NEAR, false, true};
const LensMotion kIrisUp = {KEY_EXPOSE_MODE, IA_EXPOSE_MODE_IRIS, KEY_IRIS_UP, true, false};
const LensMotion kIrisDown = {KEY_EXPOSE_MODE, IA_EXPOSE_MODE_IRIS, KEY_IRIS_DOWN, true, false};

bool runDirect(ISensorController& c, bool p_bHasLens, const DirectCmd& p_stCmd, int* p_pVal)
{
    if (p_stCmd.bLens && !p_bHasLens) {
        if (IA_CMD_OPT_GET == p_stCmd.nOpt) *p_pVal = 0;
        return true;
    }
    return 0 == c.doIaCmd(p_stCmd.nCmd, p_stCmd.nOpt, p_pVal);
}

bool runMotion(ISensorController& c, bool p_bHasLens, const LensMotion& p_stMotion)
{
    if (p_stMotion.bLens && !p_bHasLens) return true;
    int nMode = p_stMotion.nModeVal;
    const int nModeRet = c.doIaCmd(p_stMotion.nModeCmd, IA_CMD_OPT_SET, &nMode);
    if (p_stMotion.bModeGates && 0 != nModeRet) return false;
    int nStart = 1;
    return 0 == c.doIaCmd(ispCommandOf(p_stMotion.nMotionKey), IA_CMD_OPT_SET, &nStart);
}
}  // namespace

bool ISensorController::focusFar()
{
    return runMotion(*this, m_bHasLensId, kFocusFar);
}
bool ISensorController::focusNear()
{
    return runMotion(*this, m_bHasLensId, kFocusNear);
}
bool ISensorController::irisUp()
{
    return runMotion(*this, m_bHasLensId, kIrisUp);
}
bool ISensorController::irisDown()
{
    return runMotion(*this, m_bHasLensId, kIrisDown);
}

bool ISensorController::zoomIn()
{
    int nStart = 1;
    return runDirect(*this, m_bHasLensId, kZoomIn, &nStart);
}

bool ISensorController::zoomOut()
{
    int nStart = 1;
    return runDirect(*this, m_bHasLensId, kZoomOut, &nStart);
}

bool ISensorController::getZoomValue(int& position, int& ratio)
{
    if (!runDirect(*this, m_bHasLensId, kGetZoom, &position)) return false;
    if (!m_bHasLensId) return true;
    // Beyond the last table position the caller's ratio stays.
    zoomRatioOf(static_cast<u32>(position), ratio);
    return true;
}

bool ISensorController::setZoomValue(int value)
{
    return runDirect(*this, m_bHasLensId, kSetZoom, &value);
}
bool ISensorController::setPTZRunState(int value)
{
    return runDirect(*this, m_bHasLensId, kSetPtzRunState, &value);
}
bool ISensorController::setFocusValue(int value)
{
    return runDirect(*this, m_bHasLensId, kSetFocus, &value);
}
bool ISensorController::getFocusValue(int& value)
{
    return runDirect(*this, m_bHasLensId, kGetFocus, &value);
}
bool ISensorController::setFocusMode(int value)
{
    return runDirect(*this, m_bHasLensId, kSetFocusMode, &value);
}
bool ISensorController::getFocusMode(int& value)
{
    return runDirect(*this, m_bHasLensId, kGetFocusMode, &value);
}
bool ISensorController::setDNState(int value)
{
    return runDirect(*this, m_bHasLensId, kSetDNState, &value);
}
bool ISensorController::getDNState(int& value)
{
    return runDirect(*this, m_bHasLensId, kGetDNState, &value);
}
bool ISensorController::getWDR(int& value)
{
    return runDirect(*this, m_bHasLensId, kGetWdr, &value);
}

bool ISensorController::getAFStatistic(unsigned& value)
{
    return 0 == doIaCmd(kGetAFStatistic.nCmd, kGetAFStatistic.nOpt, &value);
}

bool ISensorController::setExposureStrategy(int& value)
{
    return runDirect(*this, m_bHasLensId, kSetExposureStrategy, &value);
}

bool ISensorController::getCmdExecStatus(int p_nCmd, int& p_nStatus)
{
    return 0 == doIaCmd(static_cast<u32>(p_nCmd), IA_CMD_OPT_GET_EXEC_STATUS, &p_nStatus);
}

bool ISensorController::getCameraVerInf(std::string& p_strVersion)
{
    ia_camera_version_st stVersion;
    memset(&stVersion, 0, sizeof(stVersion));
    if (0 != doIaCmd(IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, &stVersion)) return false;
    // The ISP may fill the whole record without a terminator: take at most one character less.
    p_strVersion.assign(stVersion.text, strnlen(stVersion.text, sizeof(stVersion.text) - 1));
    return true;
}
