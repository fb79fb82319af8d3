// Element rules shared by base styles and the tabs that variant blocks bring.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "SensorKeyInfo.h"
#include "core/XmlFile.h"
#include "lint/LintRules.h"

namespace sensorctl {

namespace {

// The whole text must be a decimal number: "12a" and "5 " fail, while strtol itself lets leading
// blanks and a sign through. A null text, as of an absent attribute, gives false. errno is cleared
// first because strtol sets it on overflow but does not reset it on success.
bool parseLong(const char* p_szText, long& p_nValue)
{
    if (nullptr == p_szText || '\0' == *p_szText) return false;
    char* pEnd = nullptr;
    errno = 0;
    p_nValue = strtol(p_szText, &pEnd, 10);
    return 0 == errno && '\0' == *pEnd;
}

// walk calls this only for elements that carry an id, which the first message relies on. An
// unusable id ends the checks at once, as the later ones are all keyed by it; other findings add
// up, so one element can give several messages.
void checkParam(const LintFile& p_objFile, const TiXmlElement* p_pElement, SeenIds& p_mapSeen, LintReport& p_objReport,
                std::vector<const TiXmlElement*>& p_vecRecords)
{
    const int nLine = p_pElement->Row(), nColumn = p_pElement->Column();
    const std::string& strFile = p_objFile.strPath;
    long nId = 0;
    // The range is tested before the cast to u32, which would otherwise turn 4294967296 into key
    // 0.
    if (!parseLong(p_pElement->Attribute("id"), nId) || nId < 0 || nId > 0xffffffffL) {
        p_objReport.error(strFile, nLine, nColumn,
                          std::string("id '") + p_pElement->Attribute("id") + "' is not a key number");
        return;
    }
    const u32 nKey = static_cast<u32>(nId);
    const char* szValue = p_pElement->Attribute("value");
    // Recorded before the key is judged, so unknown and duplicate ids also take their place in the
    // list and in its count.
    if (nullptr != szValue) p_vecRecords.push_back(p_pElement);

    const SensorKeyInfo* pInfo = sensorKeyInfo(nKey);
    // A light pair's second member has no row of its own: the controller applies it through its partner's.
    const u32 nReached = SENSOR_KEY_FLAG_MAP_ROW | SENSOR_KEY_FLAG_STORED_ONLY | SENSOR_KEY_FLAG_LIGHT_PAIR;
    // One of the three flags is enough. The null test has to come first, since an unknown key has
    // no flags to read.
    if (nullptr == pInfo || 0 == (pInfo->nFlags & nReached))
        p_objReport.warning(strFile, nLine, nColumn,
                            "id " + std::to_string(nKey) +
                                " is neither a key of the key-command map nor a stored-only key: its value is "
                                "kept but reaches nothing");
    // The map keeps the first element of an id, so a third one is again reported against the
    // first. It belongs to the caller, and calls that share it find duplicates across their trees.
    const auto itSeen = p_mapSeen.find(nKey);
    if (p_mapSeen.end() != itSeen)
        p_objReport.error(strFile, nLine, nColumn,
                          "duplicate id " + std::to_string(nKey) + " (first at line " +
                              std::to_string(itSeen->second->Row()) + "): only the first one's value is used");
    else
        p_mapSeen[nKey] = p_pElement;

    std::vector<long> vecIndexes;
    // Counts all child elements, whatever their tag, while vecIndexes takes only those with a
    // readable index. A difference between the two tells below that some item was unusable.
    int nItems = 0;
    for (const TiXmlElement* pItem = p_pElement->FirstChildElement(); nullptr != pItem;
         pItem = pItem->NextSiblingElement()) {
        ++nItems;
        long nIndex = 0;
        if (nullptr == pItem->Attribute("index")) {
            p_objReport.error(strFile, pItem->Row(), pItem->Column(),
                              "item of id " + std::to_string(nKey) +
                                  " without index: the dynamic style stops at it and keeps none of the ISP's lists");
        } else if (!parseLong(pItem->Attribute("index"), nIndex)) {
            p_objReport.error(strFile, pItem->Row(), pItem->Column(),
                              std::string("item index '") + pItem->Attribute("index") + "' is not a number");
        } else {
            vecIndexes.push_back(nIndex);
        }
    }
    long nDefault = 0;
    // An item without a usable index is reported; its parameter's default is not judged against the others.
    if (nullptr == szValue || vecIndexes.size() != static_cast<size_t>(nItems)) return;
    if (!parseLong(szValue, nDefault)) {
        p_objReport.error(strFile, nLine, nColumn,
                          "value '" + std::string(szValue) + "' of id " + std::to_string(nKey) + " is not a number");
        return;
    }
    // A parameter without items takes any number here. With items 0, 1 and 2 a default of 3 is
    // reported, and the message lists "0, 1, 2".
    if (!vecIndexes.empty() && std::find(vecIndexes.begin(), vecIndexes.end(), nDefault) == vecIndexes.end()) {
        std::string strItems;
        for (long nIndex : vecIndexes) strItems += (strItems.empty() ? "" : ", ") + std::to_string(nIndex);
        p_objReport.error(strFile, nLine, nColumn,
                          "default " + std::to_string(nDefault) + " of id " + std::to_string(nKey) +
                              " is not among its items (" + strItems +
                              "): the factory set would hold a value the "
                              "page cannot show");
    }
    // Each bound is optional and inclusive. One that is absent or not a number is not checked and
    // stays blank in the message: min 0 alone with default -1 reads "outside 0..".
    long nMin = 0, nMax = 0;
    const bool bMin = parseLong(p_pElement->Attribute("min"), nMin),
               bMax = parseLong(p_pElement->Attribute("max"), nMax);
    if ((bMin && nDefault < nMin) || (bMax && nDefault > nMax))
        p_objReport.error(strFile, nLine, nColumn,
                          "default " + std::to_string(nDefault) + " of id " + std::to_string(nKey) + " is outside " +
                              (bMin ? std::to_string(nMin) : std::string()) + ".." +
                              (bMax ? std::to_string(nMax) : std::string()));
}

// Goes depth first, so records come out in document order. An element with an id ends the descent,
// and p_pElement itself may be such an element.
void walk(const LintFile& p_objFile, const TiXmlElement* p_pElement, SeenIds& p_mapSeen, LintReport& p_objReport,
          std::vector<const TiXmlElement*>& p_vecRecords)
{
    if (nullptr != p_pElement->Attribute("id")) {
        checkParam(p_objFile, p_pElement, p_mapSeen, p_objReport, p_vecRecords);
        return;  // its children are items
    }
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); nullptr != pChild;
         pChild = pChild->NextSiblingElement())
        walk(p_objFile, pChild, p_mapSeen, p_objReport, p_vecRecords);
}

}  // namespace

