// The rule sets of lint, one file each, over what LintProfile.cpp has read.
#pragma once

#include <tinyxml.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "HostTypes.h"
#include "lint/LintReport.h"

namespace sensorctl {

// A parsed file of the profile and the name its messages give it.
struct LintFile {
    std::string strPath;  // as messages show it
    TiXmlDocument objDoc;
};

// Reads and parses a file; reports a missing file or TinyXML's row, column and error text. False on failure.
bool parseLintFile(const std::string& p_strPath, LintFile& p_objFile, LintReport& p_objReport);

// Ids seen in one document (or one tab a variant block brings), for duplicates.
using SeenIds = std::map<u32, const TiXmlElement*>;

// The element rules inside p_pRoot: ids known to the key catalogue, duplicates, items with an index, defaults
// among the items and within min..max. Returns the id/value elements in document order.
std::vector<const TiXmlElement*> checkElements(const LintFile& p_objFile, const TiXmlElement* p_pRoot,
                                               SeenIds& p_mapSeen, LintReport& p_objReport);

// A base style: the element rules, the scheme keys' positions and the 170-element bound. Adds the tab keys to
// p_setTabs; returns the number of id/value elements (-1 when it does not parse).
int lintBaseStyle(LintFile& p_objFile, std::set<std::string>& p_setTabs, LintReport& p_objReport);

// A variant file against its base's tabs (nullptr: unknown, not checked) and the detail fields the profile's
// modules carry; p_nBaseCount the base's id/value elements, for the bound of the largest merge (-1: unknown).
void lintVariantFile(LintFile& p_objFile, const std::set<std::string>* p_pBaseTabs, int p_nBaseCount,
                     const std::set<std::string>& p_setDetailFields, LintReport& p_objReport);

// Machine information and module configuration; fills the detail fields of every module listed.
void lintMachine(const std::string& p_strDir, std::set<std::string>& p_setDetailFields, LintReport& p_objReport);

// Scheme rows hold at most this many records.
constexpr int kMaxIdValueElements = 170;

}  // namespace sensorctl
