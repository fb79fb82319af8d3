// Test-only view of the controller's private state.
#pragma once

#include "GThread.h"
#include "ISensorController.h"

// Hands the controller's private members to tests, which compiles only because ISensorController
// grants this struct access. Accessors that return a reference let a test write the member in
// place. Those that return a plain pointer give its current value: a test can change what it
// points to but cannot redirect the member. A pointer kept across a release and rebuild of the
// store no longer refers to the live rows, so fetch it again.
struct ISensorControllerTestAccess {
    static SysConfig& sysConf(ISensorController& c) { return c.m_stSysConf; }
    static int& cameraId(ISensorController& c) { return c.m_nCameraID; }
    static QVMutex& mutex(ISensorController& c) { return c.m_objMutex; }
    static GThread* thread(ISensorController& c) { return c.m_pSensorThread; }
    static std::atomic<int>& lastScheme(ISensorController& c) { return c.m_nLastScheme; }
    static std::atomic<int>& curScheme(ISensorController& c) { return c.m_nCurScheme; }
    static std::atomic<int>& paramMode(ISensorController& c) { return c.m_nParamMode; }
    // Rows are indexed by scheme and hold keyValSum records each; the factory row sits right after
    // the user rows.
    static KeyVal** store(ISensorController& c) { return c.m_ppUserKeyVal; }
    // Returned as a reference to the pointer, so a test can install or remove the scratch array
    // that text lists are decoded into.
    static KeyVal*& keyValTmp(ISensorController& c) { return c.m_pstKeyValTmp; }
    static KeyVal* fctKeyVal(ISensorController& c) { return c.m_pFctKeyVal; }
    static u32& keyValSum(ISensorController& c) { return c.m_nKeyValSum; }
    static KeyVal*& lprKeyVal(ISensorController& c) { return c.m_pLprKeyVal; }
    static keycmd* keyCmdMap(ISensorController& c) { return c.m_pKeyCmdMap; }
    static u32& version(ISensorController& c) { return c.m_nVersion; }
    static VideoStreamModule* videoModule(ISensorController& c) { return c.m_pVideoStreamModule; }
    static MachineInfo& machineInfo(ISensorController& c) { return c.m_objMachineInfo; }
    static std::atomic<u32>& status(ISensorController& c) { return c.m_byStatus; }
    static u32& keyCmdSum(ISensorController& c) { return c.m_nKeyCmdSum; }
    static u32& lastSchedule(ISensorController& c) { return c.m_nLastSchedule; }
    static std::atomic<bool>& lprMode(ISensorController& c) { return c.m_bLprMode; }
    static std::atomic<bool>& showWdr(ISensorController& c) { return c.m_bShowWDRFalg; }
    static std::atomic<bool>& scheduleSwitch(ISensorController& c) { return c.m_bScheduleSwitch; }
    static std::atomic<bool>& dnSwitch(ISensorController& c) { return c.m_bDNSwitch; }
    static std::atomic<bool>& limitedIrPower(ISensorController& c) { return c.m_bisLimitedIrPower; }
    static std::atomic<bool>& hasLensId(ISensorController& c) { return c.m_bHasLensId; }
    static std::atomic<bool>& forceShutterCmd(ISensorController& c) { return c.m_bForceShutterCmd; }
    static std::atomic<bool>& thermal(ISensorController& c) { return c.m_bThermal; }
    static std::atomic<bool>& showLdc(ISensorController& c) { return c.m_bShowLDCFlag; }
    static SensorZoomFocusParam& zoomFocus(ISensorController& c) { return c.m_objZoomFocusParam; }
};
using TA = ISensorControllerTestAccess;