bool parseLintFile(const std::string& p_strPath, LintFile& p_objFile, LintReport& p_objReport)
{
    p_objFile.strPath = p_strPath;
    std::string strText;
    const std::string strProblem = readBoundedFile(p_strPath, kMaxXmlFileSize, strText);
    // An empty text means the read succeeded; otherwise it holds the words for the message.
    if (!strProblem.empty()) {
        p_objReport.error(p_strPath, 1, 1, strProblem);
        return false;
    }
    // Labels reach the page and --json answers, which carry only well-formed UTF-8.
    if (const std::optional<TextProblem> optBad = invalidUtf8(strText))
        p_objReport.error(p_strPath, optBad->nLine, optBad->nColumn,
                          optBad->strText + ": the page and --json answers show U+FFFD in its place");
    // Ill-formed UTF-8 was reported above but does not stop the parse, so the element rules still
    // run on such a file.
    if (const std::optional<TextProblem> optProblem = parseXml(p_objFile.objDoc, strText)) {
        p_objReport.error(p_strPath, optProblem->nLine, optProblem->nColumn, optProblem->strText);
        return false;
    }
    // A text of only comments or a declaration has no root. Refusing it lets callers use
    // RootElement() without a null test once this returned true.
    if (nullptr == p_objFile.objDoc.RootElement()) {
        p_objReport.error(p_strPath, 1, 1, "holds no element");
        return false;
    }
    return true;
}

// The returned pointers and those put into p_mapSeen point into the file's objDoc, so the LintFile
// must outlive both. A null root gives an empty list.
std::vector<const TiXmlElement*> checkElements(const LintFile& p_objFile, const TiXmlElement* p_pRoot,
                                               SeenIds& p_mapSeen, LintReport& p_objReport)
{
    std::vector<const TiXmlElement*> vecRecords;
    if (nullptr != p_pRoot) walk(p_objFile, p_pRoot, p_mapSeen, p_objReport, vecRecords);
    return vecRecords;
}

}  // namespace sensorctl
