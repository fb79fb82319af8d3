// Imaging settings and options from the channel's current scheme and adjusted style, and SetImagingSettings
// through the same all-or-nothing set as `sensorctl set`.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "ImagingMap.h"
#include "Operations.h"
#include "core/Causes.h"
#include "core/Params.h"
#include "core/Session.h"
#include "core/Style.h"

namespace sensorctl::onvif {

namespace {

// A channel as the imaging operations see it: its style as the ISP adjusts it now, and its current values.
struct ImagingChannel {
    int nChannel;
    ISensorController& objController;
    std::shared_ptr<const Style> pStyle;
    const Style& objStyle;
    std::map<u32, long> mapValues;

    // The field's style element when the channel carries its key, else nullptr.
    const StyleParam* param(const ImagingField& p_stField) const
    {
        const StyleParam* pParam = objStyle.param(p_stField.nKey);
        if (!pParam || pParam->bHidden || !mapValues.count(p_stField.nKey)) return nullptr;
        return pParam;
    }
};

// The adjusted style of a channel, parsed again only when its text changed: a client polls the settings, and
// reading the style is most of the work of an answer.
std::shared_ptr<const Style> adjustedStyle(int p_nChannel, ISensorController& p_objController)
{
    struct Parsed {
        std::string strText;
        std::shared_ptr<const Style> pStyle;
    };
    static std::mutex s_objMutex;
    static std::map<int, Parsed> s_mapParsed;
    std::string strText = p_objController.getUIStyleFile();
    std::lock_guard<std::mutex> objLock(s_objMutex);
    Parsed& stParsed = s_mapParsed[p_nChannel];
    if (!stParsed.pStyle || stParsed.strText != strText) {
        stParsed.pStyle = std::make_shared<const Style>(Style::parse(strText));
        stParsed.strText = std::move(strText);
    }
    return stParsed.pStyle;
}

ImagingChannel imagingChannel(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = channelOfSource(p_objContext, requireChild(p_objRequest, "VideoSourceToken").strText);
    ISensorController& objController = p_objContext.objSession.controller(nChannel);
    const std::shared_ptr<const Style> pStyle = adjustedStyle(nChannel, objController);
    ImagingChannel objChannel{nChannel, objController, pStyle, *pStyle, {}};
    // Each value as the controller answers it, as the page and `sensorctl get` read it: on a thermal channel the
    // scheme's text can lag what was set.
    for (const KeyVal& stRec : currentRecords(objController)) {
        int nValue = static_cast<int>(stRec.value);
        objController.getParameter(static_cast<int>(stRec.key), nValue);
        objChannel.mapValues.emplace(stRec.key, nValue);
    }
    // A lens move sets the focus mode in the ISP alone (focus once after the move) until the scheme's mode is
    // restored: the lens's own read tells what focus is doing now.
    const auto itFocus = objChannel.mapValues.find(KEY_AUTO_FOCUS_MODE);
    if (objChannel.mapValues.end() != itFocus) {
        int nMode = static_cast<int>(itFocus->second);
        if (objController.getFocusMode(nMode)) itFocus->second = nMode;
    }
    return objChannel;
}

// What a group's first row adds to the group's element: the attribute qualifying its mode (Focus AFMode), and
// the group's options Extension.
struct GroupExtras {
    std::string strAttribute;
    std::string strAttributeValue;
    std::string strExtension;  // written XML
};

// Writes the fields group by group in table order; p_fnField writes one field, answering whether it wrote.
// A group whose first row (its required Mode) the channel lacks is left out whole.
template <typename FieldWriter>
void writeGroups(XmlOut& p_objOut, const ImagingChannel& p_objChannel, FieldWriter p_fnField)
{
    const std::vector<ImagingField>& vecFields = imagingFields();
    for (std::size_t i = 0; i < vecFields.size();) {
        const std::string strGroup = vecFields[i].szGroup;
        std::size_t nEnd = i + 1;
        while (nEnd < vecFields.size() && !strGroup.empty() && strGroup == vecFields[nEnd].szGroup) ++nEnd;
        GroupExtras stExtras;
        if (strGroup.empty()) {
            if (const StyleParam* pParam = p_objChannel.param(vecFields[i]))
                p_fnField(p_objOut, vecFields[i], *pParam, "tt:", stExtras);
        } else if (const StyleParam* pMode = p_objChannel.param(vecFields[i])) {
            XmlOut objGroup;
            if (p_fnField(objGroup, vecFields[i], *pMode, "tt:", stExtras)) {
                GroupExtras stMemberExtras;  // only the group's mode qualifies the group
                for (std::size_t k = i + 1; k < nEnd; ++k)
                    if (const StyleParam* pParam = p_objChannel.param(vecFields[k]))
                        p_fnField(objGroup, vecFields[k], *pParam, "tt:", stMemberExtras);
                p_objOut.open("tt:" + strGroup);
                if (!stExtras.strAttribute.empty()) p_objOut.attr(stExtras.strAttribute, stExtras.strAttributeValue);
                p_objOut.raw(objGroup.str() + stExtras.strExtension).close();
            }
        }
        i = nEnd;
    }
}

const ImagingField* fieldNamed(const std::string& p_strGroup, const std::string& p_strName)
{
    for (const ImagingField& stField : imagingFields())
        if (p_strGroup == stField.szGroup && p_strName == stField.szName) return &stField;
    return nullptr;
}

bool isGroup(const std::string& p_strName)
{
    for (const ImagingField& stField : imagingFields())
        if (p_strName == stField.szGroup) return true;
    return false;
}

void settingsInvalid(const std::string& p_strReason)
{
    throw FaultError{settingsInvalidFault(p_strReason + "; nothing was changed")};
}

// One element of the request's settings: its key's new value, appended to p_vecAssignments.
// p_pGroup: the group element around it, whose attribute may qualify a mode; nullptr for a field of its own.
void assignment(const ImagingChannel& p_objChannel, const std::string& p_strGroup, const SoapElement& p_objElement,
                std::vector<Assignment>& p_vecAssignments, std::set<std::string>& p_setGiven,
                const SoapElement* p_pGroup = nullptr)
{
    const std::string strWhere = (p_strGroup.empty() ? "" : p_strGroup + "/") + p_objElement.strName;
    // Two values for one field: which one holds would be a guess.
    if (!p_setGiven.insert(strWhere).second) settingsInvalid(strWhere + " is given more than once");
    const ImagingField* pField = fieldNamed(p_strGroup, p_objElement.strName);
    if (!pField) settingsInvalid(strWhere + " is not a setting this camera takes over ONVIF");
    const StyleParam* pParam = p_objChannel.param(*pField);
    if (!pParam) settingsInvalid(strWhere + " is not a setting of this video source");
    const std::string* pQualifiers =
        p_pGroup && pField->szQualifier ? p_pGroup->attribute(pField->szQualifier) : nullptr;
    const KeyValue stValue = keyValue(*pField, *pParam, p_objElement.strText, p_objChannel.mapValues.at(pField->nKey),
                                      pQualifiers ? *pQualifiers : std::string());
    if (!stValue.strError.empty()) settingsInvalid(stValue.strError);
    p_vecAssignments.push_back({pField->nKey, stValue.nValue});
}

}  // namespace

void imagingCapabilities(XmlOut& p_objOut)
{
    p_objOut.open("timg:Capabilities")
        .attr("ImageStabilization", "false")
        .attr("Presets", "true")
        .attr("AdaptablePreset", "true")
        .close();
}

std::string getImagingServiceCapabilities(OnvifContext&, const SoapElement&)
{
    XmlOut objOut;
    objOut.open("timg:GetServiceCapabilitiesResponse");
    imagingCapabilities(objOut);
    return objOut.str();
}

std::string getImagingSettings(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const ImagingChannel objChannel = imagingChannel(p_objContext, p_objRequest);
    XmlOut objOut;
    objOut.open("timg:GetImagingSettingsResponse").open("timg:ImagingSettings");
    writeGroups(objOut, objChannel,
                [&objChannel](XmlOut& p_objOut, const ImagingField& p_stField, const StyleParam& p_stParam,
                              const char* p_szPrefix, GroupExtras& p_stExtras) {
                    std::string strQualifiedBy;
                    const auto optValue =
                        onvifValue(p_stField, p_stParam, objChannel.mapValues.at(p_stField.nKey), &strQualifiedBy);
                    if (optValue) p_objOut.leaf(p_szPrefix + std::string(p_stField.szName), *optValue);
                    if (!strQualifiedBy.empty()) {
                        p_stExtras.strAttribute = p_stField.szQualifier;
                        p_stExtras.strAttributeValue = strQualifiedBy;
                    }
                    return optValue.has_value();
                });
    return objOut.str();
}

std::string getOptions(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const ImagingChannel objChannel = imagingChannel(p_objContext, p_objRequest);
    XmlOut objOut;
    objOut.open("timg:GetOptionsResponse").open("timg:ImagingOptions");
    writeGroups(
        objOut, objChannel,
        [](XmlOut& p_objOut, const ImagingField& p_stField, const StyleParam& p_stParam, const char* p_szPrefix,
           GroupExtras& p_stExtras) {
            const FieldOptions stOptions = fieldOptions(p_stField, p_stParam);
            if (!stOptions.vecQualifiers.empty()) {
                std::string strList;
                for (const std::string& strWord : stOptions.vecQualifiers) strList += (strList.empty() ? "" : " ") + strWord;
                XmlOut objExtension;
                objExtension.open("tt:Extension").leaf(p_szPrefix + std::string(p_stField.szQualifierOptions), strList).close();
                p_stExtras.strExtension = objExtension.str();
            }
            const std::string strName = p_szPrefix + std::string(p_stField.szOption);
            if (stOptions.optRange) {
                p_objOut.open(strName)
                    .leaf("tt:Min", decimal(stOptions.optRange->first))
                    .leaf("tt:Max", decimal(stOptions.optRange->second))
                    .close();
                return true;
            }
            for (const std::string& strWord : stOptions.vecWords) p_objOut.leaf(strName, strWord);
            return !stOptions.vecWords.empty();
        });
    return objOut.str();
}

std::string setImagingSettings(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const ImagingChannel objChannel = imagingChannel(p_objContext, p_objRequest);
    const SoapElement& objSettings = requireChild(p_objRequest, "ImagingSettings");
    const SoapElement* pForce = onlyChild(p_objRequest, "ForcePersistence");
    const bool bPersist = pForce && ("true" == pForce->strText || "1" == pForce->strText);
    std::vector<Assignment> vecAssignments;
    std::set<std::string> setGiven;
    for (const SoapElement& objElement : objSettings.vecChildren) {
        if (!isGroup(objElement.strName)) {
            assignment(objChannel, "", objElement, vecAssignments, setGiven);
            continue;
        }
        if (!setGiven.insert(objElement.strName).second)
            settingsInvalid(objElement.strName + " is given more than once");
        for (const SoapElement& objMember : objElement.vecChildren)
            assignment(objChannel, objElement.strName, objMember, vecAssignments, setGiven, &objElement);
    }
    const Style& objStyle = objChannel.objStyle;
    const nlohmann::json jSet =
        setParameters(p_objContext.objSession, objChannel.nChannel, objStyle, vecAssignments, false, !bPersist);
    if (!jSet["ok"].get<bool>()) {
        // Each failure in the words the command layer gives it (the ISP's answer, the errno text).
        std::string strFailed;
        const auto cause = [](const nlohmann::json& p_jPart, const std::string& p_strWhat) {
            return p_jPart.contains("error")
                       ? p_jPart["error"].get<std::string>()
                       : p_strWhat + " failed (result " + std::to_string(p_jPart["result"].get<int>()) + ")";
        };
        for (const auto& jResult : jSet["results"])
            if (!jResult["ok"].get<bool>())
                strFailed += (strFailed.empty() ? "" : "; ") + cause(jResult, jResult["name"].get<std::string>());
        if (!jSet["flush"].is_null() && !jSet["flush"]["ok"].get<bool>())
            strFailed += (strFailed.empty() ? "" : "; ") + cause(jSet["flush"], "saving to flash");
        throw FaultError{actionFailedFault("the camera did not take every setting: " + strFailed)};
    }
    // After a lens move the ISP focuses once after moves whatever the scheme holds, and a set of the value the
    // scheme already holds sends nothing: the scheme's focus mode goes to the ISP again.
    for (const Assignment& stAssignment : vecAssignments) {
        if (KEY_AUTO_FOCUS_MODE != stAssignment.nKey) continue;
        const CallWatch objWatch(p_objContext.objSession.ispChannel(objChannel.nChannel));
        if (0 != objChannel.objController.restore(KEY_AUTO_FOCUS_MODE))
            throw FaultError{actionFailedFault("the camera did not take the focus mode: " + objWatch.ispCause())};
    }
    XmlOut objOut;
    objOut.open("timg:SetImagingSettingsResponse");
    return objOut.str();
}

}  // namespace sensorctl::onvif
