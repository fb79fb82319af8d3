// day: the camera lives a simulated day (or several) under a light curve, at a fast clock, on a copy of its
// flash; the timeline of day/night, scheme and lights, its summary and a picture.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Command.h"
#include "core/Console.h"
#include "core/ExitCodes.h"
#include "core/ParseWords.h"
#include "day/DayReport.h"
#include "day/DaySvg.h"
#include "day/DayWeek.h"

namespace sensorctl {
namespace {

const int kMostDays = 31;
const int kMostPowerCuts = 1000;

// The option values as typed. CLI11 writes into these fields while it parses, and the run reads
// them afterwards; the initial values hold for options not given.
struct DayOptions {
    std::string strCurve = "clear";
    int nDays = 1;
    std::string strFrom = "00:00";
    std::vector<std::string> vecSet;
    std::vector<std::string> vecSchemeSet;
    std::vector<std::string> vecCompare;
    std::string strSvg;
    bool bForce = false;
    bool bTraffic = false;
    int nPowerCuts = 0;
    unsigned nSeed = 1;
};

// Heading of one run in the picture: with "A: " as prefix, channel 0, curve clear and the setting
// 145=25 it reads "A: DEVICE ch0, clear: 145=25".
std::string runTitle(const DayTimeline& p_objRun, const std::string& p_strWhich)
{
    std::string s =
        p_strWhich + p_objRun.strDevice + " ch" + std::to_string(p_objRun.nChannel) + ", " + p_objRun.strCurve;
    if (p_objRun.vecSettings.empty()) return s + ", the flash's settings";
    s += ":";
    for (const std::string& strSetting : p_objRun.vecSettings) s += " " + strSetting;
    return s;
}

void writeSvg(const std::string& p_strFile, const std::string& p_strSvg)
{
    // Cleared so that an error left by an earlier call is not given as the reason here.
    errno = 0;
    std::ofstream out(p_strFile, std::ios::binary | std::ios::trunc);
    if (out) {
        out << p_strSvg;
        // Closing flushes the buffer, so a write that fails only at the flush still shows in the
        // stream's state below. errno is copied before the message is built, as building it may
        // change errno.
        out.close();
    }
    // The system's reason, as the flush failures give theirs: a typo'd directory reads differently from a full disk.
    const int nErr = errno;
    if (!out)
        throw failure("cannot write the picture to " + p_strFile +
                      (0 != nErr ? std::string(": ") + strerror(nErr) : std::string()));
}

// "N:KEY=VALUE" of --scheme-set.
std::pair<int, std::string> schemeSetting(const std::string& p_strText)
{
    // Without a colon substr takes the whole text, and the check below refuses it. "0:145=25"
    // splits at the first colon into scheme 0 and "145=25"; whether the scheme exists and the
    // setting is valid is decided in DayRun, where the channel's schemes and style are known.
    const size_t nColon = p_strText.find(':');
    const std::string strScheme = p_strText.substr(0, nColon);
    // Only digits, and three at most, so std::stoi can neither throw nor overflow.
    const bool bNumber = !strScheme.empty() && strScheme.size() <= 3 &&
                         std::string::npos == strScheme.find_first_not_of("0123456789");
    if (std::string::npos == nColon || !bNumber || nColon + 1 == p_strText.size())
        throw usageError("--scheme-set '" + p_strText +
                         "': write N:KEY=VALUE, the scheme's number, a colon and a setting (0:145=25)");
    return {std::stoi(strScheme), p_strText.substr(nColon + 1)};
}

// Registers the options and returns the function that carries out the command. CLI11 keeps
// references to the fields of p, and the returned function holds p by value, so the options live
// as long as that function does.
CommandRun setup(CLI::App& p_objSub)
{
    auto p = std::make_shared<DayOptions>();
    std::string strNames;
    // Joins the built-in curve names with "|", so the help text follows the list of curves by
    // itself.
    for (const std::string& n : builtinCurveNames()) strNames += (strNames.empty() ? "" : "|") + n;
    p_objSub.add_option("--curve", p->strCurve, strNames + "|FILE.csv (rows HH:MM[:SS],LEVEL, 0 dark to 100 bright)")
        ->capture_default_str();
    decimal(p_objSub.add_option("--days", p->nDays, "days to live"))
        ->capture_default_str()
        ->check(CLI::Range(1, kMostDays));
    p_objSub.add_option("--from", p->strFrom, "time of day the run starts at (HH:MM)")->capture_default_str();
    p_objSub.add_option("--set", p->vecSet, "KEY=VALUE for the run, on the rules of set, in every user scheme");
    p_objSub.add_option("--scheme-set", p->vecSchemeSet,
                        "N:KEY=VALUE for the run in scheme N only, before --set (the page passes its unsaved values so)");
    p_objSub.add_option("--compare", p->vecCompare, "KEY=VALUE of a second run drawn under the first");
    // The settings' refusals name --force, as set's do; here it holds for both runs.
    p_objSub.add_flag("--force", p->bForce, "send values of --set and --compare the adjusted style does not allow");
    p_objSub.add_option("--svg", p->strSvg, "write the picture to FILE");
    p_objSub.add_flag("--traffic", p->bTraffic,
                      "host traffic at a bounded rate: sets, flushes, scheme and mode changes");
    // 0 is allowed and means no cuts, which is also the default.
    decimal(p_objSub.add_option("--power-cuts", p->nPowerCuts, "power cuts at random moments, each followed by a boot"))
        ->check(CLI::Range(0, kMostPowerCuts));
    decimal(p_objSub.add_option("--seed", p->nSeed, "seed of the traffic and the cuts' moments"))
        ->capture_default_str();
    // Turns the options into a DayPlan, makes one or two runs, summarises each, then writes the
    // picture and the report. The words of --from and --scheme-set and the curve are checked
    // before the first run, so a mistake there costs no simulated day.
    return [p](Context& p_objContext) {
        const std::optional<std::pair<int, int>> optFrom = parseClock(p->strFrom);
        if (!optFrom) throw usageError("--from '" + p->strFrom + "' is no time of day: write HH:MM, 00:00 to 23:59");
        DayPlan stPlan;
        stPlan.objCurve = loadCurve(p->strCurve);
        stPlan.nDays = p->nDays;
        // Seconds after midnight: 18:30 gives 18 * 3600 + 30 * 60 = 66600.
        stPlan.nFromSecond = optFrom->first * 3600 + optFrom->second * 60;
        stPlan.vecSettings = p->vecSet;
        for (const std::string& strOne : p->vecSchemeSet) stPlan.vecSchemeSettings.push_back(schemeSetting(strOne));
        stPlan.bForce = p->bForce;
        const Profile& objProfile = p_objContext.profile();
        objProfile.requireChannel(p_objContext.channel());
        const std::string& strRoot = p_objContext.options().strRoot;

        std::vector<DayTimeline> vecRuns;
        WeekFigures stWeek;
        // Either traffic or at least one power cut selects runWeek in place of runDay. A seed
        // alone changes nothing, since only the week plan carries it.
        const bool bWeek = p->bTraffic || p->nPowerCuts > 0;
        if (bWeek) {
            WeekPlan stWeekPlan{p->bTraffic, p->nPowerCuts, p->nSeed};
            vecRuns.push_back(runWeek(objProfile, strRoot, p_objContext.channel(), stPlan, stWeekPlan, stWeek));
        } else {
            vecRuns.push_back(runDay(objProfile, strRoot, p_objContext.channel(), stPlan));
        }
        if (!p->vecCompare.empty()) {
            // The second run keeps the curve, days, start, scheme settings and force of the first.
            // Its --compare values replace those of --set and are not added to them, so a setting
            // wanted in both runs must be given to both options. It is a plain runDay even when
            // the first run had traffic or cuts.
            DayPlan stCompare = stPlan;
            stCompare.vecSettings = p->vecCompare;
            vecRuns.push_back(runDay(objProfile, strRoot, p_objContext.channel(), stCompare));
        }
        // One summary per run in the same order; the report below pairs them by index.
        std::vector<DaySummary> vecSummaries;
        for (const DayTimeline& r : vecRuns) vecSummaries.push_back(summarise(r));

        // The picture comes before the report, so when it cannot be written the command fails
        // without having printed a timeline.
        if (!p->strSvg.empty()) {
            std::vector<std::string> vecTitles;
            for (size_t i = 0; i < vecRuns.size(); ++i)
                vecTitles.push_back(runTitle(vecRuns[i], vecRuns.size() > 1 ? (0 == i ? "A: " : "B: ") : ""));
            writeSvg(p->strSvg, daySvg(vecRuns, vecTitles));
        }
        if (p_objContext.json()) {
            nlohmann::json j;
            // A single run is the top-level object itself, while two runs stand in an array under
            // "runs". A reader of the JSON has to expect both shapes; "week" sits at the top level
            // in either.
            if (1 == vecRuns.size()) {
                j = timelineJson(vecRuns[0], vecSummaries[0]);
            } else {
                j["runs"] = nlohmann::json::array();
                for (size_t i = 0; i < vecRuns.size(); ++i)
                    j["runs"].push_back(timelineJson(vecRuns[i], vecSummaries[i]));
            }
            if (bWeek) j["week"] = weekJson(stWeek);
            p_objContext.printJson(j);
        } else {
            for (size_t i = 0; i < vecRuns.size(); ++i) {
                if (vecRuns.size() > 1) say("%s\n", 0 == i ? "run A" : "run B (--compare)");
                sayText(timelineText(vecRuns[i], vecSummaries[i]));
            }
            if (bWeek) sayText(weekText(stWeek));
        }
        // Only the figures of a run with traffic or cuts can make the command fail. A flapping
        // warning is reported but leaves the exit code at kExitOk.
        return bWeek && !stWeek.ok() ? kExitFailed : kExitOk;
    };
}

}  // namespace

SENSORCTL_COMMAND({"day", "live simulated days under a light curve: the day/night, scheme and lights timeline", setup,
                   CommandSpec::kOneShotOnly, CommandSpec::kReadsFlash});

}  // namespace sensorctl
