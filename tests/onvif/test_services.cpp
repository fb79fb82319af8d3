// The services on the simulated camera: bad input answered with its fault and nothing changed, settings and
// options that follow the channel's style, all-or-nothing sets saved as `sensorctl set` saves, presets that are
// the schemes, and focus moves on the lens motor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "OnvifFixture.h"
#include "core/Params.h"
#include "core/XmlFile.h"
#include "core/SchemeFiles.h"
#include "onvif/FocusScale.h"
#include "onvif/SoapTree.h"
#include "sim/Sim.h"

using namespace sensorctl;
using onvif_test::faultCodes;
using onvif_test::OnvifCamera;
using onvif_test::textOf;
namespace fs = std::filesystem;

namespace {

// Drives the imaging, device and media operations of a simulated camera through SOAP posts and
// checks both the answer and the state behind it. The helpers build a request body, OnvifCamera
// wraps and posts it, and the tests then compare fault codes or answer text with what the
// session's controller, the scheme files or the simulated ISP hold. Most tests build their own
// camera and go on using it, so a later step starts from what earlier steps left set. The
// simulated focus motor is set outside the camera object, which is why its test sets it before
// building the camera and clears it at the end.
const std::string kTimg =
    "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\"";

// The inner text goes in unescaped, so a case can pass markup, character references or a second
// VideoSourceToken. One token is already written here, so a caller that adds another gets a
// request with two.
std::string imaging(const std::string& p_strOperation, const std::string& p_strInner,
                    const std::string& p_strSource = "VideoSource_1")
{
    return "<timg:" + p_strOperation + " " + kTimg + "><timg:VideoSourceToken>" + p_strSource +
           "</timg:VideoSourceToken>" + p_strInner + "</timg:" + p_strOperation + ">";
}

// Without p_bPersist the ForcePersistence element is left out altogether rather than sent as
// false, so the plain form tests the server's default.
std::string setSettings(const std::string& p_strSettings, bool p_bPersist = false,
                        const std::string& p_strSource = "VideoSource_1")
{
    return imaging("SetImagingSettings",
                   "<timg:ImagingSettings>" + p_strSettings + "</timg:ImagingSettings>" +
                       (p_bPersist ? "<timg:ForcePersistence>true</timg:ForcePersistence>" : ""),
                   p_strSource);
}

// Reads the controller directly instead of asking over SOAP, so a wrong answer cannot hide a
// changed value. The order of the records is kept, and comparing two results therefore compares
// order as well as content.
std::vector<std::pair<u32, u32>> values(OnvifCamera& p_objCamera, int p_nChannel)
{
    std::vector<std::pair<u32, u32>> vecOut;
    for (const KeyVal& stRec : currentRecords(p_objCamera.session().controller(p_nChannel)))
        vecOut.emplace_back(stRec.key, stRec.value);
    return vecOut;
}

// Answers -1 when the channel has no record of the key. The values expected in these tests are
// zero or more, so a missing key fails the comparison instead of passing as 0.
long valueOf(OnvifCamera& p_objCamera, u32 p_nKey, int p_nChannel = 1)
{
    for (const auto& stRec : values(p_objCamera, p_nChannel))
        if (stRec.first == p_nKey) return stRec.second;
    return -1;
}

// Posts and expects success, answering the Body text.
std::string ok(OnvifCamera& p_objCamera, const std::string& p_strBody, const std::string& p_strHeader = "")
{
    // The check does not end the test: on another status the failure is recorded with request and
    // answer, and the body is still returned for the caller's own checks.
    const auto stAnswer = p_objCamera.post(OnvifCamera::envelope(p_strBody, p_strHeader));
    EXPECT_EQ(200, stAnswer.nStatus) << p_strBody << "\n" << stAnswer.strBody;
    return stAnswer.strBody;
}

}  // namespace

