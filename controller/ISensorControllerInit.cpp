// Bringing a channel up (init) and down (uinit).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GThread.h"
#include "HostSystem.h"
#include "ISensorController.h"
#include "ControllerCaches.h"
#include "SensorDiag.h"
#include "SensorDeviceTypes.h"
#include "SensorFile.h"
#include "SensorFileInternal.h"
#include "SensorKeyVal.h"
#include "SensorPaths.h"
#include "VideoStreamModule.h"
#include "sensor.h"

namespace {
const int kDeleteTimeoutSec = 30;
// Rows of a visible channel that the removal pattern sensor%d_[0-3].cfg covers.
const u32 kDeletedSchemeRows = 4;
const unsigned kPathSize = 256;
// Room of the factory and LPR arrays. The same at every bring-up (the map build lowers m_nKeyCmdSum to its
// row count), so a style of up to SCHEME_ROW_CAPACITY elements gives the same scheme layout after a re-initialisation.
const u32 kSchemeCapacity = SCHEME_ROW_CAPACITY;

const char* const kLimitedIrPowerMarker = "(isInfrared=17)";
const char* const kInfraredMarkers[] = {"(isInfrared=0)", "(isInfrared=1)"};
const char* const kLensIdField = "lensId";

// The LPR camera's night scheme (row 1) starts from the factory set with these values.
struct KeyOverride {
    u32 key;
    u32 value;
};
const KeyOverride kLprScheme1Overrides[] = {
    {KEY_DN_MODE, 0},    {KEY_MAX_SHUTTER, 18}, {KEY_MIN_SHUTTER, 20},
    {KEY_METER_AREA, 1}, {KEY_IR_MODE, 2},      {KEY_IR_MANUAL_STRG_NEAR, 40},
};
const u32 kLprOverrideScheme = 1;

// Scheme modes held by key 8000 of row 0.
const u32 kSchemeModeSchedule = 1;
const u32 kSchemeModeDayNight = 2;

// Streams this small on these chips cannot show the beaway items.
const char* const kBeawayLimitedModels[] = {"Hi3516AV200", "Hi3516AV200Thermal"};
const int kBeawayLimitedEncoderType = 1;
const int kBeawayMaxLimitedHeight = 255;

// A lensId field names a lens when its number after "=" is nonzero and a ")" closes it.
bool detailNamesLens(const char* p_szDetail)
{
    const char* pName = strstr(p_szDetail, kLensIdField);
    if (nullptr == pName) return false;
    const char* pEqual = strchr(pName, '=');
    if (nullptr == pEqual) return false;
    if (nullptr == strchr(pEqual, ')')) return false;
    return 0 != atoi(pEqual + 1);
}

bool detailNamesInfrared(const char* p_szDetail)
{
    for (const char* szMarker : kInfraredMarkers)
        if (strstr(p_szDetail, szMarker)) return true;
    return false;
}

bool isBeawayLimitedModel(const std::string& p_strModel)
{
    for (const char* szModel : kBeawayLimitedModels)
        if (p_strModel == szModel) return true;
    return false;
}

void applyOverrides(KeyVal* p_pRow, u32 p_nCount)
{
    for (const KeyOverride& stOverride : kLprScheme1Overrides) {
        const int nPos = findKeyVal(p_pRow, p_nCount, stOverride.key);
        if (nPos >= 0) p_pRow[nPos].value = stOverride.value;
    }
}
}  // namespace

bool ISensorController::deleteSchemeFiles(u32 p_nSchemeSum)
{
    char szCmd[kPathSize];
    memset(szCmd, 0, sizeof(szCmd));
    if (m_bThermal)
        snprintf(szCmd, sizeof(szCmd), "%s", kDeleteThermalSchemeFiles);
    else
        snprintf(szCmd, sizeof(szCmd), kDeleteSchemeFilesFormat, m_nCameraID);
    const int nRet = sy_system(szCmd, kDeleteTimeoutSec);
    bool bRemoved = SENSOR_CHECK(0 == nRet, "cmd(%s) answered %d\n", szCmd, nRet);

    // The command's pattern covers rows 0 to 3 of a visible channel and every row of a thermal one.
    const u32 nCovered = m_bThermal ? p_nSchemeSum : std::min<u32>(p_nSchemeSum, kDeletedSchemeRows);
    char szPath[kPathSize];
    for (u32 b = 0; b < nCovered; ++b) {
        memset(szPath, 0, sizeof(szPath));
        formatSchemeFileName(b, szPath, sizeof(szPath));
        if (!SENSOR_CHECK(!hostFileExists(szPath), "file_name(%s) is still there after cmd(%s)\n", szPath, szCmd))
            bRemoved = false;
    }
    return bRemoved;
}

