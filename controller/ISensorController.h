// The image-sensor controller of one camera channel.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "QVMutex.h"
#include "SensorDebug.h"
#include "SensorExport.h"
#include "SensorKeys.h"
#include "SensorTypes.h"
#include "VideoStreamModule.h"

// The host's thread class (GThread.h); the controller holds one by pointer.
class GThread;

// Process-wide show-beaway flag of the UI style, shared by all channels.
extern SENSOR_API std::atomic<bool> g_bShoWBeawayFalg;
SENSOR_API void setshowBeawayFalg(bool p_bShow);
SENSOR_API bool getshowBeawayFalg();

struct ControllerCaches;

class SENSOR_API ISensorController {
public:
    // Status bits of m_byStatus.
    enum : u32 {
        STATUS_INITIALISING = 0x01,
        STATUS_UNINITIALISING = 0x02,
        STATUS_INITIALISED = 0x04,
        STATUS_RESETTING = 0x08,
        STATUS_REVERTING = 0x10,
        STATUS_SWITCHING = 0x20,
        STATUS_BUSY = 0x39,         // user and shutter commands are dropped
        STATUS_HOLD_SWITCH = 0x38,  // scheme changes wait
    };

    // Results of flush beside 0 and the schedule codes 505 to 507.
    enum : int {
        RESULT_NOT_SAVED = 508,  // the row did not reach flash; a check names the file and errno
    };

    ISensorController();
    ~ISensorController();
    ISensorController(const ISensorController&) = delete;
    ISensorController& operator=(const ISensorController&) = delete;

    // --- object, channel and flags ---
    void setChannelID(int p_nChannelID);
    void setVideoStreamModule(const VideoStreamModule* p_pModule);
    int getSensorType();
    bool getSensorStatus();
    int paramCheck();
    void printDebugMsg();
    void setShowWDRFalg(bool p_bShow);
    bool getShowWDRFalg(bool& p_bShow);
    void setShowBeawayFalg(bool p_bShow);
    bool getShowBeawayFalg(bool& p_bShow);
    int getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);
    int setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);

    // --- value cache ---
    int setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bAnyScheme);
    int getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nVal);
    bool isKeyValSame(const KeyVal& p_stKeyVal);

    // --- bring-up ---
    bool init(const ModuleConfigure& p_objConfigure);
    void uinit();
    // The scheme store: p_nSchemeSum user rows plus the factory row copied from p_pFctKeyVal.
    void buildSchemeStore(const KeyVal* p_pFctKeyVal, u32 p_nKeyValSum, u32 p_nSchemeSum);
    void releaseSchemeStore();
    // The key-command map: m_nKeyCmdSum rows allocated, the table written, m_nKeyCmdSum set to its row count.
    void buildKeyCmdMap();
    void releaseKeyCmdMap();

    // --- key-command map and apply loop ---
    int findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stRow);
    // Applies the records in order and, with p_bSave, keeps them in the current scheme.
    int setParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave);
    int setParameter(int key, int value, bool p_bSave);
    int setParameters(const std::string& p_Parameters, bool p_bSave);

    // --- handlers ---
    int doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int notifyToVideo(int key, int value);
    // doIaCmd for a 32-bit value whose command may be a record command: the ISP works on a buffer large
    // enough for any record, and the value is its first word.
    int doIaCmdWord(u32 p_nKey, u32 p_nDir, void* p_pVal);

    // --- queries ---
    bool getParameter(int key, int& value);
    bool parseSensorParameter(const std::string& text, std::vector<std::string>& fields);
    bool getParameters(const std::string& p_strIds, std::string& out);
    bool getAllParameters(std::string& out);
    int SensorCheck(std::string& text);
    bool getSensorParamRange(int p_nCmd, int& nDefault, std::string& strParamRange);

    // --- typed accessors ---
    bool getDNMode(int& value);
    bool setDNMode(int value);
    bool getWDRSwitch(int& value);
    bool setWDRSwitch(int& value);
    bool getWDRStrength(int& value);
    bool setWDRStrength(int& value);
    bool getHLCSwitch(int& value);
    bool setHLCSwitch(int& value);
    bool getHLCStrength(int& value);
    bool setHLCStrength(int& value);
    bool getBLCSwitch(int& value);
    bool setBLCSwitch(int& value);
    bool getBLCStrength(int& value);
    bool setBLCStrength(int& value);
    bool getDefogSwitch(int& value);
    bool setDefogSwitch(int& value);
    bool getDefogStrength(int& value);
    bool setDefogStrength(int& value);
    bool get2DSwitch(int& value);
    bool set2DSwitch(int& value);
    bool get2DMode(int& value);
    bool set2DMode(int& value);
    bool get2DAutoMaxStrength(int& value);
    bool set2DAutoMaxStrength(int& value);
    bool get2DManualMaxStrength(int& value);
    bool set2DManualMaxStrength(int& value);
    bool get3DSwitch(int& value);
    bool set3DSwitch(int& value);
    bool get3DMode(int& value);
    bool set3DMode(int& value);
    bool get3DAutoMaxStrength(int& value);
    bool set3DAutoMaxStrength(int& value);
    bool get3DManualMaxStrength(int& value);
    bool set3DManualMaxStrength(int& value);
    bool getBeaway(int& value);
    bool setBeaway(int& value);
    bool getMirrorValue(int& value);
    bool setMirrorMode(int value);

    // --- schemes and the sensor thread ---
    int switch_to(int p_nScheme, bool p_bFull);
    int LPR_switch_to(int p_nScheme);
    bool setParamScheme(int p_nScheme);
    bool getParamScheme(int& p_nScheme);
    bool setParamMode(int p_nMode);
    bool getParamMode(int& p_nMode);
    int judgeCurScheme(int& nScheme, int& nSchedule);
    int sensorThread();

    // --- restore and reset ---
    int flush();
    bool resetToLastParameters();
    int restore(int p_nKey);
    bool restoreAeMode();
    bool resetParameters();

    // --- UI files ---
    std::string getUIStyleFile();
    std::string getUICommonFile(int p_nId);
    std::string getUILanguageFile(int p_nId);

    // --- lens, iris and PTZ ---
    bool focusFar();
    bool focusNear();
    bool irisUp();
    bool irisDown();
    bool zoomIn();
    bool zoomOut();
    bool getZoomValue(int& position, int& ratio);
    bool setZoomValue(int value);
    bool setPTZRunState(int value);
    bool setFocusValue(int value);
    bool getFocusValue(int& value);
    bool setFocusMode(int value);
    bool getFocusMode(int& value);
    bool setDNState(int value);
    bool getDNState(int& value);
    bool getAFStatistic(unsigned& value);
    bool getWDR(int& value);
    bool setExposureStrategy(int& value);
    bool getCmdExecStatus(int p_nCmd, int& p_nStatus);
    bool getCameraVerInf(std::string& p_strVersion);
    bool sync_fov();

    // --- shutter stepping ---
    bool getShutterValue(int& position);
    bool setShutterValue(int position);
    bool shutterUp();
    bool shutterDown();

    // --- lights and lens state ---
    bool getIRSwitch(int& value);
    bool getWhiteSwitch(int& value);
    bool setIRSwitch(int value);
    bool setWhiteSwitch(int value);
    bool setWhiteMode(int value);
    bool getWhiteMode(int& value);
    bool setLightType(int value);
    bool getLightType(int& value);
    bool getIrisValue(int& value);
    bool setIrisValue(int value);
    bool getHeatStatus(bool& status);
    bool getTempValue(int& value);
    bool setIrLedInfo(void* p_pInfo);

    // Pending pass-through key command (8104) and the channel whose sensor thread must serve it; -1 none.
    static std::atomic<int> m_nPassKeycmd;
    static std::atomic<int> m_nChanneldDosomething;

