// The ISP gate, the simple handlers and the notification path to the video module.
#include <cstring>

#include "ISensorController.h"
#include "ia_ioctrl.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"
#include "SensorDeviceTypes.h"

namespace {
// The video module's channel for a device type that numbers its thermal sensor 1.
const int kVideoChannelOne = 1;

int valueAt(const void* p_pVal)
{
    return *static_cast<const int*>(p_pVal);
}

// Larger than any record the ISP reads or writes for one command (the biggest is the 276-byte range record).
const unsigned kIspRecordRoom = 512;
}  // namespace

int ISensorController::doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    if (m_bZoomFocusLocked.load() && isLensLockedCommand(p_nKey)) return 0;
    return ia_ioctrl_v2(m_nCameraID - 1, static_cast<ia_cmd_e>(p_nKey), static_cast<int>(p_nDir), p_pVal);
}

int ISensorController::doIaCmdWord(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    union {
        int nWord;
        unsigned char abyRecord[kIspRecordRoom];
    } uBuf;
    memset(&uBuf, 0, sizeof(uBuf));
    uBuf.nWord = valueAt(p_pVal);
    const int nRet = doIaCmd(p_nKey, p_nDir, &uBuf);
    *static_cast<int*>(p_pVal) = uBuf.nWord;
    return nRet;
}

int ISensorController::doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    if (m_bForceShutterCmd) {
        m_bForceShutterCmd = false;
        return doIaCmd(p_nKey, p_nDir, p_pVal);
    }
    if (isBusy()) return 0;
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    if (isBusy()) return 0;
    if (KEY_AUTO_FOCUS_ONCE == p_nKey) {
        if (!m_bHasLensId) return 0;
        // The visible sensor only starts a focus run for a nonzero request.
        if (!m_bThermal && 0 == valueAt(p_pVal)) return 0;
    }
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIoCrtl(u32 p_nKey, u32 /*p_nDir*/, void* /*p_pVal*/)
{
    if (KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV == p_nKey) {
        // Served by channel 1's sensor thread, whichever channel received the key. The command is written
        // before the channel so that a pass which sees its channel also sees the command.
        m_nPassKeycmd = static_cast<int>(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV);
        m_nChanneldDosomething = 1;
    }
    return 0;
}

int ISensorController::test_debugParam(u32 p_nKey, u32 /*p_nDir*/, void* p_pVal)
{
    notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal));
    return 0;
}

int ISensorController::doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    if (!m_bShowWDRFalg) {
        *static_cast<int*>(p_pVal) = 0;
        return 0;
    }
    notifyToVideo(KEY_WDR_MODE_CHANGING, 0);
    const int nRet = notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal));
    SENSOR_CHECK(0 == doIaCmd(p_nKey, p_nDir, p_pVal), "");
    notifyToVideo(KEY_WDR_MODE_CHANGING, 1);
    return nRet;
}

int ISensorController::doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    SENSOR_CHECK(0 == doIaCmd(p_nKey, p_nDir, p_pVal), "");
    return notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal));
}

int ISensorController::doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    SENSOR_CHECK(0 == notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal)), "");
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIaCmd_PanoTuning(u32 p_nKey, u32 /*p_nDir*/, void* p_pVal)
{
    SENSOR_CHECK(0 == notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal)), "");
    return 0;
}

int ISensorController::notifyToVideo(int key, int value)
{
    if (nullptr == m_pVideoStreamModule) return 0;
    const DeviceTypeFacts* pFacts = deviceTypeFacts(m_objMachineInfo.getDeviceType());
    const int nChannel = (pFacts && pFacts->bVideoChannelOne) ? kVideoChannelOne : m_nCameraID;
    return m_pVideoStreamModule->notifySensorParam(nChannel, key, value);
}
