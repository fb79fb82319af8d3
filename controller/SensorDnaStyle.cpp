// Dynamic style: the merged style adjusted to the lists this machine's ISP really offers, then stripped
// of the features the channel does not show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ISensorController.h"
#include "KeyCmdMap.h"
#include "ParsedStyleCache.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorXmlText.h"
#include "ia_ioctrl.h"

namespace {
// Most channels a device has (a visible and a thermal sensor).
const int kMaxStyleChannel = 2;

// A style value of 100 leaves the ISP default; 200 and above select the style's own items of 49.
const int kIspDefaultStands = 100;
const int kOwnItemsBase = 200;

// The HLC and BLC switches name each other in "enable_list".
struct EnableListRule {
    int nId;
    const char* szEnableList;
};
const EnableListRule kEnableListRules[] = {
    {KEY_HLC_SWITCH, "128"},
    {KEY_BLC_SWITCH, "112"},
};

// Commands whose style value stands when the ISP lists it: those of the keys flagged for it (command = key).
bool keepsStyleValue(int p_nCmd)
{
    return p_nCmd >= 0 && keyHasFlags(static_cast<u32>(p_nCmd), SENSOR_KEY_FLAG_STYLE_VALUE_STANDS);
}

bool hasId(const TiXmlElement* p_pElement, int p_nId)
{
    const char* szId = p_pElement->Attribute("id");
    return nullptr != szId && atoi(szId) == p_nId;
}

// The walk shared by the search functions: an element with the id is handed to p_fnVisit and not searched
// further; any other element's children are searched in document order. A nonzero visit result ends the
// whole walk and is returned.
template <class Visit>
int walkById(TiXmlElement* p_pElement, int p_nId, Visit& p_fnVisit)
{
    if (nullptr == p_pElement) return 0;
    if (hasId(p_pElement, p_nId)) return p_fnVisit(p_pElement);
    for (TiXmlElement* pChild = p_pElement->FirstChildElement(); nullptr != pChild;
         pChild = pChild->NextSiblingElement()) {
        int nRet = walkById(pChild, p_nId, p_fnVisit);
        if (0 != nRet) return nRet;
    }
    return 0;
}

bool isListedItem(const ia_dynamic_params_attr_st* p_pParam, int p_nValue)
{
    for (int j = 0; j < p_pParam->items_cnt && j < IA_DYNAMIC_ITEM_MAX; ++j)
        if (p_pParam->item[j] == p_nValue) return true;
    return false;
}

void removeById(TiXmlElement* p_pRoot, int p_nId)
{
    TiXmlElement* pNode = nullptr;
    getNodebyCmdId(p_pRoot, p_nId, pNode);
    DeleteNode(p_pRoot, pNode);
}

// The ISP's answer of one command, with its item count kept inside the record.
bool queryRange(int p_channelID, int p_nCmd, ia_dynamic_params_attr_st& dnaParamList)
{
    bool bOk = SENSOR_CHECK(
        0 == ia_ioctrl_v2(p_channelID - 1, static_cast<ia_cmd_e>(p_nCmd), IA_CMD_OPT_GET_PARAM_RNAGE, &dnaParamList),
        "");
    if (bOk && !SENSOR_CHECK(dnaParamList.items_cnt >= 0 && dnaParamList.items_cnt <= IA_DYNAMIC_ITEM_MAX,
                             "cmd(%d) items_cnt(%d)\n", p_nCmd, dnaParamList.items_cnt))
        dnaParamList.items_cnt = dnaParamList.items_cnt < 0 ? 0 : IA_DYNAMIC_ITEM_MAX;
    return bOk;
}

// The value rule of the shutter and focus commands: the style's value stands when the ISP lists it.
void applyStyleValueRule(TiXmlElement* pRoot, int i, int c, ia_dynamic_params_attr_st& dnaParamList)
{
    int nVal = 0;
    getDnaValbyCmdId(pRoot, c, nVal);
    if (kIspDefaultStands == nVal) return;
    printf("dnaCmdList.cmd_list[%d] = dnaParamList.items_cnt(%d)\n", i, dnaParamList.items_cnt);
    for (int j = 0; j < dnaParamList.items_cnt; ++j) {
        printf(" dnaParamList.item[%d] = %d nVal = %d \n", j, dnaParamList.item[j], nVal);
        if (dnaParamList.item[j] == nVal) {
            dnaParamList.default_value = nVal;
            break;
        }
    }
    if (nVal >= kOwnItemsBase && KEY_MAX_SHUTTER == static_cast<u32>(c)) {
        doCustomizeStyle(pRoot, KEY_MAX_SHUTTER, &dnaParamList);
        dnaParamList.default_value = nVal - kOwnItemsBase;
    }
}

}  // namespace

