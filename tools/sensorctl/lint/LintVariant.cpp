// Variant file rules: each top-level block is a set of conditions on detail fields and the tab operations
// that apply when one matches.
#include <cstring>

#include "lint/LintRules.h"

namespace sensorctl {

namespace {

// bBringsTab says whether the operation needs a child element holding the tab to put in; Delete is
// complete with its tab_key alone.
struct OperationRule {
    const char* szName;
    bool bBringsTab;
};
const OperationRule kOperations[] = {{"Modify", true}, {"AddAfter", true}, {"Delete", false}};

// The match is exact and case-sensitive, so "modify" yields nullptr and is reported as unknown.
// The pointer leads into the constant table and stays valid for the whole run.
const OperationRule* findOperation(const char* p_szName)
{
    for (const OperationRule& stRule : kOperations)
        if (0 == strcmp(stRule.szName, p_szName)) return &stRule;
    return nullptr;
}

// Counts the element itself and everything nested below it, but only where both attributes are
// present: a tab with just a key, holding three id/value items, gives 3. The argument must not be
// null.
int countIdValue(const TiXmlElement* p_pElement)
{
    int nCount = nullptr != p_pElement->Attribute("id") && nullptr != p_pElement->Attribute("value") ? 1 : 0;
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); nullptr != pChild;
         pChild = pChild->NextSiblingElement())
        nCount += countIdValue(pChild);
    return nCount;
}

}  // namespace

void lintVariantFile(LintFile& p_objFile, const std::set<std::string>* p_pBaseTabs, int p_nBaseCount,
                     const std::set<std::string>& p_setDetailFields, LintReport& p_objReport)
{
    const std::string& strFile = p_objFile.strPath;
    // Tabs that exist for an operation: the base's and those any block adds.
    std::set<std::string> setTabs = nullptr != p_pBaseTabs ? *p_pBaseTabs : std::set<std::string>();
    // A first pass over all blocks, finished before any operation is checked, so an operation may
    // name a tab that a later block brings. Top-level elements are walked as siblings because a
    // variant file holds several of them.
    for (const TiXmlElement* pBlock = p_objFile.objDoc.RootElement(); nullptr != pBlock;
         pBlock = pBlock->NextSiblingElement())
        for (const TiXmlElement* pOp = pBlock->FirstChildElement(); nullptr != pOp; pOp = pOp->NextSiblingElement())
            if (const TiXmlElement* pTab = pOp->FirstChildElement();
                nullptr != pTab && nullptr != pTab->Attribute("key"))
                setTabs.insert(pTab->Attribute("key"));

    // Starts from the base and grows with each tab brought. With an unknown base (-1) the sum
    // means nothing, which is why the test at the end asks for p_nBaseCount >= 0 first.
    int nMergeBound = p_nBaseCount;
    std::set<std::string> setUnknownFields;  // reported once per file
    for (const TiXmlElement* pBlock = p_objFile.objDoc.RootElement(); nullptr != pBlock;
         pBlock = pBlock->NextSiblingElement()) {
        if (nullptr == pBlock->FirstAttribute())
            p_objReport.warning(strFile, pBlock->Row(), pBlock->Column(),
                                std::string("block <") + pBlock->Value() + "> has no condition: it never applies");
        // The catalogue of fields is asked first, so known fields never enter setUnknownFields;
        // insert().second is true only the first time a name goes in, which keeps a field used by
        // ten blocks to one warning.
        for (const TiXmlAttribute* pCondition = pBlock->FirstAttribute(); nullptr != pCondition;
             pCondition = pCondition->Next())
            if (0 == p_setDetailFields.count(pCondition->Name()) && setUnknownFields.insert(pCondition->Name()).second)
                p_objReport.warning(strFile, pBlock->Row(), pBlock->Column(),
                                    std::string("condition field '") + pCondition->Name() +
                                        "' is carried by no module of moduleConfig.xml: blocks on it never apply");
        if (nullptr == pBlock->FirstChildElement())
            p_objReport.error(strFile, pBlock->Row(), pBlock->Column(),
                              "block without operations: the merge reports it and applies nothing");
        for (const TiXmlElement* pOp = pBlock->FirstChildElement(); nullptr != pOp; pOp = pOp->NextSiblingElement()) {
            const OperationRule* pRule = findOperation(pOp->Value());
            const char* szTab = pOp->Attribute("tab_key");
            if (nullptr == pRule) {
                p_objReport.error(strFile, pOp->Row(), pOp->Column(),
                                  std::string("unknown operation <") + pOp->Value() +
                                      "> (Modify, AddAfter or Delete): the merge skips it");
                continue;
            }
            // The null test has to precede the lookup, since a std::string cannot be built from a
            // null pointer. Neither error leaves the loop: the tab the operation carries is still
            // checked below.
            if (nullptr == szTab) {
                p_objReport.error(strFile, pOp->Row(), pOp->Column(),
                                  std::string(pOp->Value()) + " without tab_key names no tab: it changes nothing");
            } else if (nullptr != p_pBaseTabs && 0 == setTabs.count(szTab)) {
                p_objReport.error(strFile, pOp->Row(), pOp->Column(),
                                  std::string(pOp->Value()) + " names tab '" + szTab +
                                      "', which the base style does not have: it changes nothing");
            }
            const TiXmlElement* pTab = pOp->FirstChildElement();
            if (pRule->bBringsTab && nullptr == pTab) {
                p_objReport.error(strFile, pOp->Row(), pOp->Column(),
                                  std::string(pOp->Value()) + " carries no tab: " +
                                      ("Modify" == std::string(pOp->Value()) ? "the named tab is removed and nothing "
                                                                               "takes its place"
                                                                             : "nothing is added"));
                continue;
            }
            // Only Delete can get here without a child, and for it that is normal.
            if (nullptr == pTab) continue;
            // A fresh map for each tab: the same id in the tabs of two blocks is no duplicate,
            // only a repeat within one tab is.
            SeenIds mapSeen;
            checkElements(p_objFile, pTab, mapSeen, p_objReport);
            nMergeBound += countIdValue(pTab);
        }
    }
    // An upper estimate, hence a warning and not an error: it adds every tab as if all blocks
    // matched, and does not subtract what Modify or Delete takes out. A base of 150 with tabs of
    // 12 and 10 makes 172 and warns; exactly 170 does not. It concerns the file as a whole, so it
    // is placed at 1:1.
    if (p_nBaseCount >= 0 && nMergeBound > kMaxIdValueElements)
        p_objReport.warning(strFile, 1, 1,
                            "the base style's " + std::to_string(p_nBaseCount) +
                                " id/value elements and every tab these blocks bring make " +
                                std::to_string(nMergeBound) + ": a merge of many blocks may pass " +
                                std::to_string(kMaxIdValueElements));
}

}  // namespace sensorctl
