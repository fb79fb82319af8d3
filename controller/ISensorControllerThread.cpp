// One pass of the sensor thread: pacing, the pending field-of-view request, and the automatic scheme
// switch by day/night state, by schedule, or in the LPR regime.
#include "ISensorController.h"
#include "QuorvelTime.h"

namespace {
// m_nLastSchedule: the LPR regime's last switch was made outside (0) or inside (1) a schedule window.
const u32 kLastOutsideWindow = 0;
const u32 kLastInsideWindow = 1;

const int kNoRequest = -1;
}  // namespace

int ISensorController::sensorThread()
{
    // A factory reset runs the direct pass of init: it must neither wait nor switch.
    if (0 == (m_byStatus.load() & STATUS_RESETTING)) QuorvelTime::wait(QuorvelTime(1, 0));

    if (m_nChanneldDosomething.load() == m_nCameraID) {
        if (static_cast<int>(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV) == m_nPassKeycmd.load()) sync_fov();
        m_nPassKeycmd = kNoRequest;
        m_nChanneldDosomething = kNoRequest;
    }

    if (0 == m_nParamMode.load()) return 0;
    if (!m_bDNSwitch.load() && !m_bScheduleSwitch.load()) return 0;

    // The choice reads the scheme rows and the switch writes them, as the locked public operations do, so
    // both run under m_objMutex, but only when it is free: a reset holds it while it stops this thread.
    // Bits first: a reset's direct pass runs on the thread that holds the mutex and must not try it.
    if (isSwitchHeld()) return 0;
    if (!m_objMutex.TryLock(__FILE__, __LINE__)) return 0;
    if (!isSwitchHeld()) switchByMode();
    m_objMutex.Unlock(__FILE__, __LINE__);
    return 0;
}

void ISensorController::switchByMode()
{
    auto dayNightScheme = [this]() -> int {
        int nState = 0;  // a failed read leaves day
        getDNState(nState);
        return 0 != nState ? 1 : 0;
    };

    if (m_bDNSwitch.load()) {
        const int nScheme = dayNightScheme();
        if (nScheme != m_nCurScheme.load()) switch_to(nScheme, false);
        return;
    }

    int nScheme = 0;
    int nSchedule = 0;
    judgeCurScheme(nScheme, nSchedule);

    if (!m_bLprMode) {
        if (nScheme != m_nCurScheme.load()) switch_to(nScheme, false);
        return;
    }

    if (1 == nSchedule) {
        if (kLastInsideWindow == m_nLastSchedule && nScheme == m_nCurScheme.load()) return;
        // Coming from the day/night regime (or starting), the applied values are not the stored row's.
        switch_to(nScheme, kLastInsideWindow != m_nLastSchedule);
        m_nLastSchedule = kLastInsideWindow;
        return;
    }

    nScheme = dayNightScheme();
    if (kLastOutsideWindow == m_nLastSchedule && nScheme == m_nCurScheme.load()) return;
    LPR_switch_to(nScheme);
    m_nLastSchedule = kLastOutsideWindow;
}
