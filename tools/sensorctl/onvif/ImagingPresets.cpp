// Imaging presets are the channel's schemes, and the automatic scheme modes beside them: choosing a scheme makes
// it current in the Normal mode; choosing a mode lets the camera switch schemes by itself.
#include "Operations.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/Session.h"

namespace sensorctl::onvif {

namespace {

// The value setCurrentPreset writes before it makes a scheme current. It has no row in
// kModePresets, so reading it back falls through to the scheme's own token.
constexpr int kNormalMode = 0;

// One scheme mode offered as a preset: the token and name go out to the client, and nMode is what
// setSchemeMode writes and schemeMode is compared with.
struct ModePreset {
    const char* szToken;
    const char* szName;
    int nMode;  // KEY_SCHEME_MODE value
};
// Row order is the order in the GetPresets answer, after the schemes. The tokens are also spelled
// out in the fault text of setCurrentPreset, so a new row means changing that text too.
const ModePreset kModePresets[] = {
    {"Mode_Schedule", "Schedule", 1},
    {"Mode_DayNight", "Day/Night", 2},
};

// Schemes count from 0. setCurrentPreset never parses a number out of a token but builds this text
// again and compares, so "Scheme_1" matches and "Scheme_01" does not.
std::string schemeToken(int p_nScheme)
{
    return "Scheme_" + std::to_string(p_nScheme);
}

void preset(XmlOut& p_objOut, const char* p_szElement, const std::string& p_strToken, const std::string& p_strName)
{
    p_objOut.open(p_szElement).attr("token", p_strToken).attr("type", "Custom").leaf("timg:Name", p_strName).close();
}

int channelOf(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    return channelOfSource(p_objContext, requireChild(p_objRequest, "VideoSourceToken").strText);
}

}  // namespace

std::string getPresets(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = channelOf(p_objContext, p_objRequest);
    const int nSchemes = SchemeFiles::of(p_objContext.objSession, nChannel).count();
    XmlOut objOut;
    objOut.open("timg:GetPresetsResponse");
    for (int nScheme = 0; nScheme < nSchemes; ++nScheme)
        preset(objOut, "timg:Preset", schemeToken(nScheme), "Scheme " + std::to_string(nScheme));
    for (const ModePreset& stMode : kModePresets) preset(objOut, "timg:Preset", stMode.szToken, stMode.szName);
    return objOut.str();
}

std::string getCurrentPreset(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = channelOf(p_objContext, p_objRequest);
    XmlOut objOut;
    objOut.open("timg:GetCurrentPresetResponse");
    // The mode is looked at before the scheme: while one of the automatic modes is in force its
    // preset is the whole answer and the scheme number is not read.
    const int nMode = schemeMode(p_objContext.objSession, nChannel);
    for (const ModePreset& stMode : kModePresets)
        if (stMode.nMode == nMode) {
            preset(objOut, "timg:Preset", stMode.szToken, stMode.szName);
            return objOut.str();
        }
    // Starts outside the valid range, so if the call leaves it unwritten the check below fails.
    // With 4 schemes, 0 to 3 give a preset, and -1 or 4 give none.
    int nScheme = -1;
    p_objContext.objSession.controller(nChannel).getParamScheme(nScheme);
    // The factory row matches no preset: the answer is then empty.
    if (nScheme >= 0 && nScheme < SchemeFiles::of(p_objContext.objSession, nChannel).count())
        preset(objOut, "timg:Preset", schemeToken(nScheme), "Scheme " + std::to_string(nScheme));
    return objOut.str();
}

std::string setCurrentPreset(OnvifContext& p_objContext, const SoapElement& p_objRequest)
{
    const int nChannel = channelOf(p_objContext, p_objRequest);
    const std::string strToken = requireChild(p_objRequest, "PresetToken").strText;
    ISensorController& objController = p_objContext.objSession.controller(nChannel);
    const int nSchemes = SchemeFiles::of(p_objContext.objSession, nChannel).count();
    XmlOut objOut;
    objOut.open("timg:SetCurrentPresetResponse");
    for (const ModePreset& stMode : kModePresets)
        if (strToken == stMode.szToken) {
            // Only the mode is written here; the function returns without choosing a scheme.
            if (!setSchemeMode(objController, stMode.nMode))
                throw FaultError{actionFailedFault(std::string("the scheme mode ") + stMode.szName + " was not saved")};
            return objOut.str();
        }
    for (int nScheme = 0; nScheme < nSchemes; ++nScheme) {
        if (strToken != schemeToken(nScheme)) continue;
        // The mode goes to Normal before the scheme is chosen, since in an automatic mode the
        // camera could switch away from it again. When it is Normal already, the && skips the
        // write.
        if (kNormalMode != schemeMode(p_objContext.objSession, nChannel) && !setSchemeMode(objController, kNormalMode))
            throw FaultError{actionFailedFault("the scheme mode Normal was not saved")};
        // An optional hook, so it is tested before the call. It hears of the choice before
        // setParamScheme runs, and so also when that call then fails.
        if (p_objContext.fnSchemeChosen) p_objContext.fnSchemeChosen(nChannel, nScheme);
        if (!objController.setParamScheme(nScheme))
            throw FaultError{actionFailedFault("scheme " + std::to_string(nScheme) + " could not be made current")};
        return objOut.str();
    }
    // Reached only when the token equals no mode and no scheme. The last scheme named is the count
    // less one: 4 schemes read as Scheme_0 to Scheme_3.
    throw FaultError{invalidArgValFault("no imaging preset '" + strToken + "' on " + sourceToken(nChannel) +
                                        ": presets are Scheme_0 to Scheme_" + std::to_string(nSchemes - 1) +
                                        ", Mode_Schedule and Mode_DayNight")};
}

}  // namespace sensorctl::onvif
