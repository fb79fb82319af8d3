/*
 * Turns style XML into tabs, groups and parameters, then answers lookups by id or name, checks
 * values and compares two styles. Parsing appends each parameter to one flat vector, while groups
 * hold only indexes into it; the JSON output follows those indexes to rebuild the nesting. Names
 * are compared through one normalised key. Lookups and comparisons hand out pointers into the
 * styles, which must therefore outlive the results.
 */
#include "core/Style.h"

#include <tinyxml.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "core/XmlFile.h"

namespace sensorctl {

namespace {

// Accepts a whole decimal number or nothing: "25" gives 25, while "25fps", "0x10", an empty or
// missing attribute and a value too large for long give nullopt.
std::optional<long> numberAttribute(const TiXmlElement* p_pElement, const char* p_szName)
{
    const char* szText = p_pElement->Attribute(p_szName);
    if (nullptr == szText || '\0' == *szText) return std::nullopt;
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale error would
    // reject a good number.
    errno = 0;
    const long nValue = strtol(szText, &pEnd, 10);
    if (0 != errno || '\0' != *pEnd) return std::nullopt;
    return nValue;
}

std::string textAttribute(const TiXmlElement* p_pElement, const char* p_szName)
{
    const char* szText = p_pElement->Attribute(p_szName);
    return nullptr != szText ? szText : "";
}

StyleParam readParam(const TiXmlElement* p_pElement, const std::string& p_strTab, const std::string& p_strGroup)
{
    StyleParam stParam;
    // A missing or unreadable id becomes 0, so several such parameters share that id.
    stParam.nId = static_cast<u32>(numberAttribute(p_pElement, "id").value_or(0));
    stParam.strLabel = textAttribute(p_pElement, "label");
    stParam.strType = textAttribute(p_pElement, "type");
    stParam.optDefault = numberAttribute(p_pElement, "value");
    stParam.optMin = numberAttribute(p_pElement, "min");
    stParam.optMax = numberAttribute(p_pElement, "max");
    stParam.bHidden = "hidden" == stParam.strType;
    stParam.strTab = p_strTab;
    stParam.strGroup = p_strGroup;
    stParam.nLine = p_pElement->Row();
    for (const TiXmlElement* pItem = p_pElement->FirstChildElement(); nullptr != pItem;
         pItem = pItem->NextSiblingElement()) {
        const std::optional<long> optIndex = numberAttribute(pItem, "index");
        if (optIndex) stParam.vecItems.push_back({static_cast<int>(*optIndex), textAttribute(pItem, "label")});
    }
    return stParam;
}

}  // namespace

bool equalsIgnoreCase(const std::string& p_strA, const std::string& p_strB)
{
    return p_strA.size() == p_strB.size() && 0 == strcasecmp(p_strA.c_str(), p_strB.c_str());
}

namespace {
// Drops whitespace and lowers case, so "White Balance" becomes "whitebalance". The unsigned char
// keeps bytes above 127, as in UTF-8 labels, from reaching isspace and tolower as negative values,
// which is undefined.
std::string nameKey(const std::string& p_strName)
{
    std::string strKey;
    for (unsigned char c : p_strName)
        if (!isspace(c)) strKey += static_cast<char>(tolower(c));
    return strKey;
}
}  // namespace

bool sameName(const std::string& p_strA, const std::string& p_strB)
{
    return nameKey(p_strA) == nameKey(p_strB);
}

// The first constraint present decides: items, then range, then switch. With items 25 and 30 and a
// range of 0 to 100, 50 is refused. A range may be open at one end.
bool StyleParam::allows(long p_nValue) const
{
    if (!vecItems.empty()) return nullptr != itemByIndex(p_nValue);
    if (optMin || optMax) return (!optMin || p_nValue >= *optMin) && (!optMax || p_nValue <= *optMax);
    if ("switch" == strType) return 0 == p_nValue || 1 == p_nValue;
    return true;
}

// Tests the constraints in the same order as allows, so the text matches what is accepted. A
// minimum of 1 alone reads "1..", a maximum of 9 alone "..9".
std::string StyleParam::allowedText() const
{
    if (!vecItems.empty()) {
        std::string strText;
        for (const StyleItem& stItem : vecItems)
            strText += (strText.empty() ? "" : ", ") + std::to_string(stItem.nIndex) + ": " + stItem.strLabel;
        return strText;
    }
    if (optMin || optMax)
        return (optMin ? std::to_string(*optMin) : std::string()) + ".." +
               (optMax ? std::to_string(*optMax) : std::string());
    if ("switch" == strType) return "0 or 1";
    return "";
}

const StyleItem* StyleParam::itemByLabel(const std::string& p_strLabel) const
{
    for (const StyleItem& stItem : vecItems)
        if (sameName(stItem.strLabel, p_strLabel)) return &stItem;
    return nullptr;
}

const StyleItem* StyleParam::itemByIndex(long p_nIndex) const
{
    for (const StyleItem& stItem : vecItems)
        if (stItem.nIndex == p_nIndex) return &stItem;
    return nullptr;
}

nlohmann::json StyleParam::toJson() const
{
    nlohmann::json j = {{"id", nId},         {"label", strLabel}, {"type", strType},
                        {"hidden", bHidden}, {"tab", strTab},     {"group", strGroup}};
    // Absent numbers leave their key out, so a reader can tell no default from a default of 0.
    if (optDefault) j["default"] = *optDefault;
    if (optMin) j["min"] = *optMin;
    if (optMax) j["max"] = *optMax;
    if (!vecItems.empty()) {
        j["items"] = nlohmann::json::array();
        for (const StyleItem& stItem : vecItems)
            j["items"].push_back({{"index", stItem.nIndex}, {"label", stItem.strLabel}});
    }
    return j;
}

// On failure returns an empty style and fills p_pstrError when given. Success leaves that string
// untouched, so a caller that tests its text must pass it in empty.
Style Style::parse(const std::string& p_strText, std::string* p_pstrError)
{
    Style objStyle;
    TiXmlDocument objDoc;
    if (const std::optional<TextProblem> optProblem = parseXml(objDoc, p_strText)) {
        if (nullptr != p_pstrError)
            *p_pstrError = "line " + std::to_string(optProblem->nLine) + ", column " +
                           std::to_string(optProblem->nColumn) + ": " + optProblem->strText;
        return objStyle;
    }
    const TiXmlElement* pRoot = objDoc.RootElement();
    if (nullptr == pRoot) {
        if (nullptr != p_pstrError) *p_pstrError = "no root element";
        return objStyle;
    }
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); nullptr != pTab; pTab = pTab->NextSiblingElement()) {
        StyleTab stTab;
        stTab.strKey = textAttribute(pTab, "key");
        stTab.strLabel = textAttribute(pTab, "label");
        for (const TiXmlElement* pChild = pTab->FirstChildElement(); nullptr != pChild;
             pChild = pChild->NextSiblingElement()) {
            if (nullptr != pChild->Attribute("id")) {
                // Parameters directly in the tab gather in one unlabelled group per run.
                if (stTab.vecGroups.empty() || !stTab.vecGroups.back().strLabel.empty())
                    stTab.vecGroups.push_back(StyleGroup());
                // Taken before the push_back, size() is the index the new parameter will get.
                // Indexes stay valid when the vector grows; pointers would not.
                stTab.vecGroups.back().vecParams.push_back(objStyle.m_vecParams.size());
                objStyle.m_vecParams.push_back(readParam(pChild, stTab.strKey, ""));
                continue;
            }
            StyleGroup stGroup;
            stGroup.strLabel = textAttribute(pChild, "label");
            // Falling back to the element name keeps a real group's label from being empty, which
            // marks a run of loose parameters. So parameter, group, parameter gives three groups,
            // not two.
            if (stGroup.strLabel.empty()) stGroup.strLabel = pChild->Value();
            for (const TiXmlElement* pParam = pChild->FirstChildElement(); nullptr != pParam;
                 pParam = pParam->NextSiblingElement()) {
                if (nullptr == pParam->Attribute("id")) continue;
                stGroup.vecParams.push_back(objStyle.m_vecParams.size());
                objStyle.m_vecParams.push_back(readParam(pParam, stTab.strKey, stGroup.strLabel));
            }
            stTab.vecGroups.push_back(stGroup);
        }
        objStyle.m_vecTabs.push_back(stTab);
    }
    return objStyle;
}

