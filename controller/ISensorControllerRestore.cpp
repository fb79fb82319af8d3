// Saving the current scheme, reverting it to its file, re-sending stored values and the factory reset.
#include <cstring>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorFileInternal.h"
#include "SensorKeyVal.h"
#include "SensorPaths.h"

namespace {
const unsigned kPathSize = 256;
// Above this debug level a factory reset takes the module configuration from the file on flash.
const int kModuleFileDebugLevel = 5;

std::string boundedText(const char* p_szText, size_t p_nSize)
{
    return std::string(p_szText, strnlen(p_szText, p_nSize));
}

// The module configuration a factory reset brings the channel up with.
ModuleConfigure resetModuleConfigure(const ModuleConfig& p_stStored)
{
    ModuleConfigure objModuleConfigure;
    if (g_nDebugLevel.load() > kModuleFileDebugLevel) {
        MachineInfo objMachineInfo;
        SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachineInfo);
        std::vector<ModuleConfigure> vecModules;
        ModuleConfigureParser::parse(kModuleConfigFile, objMachineInfo.getHardwareModel(),
                                     objMachineInfo.getHardwareCode(), vecModules);
        // A file without a record for this machine leaves the stored copy in force.
        if (!vecModules.empty()) return vecModules.front();
    }
    objModuleConfigure.setDetail(boundedText(p_stStored.szDetail, sizeof(p_stStored.szDetail)));
    objModuleConfigure.setModuleId(static_cast<int>(p_stStored.nModuleId));
    objModuleConfigure.setParameters(boundedText(p_stStored.szParameters, sizeof(p_stStored.szParameters)));
    return objModuleConfigure;
}
}  // namespace

void ISensorController::loadSchemeFileToTmp(u32 p_nScheme)
{
    const KeyVal* pRow = schemeRow(p_nScheme);
    if (nullptr == pRow || nullptr == m_pstKeyValTmp) return;
    // Records a short or missing file does not cover keep the cached values, never another list's leftovers.
    memcpy(m_pstKeyValTmp, pRow, sizeof(KeyVal) * m_nKeyValSum);
    char szTmp[kPathSize];
    memset(szTmp, 0, sizeof(szTmp));
    formatSchemeFileName(p_nScheme, szTmp, sizeof(szTmp));
    keyValFromFileAligned(szTmp, m_pstKeyValTmp, m_nKeyValSum);
}

int ISensorController::flush()
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme.load());
    // The factory row has no file, and before init or after uinit there is no row at all.
    KeyVal* pRow = schemeRow(nCurScheme);
    if (nCurScheme >= m_stSysConf.nSchemeSum || nullptr == pRow) return 0;

    const int nRet = paramCheck();
    if (0 != nRet) return nRet;

    char szTmp[kPathSize];
    memset(szTmp, 0, sizeof(szTmp));
    formatSchemeFileName(nCurScheme, szTmp, sizeof(szTmp));
    return 0 == keyValToFile(szTmp, pRow, m_nKeyValSum) ? 0 : RESULT_NOT_SAVED;
}

bool ISensorController::resetToLastParameters()
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme.load());
    if (nCurScheme >= m_stSysConf.nSchemeSum || nullptr == schemeRow(nCurScheme) || nullptr == m_pstKeyValTmp)
        return true;

    setStatus(STATUS_REVERTING);
    loadSchemeFileToTmp(nCurScheme);
    const int nRet = applyParameters(m_pstKeyValTmp, m_nKeyValSum, true);
    clearStatus(STATUS_REVERTING);
    return 0 == nRet;
}

int ISensorController::restore(int p_nKey)
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);
    const KeyVal* pRow = schemeRow(static_cast<u32>(m_nCurScheme.load()));
    const int nPos = findKeyVal(pRow, m_nKeyValSum, static_cast<u32>(p_nKey));
    if (!SENSOR_CHECK(-1 != nPos, "restore key(%d) failed! make sure it is sensor ui key \n", p_nKey)) return -1;

    // Sent as stored, even when unchanged, and not written back.
    KeyVal stKeyVal = pRow[nPos];
    return applyParameters(&stKeyVal, 1, false);
}

bool ISensorController::restoreAeMode()
{
    if (m_bHasLensId && 0 != restore(KEY_AUTO_FOCUS_MODE)) return false;
    // A thermal channel's exposure mode is not restored.
    if (m_bThermal) return true;
    return 0 == restore(KEY_EXPOSE_MODE);
}

bool ISensorController::resetParameters()
{
    int nResult = 0;
    return resetParameters(nResult);
}

bool ISensorController::resetParameters(int& p_nResult)
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);
    setStatus(STATUS_RESETTING);

    const u32 nSchemeSum = schemeRow(m_stSysConf.nSchemeSum) ? m_stSysConf.nSchemeSum : 0;
    if (0 != nSchemeSum) switch_to(static_cast<int>(nSchemeSum), false);
    const bool bRemoved = deleteSchemeFiles(nSchemeSum);
    uinit();
    const ModuleConfigure objModuleConfigure = resetModuleConfigure(m_stSysConf.moduleConfig);
    // With bit 0x08 set, init's direct sensor pass neither waits nor switches.
    const bool bUp = init(objModuleConfigure);
    // Files that were not removed were loaded again, not written anew: the user's schemes are still there.
    const bool bRewritten =
        SENSOR_CHECK(bUp && 0 == m_nUnwrittenSchemeFiles.load(), "init(%d) left %u scheme files unwritten\n",
                     bUp ? 1 : 0, m_nUnwrittenSchemeFiles.load());

    m_nCurScheme = 0;
    clearStatus(STATUS_RESETTING);
    p_nResult = bRemoved && bRewritten ? 0 : RESULT_NOT_RESET;
    return 0 == p_nResult;
}
