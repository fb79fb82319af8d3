/*
 * Collects one channel's UI style at three points: the base file, the merged file and the adjusted
 * text. readStyleStages brings the channel up first, then reads the merged file and searches the
 * base style directory for the one file with the same root element. That match is by content, not
 * by file name, so it must be unique or the call fails. canonicalXml stands apart and only
 * reprints a text for comparison.
 */
#include "core/StyleStages.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>

#include "SensorFile.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/Session.h"
#include "core/XmlFile.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// A style file of the root; a failure naming it (p_strFlashPath) when it cannot be read safely.
std::string readText(const std::string& p_strHostPath, const std::string& p_strFlashPath)
{
    std::string strText;
    const std::string strProblem = readBoundedFile(p_strHostPath, kMaxXmlFileSize, strText);
    // A missing file passes as an empty text, so the caller decides what absence means; every
    // other problem throws. The test depends on the exact wording readBoundedFile returns.
    if (!strProblem.empty() && "does not exist" != strProblem) throw failure(p_strFlashPath + ": " + strProblem);
    return strText;
}

// The root element's name and attributes; "" when the text has no root element. A text that cannot be parsed
// safely is a failure naming p_strFile: any base file may be the channel's.
std::string rootIdentity(const std::string& p_strText, const std::string& p_strFile)
{
    TiXmlDocument objDoc;
    if (const std::optional<TextProblem> optProblem = parseXml(objDoc, p_strText))
        throw failure(p_strFile + ":" + std::to_string(optProblem->nLine) + ":" +
                      std::to_string(optProblem->nColumn) + ": " + optProblem->strText);
    const TiXmlElement* pRoot = objDoc.RootElement();
    if (nullptr == pRoot) return "";
    std::string strIdentity = pRoot->Value();
    // Attributes are joined in document order, so <a x="1" y="2"> gives "a x=1 y=2", and the same
    // attributes in another order give a different identity.
    for (const TiXmlAttribute* pAttr = pRoot->FirstAttribute(); nullptr != pAttr; pAttr = pAttr->Next())
        strIdentity += std::string(" ") + pAttr->Name() + "=" + pAttr->Value();
    return strIdentity;
}

}  // namespace

std::string canonicalXml(const std::string& p_strText)
{
    TiXmlDocument objDoc;
    if (!loadXmlText(objDoc, p_strText.c_str())) return p_strText;
    return xmlText(objDoc);
}

StyleStages readStyleStages(Session& p_objSession, int p_nChannel)
{
    StyleStages stStages;
    // Must come before the merged file is read, because bring-up is what writes that file.
    stStages.strAdjusted = p_objSession.bringUp(p_nChannel).getUIStyleFile();
    char szMerged[64];
    snprintf(szMerged, sizeof(szMerged), kMergedStyleFormat, p_objSession.cameraId(p_nChannel));
    stStages.strMergedFile = szMerged;
    stStages.strMerged = readText(p_objSession.hostPath(szMerged), szMerged);
    if (stStages.strMerged.empty()) throw failure("no merged style at " + stStages.strMergedFile);

    const std::string strIdentity = rootIdentity(stStages.strMerged, stStages.strMergedFile);
    std::vector<std::string> vecMatches;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives no entries, and the
    // match count below reports it as 0 files.
    for (const auto& objEntry : fs::directory_iterator(p_objSession.hostPath(kBaseStyleDir), ec)) {
        if (".xml" != objEntry.path().extension()) continue;
        const std::string strFile = std::string(kBaseStyleDir) + "/" + objEntry.path().filename().string();
        const std::string strText = readText(objEntry.path().string(), strFile);
        // An empty identity matches nothing, so a merged style without a root element ends in the
        // failure below instead of pairing with another rootless file.
        if (!strIdentity.empty() && rootIdentity(strText, strFile) == strIdentity) {
            vecMatches.push_back(strFile);
            stStages.strBase = strText;
        }
    }
    // strBase holds the last match read, so it belongs to vecMatches.front() only when there is
    // exactly one.
    if (1 != vecMatches.size())
        throw failure("cannot tell the base style of channel " + std::to_string(p_nChannel) + ": " +
                      std::to_string(vecMatches.size()) + " files of " + kBaseStyleDir + " have the root <" +
                      strIdentity + ">");
    stStages.strBaseFile = vecMatches.front();
    return stStages;
}

}  // namespace sensorctl
