/*
 * Turns the requests to list, get, set and report status into controller calls and JSON answers.
 * Text from the command line goes through splitCommaLists and parseAssignment into Assignment
 * values, which setParameters checks as a batch before it applies them one at a time and saves
 * them with one flush. Rows of key/value records come either live from the controller through
 * currentRecords or from the saved files through SchemeFiles, and which source is read matters to
 * several functions. Functions that take a Session bring the channel up themselves; those that
 * take an ISensorController expect the caller to have done so.
 */
#include "core/Params.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "QuorvelTime.h"
#include "SensorFile.h"
#include "SensorKeyVal.h"
#include "core/Causes.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/IrBudget.h"
#include "core/Keys.h"
#include "core/SchemeFiles.h"
#include "core/StyleStages.h"

namespace sensorctl {

namespace {

// Upper bound of a scheme row; the library's rows hold at most 170 records.
constexpr u32 kRowCapacity = 512;

// The index is the mode's stored value: 0 normal, 1 schedule, 2 daynight. schemeModeName and
// schemeModeFromText both rely on this order, and status compares the mode with the bare numbers 1
// and 2, so a reordering here has to be carried there.
const char* const kSchemeModeNames[] = {"normal", "schedule", "daynight"};

// Yields nothing for text that is empty, has trailing characters or lies outside INT32_MIN to
// UINT32_MAX. The range spans signed and unsigned 32-bit values, so both -1 and 4294967295 are
// accepted.
std::optional<long> parseNumber(const std::string& p_strText)
{
    if (p_strText.empty()) return std::nullopt;
    // Decimal as keys are, so that a zero-padded hour (08) is eight and 010 ten; 0x... is hexadecimal.
    const size_t nSign = ('-' == p_strText[0] || '+' == p_strText[0]) ? 1 : 0;
    // The prefix is looked for after the sign, so "-0x10" is read in base 16 and gives -16. A bare
    // "0x" also chooses base 16, but strtol then stops at the x and the whole-text check below
    // refuses it.
    const bool bHex = p_strText.size() > nSign + 1 && '0' == p_strText[nSign] &&
                      ('x' == p_strText[nSign + 1] || 'X' == p_strText[nSign + 1]);
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look refused.
    errno = 0;
    const long nValue = strtol(p_strText.c_str(), &pEnd, bHex ? 16 : 10);
    // The whole text, not up to a NUL inside it: "6\0""0" is no 6.
    if (0 != errno || p_strText.c_str() + p_strText.size() != pEnd || nValue < INT32_MIN || nValue > UINT32_MAX)
        return std::nullopt;
    return nValue;
}

// Written as a number, whatever its size: one that parseNumber refuses is out of range, not "no number". No
// regular expression: the text may be a megabyte.
bool numberSyntax(const std::string& p_strText)
{
    const size_t nSign = !p_strText.empty() && ('+' == p_strText[0] || '-' == p_strText[0]) ? 1 : 0;
    // At least one digit has to follow the prefix here. "0x" alone is therefore taken as decimal
    // text, fails on its x and is reported as no number.
    const bool bHex = p_strText.size() > nSign + 2 && '0' == p_strText[nSign] &&
                      ('x' == p_strText[nSign + 1] || 'X' == p_strText[nSign + 1]);
    const size_t nDigits = nSign + (bHex ? 2 : 0);
    return p_strText.size() > nDigits &&
           std::string::npos == p_strText.find_first_not_of(bHex ? "0123456789abcdefABCDEF" : "0123456789", nDigits);
}

// Empty strings, unset optionals and an empty item list add no field, so a reader of the JSON has
// to test for a field's presence rather than for an empty value.
void addStyleFacts(nlohmann::json& p_objEntry, const StyleParam& p_stParam)
{
    if (!p_stParam.strLabel.empty()) p_objEntry["label"] = p_stParam.strLabel;
    if (!p_stParam.strType.empty()) p_objEntry["type"] = p_stParam.strType;
    if (!p_stParam.strTab.empty()) p_objEntry["tab"] = p_stParam.strTab;
    if (p_stParam.optDefault) p_objEntry["default"] = *p_stParam.optDefault;
    if (p_stParam.optMin) p_objEntry["min"] = *p_stParam.optMin;
    if (p_stParam.optMax) p_objEntry["max"] = *p_stParam.optMax;
    if (!p_stParam.vecItems.empty()) {
        nlohmann::json jItems = nlohmann::json::array();
        for (const StyleItem& stItem : p_stParam.vecItems)
            jItems.push_back({{"index", stItem.nIndex}, {"label", stItem.strLabel}});
        p_objEntry["items"] = jItems;
    }
}

std::string clockText(u32 p_nHour, u32 p_nMinute)
{
    // Both numbers are padded to two digits, so 7 and 5 give "07:05". They come from stored
    // records unchecked; for oversized ones snprintf cuts the text at the buffer's end.
    char szText[16];
    snprintf(szText, sizeof(szText), "%02u:%02u", p_nHour, p_nMinute);
    return szText;
}

}  // namespace

std::vector<KeyVal> currentRecords(ISensorController& p_objController)
{
    std::string strText;
    p_objController.getAllParameters(strText);
    // The vector is sized to full capacity first because keyval_str2st writes into its storage
    // directly. It is then cut to the count reported, held to the capacity so that the resize
    // cannot add blank records.
    std::vector<KeyVal> vecRecords(kRowCapacity);
    u32 nCount = 0;
    keyval_str2st(strText, vecRecords.data(), &nCount, kRowCapacity);
    vecRecords.resize(nCount < kRowCapacity ? nCount : kRowCapacity);
    return vecRecords;
}

const char* const kNotSchemeParameter = "not a parameter of this channel's schemes";

// Row 0 stands for the whole channel, since its schemes share one set of keys. The live row is
// used only when the saved row 0 yields no records.
bool isSchemeParameter(Session& p_objSession, int p_nChannel, u32 p_nKey)
{
    ISensorController& objController = p_objSession.bringUp(p_nChannel);
    std::vector<KeyVal> vecRow = SchemeFiles::of(p_objSession, p_nChannel).records(0);
    if (vecRow.empty()) vecRow = currentRecords(objController);
    for (const KeyVal& stRecord : vecRow)
        if (stRecord.key == p_nKey) return true;
    return false;
}

void requireSchemeParameter(Session& p_objSession, int p_nChannel, u32 p_nKey)
{
    if (!isSchemeParameter(p_objSession, p_nChannel, p_nKey))
        throw usageError(keyName(p_nKey) + ": " + kNotSchemeParameter);
}

nlohmann::json listParameters(Session& p_objSession, int p_nChannel, const Style& p_objAdjusted, bool p_bAll)
{
    ISensorController& objController = p_objSession.bringUp(p_nChannel);
    // The merged style is the state before adjustment. Comparing it with the adjusted style is
    // what tells a key whose element was dropped from one that never had an element.
    const Style objMerged = Style::parse(readStyleStages(p_objSession, p_nChannel).strMerged);
    const std::string strDetail = p_objSession.profile().module(p_nChannel).getDetail();
    nlohmann::json jList = nlohmann::json::array();
    for (const KeyVal& stRecord : currentRecords(objController)) {
        const StyleParam* pParam = p_objAdjusted.param(stRecord.key);
        // A key in neither style is not "removed": it is listed with its value and simply lacks
        // the style fields.
        const bool bRemoved = nullptr == pParam && nullptr != objMerged.param(stRecord.key);
        const bool bHidden = nullptr != pParam && pParam->bHidden;
        // Skipped before the controller is asked, so a hidden key costs no read unless the caller
        // wants all of them.
        if (bHidden && !p_bAll) continue;
        // Starts as the record's stored value. The result of getParameter is not looked at, so a
        // read that leaves nValue untouched lists the stored number.
        int nValue = static_cast<int>(stRecord.value);
        objController.getParameter(static_cast<int>(stRecord.key), nValue);
        const KeyFacts stFacts = keyFacts(stRecord.key);
        nlohmann::json jEntry = {{"key", stRecord.key}, {"name", keyName(stRecord.key)}, {"value", nValue}};
        if (nullptr != pParam) addStyleFacts(jEntry, *pParam);
        if (const std::optional<IrBudget> optBudget = irBudgetOf(strDetail, stRecord.key))
            jEntry["rule"] = irBudgetRule(*optBudget, objController);
        std::vector<std::string> vecFlags = flagWords(stFacts, bHidden);
        if (bRemoved) vecFlags.push_back("removed");
        jEntry["flags"] = vecFlags;
        jList.push_back(jEntry);
    }
    return jList;
}

nlohmann::json getParameters(ISensorController& p_objController, const std::vector<u32>& p_vecKeys)
{
    nlohmann::json jList = nlohmann::json::array();
    for (u32 nKey : p_vecKeys) {
        nlohmann::json jEntry = {{"key", nKey}, {"name", keyName(nKey)}};
        int nValue = 0;
        // A failed read is recorded in that key's entry and the loop goes on, so the answer has
        // one entry per requested key, in the order asked, duplicates included.
        if (p_objController.getParameter(static_cast<int>(nKey), nValue))
            jEntry["value"] = nValue;
        else
            jEntry["error"] = "the controller cannot read it";
        jList.push_back(jEntry);
    }
    return jList;
}

std::vector<std::string> splitCommaLists(const std::vector<std::string>& p_vecWords)
{
    std::vector<std::string> vecOut;
    for (const std::string& strWord : p_vecWords) {
        // For "a,b" the first pass finds the comma at 1, takes "a" and moves nStart to 2; the
        // second finds no comma, takes "b" and leaves the loop. With "a," the second pass starts
        // at the end of the word, gets an empty part and throws. An empty word throws in the same
        // way.
        size_t nStart = 0;
        while (true) {
            const size_t nComma = strWord.find(',', nStart);
            const std::string strPart = strWord.substr(nStart, std::string::npos == nComma ? nComma : nComma - nStart);
            if (strPart.empty()) throw usageError("'" + strWord + "': an empty entry in the comma list");
            vecOut.push_back(strPart);
            if (std::string::npos == nComma) break;
            nStart = nComma + 1;
        }
    }
    return vecOut;
}

Assignment parseAssignment(const std::string& p_strText, const Style& p_objAdjusted)
{
    // The first equals sign divides the text, so a later one belongs to the value. "=5" is refused
    // here for want of a key, while "KEY=" passes on with an empty value.
    const size_t nEquals = p_strText.find('=');
    if (std::string::npos == nEquals || 0 == nEquals) throw usageError("'" + p_strText + "': expected KEY=VALUE");
    const std::string strKey = p_strText.substr(0, nEquals);
    const std::string strValue = p_strText.substr(nEquals + 1);
    Assignment stAssignment;
    // The key is settled before the value because item labels and the allowed range can only be
    // looked up in that key's style element.
    stAssignment.nKey = requireKey(strKey, &p_objAdjusted);
    const StyleParam* pParam = p_objAdjusted.param(stAssignment.nKey);
    // Numbers win over labels: a label that itself reads as a number is never matched as a label,
    // its text is taken as the value. The range is not judged here but in refusal, so that force
    // can still let the value through.
    if (const std::optional<long> optNumber = parseNumber(strValue)) {
        stAssignment.nValue = *optNumber;
        return stAssignment;
    }
    if (nullptr != pParam)
        if (const StyleItem* pItem = pParam->itemByLabel(strValue)) {
            stAssignment.nValue = pItem->nIndex;
            return stAssignment;
        }
    std::string strAllowed = nullptr != pParam ? pParam->allowedText() : "";
    const bool bHasItems = nullptr != pParam && !pParam->vecItems.empty();
    // Reached only when the value is neither a usable number nor a label. 99999999999 has the form
    // of a number but was refused for size, so it gets the range wording; "abc" gets one of the
    // other two, depending on whether the element has items.
    const std::string strWhy = numberSyntax(strValue) ? "is outside the 32-bit values a key holds"
                               : bHasItems            ? "is neither a number nor an item label"
                                                      : "is not a number";
    throw usageError(keyName(stAssignment.nKey) + ": '" + strValue + "' " + strWhy +
                     (strAllowed.empty() ? std::string() : " (allowed: " + strAllowed + ")"));
}

std::string refusal(const Assignment& p_stAssignment, const Style& p_objAdjusted)
{
    const StyleParam* pParam = p_objAdjusted.param(p_stAssignment.nKey);
    // A key without an element in the adjusted style has nothing to be judged against, so every
    // value passes for it.
    if (nullptr == pParam || pParam->allows(p_stAssignment.nValue)) return "";
    return keyName(p_stAssignment.nKey) + ": " + std::to_string(p_stAssignment.nValue) +
           " is not allowed (allowed: " + pParam->allowedText() + "; --force sends it anyway)";
}

nlohmann::json setParameters(Session& p_objSession, int p_nChannel, const Style& p_objAdjusted,
                             const std::vector<Assignment>& p_vecAssignments, bool p_bForce, bool p_bNoFlush)
{
    ISensorController& p_objController = p_objSession.bringUp(p_nChannel);
    const int nIspChannel = p_objSession.ispChannel(p_nChannel);
    const std::string strDetail = p_objSession.profile().module(p_nChannel).getDetail();
    // The key and value checks run over the whole batch before the first set. If they were merged
    // into the applying loop, a bad third assignment would throw with the first two already in the
    // controller.
    for (const Assignment& stAssignment : p_vecAssignments)
        requireSchemeParameter(p_objSession, p_nChannel, stAssignment.nKey);
    if (!p_bForce)
        for (const Assignment& stAssignment : p_vecAssignments) {
            const std::string strRefusal = refusal(stAssignment, p_objAdjusted);
            if (!strRefusal.empty()) throw usageError(strRefusal);
        }
    nlohmann::json jResults = nlohmann::json::array();
    bool bOk = true;
    for (const Assignment& stAssignment : p_vecAssignments) {
        // The budget is judged against the partner as it stands before the set, as the controller judges it.
        const std::optional<IrBudget> optBudget = irBudgetOf(strDetail, stAssignment.nKey);
        // Worked out before the set, because a set may change the state the rule is judged on. It
        // does not stop the call: the text is used only if the controller then reports a failure.
        const std::string strRule =
            optBudget ? irBudgetRefusal(*optBudget, p_objController, stAssignment.nValue) : std::string();
        // Created before the call it watches and fresh for each assignment, so that the cause
        // given for a failure belongs to this set and not to an earlier one.
        const CallWatch objWatch(nIspChannel);
        // The long is narrowed to the controller's int, so 4294967295 is sent as -1, while the
        // JSON below keeps the number as it was given.
        const int nResult = p_objController.setParameter(static_cast<int>(stAssignment.nKey),
                                                         static_cast<int>(stAssignment.nValue), true);
        // One failure makes the overall "ok" false but does not end the loop: later assignments
        // are still tried, and the flush still runs for those that took.
        bOk = bOk && 0 == nResult;
        nlohmann::json jResult = {{"key", stAssignment.nKey},
                                  {"name", keyName(stAssignment.nKey)},
                                  {"value", stAssignment.nValue},
                                  {"result", nResult},
                                  {"ok", 0 == nResult}};
        if (0 != nResult) jResult["error"] = setFailureCause(objWatch, stAssignment.nKey, strRule);
        jResults.push_back(jResult);
    }
    // Stays JSON null when the flush is skipped, which lets a reader tell "not asked for" from a
    // flush that failed.
    nlohmann::json jFlush = nullptr;
    if (!p_bNoFlush) {
        const CallWatch objWatch(nIspChannel);
        const int nFlush = p_objController.flush();
        jFlush = {{"result", nFlush}, {"ok", 0 == nFlush}};
        if (0 != nFlush) jFlush["error"] = flushFailureCause(nFlush, objWatch);
        bOk = bOk && 0 == nFlush;
    }
    return {{"results", jResults}, {"flush", jFlush}, {"ok", bOk}};
}

const char* schemeModeName(int p_nMode)
{
    if (p_nMode >= 0 && p_nMode < static_cast<int>(sizeof(kSchemeModeNames) / sizeof(kSchemeModeNames[0])))
        return kSchemeModeNames[p_nMode];
    return "unknown";
}

int schemeModeFromText(const std::string& p_strText)
{
    // Takes the name in any letter case or the plain index, so "DayNight" and "2" both give 2. The
    // number is compared as text, so "02" is no mode.
    for (int n = 0; n < static_cast<int>(sizeof(kSchemeModeNames) / sizeof(kSchemeModeNames[0])); ++n)
        if (equalsIgnoreCase(p_strText, kSchemeModeNames[n]) || p_strText == std::to_string(n)) return n;
    return -1;
}

int schemeMode(Session& p_objSession, int p_nChannel)
{
    ISensorController& objController = p_objSession.bringUp(p_nChannel);
    int nScheme = -1;
    objController.getParamScheme(nScheme);
    // The live row is the right source only while scheme 0 is current; with another scheme
    // current, it would show that scheme's records. If the scheme number stays at -1, the file is
    // read.
    const std::vector<KeyVal> vecRow0 =
        0 == nScheme ? currentRecords(objController) : SchemeFiles::of(p_objSession, p_nChannel).records(0);
    for (const KeyVal& stRecord : vecRow0)
        if (KEY_SCHEME_MODE == stRecord.key) return static_cast<int>(stRecord.value);
    // A row 0 without the record, or with no records at all, counts as mode 0, normal.
    return 0;
}

bool setSchemeMode(ISensorController& p_objController, int p_nMode)
{
    // The mode takes effect when scheme 0 applies it.
    int nScheme = -1;
    p_objController.getParamScheme(nScheme);
    // The switch has to come before the set, since a set is kept in whichever scheme is current.
    // Scheme 0 stays current afterwards; the former scheme is not restored.
    if (0 != nScheme) p_objController.setParamScheme(0);
    const int nSet = p_objController.setParameter(static_cast<int>(KEY_SCHEME_MODE), p_nMode, true);
    // Runs even when the set failed; the return value needs both to have given 0.
    const int nFlush = p_objController.flush();
    return 0 == nSet && 0 == nFlush;
}

nlohmann::json status(Session& p_objSession, int p_nChannel)
{
    const Profile& objProfile = p_objSession.profile();
    ISensorController& objController = p_objSession.bringUp(p_nChannel);
    const ModuleConfigure& objModule = objProfile.module(p_nChannel);
    const std::string strDetail = objModule.getDetail();
    const SchemeFiles objFiles = SchemeFiles::of(p_objSession, p_nChannel);

    nlohmann::json j;
    j["device"] = objProfile.name();
    j["device_type"] = objProfile.deviceType();
    const char* szTypeName = deviceTypeName(objProfile.deviceType());
    j["device_type_name"] = nullptr != szTypeName ? szTypeName : "unknown";
    j["hardware_model"] = objProfile.machine().getHardwareModel();
    j["hardware_code"] = objProfile.machine().getHardwareCode();
    j["module_id"] = objModule.getModuleId();
    j["detail"] = strDetail;
    j["channel"] = p_nChannel;
    j["camera_id"] = p_objSession.cameraId(p_nChannel);
    j["channels"] = objProfile.channelCount();
    j["thermal"] = objFiles.thermal();
    u32 nLensId = 0;
    // The helper returns 0 on success. A field it cannot read becomes null, so that a real lens id
    // of 0 stays distinguishable.
    j["lens_id"] = 0 == getDetailFieldTou32(strDetail.c_str(), "lensId", &nLensId) ? nlohmann::json(nLensId) : nullptr;
    int nLightType = 0;
    j["light_type"] = objController.getLightType(nLightType) ? nlohmann::json(nLightType) : nullptr;
    j["initialised"] = objController.getSensorStatus();

    // These starting values stand if the reads below leave them alone: no known scheme, and
    // automatic switching on.
    int nScheme = -1, nAuto = 1;
    objController.getParamScheme(nScheme);
    objController.getParamMode(nAuto);
    j["scheme"] = nScheme;
    j["schemes"] = objFiles.count();

    const int nMode = schemeMode(p_objSession, p_nChannel);
    const std::vector<KeyVal> vecCurrent = currentRecords(objController);
    j["mode"] = schemeModeName(nMode);
    j["mode_value"] = nMode;
    j["auto_switch"] = 0 != nAuto;

    nlohmann::json jWindows = nlohmann::json::array();
    for (int nRow = 0; nRow < objFiles.count(); ++nRow) {
        // The current scheme is shown from memory and the others from their files, so a change
        // that has not been saved yet still appears in the windows.
        const std::vector<KeyVal> vecRow = nRow == nScheme ? vecCurrent : objFiles.records(nRow);
        // Records are taken by position, not by key: 1 and 2 are the start hour and minute, 3 and
        // 4 the end. A row with fewer than five records has no window and is left out, so use the
        // "scheme" field rather than the list index.
        if (vecRow.size() < 5) continue;
        // Hour and minute are joined into one comparable number: 7:30 becomes 730, and 2400 is
        // allowed as the end of the day. A window from 22:00 to 6:00 gives 2200 and 600, so it is
        // listed with valid false because its start is not before its end.
        const u32 nStart = vecRow[1].value * 100 + vecRow[2].value, nEnd = vecRow[3].value * 100 + vecRow[4].value;
        jWindows.push_back({{"scheme", nRow},
                            {"start", clockText(vecRow[1].value, vecRow[2].value)},
                            {"end", clockText(vecRow[3].value, vecRow[4].value)},
                            {"valid", nStart <= 2400 && nEnd <= 2400 && nStart < nEnd}});
    }
    j["windows"] = jWindows;

    int nDayNight = 0;
    const bool bDayNightRead = objController.getDNState(nDayNight);
    j["day_night"] = !bDayNightRead ? "unknown" : (0 != nDayNight ? "night" : "day");

    // The sensor pass's choice, made the way the pass makes it.
    const bool bLpr = DeviceType::LPR == objProfile.deviceType() &&
                      0 != getDetailFieldTou32(strDetail.c_str(), "isInfrared", nullptr);
    j["lpr_regime"] = bLpr && 1 == nMode;
    const int nByDayNight = 0 != nDayNight ? 1 : 0;
    const std::string strDayNight = 0 != nDayNight ? "night" : "day";
    // The current scheme is the answer unless a branch below replaces it. The order of the
    // branches counts: automatic switching off overrides any mode.
    int nChoice = nScheme;
    std::string strReason;
    if (0 == nAuto) {
        strReason = "automatic switching off: the sensor pass keeps the current scheme";
    } else if (2 == nMode) {
        // Day/night mode uses the first two schemes only, 0 by day and 1 by night.
        nChoice = nByDayNight;
        strReason = "day/night mode: the ISP reports " + strDayNight;
    } else if (1 == nMode) {
        int nWindow = 0, nInWindow = 0;
        // The controller decides which window holds the present time; the "valid" flags computed
        // above play no part in the choice.
        objController.judgeCurScheme(nWindow, nInWindow);
        if (nInWindow) {
            nChoice = nWindow;
            strReason = "schedule: the window of scheme " + std::to_string(nWindow) + " holds the present time";
        } else if (bLpr) {
            nChoice = nByDayNight;
            strReason = "LPR regime: no schedule window holds the present time, the ISP reports " + strDayNight;
        } else {
            nChoice = 0;
            strReason = "schedule: no window holds the present time";
        }
    } else {
        // Any mode value other than 1 and 2 also ends here, including one that schemeModeName
        // calls "unknown".
        strReason = "scheme mode normal: the sensor pass keeps the current scheme";
    }
    j["would_choose"] = nChoice;
    j["reason"] = strReason;

    int nPosition = 0, nRatio = 0;
    j["zoom_ratio"] = objController.getZoomValue(nPosition, nRatio) ? nlohmann::json(nRatio) : nullptr;
    const auto optClock = p_objSession.fixedClock();
    // The time shown comes from the library's clock; the session's fixed clock is consulted only
    // to report whether one is set.
    const QVDateTime stNow = QVDeviceTime::getCurrentTime();
    j["clock"] = clockText(stNow.hour, stNow.minute);
    j["clock_fixed"] = optClock.has_value();
    return j;
}

}  // namespace sensorctl
