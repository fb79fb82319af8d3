// The factory parameter set: one record per id/value element of the adjusted style, in document order.
#include <climits>
#include <cstdlib>
#include <string>

#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorXmlText.h"

namespace {
// Element nesting of the tree below and including p_pElement (0 for none).
unsigned elementDepth(const TiXmlElement* p_pElement)
{
    if (nullptr == p_pElement) return 0;
    unsigned nDeepest = 0;
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); nullptr != pChild;
         pChild = pChild->NextSiblingElement()) {
        const unsigned nDepth = elementDepth(pChild);
        if (nDepth > nDeepest) nDeepest = nDepth;
    }
    return nDeepest + 1;
}
}  // namespace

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
               bool p_bShowLDCFlag, u32 p_nCapacity, ParsedStyleCache* p_pCache)
{
    TiXmlDocument objDnaStyleDoc;
    bool bParsed = false;
    const int nRet =
        adjustStyle(p_channelID, p_szStyle, p_pCache, objDnaStyleDoc, p_bShowWDRFalg, p_bShowLDCFlag, &bParsed);
    SENSOR_CHECK(0 == nRet, "");
    TiXmlDocument objReparsed;
    TiXmlElement* pRoot = objDnaStyleDoc.RootElement();
    // A style that parsed prints a text that parses to the same tree, so its records are drawn from the tree
    // itself. Otherwise the printed text goes through the parse as it always did, with its checks.
    if (0 != nRet || !bParsed || elementDepth(pRoot) > kMaxXmlDepth) {
        const std::string strDnaStyle = 0 == nRet ? xmlText(objDnaStyleDoc) : std::string();
        SENSOR_CHECK_TEXT(parseXmlText(objReparsed, strDnaStyle.c_str(), "adjusted UI style"),
                          "objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8)", "");
        pRoot = objReparsed.RootElement();
    }
    if (nullptr == p_pnKeyValNum) return 0;
    *p_pnKeyValNum = 0;
    u32 nSkipped = 0;
    style2KeyVal(pRoot, p_pKeyVal, p_pnKeyValNum, p_nCapacity, &nSkipped);
    // The array is full: the style's further parameters have no place in the factory set.
    SENSOR_CHECK(0 == nSkipped, "p_nCapacity(%u) nSkipped(%u)\n", p_nCapacity, nSkipped);
    return 0;
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag, u32 p_nCapacity)
{
    return getFctData(p_channelID, p_szStyle, p_pKeyVal, p_pnKeyValNum, p_bShowWDRFalg, p_bShowLDCFlag, p_nCapacity,
                      nullptr);
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, bool p_bShowWDRFalg,
               bool p_bShowLDCFlag)
{
    return getFctData(p_channelID, p_szStyle, p_pKeyVal, p_pnKeyValNum, p_bShowWDRFalg, p_bShowLDCFlag, UINT_MAX);
}
