// The channel's system configuration: module texts, scheme count, device type and the merged UI style.
#include "sensor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "MachineInfo.h"
#include "SensorDeviceTypes.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorFileInternal.h"
#include "SensorPaths.h"
#include "SensorReadFile.h"

namespace {

const char* const kPlaceholder = "xxx";
const char* const kSchemeSumField = "max_scheme";
const u32 kDefaultSchemeSum = 4;
// Bound of the user scheme count: a negative or absurd max_scheme must not size the store or the file set.
const u32 kMaxSchemeSum = 32;
// Copies a module text into its fixed field; a longer text is cut at the field with a terminator.
template <size_t N>
void copyModuleText(char (&p_szField)[N], const std::string& p_strText, const char* p_szWhat)
{
    SENSOR_CHECK(p_strText.size() < N, "%s(%d) longer than %d\n", p_szWhat, static_cast<int>(p_strText.size()),
                 static_cast<int>(N - 1));
    size_t nCopy = p_strText.size() < N ? p_strText.size() : N - 1;
    memcpy(p_szField, p_strText.c_str(), nCopy);
    p_szField[nCopy] = '\0';
}

// A whole text file in a zeroed heap block of its length + 1 (one byte at least); what was read, or -1.
// A file beyond the style size limit is reported and read as empty.
char* loadTextFile(const std::string& p_strPath, int& p_nRead)
{
    INT64 nLen = getFileLen(p_strPath.c_str());
    if (!SENSOR_CHECK(nLen <= kMaxStyleFileSize, "file_name(%s) length(%lld) limit(%lld)\n", p_strPath.c_str(),
                      static_cast<long long>(nLen), static_cast<long long>(kMaxStyleFileSize)))
        nLen = -1;
    if (nLen < 0) nLen = 0;
    char* szText = static_cast<char*>(malloc(static_cast<size_t>(nLen) + 1));
    p_nRead = -1;
    if (nullptr == szText) return nullptr;
    memset(szText, 0, static_cast<size_t>(nLen) + 1);
    p_nRead = loadFromFile(p_strPath.c_str(), szText, nLen);
    return szText;
}

}  // namespace

int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModule, SysConfig* p_stSysConf)
{
    if (nullptr == p_stSysConf) return 0;
    memset(p_stSysConf, 0, sizeof(*p_stSysConf));
    ModuleConfig& stModule = p_stSysConf->moduleConfig;
    strcpy(stModule.szPlaceholderA, kPlaceholder);
    strcpy(stModule.szPlaceholderB, kPlaceholder);
    stModule.nModuleId = static_cast<u32>(p_objModule.getModuleId());
    copyModuleText(stModule.szDetail, p_objModule.getDetail(), "detail");
    copyModuleText(stModule.szParameters, p_objModule.getParameters(), "parameters");

    if (0 != getDetailFieldTou32(stModule.szDetail, kSchemeSumField, &p_stSysConf->nSchemeSum))
        p_stSysConf->nSchemeSum = kDefaultSchemeSum;
    // Without a user scheme nothing could ever be saved: every flush would succeed at doing nothing.
    if (!SENSOR_CHECK(0 != p_stSysConf->nSchemeSum, "max_scheme(0) in detail(%s): %u schemes kept\n", stModule.szDetail,
                      kDefaultSchemeSum))
        p_stSysConf->nSchemeSum = kDefaultSchemeSum;
    if (!SENSOR_CHECK(p_stSysConf->nSchemeSum <= kMaxSchemeSum, "nSchemeSum(%u) kMaxSchemeSum(%u)\n",
                      p_stSysConf->nSchemeSum, kMaxSchemeSum))
        p_stSysConf->nSchemeSum = kMaxSchemeSum;

    MachineInfo objMachineInfo;
    SENSOR_CHECK(SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachineInfo), "");
    p_stSysConf->nDeviceType = static_cast<u32>(objMachineInfo.getDeviceType());
    SENSOR_CHECK_TEXT(nullptr != deviceTypeFacts(static_cast<int>(p_stSysConf->nDeviceType)),
                      acceptedDeviceTypesText().c_str(),
                      "machineinfo, devicetype(%d) error, must be 1 or 4 or 8 or 9 or 13\n",
                      static_cast<int>(p_stSysConf->nDeviceType));

    const StylePair& stPair = stylePairOf(static_cast<int>(p_stSysConf->nDeviceType), p_nChannelID);
    // Each file is sized once: a second length query could exceed the block the first one sized.
    std::string strStyleFileName = stPair.szStyle;
    int nRead = -1;
    p_stSysConf->szUIStyle = loadTextFile(strStyleFileName, nRead);
    SENSOR_CHECK_TEXT(nRead > 0,
                      "loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                      "getFileLen(strStyleFileName.c_str())) > 0",
                      "");

    std::string strStyleDivFileName = stPair.szDiversity;
    char* ui_styleDiversity = loadTextFile(strStyleDivFileName, nRead);
    SENSOR_CHECK_TEXT(nRead > 0,
                      "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                      "getFileLen(strStyleDivFileName.c_str())) > 0",
                      "");

    SENSOR_CHECK(0 == mergeStyle(p_nChannelID, &p_stSysConf->moduleConfig, &p_stSysConf->szUIStyle, ui_styleDiversity,
                                 stPair.szStyle, stPair.szDiversity),
                 "");
    free(ui_styleDiversity);
    return 0;
}

void uinitSysConf(SysConfig* p_stSysConf)
{
    if (nullptr == p_stSysConf) return;
    // The pointers are cleared as they are freed, so a second release frees nothing twice.
    if (nullptr != p_stSysConf->pUIFileList) {
        for (u32 i = 0; i < p_stSysConf->nUIFileSum; ++i) {
            UIFileInfo& stFile = p_stSysConf->pUIFileList[i];
            free(stFile.szCommonFile);
            stFile.szCommonFile = nullptr;
            free(stFile.szLanguageFile);
            stFile.szLanguageFile = nullptr;
        }
    }
    free(p_stSysConf->szUIStyle);
    p_stSysConf->szUIStyle = nullptr;
}
