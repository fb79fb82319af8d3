// The controller object: construction, the channel and its flags, the scheme store and the value cache.
#include "ISensorController.h"
#include "ControllerCaches.h"
#include "GThread.h"
#include "SchemeWindow.h"
#include "SensorDiag.h"
#include "SensorDeviceTypes.h"
#include "SensorKeyVal.h"
#include "SensorPaths.h"
#include "function.h"
#include "sensor.h"

#include <cstdio>
#include <cstring>

namespace {

// Channels of a camera: 1 and, on a two-sensor camera, 2.
const int kMaxChannels = 2;
// The channel of a thermal sensor: the second of a two-sensor camera, or the only one of a thermal camera.
const int kThermalChannel = 2;
}  // namespace

std::atomic<bool> g_bShoWBeawayFalg{true};
std::atomic<int> ISensorController::m_nPassKeycmd{-1};
std::atomic<int> ISensorController::m_nChanneldDosomething{-1};

void setshowBeawayFalg(bool p_bShow)
{
    g_bShoWBeawayFalg.store(p_bShow);
}
bool getshowBeawayFalg()
{
    return g_bShoWBeawayFalg.load();
}

ISensorController::ISensorController()
    : m_nCameraID(1),
      m_pSensorThread(nullptr),
      m_nLastScheme(-1),
      m_nCurScheme(-1),
      m_nParamMode(1),
      m_ppUserKeyVal(nullptr),
      m_pstKeyValTmp(nullptr),
      m_pFctKeyVal(nullptr),
      m_nKeyValSum(0),
      m_pLprKeyVal(nullptr),
      m_pKeyCmdMap(nullptr),
      m_nVersion(8),
      m_pVideoStreamModule(nullptr),
      m_byStatus(0),
      m_nKeyCmdSum(SCHEME_ROW_CAPACITY),
      m_nLastSchedule(255),
      m_bLprMode(false),
      m_bShowWDRFalg(true),
      m_bScheduleSwitch(false),
      m_bDNSwitch(false),
      m_bisLimitedIrPower(false),
      m_bHasLensId(true),
      m_bForceShutterCmd(false),
      m_bThermal(false),
      m_bShowLDCFlag(true),
      m_nSensorType(0),
      m_bChannelRefused(false),
      m_nUnwrittenSchemeFiles(0),
      m_bZoomFocusLocked(false)
{
    // An empty configuration until init fills it, so early calls find no garbage.
    memset(&m_stSysConf, 0, sizeof(m_stSysConf));

    function<int> objBody(&ISensorController::sensorThread, this);
    if (!objBody.valid()) throw QVRuntimeError("Construct from NULL <T>pointer");
    function<int> objEmpty(&GThread::emptyFun);
    m_pSensorThread = new GThread(objBody, "SensorThread", objEmpty, objEmpty);

    m_byStatus = 0;
    m_pCaches = new ControllerCaches;
    SystemInfoParser::parseMachineInfo(kMachineInfoFile, m_objMachineInfo);
}

ISensorController::~ISensorController()
{
    if (m_pSensorThread) {
        m_pSensorThread->stop();
        delete m_pSensorThread;
        m_pSensorThread = nullptr;
    }
    // The host calls uinit first; a controller destroyed without it still leaks nothing.
    delete[] m_pstKeyValTmp;
    delete[] m_pLprKeyVal;
    releaseKeyCmdMap();
    releaseSchemeStore();
    if (m_stSysConf.szUIStyle) uinitSysConf(&m_stSysConf);
    if (m_pCaches->bHoldsDebugWatch) sensordiag::releaseDebugFileWatch();
    delete m_pCaches;
}

void ISensorController::setChannelID(int p_nChannelID)
{
    const int nDeviceType = m_objMachineInfo.getDeviceType();
    // Refused before any use: the number names files and, less one, the ISP channel. A camera has channel 1
    // and, with a second sensor, channel 2; which modules a camera has is the host's to say.
    m_bChannelRefused = !SENSOR_CHECK(p_nChannelID >= 1 && p_nChannelID <= kMaxChannels,
                                      "p_nChannelID(%d) deviceType(%d) has channels 1 to %d\n", p_nChannelID,
                                      nDeviceType, kMaxChannels);
    if (m_bChannelRefused) return;
    m_nCameraID = p_nChannelID;
    const DeviceTypeFacts* pFacts = deviceTypeFacts(nDeviceType);
    if (pFacts && pFacts->bSingleThermal) m_nCameraID = kThermalChannel;
    if (kThermalChannel == m_nCameraID && pFacts && pFacts->bThermalSecond) m_bThermal = true;
}

void ISensorController::setVideoStreamModule(const VideoStreamModule* p_pModule)
{
    // The host hands a const pointer but the module's operations report to it; never deleted here.
    m_pVideoStreamModule = const_cast<VideoStreamModule*>(p_pModule);
}

int ISensorController::getSensorType()
{
    return m_nSensorType.load();
}

bool ISensorController::getSensorStatus()
{
    return 0 != (m_byStatus.load() & STATUS_INITIALISED);
}

int ISensorController::paramCheck()
{
    SchemeWindow stWindow;
    // A row without the four window records has no valid window.
    if (!schemeWindow(schemeRow(static_cast<u32>(m_nCurScheme.load())), m_nKeyValSum, stWindow)) return 507;
    if (stWindow.nStart > 2400) return 505;
    if (stWindow.nEnd > 2400) return 506;
    return stWindow.nStart < stWindow.nEnd ? 0 : 507;
}

void ISensorController::printDebugMsg() {}

void ISensorController::setShowWDRFalg(bool p_bShow)
{
    m_bShowWDRFalg = p_bShow;
}

