// demo: the guided tour. Every channel brought up; a parameter change and the traffic it caused; a list query;
// the scheme files; a schedule switch at 07:59 -> 08:00 and a day/night switch, both made by the sensor thread;
// a revert to the saved file; a factory reset; what the adjusted UI style kept of the merged one; shutdown.
#include <algorithm>
#include <filesystem>

#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/FlashPaths.h"
#include "core/Keys.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/StyleStages.h"
#include "core/Traffic.h"
#include "core/Wait.h"
#include "ia_ioctrl.h"

namespace fs = std::filesystem;

namespace sensorctl {
namespace {

// The tour's record: text printed as it goes, or gathered into one JSON document.
class Tour {
public:
    // Only a reference is kept, so the Context must outlive the Tour; in setup() both live for the
    // whole run of the command's lambda.
    explicit Tour(Context& p_objContext) : m_objContext(p_objContext) {}
    void step(const std::string& p_strTitle)
    {
        // Each step opens with an empty "lines" array even in text mode, because line() appends to
        // the last step and the heading below counts the steps.
        m_jSteps.push_back({{"step", p_strTitle}, {"lines", nlohmann::json::array()}});
        // The step has already been pushed, so the first heading sees a size of 1 and gets no
        // blank line before it; the second sees 2 and does.
        if (!m_objContext.json()) say("%s== %s\n", m_jSteps.size() > 1 ? "\n" : "", p_strTitle.c_str());
    }
    void line(const std::string& p_strLine)
    {
        // back() needs an existing element: step() has to run before the first line(), since
        // nlohmann::json leaves back() on an empty array undefined.
        m_jSteps.back()["lines"].push_back(p_strLine);
        if (!m_objContext.json()) say("%s\n", p_strLine.c_str());
    }
    // A step's outcome that the tour depends on; a failure ends the tour with a clear line.
    void expect(bool p_bOk, const std::string& p_strWhat)
    {
        // On failure the exception passes through the step function and the command's lambda, so
        // the later steps and finish() do not run. In JSON mode nothing has been printed by then,
        // as the document is written only by finish().
        if (p_bOk) return;
        m_bOk = false;
        throw failure("demo: " + p_strWhat);
    }
    void finish()
    {
        // Text mode has already printed everything line by line; JSON needs the one call at the
        // end so that the output is a single document.
        if (m_objContext.json()) m_objContext.printJson({{"steps", m_jSteps}, {"ok", m_bOk}});
    }

private:
    Context& m_objContext;
    nlohmann::json m_jSteps = nlohmann::json::array();
    bool m_bOk = true;
};

int currentScheme(ISensorController& p_objController)
{
    // The start value of -1 is no scheme number, so a call that leaves the variable unwritten
    // cannot pass for scheme 0. The call's result is not looked at here.
    int nScheme = -1;
    p_objController.getParamScheme(nScheme);
    return nScheme;
}

int valueOf(ISensorController& p_objController, u32 p_nKey)
{
    // As in currentScheme(), -1 is what the caller gets when the controller writes no value.
    int nValue = -1;
    p_objController.getParameter(static_cast<int>(p_nKey), nValue);
    return nValue;
}

long savedValue(const SchemeFiles& p_objFiles, int p_nScheme, u32 p_nKey)
{
    // Searches the scheme file's records instead of asking the controller, so a step can compare
    // what is saved with what is live. The first record with the key wins; -1 means that the file
    // has none.
    for (const KeyVal& stRecord : p_objFiles.records(p_nScheme))
        if (stRecord.key == p_nKey) return static_cast<long>(stRecord.value);
    return -1;
}

void setOrFail(Tour& p_objTour, ISensorController& p_objController, u32 p_nKey, int p_nValue)
{
    // The value goes to whichever scheme is current, so callers pick the scheme first. Result 0 is
    // success; any other ends the tour with the key's name, the value and the result.
    const int nResult = p_objController.setParameter(static_cast<int>(p_nKey), p_nValue, true);
    p_objTour.expect(0 == nResult, "set " + keyName(p_nKey) + "=" + std::to_string(p_nValue) + " failed: result " +
                                       std::to_string(nResult));
}

void bringUpEvery(Tour& p_objTour, Session& p_objSession)
{
    const Profile& objProfile = p_objSession.profile();
    p_objTour.step("bring-up of every channel");
    p_objTour.line("device profile " + objProfile.name() + ": device type " + std::to_string(objProfile.deviceType()) +
                   ", " + objProfile.machine().getHardwareModel() + " / " + objProfile.machine().getHardwareCode() +
                   "; flash root " + p_objSession.root());
    // Channels count from 1 up to and including channelCount(), while scheme numbers start at 0:
    // the first channel is 1, its first scheme 0.
    for (int n = 1; n <= objProfile.channelCount(); ++n) {
        ISensorController& objController = p_objSession.bringUp(n);
        const SchemeFiles objFiles = SchemeFiles::of(p_objSession, n);
        p_objTour.line("channel " + std::to_string(n) + ": module " +
                       std::to_string(objProfile.module(n).getModuleId()) + " " + objProfile.module(n).getDetail() +
                       ", initialised " + (objController.getSensorStatus() ? "yes" : "no") + ", scheme " +
                       std::to_string(currentScheme(objController)) + " of " + std::to_string(objFiles.count()) +
                       (objFiles.thermal() ? " (thermal)" : "") + ", " +
                       std::to_string(currentRecords(objController).size()) + " keys");
    }
}

void changeParameter(Tour& p_objTour, Session& p_objSession, ISensorController& p_objController, int p_nChannel)
{
    p_objTour.step("a parameter change: mirror to horizontal (key " + std::to_string(KEY_MIRROR) + ") on channel " +
                   std::to_string(p_nChannel));
    // Both records are emptied right before the set; otherwise the traffic of the bring-up would
    // be listed as if the mirror change had caused it.
    sim::clearIspCalls();
    p_objSession.video(p_nChannel).clearNotices();
    setOrFail(p_objTour, p_objController, KEY_MIRROR, 1);
    for (const sim::IspCall& stCall : takeIspCalls()) p_objTour.line("  ISP    " + ispCallText(stCall));
    for (const auto& stNotice : p_objSession.video(p_nChannel).notices())
        p_objTour.line("  video  " + noticeText(stNotice));
    // The flush must come before savedValue() below, which reads the file: until then the new
    // mirror value is only set, not saved. The file read is that of scheme 0, so this step relies
    // on scheme 0 being current.
    const int nFlush = p_objController.flush();
    p_objTour.expect(0 == nFlush, "flush failed: result " + std::to_string(nFlush));
    const SchemeFiles objFiles = SchemeFiles::of(p_objSession, p_nChannel);
    p_objTour.line("flush: " + objFiles.flashPath(0) + " holds " + std::to_string(savedValue(objFiles, 0, KEY_MIRROR)));
}

void listQuery(Tour& p_objTour, Session& p_objSession, int p_nChannel, const Style& p_objStyle)
{
    p_objTour.step("a list query: the image tab");
    // The last argument is the one that list fills from --all; false leaves the hidden elements
    // out.
    for (const auto& jEntry : listParameters(p_objSession, p_nChannel, p_objStyle, false)) {
        const StyleParam* pParam = p_objStyle.param(jEntry["key"].get<u32>());
        // A listed key need not have an element in the adjusted style, in which case param() gives
        // null. The null test comes first so that strTab is read only from an existing element.
        if (nullptr == pParam || "image" != pParam->strTab) continue;
        // An empty text means that there are no allowed values to show, and the brackets are then
        // left out altogether.
        const std::string strAllowed = pParam->allowedText();
        p_objTour.line("  " + std::to_string(pParam->nId) + " " + jEntry["name"].get<std::string>() + " (" +
                       pParam->strLabel + ") = " + std::to_string(jEntry["value"].get<int>()) +
                       (strAllowed.empty() ? "" : "   [" + strAllowed + "]"));
    }
}

void schemeFiles(Tour& p_objTour, Session& p_objSession)
{
    p_objTour.step(std::string("the scheme files on flash (") + kSchemeFileDir + ")");
    std::vector<std::string> vecNames;
    // With an error code the iterator does not throw when the directory cannot be opened; the loop
    // is then empty and the step shows only its heading.
    std::error_code ec;
    for (const auto& objEntry : fs::directory_iterator(p_objSession.hostPath(kSchemeFileDir), ec))
        if (".cfg" == objEntry.path().extension()) vecNames.push_back(objEntry.path().filename().string());
    // Directory iteration has no defined order; sorting keeps the output the same from run to run.
    std::sort(vecNames.begin(), vecNames.end());
    for (const std::string& strName : vecNames) {
        const uintmax_t nBytes = fs::file_size(p_objSession.hostPath(std::string(kSchemeFileDir) + "/" + strName), ec);
        // rfind() limited to position 0 is a prefix test. A file whose name starts with "sensor"
        // is an array of KeyVal, so a size of 3 * sizeof(KeyVal) prints as 3 records; other .cfg
        // files show their plain size in bytes.
        const bool bScheme = 0 == strName.rfind("sensor", 0);
        p_objTour.line("  " + strName + "  " + std::to_string(bScheme ? nBytes / sizeof(KeyVal) : nBytes) +
                       (bScheme ? " records" : " bytes"));
    }
}

// Waits for the sensor thread to make p_nScheme current.
void expectSwitch(Tour& p_objTour, ISensorController& p_objController, int p_nScheme, const std::string& p_strWhen)
{
    // The switch happens on the sensor thread some time after the clock or the ISP state changes,
    // so the scheme is polled instead of read once. The wait is a statement of its own because the
    // message below reads the scheme again, and that must happen after the wait.
    const bool bSwitched = waitUntil([&] { return currentScheme(p_objController) == p_nScheme; });
    p_objTour.expect(bSwitched, "the sensor thread did not switch to scheme " + std::to_string(p_nScheme) + " " +
                                    p_strWhen + " (scheme " + std::to_string(currentScheme(p_objController)) + ")");
    p_objTour.line("  " + p_strWhen + ": the sensor thread made scheme " + std::to_string(p_nScheme) + " current");
}

void scheduleSwitch(Tour& p_objTour, Session& p_objSession, ISensorController& p_objController)
{
    p_objTour.step("a schedule switch at a simulated 07:59 -> 08:00");
    // Noon lies inside scheme 0's window and outside the one given to scheme 1, so turning the
    // schedule on below does not yet call for a switch. The first one then comes from the move to
    // 07:59.
    p_objSession.setClock(12, 0);
    // Scheme 1 covers the night hours up to 08:00; scheme 0 keeps its 08:00-20:00 window.
    p_objController.setParamScheme(1);
    // setParameter() takes no scheme number: these four records land in scheme 1 only because it
    // was made current just above. They are flushed before scheme 0 becomes current again.
    for (const auto& objRecord : std::vector<std::pair<u32, int>>{
             {KEY_SCHEME_START_HOUR, 0}, {KEY_SCHEME_START_MIN, 0}, {KEY_SCHEME_END_HOUR, 8}, {KEY_SCHEME_END_MIN, 0}})
        setOrFail(p_objTour, p_objController, objRecord.first, objRecord.second);
    p_objTour.expect(0 == p_objController.flush(), "flush of scheme 1 failed");
    p_objController.setParamScheme(0);
    // The schedule is turned on last, when both windows are in place. Were it on earlier, the
    // sensor thread could go back to scheme 0 at noon while the records of scheme 1 were still
    // being set.
    setOrFail(p_objTour, p_objController, KEY_SCHEME_MODE, 1);
    p_objTour.expect(0 == p_objController.flush(), "flush of scheme 0 failed");
    p_objTour.line("  scheme 1: window 00:00-08:00; scheme 0: window 08:00-20:00; scheme mode schedule");
    // 07:59 is minute 479 of the day, inside scheme 1's 0 to 480.
    p_objSession.setClock(7, 59);
    expectSwitch(p_objTour, p_objController, 1, "07:59");
    // 08:00 is minute 480, the end of scheme 1's window and the start of scheme 0's. The tour
    // expects scheme 0 here, so the end of a window does not belong to it.
    p_objSession.setClock(8, 0);
    expectSwitch(p_objTour, p_objController, 0, "08:00");
}

void dayNightSwitch(Tour& p_objTour, Session& p_objSession, ISensorController& p_objController, int p_nChannel)
{
    p_objTour.step("a day/night switch by the simulated ISP state");
    // The mode is set in scheme 0, which scheduleSwitch() left current.
    setOrFail(p_objTour, p_objController, KEY_SCHEME_MODE, 2);
    p_objTour.line("  scheme mode daynight");
    // State 1 stands for night and leads to scheme 1, state 0 for day and leads to scheme 0. The
    // simulator is addressed by the session's ISP channel, not by the tour's channel number.
    sim::ispSetValue(p_objSession.ispChannel(p_nChannel), static_cast<int>(IA_CMD_DN_STATE), 1);
    expectSwitch(p_objTour, p_objController, 1, "the ISP reports night");
    sim::ispSetValue(p_objSession.ispChannel(p_nChannel), static_cast<int>(IA_CMD_DN_STATE), 0);
    // Waiting for scheme 0 matters for more than the report: the mode set and flushed next must go
    // to scheme 0.
    expectSwitch(p_objTour, p_objController, 0, "the ISP reports day");
    // Back to a fixed scheme for the steps that follow.
    setOrFail(p_objTour, p_objController, KEY_SCHEME_MODE, 0);
    // Without this flush the file would still hold mode 1 from scheduleSwitch(), and the revert in
    // the next step would turn the schedule on again.
    p_objTour.expect(0 == p_objController.flush(), "flush of scheme 0 failed");
    // Ends the simulated time begun in scheduleSwitch(). It comes after mode 0 is set, so the real
    // hour cannot trigger a scheduled switch.
    p_objSession.useRealClock();
}

void revert(Tour& p_objTour, ISensorController& p_objController)
{
    p_objTour.step("a revert to the saved file");
    // The live value can be taken as the saved one because dayNightSwitch() ended with a flush and
    // brightness has not been set since.
    const int nSaved = valueOf(p_objController, KEY_BRIGHTNESS);
    // Moves 30 away from the saved value, towards the middle, so the two always differ and a saved
    // value from 0 to 100 stays in that range: 50 gives 80, 51 gives 21, 100 gives 70.
    const int nUnsaved = nSaved > 50 ? nSaved - 30 : nSaved + 30;
    setOrFail(p_objTour, p_objController, KEY_BRIGHTNESS, nUnsaved);
    p_objTour.line("  brightness " + std::to_string(nUnsaved) + " set, not flushed (saved: " + std::to_string(nSaved) +
                   ")");
    // Cleared after the set above, so that the count printed below leaves out the calls which that
    // set caused.
    sim::clearIspCalls();
    const bool bReverted = p_objController.resetToLastParameters();
    const int nBack = valueOf(p_objController, KEY_BRIGHTNESS);
    // The return value alone is not enough: the tour also wants the saved brightness back in the
    // controller.
    p_objTour.expect(bReverted && nBack == nSaved, "revert gave brightness " + std::to_string(nBack));
    p_objTour.line("  resetToLastParameters: ok, brightness " + std::to_string(nBack) + ", " +
                   std::to_string(takeIspCalls().size()) + " ISP call(s)");
}

void factoryReset(Tour& p_objTour, Session& p_objSession, ISensorController& p_objController, int p_nChannel)
{
    p_objTour.step("a factory reset");
    // changeParameter() set mirror to 1 and flushed it, so the revert kept it and the reset has a
    // visible change to make.
    const int nBefore = valueOf(p_objController, KEY_MIRROR);
    // The host commands listed below should be those of the reset alone.
    sim::clearCommands();
    p_objTour.expect(p_objController.resetParameters(), "resetParameters failed");
    for (const std::string& strCommand : sim::commands()) p_objTour.line("  host command: " + strCommand);
    const int nAfter = valueOf(p_objController, KEY_MIRROR);
    const SchemeFiles objFiles = SchemeFiles::of(p_objSession, p_nChannel);
    // Checks the live value and the file of scheme 0 separately. A file without a mirror record
    // fails too, as savedValue() then gives -1.
    p_objTour.expect(0 == nAfter && 0 == savedValue(objFiles, 0, KEY_MIRROR),
                     "mirror after the reset: " + std::to_string(nAfter));
    p_objTour.line("  mirror " + std::to_string(nBefore) + " -> " + std::to_string(nAfter) + "; scheme " +
                   std::to_string(currentScheme(p_objController)) + "; " + std::to_string(objFiles.count()) +
                   " scheme files recreated from the factory values");
}

void styleSummary(Tour& p_objTour, Session& p_objSession, int p_nChannel)
{
    p_objTour.step("the adjusted UI style of channel " + std::to_string(p_nChannel));
    const StyleStages stStages = readStyleStages(p_objSession, p_nChannel);
    // Both stages are parsed into named locals because the comparison below hands back pointers to
    // style parameters, which are read until the end of this function.
    const Style objMerged = Style::parse(stStages.strMerged);
    const Style objAdjusted = Style::parse(stStages.strAdjusted);
    std::string strTabs;
    for (const StyleTab& stTab : objAdjusted.tabs()) strTabs += (strTabs.empty() ? "" : ", ") + stTab.strKey;
    p_objTour.line("  base " + stStages.strBaseFile + "; " + std::to_string(objAdjusted.tabs().size()) + " tabs (" +
                   strTabs + "), " + std::to_string(objAdjusted.params().size()) + " parameters");
    const StyleChanges stChanges = compareStyles(objMerged, objAdjusted);
    for (const auto& stRemoved : stChanges.vecRemovedItems) {
        std::string strItems;
        for (const StyleItem& stItem : stRemoved.vecItems) strItems += (strItems.empty() ? "" : ", ") + stItem.strLabel;
        p_objTour.line("  combo items the ISP's lists removed from " + stRemoved.pParam->strLabel + ": " + strItems);
    }
    for (const StyleParam* pParam : stChanges.vecRemovedParams)
        p_objTour.line("  element removed: " + std::to_string(pParam->nId) + " " + pParam->strLabel);
    // Shows the old default and the new one; a parameter that has no default now is printed as 0.
    for (const auto& stDefault : stChanges.vecNewDefaults)
        p_objTour.line("  default of " + stDefault.pParam->strLabel +
                       " from the ISP: " + std::to_string(stDefault.nFrom) + " -> " +
                       std::to_string(stDefault.pParam->optDefault.value_or(0)));
    // Hidden elements are still in the adjusted style and only carry a flag, so they are gathered
    // from it and not from the comparison, which reports the removed ones.
    std::string strHidden;
    for (const StyleParam& stParam : objAdjusted.params())
        if (stParam.bHidden)
            strHidden += (strHidden.empty() ? "" : ", ") + std::to_string(stParam.nId) + " " + stParam.strLabel;
    p_objTour.line("  elements hidden: " + (strHidden.empty() ? std::string("none") : strHidden));
}

CommandRun setup(CLI::App&)
{
    return [](Context& p_objContext) {
        // The tour ends with a factory reset: on a kept root it would delete the user's saved schemes.
        if (!p_objContext.options().strRoot.empty())
            throw usageError(
                "demo lays a fresh flash root of its own (the tour ends with a factory reset); --root is "
                "not used");
        Tour objTour(p_objContext);
        // The session is asked for only after the --root check above, so a kept root is refused
        // before any step can write to it.
        Session& objSession = p_objContext.session();
        const int nChannel = p_objContext.channel();
        // The order of the steps matters: the schedule leaves scheme 0 current for the day/night
        // step, that one saves the state the revert returns to, and the factory reset comes after
        // all of them as it discards their changes.
        bringUpEvery(objTour, objSession);
        ISensorController& objController = objSession.controller(nChannel);
        changeParameter(objTour, objSession, objController, nChannel);
        listQuery(objTour, objSession, nChannel, p_objContext.adjustedStyle());
        schemeFiles(objTour, objSession);
        scheduleSwitch(objTour, objSession, objController);
        dayNightSwitch(objTour, objSession, objController, nChannel);
        revert(objTour, objController);
        factoryReset(objTour, objSession, objController, nChannel);
        styleSummary(objTour, objSession, nChannel);
        objTour.step("clean shutdown");
        // objController refers to a controller of this session, so no step that uses it may follow
        // the shutdown.
        objSession.shutDownAll();
        objTour.line("  every channel's sensor thread stopped and its arrays released");
        objTour.finish();
        return kExitOk;
    };
}

}  // namespace

// One-shot only, unlike the other commands here: a run shuts down every channel of its session at
// the end.
SENSORCTL_COMMAND({"demo", "a guided tour of the controller on the simulated camera, on a fresh flash root of its own",
                   setup, CommandSpec::kOneShotOnly});

}  // namespace sensorctl
