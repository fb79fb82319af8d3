// The factory parameter set: one record per id/value element of the adjusted style, in document order.
#include <climits>
#include <cstdlib>
#include <string>

#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorXmlText.h"

int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, u32 p_nCapacity, u32* p_pnSkipped)
{
    if (nullptr == pRootNode || nullptr == p_pnKeyValNum) return 0;
    const char* szId = pRootNode->Attribute("id");
    const char* szValue = pRootNode->Attribute("value");
    if (nullptr != szId && nullptr != szValue) {
        if (*p_pnKeyValNum < p_nCapacity && nullptr != p_pKeyVal) {
            p_pKeyVal[*p_pnKeyValNum].key = static_cast<u32>(atoi(szId));
            p_pKeyVal[*p_pnKeyValNum].value = static_cast<u32>(atoi(szValue));
            ++*p_pnKeyValNum;
        } else if (nullptr != p_pnSkipped) {
            ++*p_pnSkipped;
        }
    }
    for (TiXmlElement* pChild = pRootNode->FirstChildElement(); nullptr != pChild;
         pChild = pChild->NextSiblingElement())
        style2KeyVal(pChild, p_pKeyVal, p_pnKeyValNum, p_nCapacity, p_pnSkipped);
    return 0;
}

int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum)
{
    // The caller's array is taken to hold every element.
    return style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum, UINT_MAX, nullptr);
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag, u32 p_nCapacity)
{
    std::string strDnaStyle;
    SENSOR_CHECK(0 == getDnaStyle(p_channelID, p_szStyle, strDnaStyle, p_bShowWDRFalg, p_bShowLDCFlag), "");
    TiXmlDocument objDnaStyleDoc;
    SENSOR_CHECK_TEXT(parseXmlText(objDnaStyleDoc, strDnaStyle.c_str(), "adjusted UI style"),
                      "objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8)", "");
    if (nullptr == p_pnKeyValNum) return 0;
    *p_pnKeyValNum = 0;
    u32 nSkipped = 0;
    style2KeyVal(objDnaStyleDoc.RootElement(), p_pKeyVal, p_pnKeyValNum, p_nCapacity, &nSkipped);
    // The array is full: the style's further parameters have no place in the factory set.
    SENSOR_CHECK(0 == nSkipped, "p_nCapacity(%u) nSkipped(%u)\n", p_nCapacity, nSkipped);
    return 0;
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag)
{
    return getFctData(p_channelID, p_szStyle, p_pKeyVal, p_pnKeyValNum, p_bShowWDRFalg, p_bShowLDCFlag, UINT_MAX);
}