TEST(OnvifBadInputTest, EachGetsItsFaultAndChangesNothing)
{
    // The user given here makes credentials necessary; the row without a Security header depends
    // on that.
    OnvifCamera objCamera("plain", "admin:secret");
    // Taken once, before the first request, and never refreshed: a row that changed something
    // would also make the rows after it fail, so read the first failure.
    const auto before = values(objCamera, 1);
    // A hundred opening tags that are never closed. The expected codes are the same as for broken
    // XML, so this row tells only that such a text is refused as a whole.
    const std::string strDeep = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "<tt:x>";
        return s;
    }();
    // A new row needs a request that is wrong in one respect only, since the exact codes are
    // compared and a second mistake could be the one that is answered.
    const struct {
        const char* szCase;
        // The words stale, future and wrong are no requests but marks, which the loop replaces by
        // strSet under a token with a shifted time or another password.
        std::string strRequest;  // a whole text; the token is added where the case needs one
        // Not looked at for the three marked rows, which get their own token. Broken XML and the
        // SOAP 1.1 envelope go without one and must still be refused for their form, not for
        // missing credentials.
        bool bToken;
        // In these rows a fault with env:Sender comes with 400, and env:Receiver,
        // env:VersionMismatch and env:MustUnderstand come with 500.
        int nStatus;
        // Outermost code first, then the subcodes. The whole list is compared, so a missing or
        // extra subcode fails: a bad setting ends in ter:SettingsInvalid, while a doubled source
        // token stops at ter:InvalidArgVal.
        std::vector<std::string> vecCodes;
    } aCases[] = {
        {"broken XML",
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><x>",
         false,
         400,
         {"env:Sender", "ter:WellFormed"}},
        {"SOAP 1.1 namespace",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
             setSettings("<tt:Brightness>10</tt:Brightness>") + "</s:Body></s:Envelope>",
         false,
         500,
         {"env:VersionMismatch"}},
        {"operation in a wrong namespace",
         OnvifCamera::envelope("<m:SetImagingSettings xmlns:m=\"http://www.onvif.org/ver10/media/wsdl\"/>"),
         true,
         500,
         {"env:Receiver", "ter:ActionNotSupported"}},
        {"unknown operation",
         OnvifCamera::envelope(imaging("Reboot", "")),
         true,
         500,
         {"env:Receiver", "ter:ActionNotSupported"}},
        {"unknown token",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness>", true, "VideoSource_9")),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:NoSource"}},
        {"out of range",
         OnvifCamera::envelope(setSettings("<tt:Brightness>101</tt:Brightness>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"wrong type",
         OnvifCamera::envelope(setSettings("<tt:Brightness>abc</tt:Brightness>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"one bad field of several",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness><tt:Contrast>-5</tt:Contrast>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"shutter outside its items",
         OnvifCamera::envelope(setSettings(
             "<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:ExposureTime>50000</tt:ExposureTime></tt:Exposure>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"a field this camera does not take",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness><tt:Extension/>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"body over the limit",
         OnvifCamera::envelope(
             setSettings("<tt:Brightness>10</tt:Brightness>" + std::string(onvif::kMaxSoapBytes, ' '), true)),
         true,
         400,
         {"env:Sender", "ter:WellFormed"}},
        {"deep nesting",
         OnvifCamera::envelope(setSettings(strDeep, true)),
         true,
         400,
         {"env:Sender", "ter:WellFormed"}},
        {"stale Created", "stale", true, 400, {"env:Sender", "ter:NotAuthorized"}},
        {"future Created", "future", true, 400, {"env:Sender", "ter:NotAuthorized"}},
        {"wrong password", "wrong", true, 400, {"env:Sender", "ter:NotAuthorized"}},
        {"no Security header while users exist",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness>", true)),
         false,
         400,
         {"env:Sender", "ter:NotAuthorized"}},
        {"a field given twice",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness><tt:Brightness>90</tt:Brightness>", true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"a group given twice",
         OnvifCamera::envelope(setSettings("<tt:IrCutFilter>AUTO</tt:IrCutFilter><tt:Exposure><tt:Mode>AUTO</tt:Mode>"
                                           "</tt:Exposure><tt:Exposure><tt:Mode>AUTO</tt:Mode></tt:Exposure>",
                                           true)),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}},
        {"the source token given twice",
         OnvifCamera::envelope(
             imaging("SetImagingSettings",
                     "<timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken><timg:ImagingSettings>"
                     "<tt:Brightness>10</tt:Brightness></timg:ImagingSettings>")),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal"}},
        {"ForcePersistence given twice",
         OnvifCamera::envelope(imaging("SetImagingSettings",
                                       "<timg:ImagingSettings><tt:Brightness>10</tt:Brightness></timg:ImagingSettings>"
                                       "<timg:ForcePersistence>false</timg:ForcePersistence>"
                                       "<timg:ForcePersistence>true</timg:ForcePersistence>")),
         true,
         400,
         {"env:Sender", "ter:InvalidArgVal"}},
        {"unknown mustUnderstand header",
         OnvifCamera::envelope(setSettings("<tt:Brightness>10</tt:Brightness>", true),
                               "<q:Lock xmlns:q=\"urn:example:lock\" s:mustUnderstand=\"true\"/>"),
         true,
         500,
         {"env:MustUnderstand"}},
    };
    // The marked rows and the accepted request at the end share this body, so only the token can
    // make the difference between refusal and success.
    const std::string strSet = setSettings("<tt:Brightness>10</tt:Brightness>", true);
    for (const auto& stCase : aCases) {
        // A copy, because the table is const and the token is put into the text only now.
        std::string strText = stCase.strRequest;
        // The marks are tried before bToken. An ordinary row gets its token inserted 10 characters
        // after the start of <s:Header>, which is the length of that tag, so the token comes first
        // in the header and a header the row brought along stays behind it. A row with bToken must
        // therefore contain exactly that tag.
        if ("stale" == strText)
            strText = OnvifCamera::envelope(strSet, objCamera.token("admin", "secret", -30));
        else if ("future" == strText)
            strText = OnvifCamera::envelope(strSet, objCamera.token("admin", "secret", 30));
        else if ("wrong" == strText)
            strText = OnvifCamera::envelope(strSet, objCamera.token("admin", "secrets"));
        else if (stCase.bToken)
            strText.replace(strText.find("<s:Header>") + 10, 0, objCamera.token("admin", "secret"));
        const auto stAnswer = objCamera.post(strText);
        EXPECT_EQ(stCase.nStatus, stAnswer.nStatus) << stCase.szCase << "\n" << stAnswer.strBody;
        EXPECT_EQ(stCase.vecCodes, faultCodes(stAnswer.strBody)) << stCase.szCase << "\n" << stAnswer.strBody;
        // The codes alone are not enough; a fault must also carry a reason a person can read.
        EXPECT_FALSE(textOf(stAnswer.strBody, "Text").empty()) << stCase.szCase;
        // Compared after each row so that the message names the culprit. In the row with
        // Brightness 10 and Contrast -5 this is the proof that the good field was not applied
        // before the bad one was found.
        EXPECT_EQ(before, values(objCamera, 1)) << stCase.szCase;
    }
    // The same set with a good token takes.
    ok(objCamera, strSet, objCamera.token("admin", "secret"));
    // Shows that the refusals above were not due to a body the camera could never take.
    EXPECT_EQ(10, valueOf(objCamera, KEY_BRIGHTNESS));
}

TEST(OnvifBadInputTest, TheClockAndCapabilitiesNeedNoCredentials)
{
    OnvifCamera objCamera("plain", "admin:secret");
    // The base is midnight UTC at the start of 2027, and 3723 is 3600 + 120 + 3 seconds. Setting
    // the clock keeps the expected fields independent of the day the test runs.
    objCamera.fNow = 1798761600 + 3723;  // 01:02:03
    const std::string strTime =
        ok(objCamera, "<d:GetSystemDateAndTime xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>");
    // The fields are plain numbers without leading zeros: one o'clock reads 1, not 01.
    EXPECT_EQ("1", textOf(strTime, "Hour"));
    EXPECT_EQ("3", textOf(strTime, "Second"));
    EXPECT_EQ("2027", textOf(strTime, "Year"));
    // Service discovery is also posted without a header, on the same camera that has a user, and
    // has to succeed.
    ok(objCamera,
       "<d:GetServices "
       "xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"><d:IncludeCapability>true</d:IncludeCapability></"
       "d:GetServices>");
    ok(objCamera, "<timg:GetServiceCapabilities " + kTimg + "/>");
    // The counterpart: device information asked for without credentials is refused, so the
    // successes above come from those operations being open and not from a camera that checks
    // nobody.
    const auto stAnswer = objCamera.post(
        OnvifCamera::envelope("<d:GetDeviceInformation xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>"));
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:NotAuthorized"}), faultCodes(stAnswer.strBody));
}

// A profile's names and a request's words go into answers; an XML 1.0 reader (every VMS) refuses a control
// character or a byte that is no UTF-8 anywhere in a document, and a blank splits a scope in two.
TEST(OnvifBadInputTest, NamesFromAHostileProfileAndEchoedWordsKeepAnswersWellFormed)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path objTop = fs::temp_directory_path() / ("onvif-hostile-" + std::to_string(getpid()));
    // The blank in the directory name is deliberate: the camera's name scope is expected to be
    // made from it, with the blank as %20.
    const fs::path objProfile = objTop / "hostile camera";
    // Clears what an interrupted run with the same process id may have left, so the copy starts
    // from an empty directory.
    fs::remove_all(objTop);
    fs::create_directories(objTop);
    // The profile is copied because the next steps overwrite two of its files, and the other tests
    // use the original.
    fs::copy(std::string(SENSOR_SOURCE_DIR) + "/devices/plain", objProfile, fs::copy_options::recursive);
    // One blank, the control bytes 1B and 01, and FF, which cannot occur in UTF-8. Each needs
    // different treatment in XML text and in a scope.
    const std::string strModel = "QV C3\x1b[2J\x01\xff";
    {
        // The inner block ends the stream's life, so the text is flushed and the file closed
        // before the camera reads the profile.
        std::ofstream objOut(objProfile / "mnt/mtd/code/factory_setting/machineinfo.ini", std::ios::trunc);
        objOut << "[machine]\ndeviceType=1\nhardwareModel=" << strModel << "\nhardwareCode=IPC-A1\n";
    }
    {
        // The module configuration names the model as well, so it gets the same hostile text;
        // otherwise the two files would disagree.
        const fs::path objModules = objProfile / "hd1/moduleConfig/moduleConfig.xml";
        std::ifstream objIn(objModules);
        std::stringstream objText;
        // The whole file has to be in memory before it is opened again below, because opening with
        // trunc empties it.
        objText << objIn.rdbuf();
        // The pattern must match the attribute as the plain profile writes it. The new model goes
        // in as a replacement format, where a dollar sign would have a special meaning, so keep
        // that character out of strModel.
        const std::string strText = std::regex_replace(objText.str(), std::regex("hardwareModel=\"QV-C3\""),
                                                       "hardwareModel=\"" + strModel + "\"");
        std::ofstream(objModules, std::ios::trunc) << strText;
    }
    // What an XML 1.0 reader refuses; "" when nothing.
    const auto notXml = [](const std::string& p_strText) -> std::string {
        // The encoding is checked first, over the whole text; its message becomes the reason shown
        // by the failing test.
        if (const auto optBad = invalidUtf8(p_strText)) return optBad->strText;
        // The loop variable has to be unsigned: where char is signed, the bytes of a multi-byte
        // character would be negative, fall below 0x20 and be reported as control characters.
        for (const unsigned char c : p_strText)
            if (c < 0x20 && '\t' != c && '\n' != c && '\r' != c) return "control character " + std::to_string(c);
        return "";
    };
    {
        // Lives in a block of its own so that the camera is gone before its profile directory is
        // removed.
        OnvifCamera objCamera(objProfile.string());
        const std::string strInfo =
            ok(objCamera, "<d:GetDeviceInformation xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>");
        EXPECT_EQ("", notXml(strInfo)) << strInfo;
        // The bytes 1B, 01 and FF each become one U+FFFD, written as EF BF BD, while the printable
        // [2J between them stays.
        EXPECT_EQ("QV C3\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD", textOf(strInfo, "Model"));
        const std::string strScopes =
            ok(objCamera, "<d:GetScopes xmlns:d=\"http://www.onvif.org/ver10/device/wsdl\"/>");
        EXPECT_EQ("", notXml(strScopes)) << strScopes;
        // A scope is a URI, so here the original bytes are percent-encoded instead of replaced:
        // the blank gives %20, 1B gives %1B and FF gives %FF. The > and < in the search pin the
        // whole item, which would fail if a raw blank had split it.
        EXPECT_NE(std::string::npos, strScopes.find(">onvif://www.onvif.org/hardware/QV%20C3%1B%5B2J%01%FF<"))
            << strScopes;
        EXPECT_NE(std::string::npos, strScopes.find(">onvif://www.onvif.org/name/hostile%20camera<")) << strScopes;
        // A fault says the token it did not know: as a reader can take it.
        const auto stFault = objCamera.post(
            OnvifCamera::envelope(imaging("GetImagingSettings", "", "VideoSource_&#x1b;[2J&#xFFFE;&#x7;")));
        // The token's characters arrive as character references, so the request text itself has no
        // bad byte. It is expected to be read and then refused as an unknown source, not as broken
        // XML.
        EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal", "ter:NoSource"}),
                  faultCodes(stFault.strBody));
        EXPECT_EQ("", notXml(stFault.strBody)) << stFault.strBody;
        // The references to 1B, FFFE and 7 each come back as one U+FFFD, and the rest of the token
        // is echoed unchanged.
        EXPECT_NE(std::string::npos, stFault.strBody.find("VideoSource_\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD"))
            << stFault.strBody;
    }
    fs::remove_all(objTop);
}

TEST(OnvifImagingTest, SettingsReadBackWhatWasSetAndSnapToItems)
{
    // One camera serves the whole table, so each row is set on top of the rows before it.
    OnvifCamera objCamera;
    const struct {
        // Rows whose outer element holds a <tt:Mode> are read back from that group alone; the
        // others are looked up in the whole answer.
        const char* szSet;
        const char* szElement;
        // Compared as text, so the number format counts too: Contrast 33.6 must read 34, and 1/60
        // s must read 16666.666667.
        const char* szReadBack;
        u32 nKey;
        // The value as the controller stores it, which may be an item's number instead of a
        // quantity: a NearLimit of 0.7 is stored as item 2 and reads back as 0.5. For IrCutFilter,
        // ON is 1 and OFF is 2.
        long nKeyValue;
    } aCases[] = {
        {"<tt:Brightness>70</tt:Brightness>", "Brightness", "70", KEY_BRIGHTNESS, 70},
        {"<tt:Contrast>33.6</tt:Contrast>", "Contrast", "34", KEY_CONTRAST, 34},
        {"<tt:ColorSaturation>0</tt:ColorSaturation>", "ColorSaturation", "0", KEY_SATURATION, 0},
        {"<tt:Sharpness>100</tt:Sharpness>", "Sharpness", "100", KEY_SHARPNESS, 100},
        {"<tt:IrCutFilter>OFF</tt:IrCutFilter>", "IrCutFilter", "OFF", KEY_DN_MODE, 2},
        {"<tt:IrCutFilter>ON</tt:IrCutFilter>", "IrCutFilter", "ON", KEY_DN_MODE, 1},
        // 17000 us lies nearest 1/60 s among the fixed shutter's items.
        {"<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:ExposureTime>17000</tt:ExposureTime></tt:Exposure>", "ExposureTime",
         "16666.666667", KEY_FIX_SHUTTER, 4},
        {"<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Gain>20</tt:Gain></tt:Exposure>", "Gain", "20", KEY_FIX_GAIN, 20},
        {"<tt:Focus><tt:AutoFocusMode>MANUAL</tt:AutoFocusMode><tt:NearLimit>0.7</tt:NearLimit></tt:Focus>",
         "NearLimit", "0.5", KEY_AUTO_FOCUS_NEAR_LIMIT, 2},
        {"<tt:WideDynamicRange><tt:Mode>ON</tt:Mode><tt:Level>80</tt:Level></tt:WideDynamicRange>", "Level", "80",
         KEY_WDR_STRG, 80},
        {"<tt:WhiteBalance><tt:Mode>MANUAL</tt:Mode><tt:CrGain>200</tt:CrGain></tt:WhiteBalance>", "CrGain", "200",
         KEY_R_GAIN, 200},
        {"<tt:BacklightCompensation><tt:Mode>ON</tt:Mode></tt:BacklightCompensation>", "Mode", "ON", KEY_BLC_SWITCH, 1},
    };
    for (const auto& stCase : aCases) {
        ok(objCamera, setSettings(stCase.szSet));
        // Checked apart from the SOAP answer, since a wrong conversion used in both directions
        // would cancel out in the read-back.
        EXPECT_EQ(stCase.nKeyValue, valueOf(objCamera, stCase.nKey)) << stCase.szSet;
        const std::string strSettings = ok(objCamera, imaging("GetImagingSettings", ""));
        // The group's element is the first with that name when it is a Mode.
        std::string strGroupXml = strSettings;
        const std::string strSet = stCase.szSet;
        // The nested <tt:Mode> decides. The Focus row has AutoFocusMode instead and is not cut
        // out, because NearLimit can be searched for in the full answer.
        if ('<' == strSet[0] && strSet.find("><") != std::string::npos &&
            strSet.find("<tt:Mode>") != std::string::npos) {
            // Skips the four characters of <tt: and stops before the bracket: for <tt:Exposure>
            // the bracket is at 12, so 8 characters are taken, giving Exposure.
            const std::string strGroup = strSet.substr(4, strSet.find('>') - 4);
            const std::size_t nAt = strSettings.find("<tt:" + strGroup + ">");
            // Ends the test here, because the cut below would throw if it started at npos.
            ASSERT_NE(std::string::npos, nAt) << strGroup;
            // The cut runs through the closing tag, which is 6 characters longer than the group's
            // name. On its own the piece has lost the namespace declarations it inherited, so a
            // new envelope declares tt again.
            strGroupXml =
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>" +
                strSettings.substr(nAt, strSettings.find("</tt:" + strGroup + ">") - nAt + strGroup.size() + 6) +
                "</s:Body></s:Envelope>";
        }
        EXPECT_EQ(stCase.szReadBack, textOf(strGroupXml, stCase.szElement)) << stCase.szSet;
    }
    // WDR ON keeps the kind of WDR that was chosen.
    ok(objCamera, setSettings("<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode></tt:WideDynamicRange>"));
    // OFF is stored as 0 in the mode key itself. The ON that follows names no kind of WDR, and the
    // key must then be 1.
    EXPECT_EQ(0, valueOf(objCamera, KEY_WDR_MODE));
    ok(objCamera, setSettings("<tt:WideDynamicRange><tt:Mode>ON</tt:Mode></tt:WideDynamicRange>"));
    EXPECT_EQ(1, valueOf(objCamera, KEY_WDR_MODE));
}

TEST(OnvifImagingTest, ValuesWithoutAnOnvifFormReadAsTheNearest)
{
    OnvifCamera objCamera;
    ISensorController& objController = objCamera.session().controller(1);
    const Style objStyle = Style::parse(objController.getUIStyleFile());
    // Set through the parameter layer, because a client has no word for these values and could not
    // bring the camera into this state.
    setParameters(objCamera.session(), 1, objStyle, {{KEY_DN_MODE, 3}, {KEY_WB_MODE, 4}, {KEY_EXPOSE_MODE, 2}}, false,
                  true);
    const std::string strSettings = ok(objCamera, imaging("GetImagingSettings", ""));
    EXPECT_EQ("AUTO", textOf(strSettings, "IrCutFilter"));
    // White balance and exposure both have a Mode, so the search includes the group's opening tag
    // to tell which one answered.
    EXPECT_NE(std::string::npos, strSettings.find("<tt:WhiteBalance><tt:Mode>AUTO</tt:Mode>"));
    EXPECT_NE(std::string::npos, strSettings.find("<tt:Exposure><tt:Mode>AUTO</tt:Mode>"));
}

TEST(OnvifImagingTest, AKeyTheChannelLacksIsInNeitherSettingsNorOptions)
{
    OnvifCamera objCamera("thermal");
    // The rest of the test addresses VideoSource_2, which makes sense only if the profile has a
    // second channel.
    ASSERT_EQ(2, objCamera.session().profile().channelCount());
    const std::string strSettings = ok(objCamera, imaging("GetImagingSettings", "", "VideoSource_2"));
    const std::string strOptions = ok(objCamera, imaging("GetOptions", "", "VideoSource_2"));
    // Searches for the bare name, not a tag, so the element would be noticed in whatever form it
    // was written.
    EXPECT_EQ(std::string::npos, strSettings.find("ColorSaturation")) << strSettings;
    EXPECT_EQ(std::string::npos, strOptions.find("ColorSaturation")) << strOptions;
    // Guards the two checks above, which an empty answer would also pass.
    EXPECT_NE(std::string::npos, strSettings.find("<tt:Brightness>"));
    const auto stAnswer = objCamera.post(
        OnvifCamera::envelope(setSettings("<tt:ColorSaturation>5</tt:ColorSaturation>", false, "VideoSource_2")));
    // A set of the lacking key must be refused; success without effect would leave a client
    // believing it was applied.
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"}),
              faultCodes(stAnswer.strBody));
    // The visible channel has it.
    EXPECT_NE(std::string::npos, ok(objCamera, imaging("GetOptions", "")).find("<tt:ColorSaturation>"));
}

TEST(OnvifImagingTest, OptionsAreTheStyleRanges)
{
    OnvifCamera objCamera;
    // The expected range is taken from the style of the same channel, so the test follows the
    // profile and needs no change when a range does.
    const Style objStyle = Style::parse(objCamera.session().controller(1).getUIStyleFile());
    const std::string strOptions = ok(objCamera, imaging("GetOptions", ""));
    const StyleParam* pBrightness = objStyle.param(KEY_BRIGHTNESS);
    // The pointer is null when the style lacks the key, and it is dereferenced in the lines below.
    ASSERT_NE(nullptr, pBrightness);
    EXPECT_NE(std::string::npos,
              strOptions.find("<tt:Brightness><tt:Min>" + std::to_string(*pBrightness->optMin) + "</tt:Min><tt:Max>" +
                              std::to_string(*pBrightness->optMax) + "</tt:Max>"));
    // The fixed shutter's items 1/25 .. 1/1000 s, in microseconds.
    EXPECT_NE(std::string::npos, strOptions.find("<tt:ExposureTime><tt:Min>1000</tt:Min><tt:Max>40000</tt:Max>"));
    // Every value the range allows is taken.
    for (long n = *pBrightness->optMin; n <= *pBrightness->optMax; n += 25) {
        // The loop takes samples 25 apart, starting at the minimum: a range of 0 to 100 gives 0,
        // 25, 50, 75 and 100. The maximum itself is reached only if the span is a multiple of 25.
        ok(objCamera, setSettings("<tt:Brightness>" + std::to_string(n) + "</tt:Brightness>"));
        EXPECT_EQ(n, valueOf(objCamera, KEY_BRIGHTNESS));
    }
}

TEST(OnvifImagingTest, ForcePersistenceSavesToTheSchemeFile)
{
    OnvifCamera objCamera;
    int nScheme = -1;
    // Fills nScheme by reference. This has to come before the lambda, which captures the number by
    // value.
    objCamera.session().controller(1).getParamScheme(nScheme);
    // Asks SchemeFiles anew on each call, so it shows what is saved at that moment and not the
    // running value, which valueOf gives.
    const auto savedBrightness = [&objCamera, nScheme] {
        for (const KeyVal& stRec : SchemeFiles::of(objCamera.session(), 1).records(nScheme))
            if (KEY_BRIGHTNESS == stRec.key) return static_cast<long>(stRec.value);
        return -1L;
    };
    const long nSaved = savedBrightness();
    ok(objCamera, setSettings("<tt:Brightness>11</tt:Brightness>"));
    EXPECT_EQ(11, valueOf(objCamera, KEY_BRIGHTNESS));
    // The running value is already 11, but the scheme still holds what it held before: a set
    // without ForcePersistence does not reach the file.
    EXPECT_EQ(nSaved, savedBrightness());
    // Uses 12 and not 11 again, so the saved value can only come from this request.
    ok(objCamera, setSettings("<tt:Brightness>12</tt:Brightness>", true));
    EXPECT_EQ(12, savedBrightness());
}

TEST(OnvifPresetTest, PresetsAreTheSchemesAndTheAutomaticModes)
{
    OnvifCamera objCamera;
    const std::string strPresets = ok(objCamera, imaging("GetPresets", ""));
    const int nSchemes = SchemeFiles::of(objCamera.session(), 1).count();
    // Tokens count from 0, so Scheme_2, which is chosen further down, is the third scheme.
    ASSERT_GT(nSchemes, 1);
    for (int n = 0; n < nSchemes; ++n)
        EXPECT_NE(std::string::npos, strPresets.find("token=\"Scheme_" + std::to_string(n) + "\""));
    EXPECT_NE(std::string::npos, strPresets.find("token=\"Mode_Schedule\""));
    EXPECT_NE(std::string::npos, strPresets.find("token=\"Mode_DayNight\""));

    // Cuts the text between the quotes after the first token=, skipping the 7 characters of
    // token=" on the way. Without a token in the answer it gives an empty string, which equals
    // none of the expected names.
    const auto current = [&objCamera] {
        const std::string strAnswer = ok(objCamera, imaging("GetCurrentPreset", ""));
        const std::size_t nAt = strAnswer.find("token=\"");
        return std::string::npos == nAt ? std::string()
                                        : strAnswer.substr(nAt + 7, strAnswer.find('"', nAt + 7) - nAt - 7);
    };
    ok(objCamera, imaging("SetCurrentPreset", "<timg:PresetToken>Mode_DayNight</timg:PresetToken>"));
    // In these checks mode 2 stands for Mode_DayNight and 0 for no automatic mode.
    EXPECT_EQ(2, schemeMode(objCamera.session(), 1));
    EXPECT_EQ("Mode_DayNight", current());
    // A scheme preset ends the automatic mode and makes the scheme current.
    ok(objCamera, imaging("SetCurrentPreset", "<timg:PresetToken>Scheme_2</timg:PresetToken>"));
    int nScheme = -1;
    objCamera.session().controller(1).getParamScheme(nScheme);
    EXPECT_EQ(2, nScheme);
    EXPECT_EQ(0, schemeMode(objCamera.session(), 1));
    EXPECT_EQ("Scheme_2", current());
    // One entry, channel 1 with scheme 2: the earlier change to Mode_DayNight must not have been
    // recorded as the choice of a scheme.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}}), objCamera.vecChosen);
    ok(objCamera, imaging("SetCurrentPreset", "<timg:PresetToken>Mode_Schedule</timg:PresetToken>"));
    EXPECT_EQ("Mode_Schedule", current());

    const auto stAnswer = objCamera.post(
        OnvifCamera::envelope(imaging("SetCurrentPreset", "<timg:PresetToken>Scheme_9</timg:PresetToken>")));
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal"}), faultCodes(stAnswer.strBody));
    // The refused token must leave the mode set just before in force.
    EXPECT_EQ("Mode_Schedule", current());
}

TEST(OnvifFocusTest, MovesRunTheMotorAndAFixedLensHasNoMoveOptions)
{
    sim::FocusMotor stMotor;
    // The motor's ends are the same constants the service uses for its scale, so positions 0 to 1
    // can cover the motor's whole travel.
    stMotor.nNear = onvif::kFocusNearSteps;
    stMotor.nFar = onvif::kFocusFarSteps;
    stMotor.nStepsPerSecond = 4000;
    sim::setFocusMotor(stMotor);
    // Held by pointer so that it can be destroyed before the second camera is made. The reference
    // and the lambdas below point into it and must not be used after the reset.
    auto pCamera = std::make_unique<OnvifCamera>("plain");  // a motorised lens
    OnvifCamera& objCamera = *pCamera;
    const auto status = [&objCamera] { return ok(objCamera, imaging("GetStatus", "")); };
    // Polls up to 200 times with 5 ms between, so it gives up after a second or a little more. It
    // returns the answer that said IDLE, so the position read from it belongs to the resting
    // motor.
    const auto waitIdle = [&status] {
        for (int i = 0; i < 200; ++i) {
            const std::string strStatus = status();
            if ("IDLE" == textOf(strStatus, "MoveStatus")) return strStatus;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::string("still moving");
    };

    ok(objCamera,
       imaging("Move", "<timg:Focus><tt:Absolute><tt:Position>0.5</tt:Position></tt:Absolute></timg:Focus>"));
    // Move must answer while the motor is still running, not wait for its arrival.
    EXPECT_EQ("MOVING", textOf(status(), "MoveStatus"));
    EXPECT_EQ("0.5", textOf(waitIdle(), "Position"));
    ok(objCamera,
       imaging("Move", "<timg:Focus><tt:Relative><tt:Distance>-0.2</tt:Distance></tt:Relative></timg:Focus>"));
    // A relative distance counts from where the motor rests: 0.5 - 0.2 gives 0.3.
    EXPECT_EQ("0.3", textOf(waitIdle(), "Position"));
    ok(objCamera, imaging("Move", "<timg:Focus><tt:Continuous><tt:Speed>1</tt:Speed></tt:Continuous></timg:Focus>"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ok(objCamera, imaging("Stop", ""));
    const double fStopped = std::stod(textOf(waitIdle(), "Position"));
    EXPECT_GT(fStopped, 0.3);
    // Below 1.0 means that Stop ended the movement, not the end of the travel.
    EXPECT_LT(fStopped, 1.0);
    // A slower move runs the motor slower: at a tenth of its speed it cannot have gone further than a tenth of
    // the full speed's travel in the time measured.
    const struct {
        const char* szMove;
        // The speed the row asks for, as a fraction of the motor's full speed; it has to be kept
        // equal to the one in szMove.
        double fSpeed;
    } aSlow[] = {
        {"<tt:Continuous><tt:Speed>-0.1</tt:Speed></tt:Continuous>", 0.1},
        {"<tt:Absolute><tt:Position>0</tt:Position><tt:Speed>0.1</tt:Speed></tt:Absolute>", 0.1},
        {"<tt:Relative><tt:Distance>-0.5</tt:Distance><tt:Speed>0.25</tt:Speed></tt:Relative>", 0.25},
    };
    for (const auto& stSlow : aSlow) {
        // Waits for rest first, so the start position does not include any of the previous row's
        // movement. The rows all move towards 0 and need room below this point.
        const double fFrom = std::stod(textOf(waitIdle(), "Position"));
        // The clock starts before the request and is read after the status answer, so it covers
        // more than the motor's real running time and a slow machine only widens the limit.
        const auto objStart = std::chrono::steady_clock::now();
        ok(objCamera, imaging("Move", std::string("<timg:Focus>") + stSlow.szMove + "</timg:Focus>"));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const double fNow = std::stod(textOf(status(), "Position"));
        const double fElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - objStart).count();
        ok(objCamera, imaging("Stop", ""));
        EXPECT_LT(fNow, fFrom) << stSlow.szMove << ": it moves";
        // At speed 0.1 and 0.04 s the motor may do 0.04 * 0.1 * 4000 = 16 steps, which are divided
        // by kFocusFarSteps to become a position. The 0.002 is slack.
        EXPECT_LE(fFrom - fNow, fElapsed * stSlow.fSpeed * stMotor.nStepsPerSecond / onvif::kFocusFarSteps + 0.002)
            << stSlow.szMove << ": from " << fFrom << " in " << fElapsed << " s";
    }
    const auto stTooFast = objCamera.post(OnvifCamera::envelope(imaging(
        "Move",
        "<timg:Focus><tt:Absolute><tt:Position>0.5</tt:Position><tt:Speed>1.5</tt:Speed></tt:Absolute></timg:Focus>")));
    // The position 0.5 is valid, as the first move showed, so only the speed above 1 can be the
    // reason.
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal"}), faultCodes(stTooFast.strBody));

    // Moving turned automatic focus off in the ISP, as the controller's own focus steps do: focus once after a
    // move, which a client reads as AUTO qualified by AFMode, and sets back the same way.
    EXPECT_EQ(1, sim::ispValue(objCamera.session().ispChannel(1), KEY_AUTO_FOCUS_MODE));
    // Searches without the closing bracket, because the element may carry an AFMode attribute. The
    // closing tag is not part of the result, and a missing group gives an empty string.
    const auto focusGroup = [&objCamera](const char* p_szOperation) {
        const std::string strAnswer = ok(objCamera, imaging(p_szOperation, ""));
        const std::size_t nAt = strAnswer.find("<tt:Focus");
        return std::string::npos == nAt ? std::string() : strAnswer.substr(nAt, strAnswer.find("</tt:Focus>") - nAt);
    };
    // Position 0 means that the group begins with this text, so the attribute must stand on the
    // Focus element itself.
    EXPECT_EQ(0u, focusGroup("GetImagingSettings").find("<tt:Focus AFMode=\"OnceAfterMove\"><tt:AutoFocusMode>AUTO<"));
    EXPECT_NE(std::string::npos,
              focusGroup("GetOptions").find("<tt:Extension><tt:AFModes>OnceAfterMove</tt:AFModes></tt:Extension>"));
    // AFMode matters only together with AUTO: the last row sends it with MANUAL, which is stored
    // as 2 and reads back without the attribute.
    const struct {
        const char* szFocus;
        long nMode;
        const char* szReadBack;
    } aFocusModes[] = {
        {"<tt:Focus><tt:AutoFocusMode>AUTO</tt:AutoFocusMode></tt:Focus>", 0, "<tt:Focus><tt:AutoFocusMode>AUTO<"},
        {"<tt:Focus AFMode=\"OnceAfterMove\"><tt:AutoFocusMode>AUTO</tt:AutoFocusMode></tt:Focus>", 1,
         "<tt:Focus AFMode=\"OnceAfterMove\"><tt:AutoFocusMode>AUTO<"},
        {"<tt:Focus AFMode=\"OnceAfterMove\"><tt:AutoFocusMode>MANUAL</tt:AutoFocusMode></tt:Focus>", 2,
         "<tt:Focus><tt:AutoFocusMode>MANUAL<"},
    };
    for (const auto& stMode : aFocusModes) {
        ok(objCamera, setSettings(stMode.szFocus));
        EXPECT_EQ(stMode.nMode, valueOf(objCamera, KEY_AUTO_FOCUS_MODE)) << stMode.szFocus;
        EXPECT_EQ(0u, focusGroup("GetImagingSettings").find(stMode.szReadBack)) << stMode.szFocus;
    }

    const auto stBad = objCamera.post(OnvifCamera::envelope(
        imaging("Move", "<timg:Focus><tt:Absolute><tt:Position>1.5</tt:Position></tt:Absolute></timg:Focus>")));
    // Out of range is refused, not cut down to 1.0.
    EXPECT_EQ((std::vector<std::string>{"env:Sender", "ter:InvalidArgVal"}), faultCodes(stBad.strBody));

    pCamera.reset();
    // The simulated motor is still set at this point, so the missing move options must come from
    // the profile's lens.
    OnvifCamera objFixed("panorama");  // a fixed lens
    const std::string strFixed = ok(objFixed, imaging("GetMoveOptions", ""));
    EXPECT_EQ(std::string::npos, strFixed.find("Absolute")) << strFixed;
    // A fixed lens is no error when options are asked for: the answer succeeds with an empty
    // element.
    EXPECT_NE(std::string::npos, strFixed.find("<timg:MoveOptions/>")) << strFixed;
    const auto stFixedMove = objFixed.post(OnvifCamera::envelope(
        imaging("Move", "<timg:Focus><tt:Absolute><tt:Position>0.5</tt:Position></tt:Absolute></timg:Focus>")));
    // A well-formed move on a fixed lens is answered as something the camera cannot do, with
    // env:Receiver, unlike the bad numbers above, which are the sender's fault.
    EXPECT_EQ((std::vector<std::string>{"env:Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource"}),
              faultCodes(stFixedMove.strBody));
    // Removes the motor so that tests run later in this process do not find it.
    sim::clearFocusMotor();
}

TEST(OnvifMediaTest, OneSourceAndOneProfilePerChannelWithAnEncoder)
{
    OnvifCamera objCamera("thermal");
    const std::string strProfiles = ok(objCamera, "<m:GetProfiles xmlns:m=\"http://www.onvif.org/ver10/media/wsdl\"/>");
    for (const char* szToken : {"Profile_1", "Profile_2"}) EXPECT_NE(std::string::npos, strProfiles.find(szToken));
    EXPECT_NE(std::string::npos, strProfiles.find("<tt:SourceToken>VideoSource_2</tt:SourceToken>"));
    // The tag is searched for without its closing bracket, since attributes may follow the name.
    EXPECT_NE(std::string::npos, strProfiles.find("<tt:VideoEncoderConfiguration"));
    const std::string strProfile = ok(
        objCamera,
        "<m:GetProfile "
        "xmlns:m=\"http://www.onvif.org/ver10/media/wsdl\"><m:ProfileToken>Profile_2</m:ProfileToken></m:GetProfile>");
    // Asks for the second profile, because an answer that gave the first one regardless would name
    // VideoSource_1.
    EXPECT_EQ("VideoSource_2", textOf(strProfile, "SourceToken"));
    const auto stStream =
        objCamera.post(OnvifCamera::envelope("<m:GetStreamUri "
                                             "xmlns:m=\"http://www.onvif.org/ver10/media/"
                                             "wsdl\"><m:ProfileToken>Profile_1</m:ProfileToken></m:GetStreamUri>"));
    EXPECT_EQ((std::vector<std::string>{"env:Receiver", "ter:ActionNotSupported"}), faultCodes(stStream.strBody));
    // The text has to say why, since the codes are the same as for an unknown operation.
    EXPECT_NE(std::string::npos, textOf(stStream.strBody, "Text").find("no video stream"));
}