const StyleParam* Style::param(u32 p_nId) const
{
    for (const StyleParam& stParam : m_vecParams)
        if (stParam.nId == p_nId) return &stParam;
    return nullptr;
}

// For label "Shutter" in group "Exposure" of the tab with key "img", "shutter", "exposure /
// SHUTTER" and "img/shutter" all find it. A parameter is added once, however many forms match.
std::vector<const StyleParam*> Style::paramsByName(const std::string& p_strName) const
{
    std::vector<const StyleParam*> vecFound;
    const std::string strKey = nameKey(p_strName);
    if (strKey.empty()) return vecFound;
    for (const StyleParam& stParam : m_vecParams) {
        const std::string strLabel = nameKey(stParam.strLabel);
        // Without this, an unlabelled parameter in group "Image" would answer to "image/".
        if (strLabel.empty()) continue;
        const bool bByGroup = !stParam.strGroup.empty() && strKey == nameKey(stParam.strGroup) + "/" + strLabel;
        const bool bByTab = !stParam.strTab.empty() && strKey == nameKey(stParam.strTab) + "/" + strLabel;
        if (strKey == strLabel || bByGroup || bByTab) vecFound.push_back(&stParam);
    }
    return vecFound;
}

// Prefers the bare label and adds a qualifier only when the label is shared. If groups "Day" and
// "Night" of tab "img" both hold "Mode", "img/Mode" still finds two, so the first is named only
// "Day/Mode". The result is empty when no qualified form is unique.
std::vector<std::string> Style::namesOf(const StyleParam& p_stParam) const
{
    if (p_stParam.strLabel.empty()) return {};
    if (paramsByName(p_stParam.strLabel).size() < 2) return {p_stParam.strLabel};
    std::vector<std::string> vecNames;
    for (const std::string& strQualifier : {p_stParam.strGroup, p_stParam.strTab}) {
        const std::string strName = strQualifier + "/" + p_stParam.strLabel;
        if (!strQualifier.empty() && 1 == paramsByName(strName).size()) vecNames.push_back(strName);
    }
    return vecNames;
}