namespace {
void holdDebugWatch(ControllerCaches& p_objCaches)
{
    if (!p_objCaches.bHoldsDebugWatch) sensordiag::holdDebugFileWatch();
    p_objCaches.bHoldsDebugWatch = true;
}

void releaseDebugWatch(ControllerCaches& p_objCaches)
{
    if (p_objCaches.bHoldsDebugWatch) sensordiag::releaseDebugFileWatch();
    p_objCaches.bHoldsDebugWatch = false;
}
}  // namespace

bool ISensorController::holdsChannelResources() const
{
    return m_ppUserKeyVal || m_pKeyCmdMap || m_pstKeyValTmp || m_pLprKeyVal;
}

bool ISensorController::init(const ModuleConfigure& p_objConfigure)
{
    // A channel the device does not have names no file and no ISP channel: nothing is brought up.
    if (!SENSOR_CHECK(!m_bChannelRefused, "channel refused by setChannelID, m_nCameraID(%d) kept\n", m_nCameraID))
        return false;
    // The host never brings a running channel up twice; if it does, release the first bring-up cleanly.
    if (getSensorStatus() && holdsChannelResources()) uinit();
    holdDebugWatch(*m_pCaches);

    char szPath[kPathSize];
    memset(szPath, 0, sizeof(szPath));
    setStatus(STATUS_INITIALISING);
    clearStatus(STATUS_INITIALISED);

    // Without these files the checks below fail one after another without naming the cause: name it first.
    for (const char* szFile : {kMachineInfoFile, kModuleConfigFile})
        if (!hostFileExists(szFile))
            SENSOR_NOTICE("warning: %s is missing; the checks that follow come from it\n", szFile);

    // A power cut during a save leaves its temporary behind: the files this channel writes are cleared of them.
    snprintf(szPath, sizeof(szPath), kMergedStyleFileFormat, m_nCameraID);
    removeStaleTemporaries(szPath);
    removeStaleVersionTemporaries();

    SENSOR_CHECK(0 == initSysConf(m_nCameraID, p_objConfigure, &m_stSysConf), "");
    m_nSensorType = static_cast<int>(m_stSysConf.moduleConfig.nModuleId);

    KeyVal* pFctKeyVal = new KeyVal[kSchemeCapacity]();
    m_pLprKeyVal = new KeyVal[kSchemeCapacity]();

    SENSOR_CHECK(0 == getFctData(m_nCameraID, m_stSysConf.szUIStyle, pFctKeyVal, &m_nKeyValSum, m_bShowWDRFalg,
                                 m_bShowLDCFlag, kSchemeCapacity, &m_pCaches->objMergedStyle),
                 "m_nKeyValSum(%d)\n", m_nKeyValSum);

    // Every user row starts as the factory set, so a short or missing file leaves factory values.
    buildSchemeStore(pFctKeyVal, m_nKeyValSum, m_stSysConf.nSchemeSum);
    delete[] pFctKeyVal;
    const u32 nSchemeSum = m_stSysConf.nSchemeSum;

    u32 nStoredVersion = 0;
    if (0 != getVersion(&nStoredVersion) || nStoredVersion != m_nVersion) {
        SENSOR_WARN(
            "check the sensor version,   local(%u) --> libdraxil.so(%u), source the cmd: rm -rf "
            "/mnt/mtd/code/config*/sensor*\n",
            nStoredVersion, m_nVersion);
        deleteSchemeFiles(0);
    }

    MachineInfo objMachineInfo;
    SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachineInfo);
    DeviceType objDeviceType;
    objDeviceType.setDeviceTypeId(objMachineInfo.getDeviceType());
    const char* szDetail = m_stSysConf.moduleConfig.szDetail;
    if (strstr(szDetail, kLimitedIrPowerMarker)) {
        printf("#### m_bisLimitedIrPower is true!\n");
        m_bisLimitedIrPower = true;
    }
    if (!detailNamesLens(szDetail)) m_bHasLensId = false;
    const DeviceTypeFacts* pTypeFacts = deviceTypeFacts(objDeviceType.getDeviceTypeId());
    if (pTypeFacts && pTypeFacts->bLprRegime && !detailNamesInfrared(szDetail)) m_bLprMode = true;

    m_nUnwrittenSchemeFiles = 0;
    for (u32 b = 0; b < nSchemeSum; ++b) {
        formatSchemeFileName(b, szPath, sizeof(szPath));
        removeStaleTemporaries(szPath);
        if (!hostFileExists(szPath)) {
            if (m_bLprMode && kLprOverrideScheme == b) {
                memcpy(m_pLprKeyVal, m_pFctKeyVal, sizeof(KeyVal) * m_nKeyValSum);
                applyOverrides(m_pLprKeyVal, m_nKeyValSum);
                if (0 != keyValToFile(szPath, m_pLprKeyVal, m_nKeyValSum)) ++m_nUnwrittenSchemeFiles;
            } else {
                // Scheme 0 of a new file set starts without a scheme mode; the factory row keeps that 0.
                if (!m_bLprMode && 0 == b) setKeyValToCache(nSchemeSum, KEY_SCHEME_MODE, 0, true);
                if (0 != keyValToFile(szPath, m_pFctKeyVal, m_nKeyValSum)) ++m_nUnwrittenSchemeFiles;
            }
        }
        keyValFromFileAligned(szPath, schemeRow(b), m_nKeyValSum);

        u32 nMode = 0;
        if (0 == b && getKeyValFromCache(0, KEY_SCHEME_MODE, nMode) >= 0) {
            m_bScheduleSwitch = kSchemeModeSchedule == nMode;
            m_bDNSwitch = kSchemeModeDayNight == nMode;
        }
    }

    SENSOR_CHECK(0 == setVersion(m_nVersion), "m_nVersion(%d)\n", m_nVersion);

    buildKeyCmdMap();
    m_pstKeyValTmp = new KeyVal[m_nKeyValSum]();

    if (!m_bDNSwitch && !m_bScheduleSwitch) switch_to(0, false);
    // The direct pass picks and applies the scheme of the schedule and day/night modes.
    sensorThread();

    SENSOR_CHECK(m_pSensorThread->start(), "");

    m_bShowWDRFalg = true;
    m_bShowLDCFlag = false;
    setshowBeawayFalg(true);
    // Without a video module the stream and WDR facts are unknown: the flags keep their defaults.
    if (m_pVideoStreamModule) {
        std::vector<AVStreamParam> vecStreams;
        m_pVideoStreamModule->getAVStreamParams(vecStreams);
        const bool bLimitedModel = isBeawayLimitedModel(objMachineInfo.getHardwareModel());
        for (const AVStreamParam& objStream : vecStreams) {
            if (bLimitedModel && kBeawayLimitedEncoderType == objStream.getVideoEncoderType() &&
                objStream.getVideoHeight() <= kBeawayMaxLimitedHeight)
                setshowBeawayFalg(false);
        }

        LimitedFramesWDRModeParam objWdr;
        m_pVideoStreamModule->getLimitedFramesWDRModeParam(m_nCameraID, objWdr);
        if (0 == objWdr.getLimitFramesModeId() && 1 == objWdr.getLimitWdr()) m_bShowWDRFalg = false;
        if (0 != objWdr.getLDCSupport() && 0 != objWdr.getLDCSwitch()) m_bShowLDCFlag = true;
    }

    setStatus(STATUS_INITIALISED);
    clearStatus(STATUS_INITIALISING);
    SENSOR_DBG("ISensorController::initSensor  success\n");
    return true;
}

