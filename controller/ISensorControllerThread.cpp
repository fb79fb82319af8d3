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

    // The switch touches what the locked public operations change, so it runs under m_objMutex, but only
    // when the mutex is free: a reset holds it while it stops this thread. A busy mutex defers to a later pass.
    auto switchExclusive = [this](auto&& doSwitch) -> bool {
        // Bits first: a reset's direct pass runs on the thread that holds the mutex and must not try it.
        if (isSwitchHeld()) return false;
        if (!m_objMutex.TryLock(__FILE__, __LINE__)) return false;
        const bool bFree = !isSwitchHeld();
        if (bFree) doSwitch();
        m_objMutex.Unlock(__FILE__, __LINE__);
        return bFree;
    };
    auto dayNightScheme = [this]() -> int {
        int nState = 0;  // a failed read leaves day
        getDNState(nState);
        return 0 != nState ? 1 : 0;
    };

    if (m_bDNSwitch.load()) {
        const int nScheme = dayNightScheme();
        if (nScheme != m_nCurScheme.load()) switchExclusive([&] { switch_to(nScheme, false); });
        return 0;
    }
    if (!m_bScheduleSwitch.load()) return 0;

    int nScheme = 0;
    int nSchedule = 0;
    judgeCurScheme(nScheme, nSchedule);

    if (!m_bLprMode) {
        if (nScheme != m_nCurScheme.load()) switchExclusive([&] { switch_to(nScheme, false); });
        return 0;
    }

    if (1 == nSchedule) {
        if (kLastInsideWindow == m_nLastSchedule && nScheme == m_nCurScheme.load()) return 0;
        // Coming from the day/night regime (or starting), the applied values are not the stored row's.
        const bool bFull = kLastInsideWindow != m_nLastSchedule;
        if (switchExclusive([&] { switch_to(nScheme, bFull); })) m_nLastSchedule = kLastInsideWindow;
        return 0;
    }

    nScheme = dayNightScheme();
    if (kLastOutsideWindow == m_nLastSchedule && nScheme == m_nCurScheme.load()) return 0;
    if (switchExclusive([&] { LPR_switch_to(nScheme); })) m_nLastSchedule = kLastOutsideWindow;
    return 0;
}