int doDnaStyle(TiXmlElement* p_pElement, int p_nCmd, const ia_dynamic_params_attr_st* p_pParam)
{
    if (nullptr == p_pParam) return 0;
    auto fnVisit = [&](TiXmlElement* pElement) {
        SENSOR_DBG("_________________cmd(%d) default(%d)__________________\n", p_nCmd, p_pParam->default_value);
        pElement->SetAttribute("value", p_pParam->default_value);
        TiXmlElement* pNext = nullptr;
        for (TiXmlElement* pItem = pElement->FirstChildElement(); nullptr != pItem; pItem = pNext) {
            pNext = pItem->NextSiblingElement();
            const char* szIndex = pItem->Attribute("index");
            if (nullptr == szIndex) return -1;
            if (!isListedItem(p_pParam, atoi(szIndex))) {
                SENSOR_DBG("_________________delete comboitem(%s)__________________\n", szIndex);
                pElement->RemoveChild(pItem);
            }
        }
        return 0;
    };
    return walkById(p_pElement, p_nCmd, fnVisit);
}

int doCustomizeStyle(TiXmlElement* p_pElement, int p_nCmd, ia_dynamic_params_attr_st* p_pParam)
{
    if (nullptr == p_pParam) return 0;
    auto fnVisit = [&](TiXmlElement* pElement) {
        int nCount = 0;
        for (const TiXmlElement* pItem = pElement->FirstChildElement(); nullptr != pItem;
             pItem = pItem->NextSiblingElement()) {
            const char* szIndex = pItem->Attribute("index");
            if (nullptr == szIndex) continue;
            if (nCount < IA_DYNAMIC_ITEM_MAX) p_pParam->item[nCount] = atoi(szIndex);
            ++nCount;
        }
        // The record holds 64 items; the style's further items are left out.
        SENSOR_CHECK(nCount <= IA_DYNAMIC_ITEM_MAX, "cmd(%d) items(%d)\n", p_nCmd, nCount);
        p_pParam->items_cnt = nCount < IA_DYNAMIC_ITEM_MAX ? nCount : IA_DYNAMIC_ITEM_MAX;
        if (p_pParam->items_cnt > 0) {
            p_pParam->min_value = p_pParam->item[0];
            p_pParam->max_value = p_pParam->item[p_pParam->items_cnt - 1];
        }
        return 0;
    };
    return walkById(p_pElement, p_nCmd, fnVisit);
}

int getDnaValbyCmdId(TiXmlElement* p_pElement, int p_nId, int& p_nVal)
{
    auto fnVisit = [&](TiXmlElement* pElement) {
        const char* szValue = pElement->Attribute("value");
        if (nullptr != szValue) p_nVal = atoi(szValue);
        return 0;
    };
    return walkById(p_pElement, p_nId, fnVisit);
}

int getNodebyCmdId(TiXmlElement* p_pElement, int p_nId, TiXmlElement*& p_pNode)
{
    auto fnVisit = [&](TiXmlElement* pElement) {
        p_pNode = pElement;
        return 0;
    };
    return walkById(p_pElement, p_nId, fnVisit);
}

int DeleteNode(TiXmlElement* p_pRoot, TiXmlElement* p_pNode)
{
    if (nullptr == p_pRoot || nullptr == p_pNode) return -1;
    TiXmlNode* pParent = p_pNode->Parent();
    // An element directly under the document stays: only elements are parents that may lose a child.
    if (nullptr != pParent && nullptr != pParent->ToElement()) pParent->RemoveChild(p_pNode);
    return 0;
}

int ModifyNodebyCmdId(TiXmlElement* p_pElement, int p_nId)
{
    auto fnVisit = [&](TiXmlElement* pElement) {
        for (const EnableListRule& rule : kEnableListRules)
            if (rule.nId == p_nId) pElement->SetAttribute("enable_list", rule.szEnableList);
        return 0;
    };
    return walkById(p_pElement, p_nId, fnVisit);
}

