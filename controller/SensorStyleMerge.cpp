// Style merge: the base style's tabs replaced, added or deleted by the variant blocks that fit the module.
// The merged text goes through the per-channel result file, which getAllParameters reads later.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorFileInternal.h"
#include "SensorPaths.h"
#include "SensorXmlText.h"
#include "StringHandler.h"

namespace {

// What each tab operation does at the tab it names.
struct TabOperation {
    const char* szName;
    bool bInsertCopy;  // a deep copy of the new tab goes right after the named tab
    bool bRemoveTab;   // the named tab goes
};

const TabOperation kTabOperations[] = {
    {"Modify", true, true},
    {"AddAfter", true, false},
    {"Delete", false, true},
};

// Detail values are compared on their first five characters; nVal holds up to 9 of them.
const size_t kCompareLen = 5;
const unsigned kDetailValueSize = 10;

const TabOperation* findTabOperation(const char* p_szOperation)
{
    if (nullptr == p_szOperation) return nullptr;
    for (const TabOperation& op : kTabOperations)
        if (0 == strcmp(op.szName, p_szOperation)) return &op;
    return nullptr;
}

// A condition attribute matches when the detail field it names exists and one item of its comma list,
// or else the whole list text, agrees with the field's value on the first five characters.
bool conditionMatches(const char* p_szDetail, const TiXmlAttribute* modi_attr)
{
    SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(), modi_attr->Value());
    char nVal[kDetailValueSize] = {0};
    bool bMatch = false;
    if (0 == getDetailFieldToStr(p_szDetail, modi_attr->Name(), nVal, sizeof(nVal))) {
        std::vector<std::string> vecItems;
        StringHandler::split(modi_attr->Value(), vecItems, ",");
        for (const std::string& strItem : vecItems) {
            if (0 == strncmp(strItem.c_str(), nVal, kCompareLen)) {
                bMatch = true;
                break;
            }
        }
        if (!bMatch) bMatch = 0 == strncmp(modi_attr->Value(), nVal, kCompareLen);
    }
    if (!bMatch)
        SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n", modi_attr->Name(), modi_attr->Value(),
                   nVal);
    return bMatch;
}

// The first matching attribute of the block decides; null when none matches.
const TiXmlAttribute* matchingCondition(const char* p_szDetail, const TiXmlElement* node_first)
{
    for (const TiXmlAttribute* modi_attr = node_first->FirstAttribute(); nullptr != modi_attr;
         modi_attr = modi_attr->Next()) {
        if (conditionMatches(p_szDetail, modi_attr)) {
            SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(), modi_attr->Value());
            return modi_attr;
        }
    }
    return nullptr;
}

void applyBlock(TiXmlDocument& doc_style, const TiXmlElement* node_first, const TiXmlAttribute* modi_attr)
{
    const TiXmlElement* node_second = nullptr;
    if (!SENSOR_CHECK_TEXT(nullptr != (node_second = node_first->FirstChildElement()),
                           "NULL != (node_second = node_first->FirstChildElement())", ""))
        return;
    for (; nullptr != node_second; node_second = node_second->NextSiblingElement()) {
        SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(), modi_attr->Value());
        updateStyleTab(&doc_style, node_second->Value(), node_second->Attribute("tab_key"),
                       node_second->FirstChildElement());
        SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(), modi_attr->Value());
    }
}

}  // namespace

bool loadXmlText(TiXmlDocument& p_objDoc, const char* p_szText)
{
    return parseXmlText(p_objDoc, p_szText, "(text in memory)");
}

std::string xmlTextRefusal(const char* p_szText)
{
    if (nullptr == p_szText) return "no text";
    const size_t nLen = strlen(p_szText);
    if (utf8CutAtEnd(p_szText, nLen)) return "ends inside a UTF-8 sequence";
    if (xmlNestingDepth(p_szText, nLen, kMaxXmlDepth) > kMaxXmlDepth)
        return "nests deeper than " + std::to_string(kMaxXmlDepth) + " levels";
    return "";
}

std::string xmlText(const TiXmlDocument& p_objDoc)
{
    TiXmlPrinter objPrinter;
    p_objDoc.Accept(&objPrinter);
    return objPrinter.Str();
}

