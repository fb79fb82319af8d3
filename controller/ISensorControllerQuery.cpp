// Reading parameters back: one value, a list of values, the whole current scheme, and the sensor check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "ISensorController.h"
#include "ControllerCaches.h"
#include "KeyCmdMap.h"
#include "QVFile.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "SensorPaths.h"
#include "SensorReadFile.h"
#include "SensorXmlText.h"
#include "StringHandler.h"
#include "ia_ioctrl.h"

namespace {
const unsigned kPathSize = 256;

// Infrared keys that a row may lack read as this rather than from the ISP.
const int kUncachedIrValue = -1;

// A maximum shutter of at least this in the style lists the saved file; below it, the corrected live row.
const int kSavedListingMaxShutter = 200;

// The sensor check reads when its second field is this; any other value sets.
const int kSensorCheckRead = 2;
const size_t kSensorCheckFields = 3;

void printRequestFailure(const char* p_szFile, int p_nLine, const std::string& p_strIds)
{
    printf("%s%d getParameters fail p_strIds = %s \n", p_szFile, p_nLine, p_strIds.c_str());
}
}  // namespace

bool ISensorController::getParameter(int key, int& value)
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);
    SENSOR_DBG("p_nKey(%d)\n", key);

    u32 nVal = static_cast<u32>(-1);
    if (getKeyValFromCache(static_cast<u32>(m_nCurScheme.load()), static_cast<u32>(key), nVal) >= 0) {
        value = static_cast<int>(nVal);
        return true;
    }
    if (keyHasFlags(static_cast<u32>(key), SENSOR_KEY_FLAG_UNCACHED_IR)) {
        value = kUncachedIrValue;
        return true;
    }
    // Any key may be asked for, record commands included: never let the answer write past the int.
    const int nRet = doIaCmdWord(static_cast<u32>(key), IA_CMD_OPT_GET, &value);
    return SENSOR_CHECK(0 == nRet, "get key(%d) val from 2a err", key);
}

bool ISensorController::parseSensorParameter(const std::string& text, std::vector<std::string>& fields)
{
    if (text.empty() || '(' != text[0]) return false;
    const size_t nClose = text.find(')');
    if (std::string::npos == nClose || nClose + 1 != text.size() || nClose < 2) return false;
    StringHandler::split(text.substr(1, nClose - 1), fields, ",");
    return !fields.empty();
}

bool ISensorController::getParameters(const std::string& p_strIds, std::string& out)
{
    std::vector<std::string> vecFields;
    if (!parseSensorParameter(p_strIds, vecFields)) {
        printRequestFailure(sensordiag::baseName(__FILE__), __LINE__, p_strIds);
        return false;
    }

    out.clear();
    // One value for the whole request: a read that writes nothing repeats the previous id's value.
    int nValue = 0;
    char szGroup[32];
    for (const std::string& strField : vecFields) {
        const int nId = atoi(strField.c_str());
        if (!getParameter(nId, nValue)) continue;
        snprintf(szGroup, sizeof(szGroup), "(%d,%d)", nId, nValue);
        out += szGroup;
    }
    printf("@@ out_Parameters = %s @@\n", out.c_str());
    return true;
}

bool ISensorController::getAllParameters(std::string& out)
{
    QVMutexManager lock(m_objMutex, __FILE__, __LINE__);

    int nMaxShutter = kSavedListingMaxShutter;
    char szStyleFile[kPathSize];
    memset(szStyleFile, 0, sizeof(szStyleFile));
    snprintf(szStyleFile, sizeof(szStyleFile), kMergedStyleFileFormat, m_nCameraID);
    std::string strStyle;
    readTextFile(szStyleFile, kMaxStyleFileSize, strStyle);
    // The file is read every time, but parsed only when its text differs from the one parsed last.
    ControllerCaches& stCaches = *m_pCaches;
    if (stCaches.bListingKnown && stCaches.strListingStyle == strStyle) {
        nMaxShutter = stCaches.nListingMaxShutter;
    } else {
        TiXmlDocument objStyleDoc;
        const bool bLoaded = !strStyle.empty() && parseXmlText(objStyleDoc, strStyle.c_str(), szStyleFile);
        SENSOR_CHECK_TEXT(bLoaded, "objStyleDoc.LoadFile(szStyleFile, TIXML_ENCODING_UTF8)", "");
        if (bLoaded && objStyleDoc.RootElement())
            getDnaValbyCmdId(objStyleDoc.RootElement(), static_cast<int>(KEY_MAX_SHUTTER), nMaxShutter);
        // A text that failed is parsed, and reported, again next time.
        stCaches.bListingKnown = bLoaded;
        if (bLoaded) {
            stCaches.strListingStyle = strStyle;
            stCaches.nListingMaxShutter = nMaxShutter;
        }
    }

    const u32 nCurScheme = static_cast<u32>(m_nCurScheme.load());
    if (nMaxShutter >= kSavedListingMaxShutter) {
        if (nCurScheme >= m_stSysConf.nSchemeSum || nullptr == schemeRow(nCurScheme) || nullptr == m_pstKeyValTmp)
            return true;
        loadSchemeFileToTmp(nCurScheme);
        keyval_st2str(out, m_pstKeyValTmp, m_nKeyValSum);
        return true;
    }

    KeyVal* pRow = schemeRow(nCurScheme);
    SENSOR_CHECK(0 == keyval_correct(m_nCameraID - 1, pRow, m_nKeyValSum), "m_nCurScheme(%d) m_nKeyValSum(%d)\n",
                 m_nCurScheme.load(), m_nKeyValSum);
    if (pRow) keyval_st2str(out, pRow, m_nKeyValSum);
    return true;
}

int ISensorController::SensorCheck(std::string& text)
{
    std::vector<std::string> vecFields;
    // The record needs three request fields; a shorter request is as malformed as an unparsable one.
    if (!parseSensorParameter(text, vecFields) || vecFields.size() < kSensorCheckFields) {
        printRequestFailure(sensordiag::baseName(__FILE__), __LINE__, text);
        return 0;
    }

    sensor_check_st stCheck;
    memset(&stCheck, 0, sizeof(stCheck));
    for (size_t i = 0; i < kSensorCheckFields; ++i) stCheck.field[i] = atoi(vecFields[i].c_str());
    const bool bRead = kSensorCheckRead == stCheck.field[1];
    const int nRet = ia_ioctrl_v2(m_nCameraID - 1, static_cast<ia_cmd_e>(IA_CMD_SENSOR_CHECK),
                                  bRead ? IA_CMD_OPT_GET : IA_CMD_OPT_SET, &stCheck);
    if (bRead) text = std::to_string(stCheck.answer);
    return nRet;
}
