/*
 * Runs all lint rules over one profile directory and gathers the findings in a single LintReport.
 * The order of the passes matters: lintMachine fills the detail fields, and the base styles leave
 * their tab names and element counts in a map keyed by file name suffix, before the variant files
 * are checked against both. A file that does not parse is reported and passed over, so one bad
 * file does not hide the findings in the others.
 */
#include "lint/LintProfile.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/FlashPaths.h"
#include "lint/LintRules.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// Style<X>.xml pairs with StyleDiversity<X>.xml.
const char* const kBasePrefix = "Style";
// Starts with the base prefix too, so suffixAfter cannot tell the two kinds apart; they are kept
// apart by their directories.
const char* const kVariantPrefix = "StyleDiversity";

// Sorted because directory order is unspecified and messages should come in the same order on each
// run. A directory that cannot be opened gives an empty list.
std::vector<std::string> xmlFiles(const std::string& p_strDir)
{
    std::vector<std::string> vecNames;
    std::error_code ec;
    for (const auto& objEntry : fs::directory_iterator(p_strDir, ec))
        // Not only regular files: a FIFO or a device named *.xml is reported by the read, not skipped unseen.
        if (!objEntry.is_directory(ec) && ".xml" == objEntry.path().extension())
            vecNames.push_back(objEntry.path().filename().string());
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

// rfind from position 0 matches only at the start. "StyleA.xml" gives "A.xml", extension included;
// a name without the prefix gives an empty suffix.
std::string suffixAfter(const std::string& p_strName, const std::string& p_strPrefix)
{
    return 0 == p_strName.rfind(p_strPrefix, 0) ? p_strName.substr(p_strPrefix.size()) : "";
}

}  // namespace

LintReport lintProfile(const std::string& p_strDir)
{
    LintReport objReport;
    std::string strDir = p_strDir;
    while (strDir.size() > 1 && '/' == strDir.back()) strDir.pop_back();

    std::set<std::string> setDetailFields;
    lintMachine(strDir, setDetailFields, objReport);

    struct Base {
        std::set<std::string> setTabs;
        int nCount = -1;
        bool bParsed = false;
    };
    std::map<std::string, Base> mapBases;  // by suffix
    const std::string strBaseDir = strDir + kBaseStyleDir, strVariantDir = strDir + kVariantStyleDir;
    const std::vector<std::string> vecBases = xmlFiles(strBaseDir);
    if (vecBases.empty()) objReport.error(strBaseDir, 1, 1, "no base style (*.xml) here: no channel has a UI style");
    for (const std::string& strName : vecBases) {
        LintFile objFile;
        // The entry is made before the parse, so a broken base is still found by its variant and
        // is not reported as absent.
        Base& stBase = mapBases[suffixAfter(strName, kBasePrefix)];
        if (!parseLintFile(strBaseDir + "/" + strName, objFile, objReport)) continue;
        stBase.bParsed = true;
        stBase.nCount = lintBaseStyle(objFile, stBase.setTabs, objReport);
    }
    for (const std::string& strName : xmlFiles(strVariantDir)) {
        LintFile objFile;
        if (!parseLintFile(strVariantDir + "/" + strName, objFile, objReport)) continue;
        const auto itBase = mapBases.find(suffixAfter(strName, kVariantPrefix));
        if (mapBases.end() == itBase) {
            objReport.warning(objFile.strPath, 1, 1,
                              "no base style " + std::string(kBasePrefix) + suffixAfter(strName, kVariantPrefix) +
                                  " to pair with: its tab names are not checked");
            // A null tab set and a count of -1 switch off the rules that need the base; the others
            // still run.
            lintVariantFile(objFile, nullptr, -1, setDetailFields, objReport);
            continue;
        }
        // A base that does not parse has been reported; its tabs are unknown, not missing.
        if (!itBase->second.bParsed) {
            lintVariantFile(objFile, nullptr, -1, setDetailFields, objReport);
            continue;
        }
        lintVariantFile(objFile, &itBase->second.setTabs, itBase->second.nCount, setDetailFields, objReport);
    }
    return objReport;
}

}  // namespace sensorctl