int updateStyleTab(TiXmlDocument* doc_style, const char* p_szOperation, const char* p_szTabKey,
                   const TiXmlElement* p_pNewTab)
{
    TiXmlElement* pRoot = nullptr != doc_style ? doc_style->RootElement() : nullptr;
    TiXmlElement* tab_node = nullptr != pRoot ? pRoot->FirstChildElement() : nullptr;
    if (!SENSOR_CHECK_TEXT(nullptr != tab_node, "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())",
                           ""))
        return 0;
    // An operation without "tab_key" names no tab; a tab without "key" is never named.
    if (nullptr == p_szTabKey) return 0;
    for (; nullptr != tab_node; tab_node = tab_node->NextSiblingElement()) {
        const char* szKey = tab_node->Attribute("key");
        if (nullptr != szKey && 0 == strcmp(szKey, p_szTabKey)) break;
    }
    if (nullptr == tab_node) return 0;

    const TabOperation* pOp = findTabOperation(p_szOperation);
    if (nullptr == pOp) return 0;
    if (pOp->bInsertCopy) {
        // Without a new tab, Modify would only delete: the operation is skipped whole.
        if (nullptr == p_pNewTab) {
            SENSOR_DBG("%s tab_key(%s) without a new tab\n", p_szOperation, p_szTabKey);
            return 0;
        }
        pRoot->InsertAfterChild(tab_node, *p_pNewTab);
    }
    if (pOp->bRemoveTab) pRoot->RemoveChild(tab_node);
    return 0;
}

int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style, char* ui_styleDiversity)
{
    return mergeStyle(p_nChannelID, p_pModuleConfig, ui_style, ui_styleDiversity, "ui_style", "ui_styleDiversity");
}

int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style, char* ui_styleDiversity,
               const char* p_szStyleFile, const char* p_szDiversityFile)
{
    const char* szDetail = nullptr != p_pModuleConfig ? p_pModuleConfig->szDetail : "";
    TiXmlDocument doc_style;
    SENSOR_CHECK_TEXT(parseXmlText(doc_style, nullptr != ui_style ? *ui_style : nullptr, p_szStyleFile),
                      "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)", "");
    TiXmlDocument doc_style_div;
    SENSOR_CHECK_TEXT(parseXmlText(doc_style_div, ui_styleDiversity, p_szDiversityFile),
                      "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)", "");

    const TiXmlElement* node_first = nullptr;
    if (SENSOR_CHECK_TEXT(nullptr != (node_first = doc_style_div.RootElement()),
                          "NULL != (node_first = doc_style_div.RootElement())", "")) {
        for (; nullptr != node_first; node_first = node_first->NextSiblingElement()) {
            const TiXmlAttribute* modi_attr = matchingCondition(szDetail, node_first);
            if (nullptr != modi_attr) applyBlock(doc_style, node_first, modi_attr);
        }
    }

    char filename[100];
    snprintf(filename, sizeof(filename), kMergedStyleFileFormat, p_nChannelID);
    std::string strMerged = xmlText(doc_style);
    const bool bSaved = static_cast<INT64>(strMerged.size()) ==
                        saveToFile(filename, &strMerged[0], static_cast<INT64>(strMerged.size()));
    SENSOR_INFO("%s\n", strMerged.c_str());

    if (nullptr == ui_style) return 0;
    bool bReadBack = false;
    if (bSaved) {
        INT64 file_len = getFileLen(filename);
        if (file_len < 0) file_len = 0;
        char* szNew = static_cast<char*>(realloc(*ui_style, static_cast<size_t>(file_len) + 1));
        if (nullptr == szNew) {
            // Out of memory: the old text stays, a text still.
            SENSOR_CHECK(nullptr != szNew, "file_len(%d)\n", static_cast<int>(file_len));
            return 0;
        }
        *ui_style = szNew;
        memset(*ui_style, 0, static_cast<size_t>(file_len) + 1);
        bReadBack = SENSOR_CHECK(loadFromFile(filename, *ui_style, file_len) > 0, "");
    }
    if (!bReadBack) {
        // The result file could not be saved or read back (its failure is reported): the merged text in
        // hand stands, rather than an empty style or a previous merge's file that would empty the factory set.
        char* szKept = static_cast<char*>(realloc(*ui_style, strMerged.size() + 1));
        if (nullptr == szKept) return 0;
        *ui_style = szKept;
        memcpy(*ui_style, strMerged.c_str(), strMerged.size() + 1);
    }
    return 0;
}