bool ISensorController::getShowWDRFalg(bool& p_bShow)
{
    p_bShow = m_bShowWDRFalg;
    return true;
}

void ISensorController::setShowBeawayFalg(bool p_bShow)
{
    setshowBeawayFalg(p_bShow);
}

bool ISensorController::getShowBeawayFalg(bool& p_bShow)
{
    p_bShow = getshowBeawayFalg();
    return true;
}

int ISensorController::getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam)
{
    p_objParam = m_objZoomFocusParam;
    return 0;
}

int ISensorController::setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam)
{
    m_objZoomFocusParam = p_objParam;
    m_bZoomFocusLocked = m_objZoomFocusParam.getLockZoomFocusEnable();
    return 0;
}

KeyVal* ISensorController::schemeRow(u32 p_nScheme) const
{
    if (nullptr == m_ppUserKeyVal || p_nScheme > m_stSysConf.nSchemeSum) return nullptr;
    return m_ppUserKeyVal[p_nScheme];
}

int ISensorController::setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nVal, bool p_bAnyScheme)
{
    if (!p_bAnyScheme && p_nScheme >= m_stSysConf.nSchemeSum) return -2;
    KeyVal* pRow = schemeRow(p_nScheme);
    if (nullptr == pRow) return -1;
    const int nPos = rowKeyPos(p_nScheme, pRow, p_nKey);
    if (nPos >= 0) pRow[nPos].value = p_nVal;
    return nPos;
}

int ISensorController::getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nVal)
{
    if (p_nScheme > m_stSysConf.nSchemeSum) {
        SENSOR_PLAIN(0, "can not find val, invalid sheme(%d) \n", static_cast<int>(p_nScheme));
        return -1;
    }
    const KeyVal* pRow = schemeRow(p_nScheme);
    if (nullptr == pRow) return -1;
    const int nPos = rowKeyPos(p_nScheme, pRow, p_nKey);
    if (nPos >= 0) p_nVal = pRow[nPos].value;
    return nPos;
}

bool ISensorController::isKeyValSame(const KeyVal& p_stKeyVal)
{
    // During a switch the current row is already the new one: compare with the row in force before it.
    const int nScheme = (m_byStatus.load() & STATUS_SWITCHING) ? m_nLastScheme.load() : m_nCurScheme.load();
    u32 nVal = static_cast<u32>(-1);
    if (getKeyValFromCache(static_cast<u32>(nScheme), p_stKeyVal.key, nVal) < 0) return false;
    return p_stKeyVal.value == nVal;
}

u32 ISensorController::cachedValue(u32 p_nKey, u32 p_nDefault)
{
    u32 nVal = p_nDefault;
    const u32 nScheme = static_cast<u32>(m_nCurScheme.load());
    const KeyVal* pRow = schemeRow(nScheme);
    if (nullptr == pRow) return p_nDefault;
    const int nPos = rowKeyPos(nScheme, pRow, p_nKey);
    if (nPos >= 0) nVal = pRow[nPos].value;
    return nVal;
}

void ISensorController::buildSchemeStore(const KeyVal* p_pFctKeyVal, u32 p_nKeyValSum, u32 p_nSchemeSum)
{
    releaseSchemeStore();
    m_stSysConf.nSchemeSum = p_nSchemeSum;
    m_nKeyValSum = p_nKeyValSum;
    const size_t nRows = static_cast<size_t>(p_nSchemeSum) + 1;
    KeyVal* pBlock = new KeyVal[nRows * p_nKeyValSum];
    m_ppUserKeyVal = new KeyVal*[nRows];
    for (size_t i = 0; i < nRows; ++i) {
        m_ppUserKeyVal[i] = pBlock + i * p_nKeyValSum;
        // Every row starts as the factory set: a short or missing scheme file leaves factory values.
        if (p_nKeyValSum > 0) memcpy(m_ppUserKeyVal[i], p_pFctKeyVal, sizeof(KeyVal) * p_nKeyValSum);
    }
    m_pFctKeyVal = m_ppUserKeyVal[p_nSchemeSum];
    m_pCaches->vecRows.assign(nRows, KeyPositionIndex());
    for (size_t i = 0; i < nRows; ++i) indexRow(static_cast<u32>(i));
}

void ISensorController::indexRow(u32 p_nScheme)
{
    if (nullptr == m_pCaches || p_nScheme >= m_pCaches->vecRows.size()) return;
    m_pCaches->vecRows[p_nScheme].build(schemeRow(p_nScheme), m_nKeyValSum);
}

int ISensorController::rowKeyPos(u32 p_nScheme, const KeyVal* p_pRow, u32 p_nKey)
{
    if (nullptr == m_pCaches || p_nScheme >= m_pCaches->vecRows.size()) return findKeyVal(p_pRow, m_nKeyValSum, p_nKey);
    return m_pCaches->vecRows[p_nScheme].find(p_pRow, m_nKeyValSum, p_nKey);
}

void ISensorController::releaseSchemeStore()
{
    if (m_ppUserKeyVal) {
        delete[] m_ppUserKeyVal[0];
        delete[] m_ppUserKeyVal;
    }
    m_ppUserKeyVal = nullptr;
    m_pFctKeyVal = nullptr;
    if (m_pCaches) m_pCaches->vecRows.clear();
}

void ISensorController::formatSchemeFileName(u32 p_nScheme, char* p_szPath, unsigned p_nSize) const
{
    if (m_bThermal)
        snprintf(p_szPath, p_nSize, kThermalSchemeFileFormat, static_cast<int>(p_nScheme));
    else
        snprintf(p_szPath, p_nSize, kSchemeFileFormat, m_nCameraID, static_cast<int>(p_nScheme));
}