namespace {

// The adjustment after the dynamic-command list was read. A text the cache holds parsed (it went through the
// same checks then, and passed them) is copied from there; any other text is parsed here, and kept when clean.
void adjustParsedStyle(int p_channelID, const char* szStyle, ParsedStyleCache* p_pCache, TiXmlDocument& p_objDoc,
                       ia_dynamic_cmd_list_st& dnaCmdList, bool p_bShowWDRFalg, bool p_bShowLDCFlag, bool& p_bParsed)
{
    std::shared_ptr<const TiXmlDocument> pParsed = nullptr != p_pCache ? p_pCache->find(szStyle) : nullptr;
    if (pParsed) {
        p_objDoc = *pParsed;
        p_bParsed = true;
    } else {
        p_bParsed = parseXmlText(p_objDoc, szStyle, "merged UI style");
        SENSOR_CHECK_TEXT(p_bParsed, "objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)", "");
        if (p_bParsed && nullptr != p_pCache) p_pCache->keep(szStyle, p_objDoc);
    }
    TiXmlElement* pRoot = p_objDoc.RootElement();

    SENSOR_DBG("dnaCmdList.cmd_cnt(%d)\n", dnaCmdList.cmd_cnt);
    // The list holds 16 commands; a larger count reads no further than the record.
    if (!SENSOR_CHECK(dnaCmdList.cmd_cnt <= IA_DYNAMIC_CMD_MAX, "dnaCmdList.cmd_cnt(%d)\n", dnaCmdList.cmd_cnt))
        dnaCmdList.cmd_cnt = IA_DYNAMIC_CMD_MAX;

    ia_dynamic_params_attr_st dnaParamList;
    memset(&dnaParamList, 0, sizeof(dnaParamList));
    bool bHaveAnswer = false;
    for (u32 i = 0; i < dnaCmdList.cmd_cnt; ++i) {
        int c = static_cast<int>(dnaCmdList.cmd_list[i]);
        SENSOR_DBG("dnaCmdList.cmd_list[%d] = cmd(%d)\n", static_cast<int>(i), c);
        // A failed query goes on with the previous command's answer; before any answer there is none to use.
        bool bAnswered = queryRange(p_channelID, c, dnaParamList);
        if (!bAnswered && !bHaveAnswer) continue;
        bHaveAnswer = true;
        if (keepsStyleValue(c)) applyStyleValueRule(pRoot, static_cast<int>(i), c, dnaParamList);
        SENSOR_CHECK(0 == doDnaStyle(pRoot, c, &dnaParamList), "");
    }

    removeById(pRoot, KEY_EMPTY1);
    if (!p_bShowWDRFalg) {
        removeById(pRoot, KEY_WDR_MODE);
        removeById(pRoot, KEY_WDR_STRG);
    }
    if (!p_bShowLDCFlag) {
        removeById(pRoot, KEY_LDC_SWITCH);
        removeById(pRoot, KEY_LDC_STRG);
    }
    if (g_bShoWBeawayFalg) removeById(pRoot, KEY_EMPTY2);
}

}  // namespace

int adjustStyle(int p_channelID, const char* szStyle, ParsedStyleCache* p_pCache, TiXmlDocument& p_objDoc,
                bool p_bShowWDRFalg, bool p_bShowLDCFlag, bool* p_pbParsed)
{
    // Channels are 1-based and a device has at most two; the ISP's 0-based number is computed only for those.
    if (!SENSOR_CHECK(p_channelID >= 1 && p_channelID <= kMaxStyleChannel, "p_channelID(%d)\n", p_channelID)) return -1;
    ia_dynamic_cmd_list_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SENSOR_CHECK(0 == ia_ioctrl_v2(p_channelID - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &dnaCmdList), "");
    bool bParsed = false;
    adjustParsedStyle(p_channelID, szStyle, p_pCache, p_objDoc, dnaCmdList, p_bShowWDRFalg, p_bShowLDCFlag, bParsed);
    if (nullptr != p_pbParsed) *p_pbParsed = bParsed;
    return 0;
}

int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg, bool p_bShowLDCFlag,
                ParsedStyleCache* p_pCache)
{
    TiXmlDocument objStyleXmlDoc;
    const int nRet =
        adjustStyle(p_channelID, szStyle, p_pCache, objStyleXmlDoc, p_bShowWDRFalg, p_bShowLDCFlag, nullptr);
    if (0 != nRet) return nRet;
    out = xmlText(objStyleXmlDoc);
    return 0;
}

int getDnaStyle(int p_channelID, const char* szStyle, std::string& out, bool p_bShowWDRFalg, bool p_bShowLDCFlag)
{
    return getDnaStyle(p_channelID, szStyle, out, p_bShowWDRFalg, p_bShowLDCFlag, nullptr);
}