void ISensorController::uinit()
{
    // Bit 0x04 stays set after a shutdown, so the held arrays tell whether there is anything to release.
    if (!getSensorStatus() || !holdsChannelResources()) {
        releaseDebugWatch(*m_pCaches);
        return;
    }

    m_bForceShutterCmd = true;
    setStatus(STATUS_UNINITIALISING);

    SENSOR_CHECK(m_pSensorThread->stop(), "");

    delete[] m_pstKeyValTmp;
    m_pstKeyValTmp = nullptr;
    releaseKeyCmdMap();
    releaseSchemeStore();
    delete[] m_pLprKeyVal;
    m_pLprKeyVal = nullptr;

    uinitSysConf(&m_stSysConf);
    // The texts are freed; keep no dangling pointer to them. The module copy stays for a factory reset.
    m_stSysConf.szUIStyle = nullptr;

    m_nParamMode = 1;
    m_nLastScheme = -1;
    m_nCurScheme = -1;
    m_nKeyValSum = 0;
    m_ppUserKeyVal = nullptr;
    m_pFctKeyVal = nullptr;
    // The next bring-up draws the factory set as a power-up does, with the UI flags at their construction
    // values: the scheme layout, and so the files written with it, must not depend on the last run.
    m_bShowWDRFalg = true;
    m_bShowLDCFlag = true;
    clearStatus(STATUS_UNINITIALISING);
    releaseDebugWatch(*m_pCaches);
}
