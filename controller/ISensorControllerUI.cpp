// The UI files the host's interface fetches: the adjusted style and the UI file list entries.
#include "ISensorController.h"
#include "ControllerCaches.h"
#include "QuorvelTime.h"
#include "SensorDiag.h"
#include "SensorFile.h"

namespace {

// A busy video module is polled at most this often, 50 ms apart, before the style is built anyway.
const int kBusyPolls = 30;
const long kBusyPollUsec = 50000;

// The entry with the id, else the first; null on an empty list.
const UIFileInfo* findUIFile(const SysConfig& p_stSysConf, int p_nId)
{
    if (nullptr == p_stSysConf.pUIFileList || 0 == p_stSysConf.nUIFileSum) return nullptr;
    for (u32 i = 0; i < p_stSysConf.nUIFileSum; ++i)
        if (p_stSysConf.pUIFileList[i].nId == static_cast<u32>(p_nId)) return &p_stSysConf.pUIFileList[i];
    return &p_stSysConf.pUIFileList[0];
}

std::string textOf(const char* p_szText)
{
    return nullptr != p_szText ? std::string(p_szText) : std::string();
}

}  // namespace

std::string ISensorController::getUIStyleFile()
{
    // Waited out before the lock, so a busy video module holds up no other operation.
    if (nullptr != m_pVideoStreamModule) {
        for (int nPoll = 0; nPoll < kBusyPolls; ++nPoll) {
            if (0 == m_pVideoStreamModule->isBusy()) break;
            QuorvelTime::wait(QuorvelTime(0, kBusyPollUsec));
        }
    }
    // Only what the style is built from is taken under the lock; the parse, the ISP queries and the print run
    // outside it, so a host polling the style never holds up setParameter.
    int nCameraID = 0;
    bool bShowWdr = false;
    bool bShowLdc = false;
    bool bHaveStyle = false;
    std::string strMerged;
    {
        QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
        nCameraID = m_nCameraID;
        bShowWdr = m_bShowWDRFalg;
        bShowLdc = m_bShowLDCFlag;
        bHaveStyle = nullptr != m_stSysConf.szUIStyle;
        if (bHaveStyle) strMerged = m_stSysConf.szUIStyle;
    }
    std::string strStyle;
    SENSOR_CHECK(0 == getDnaStyle(nCameraID, bHaveStyle ? strMerged.c_str() : nullptr, strStyle, bShowWdr, bShowLdc,
                                  &m_pCaches->objMergedStyle),
                 "");
    return strStyle;
}

std::string ISensorController::getUICommonFile(int p_nId)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    const UIFileInfo* pFile = findUIFile(m_stSysConf, p_nId);
    return nullptr != pFile ? textOf(pFile->szCommonFile) : std::string();
}

std::string ISensorController::getUILanguageFile(int p_nId)
{
    QVMutexManager objLock(m_objMutex, __FILE__, __LINE__);
    const UIFileInfo* pFile = findUIFile(m_stSysConf, p_nId);
    return nullptr != pFile ? textOf(pFile->szLanguageFile) : std::string();
}