nlohmann::json Style::toJson() const
{
    nlohmann::json jTabs = nlohmann::json::array();
    for (const StyleTab& stTab : m_vecTabs) {
        nlohmann::json jGroups = nlohmann::json::array();
        for (const StyleGroup& stGroup : stTab.vecGroups) {
            nlohmann::json jParams = nlohmann::json::array();
            for (size_t nIndex : stGroup.vecParams) jParams.push_back(m_vecParams[nIndex].toJson());
            jGroups.push_back({{"label", stGroup.strLabel}, {"params", jParams}});
        }
        jTabs.push_back({{"key", stTab.strKey}, {"label", stTab.strLabel}, {"groups", jGroups}});
    }
    return {{"tabs", jTabs}};
}

// Pairs parameters by id, not by label or position. Items that only the after style has, and a
// default present on just one side, go unreported.
StyleChanges compareStyles(const Style& p_objBefore, const Style& p_objAfter)
{
    StyleChanges stChanges;
    for (const StyleParam& stBefore : p_objBefore.params()) {
        const StyleParam* pAfter = p_objAfter.param(stBefore.nId);
        if (nullptr == pAfter) {
            stChanges.vecRemovedParams.push_back(&stBefore);
            continue;
        }
        StyleChanges::RemovedItems stRemoved{&stBefore, {}};
        for (const StyleItem& stItem : stBefore.vecItems)
            if (nullptr == pAfter->itemByIndex(stItem.nIndex)) stRemoved.vecItems.push_back(stItem);
        if (!stRemoved.vecItems.empty()) stChanges.vecRemovedItems.push_back(stRemoved);
        // The entry holds the new parameter and the old default: a change from 9 to 4 stores 9,
        // and 4 is read through the pointer.
        if (stBefore.optDefault && pAfter->optDefault && *stBefore.optDefault != *pAfter->optDefault)
            stChanges.vecNewDefaults.push_back({pAfter, *stBefore.optDefault});
    }
    for (const StyleParam& stAfter : p_objAfter.params())
        if (nullptr == p_objBefore.param(stAfter.nId)) stChanges.vecAddedParams.push_back(&stAfter);
    return stChanges;
}

}  // namespace sensorctl
