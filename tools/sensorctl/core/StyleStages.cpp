/*
 * Collects a channel's UI style at three stages: the adjusted text from its controller, the merged
 * file in the flash root, and the base file. The base is found by comparing root elements, so
 * exactly one file in the base directory must match the merged one.
 */
#include "core/StyleStages.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SensorFile.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/Session.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

std::string readText(const std::string& p_strHostPath)
{
    // A file that cannot be opened yields "", which readStyleStages treats as a missing merged
    // style.
    std::ifstream objIn(p_strHostPath, std::ios::binary);
    std::ostringstream objText;
    objText << objIn.rdbuf();
    return objText.str();
}

// The root element's name and attributes, "" when the text does not parse.
std::string rootIdentity(const std::string& p_strText)
{
    // Attributes are joined in document order, so the same ones in another order do not match.
    TiXmlDocument objDoc;
    objDoc.Parse(p_strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* pRoot = objDoc.Error() ? nullptr : objDoc.RootElement();
    if (nullptr == pRoot) return "";
    std::string strIdentity = pRoot->Value();
    for (const TiXmlAttribute* pAttr = pRoot->FirstAttribute(); nullptr != pAttr; pAttr = pAttr->Next())
        strIdentity += std::string(" ") + pAttr->Name() + "=" + pAttr->Value();
    return strIdentity;
}

}  // namespace

std::string canonicalXml(const std::string& p_strText)
{
    TiXmlDocument objDoc;
    // Text that does not load is returned unchanged.
    if (!loadXmlText(objDoc, p_strText.c_str())) return p_strText;
    return xmlText(objDoc);
}

StyleStages readStyleStages(Session& p_objSession, int p_nChannel)
{
    StyleStages stStages;
    stStages.strAdjusted = p_objSession.bringUp(p_nChannel).getUIStyleFile();
    char szMerged[64];
    snprintf(szMerged, sizeof(szMerged), kMergedStyleFormat, p_objSession.cameraId(p_nChannel));
    stStages.strMergedFile = szMerged;
    stStages.strMerged = readText(p_objSession.hostPath(szMerged));
    if (stStages.strMerged.empty()) throw failure("no merged style at " + stStages.strMergedFile);

    const std::string strIdentity = rootIdentity(stStages.strMerged);
    std::vector<std::string> vecMatches;
    std::error_code ec;
    // An unreadable directory gives no entries, and so ends in the failure below with 0 files.
    for (const auto& objEntry : fs::directory_iterator(p_objSession.hostPath(kBaseStyleDir), ec)) {
        if (".xml" != objEntry.path().extension()) continue;
        const std::string strText = readText(objEntry.path().string());
        // Without the empty test, an unparsable merged style would match every unparsable base
        // file.
        if (!strIdentity.empty() && rootIdentity(strText) == strIdentity) {
            vecMatches.push_back(std::string(kBaseStyleDir) + "/" + objEntry.path().filename().string());
            // A later match overwrites this text, which is harmless because any count but one
            // throws.
            stStages.strBase = strText;
        }
    }
    if (1 != vecMatches.size())
        throw failure("cannot tell the base style of channel " + std::to_string(p_nChannel) + ": " +
                      std::to_string(vecMatches.size()) + " files of " + kBaseStyleDir + " have the root <" +
                      strIdentity + ">");
    stStages.strBaseFile = vecMatches.front();
    return stStages;
}

}  // namespace sensorctl