private:
    friend struct ISensorControllerTestAccess;

    // Scheme file of row p_nScheme of this channel, formatted into p_szPath.
    void formatSchemeFileName(u32 p_nScheme, char* p_szPath, unsigned p_nSize) const;
    // Row p_nScheme of the store, or null when there is no such row.
    KeyVal* schemeRow(u32 p_nScheme) const;
    // Runs the shell command that deletes this channel's scheme files (rows 0 to 3, or every thermal file).
    void deleteSchemeFiles();
    // True while init's arrays are held: uinit releases them once, however often it is called.
    bool holdsChannelResources() const;
    // Reads row p_nScheme's file into m_pstKeyValTmp over a copy of the cached row.
    void loadSchemeFileToTmp(u32 p_nScheme);
    // The apply loop of setParameters, for callers that already hold m_objMutex.
    int applyParameters(KeyVal* p_pKeyval, u32 p_nKeyValNum, bool p_bSave);
    // The sensor pass's choice and switch by day/night state, schedule or LPR regime; under m_objMutex.
    void switchByMode();
    bool isBusy() const { return 0 != (m_byStatus.load() & STATUS_BUSY); }
    bool isSwitchHeld() const { return 0 != (m_byStatus.load() & STATUS_HOLD_SWITCH); }
    void setStatus(u32 p_nBits) { m_byStatus.fetch_or(p_nBits); }
    void clearStatus(u32 p_nBits) { m_byStatus.fetch_and(~p_nBits); }
    // Cached value of p_nKey in the current row, or p_nDefault when absent.
    u32 cachedValue(u32 p_nKey, u32 p_nDefault);

    SysConfig m_stSysConf;
    int m_nCameraID;
    QVMutex m_objMutex;
    GThread* m_pSensorThread;
    std::atomic<int> m_nLastScheme;
    std::atomic<int> m_nCurScheme;
    std::atomic<int> m_nParamMode;
    KeyVal** m_ppUserKeyVal;
    KeyVal* m_pstKeyValTmp;
    KeyVal* m_pFctKeyVal;
    u32 m_nKeyValSum;
    KeyVal* m_pLprKeyVal;
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    std::atomic<u32> m_byStatus;
    u32 m_nKeyCmdSum;
    u32 m_nLastSchedule;
    // The flags below are written by init, uinit and a factory reset while host threads (direct lens calls,
    // accessors) and the sensor thread may read them.
    std::atomic<bool> m_bLprMode;
    std::atomic<bool> m_bShowWDRFalg;
    std::atomic<bool> m_bScheduleSwitch;
    std::atomic<bool> m_bDNSwitch;
    std::atomic<bool> m_bisLimitedIrPower;
    std::atomic<bool> m_bHasLensId;
    std::atomic<bool> m_bForceShutterCmd;
    std::atomic<bool> m_bThermal;
    std::atomic<bool> m_bShowLDCFlag;
    // The module id getSensorType answers, kept apart from m_stSysConf, which a factory reset clears and
    // refills while host threads ask.
    std::atomic<int> m_nSensorType;
    // A setChannelID the device refused: init brings nothing up until a valid channel is set.
    std::atomic<bool> m_bChannelRefused;
    SensorZoomFocusParam m_objZoomFocusParam;
    // The lock flag of m_objZoomFocusParam as every ISP command reads it, from any thread.
    std::atomic<bool> m_bZoomFocusLocked;
    // Key positions in the scheme rows and the key-command map, and what parsing the styles gave.
    ControllerCaches* m_pCaches = nullptr;
    int rowKeyPos(u32 p_nScheme, const KeyVal* p_pRow, u32 p_nKey);
    void indexRow(u32 p_nScheme);
};
