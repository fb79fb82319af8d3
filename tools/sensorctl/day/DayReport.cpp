/*
 * Condenses a recorded timeline into a summary and renders the two as JSON or as text. summarise
 * goes once through the events, counting switches and looking for the shortest day/night stay, and
 * decides on the flapping warning. timelineJson and timelineText compute none of this again: the
 * caller passes the summary made from the same timeline. Keys that the channel does not hold are
 * shown as missing, not as the zeros stored in their place.
 */
#include "day/DayReport.h"

#include "core/Params.h"

namespace sensorctl {
namespace {

const int kDay = 86400;

// Minutes of the day as a clock time: 1110 gives 18:30 and 1440, the end of a day, gives 24:00.
// The remainder by 100 keeps the hours to two digits, so the text fits the buffer.
std::string hhmm(int p_nMinutes)
{
    char sz[8];
    snprintf(sz, sizeof(sz), "%02d:%02d", p_nMinutes / 60 % 100, p_nMinutes % 60);
    return sz;
}

// A scheme is shown by its number, which stateName cannot do as it returns fixed words.
std::string stateText(const std::string& p_strWhat, int p_nValue)
{
    if ("scheme" == p_strWhat) return std::to_string(p_nValue);
    return stateName(p_strWhat, p_nValue);
}

}  // namespace

// The position in the table is the mode's value, so the order of the names matters. A value
// outside 0 to 3 gives "unknown" and never indexes the table.
const char* dayNightModeName(int p_nMode)
{
    static const char* const s_asz[] = {"auto", "colour", "black-and-white", "timed"};
    return p_nMode >= 0 && p_nMode < 4 ? s_asz[p_nMode] : "unknown";
}

// Returns string literals, so the pointer stays valid and nobody frees it. Whatever is neither
// day_night nor scheme is read as a light that is on or off.
const char* stateName(const std::string& p_strWhat, int p_nValue)
{
    if ("day_night" == p_strWhat) return p_nValue ? "night" : "day";
    if ("scheme" == p_strWhat) return "scheme";
    return p_nValue ? "on" : "off";
}

// A stay is the time between two day/night switches with no cut or boot in between. Switches at
// 1000 (to night) and 1040 (to day) give a stay of 40 s in night from 1000. The stretches before
// the first switch and after the last are cut off by the run's limits and do not count. The events
// must be in order of time.
DaySummary summarise(const DayTimeline& p_objTimeline)
{
    DaySummary st;
    st.vecDayNightPerDay.assign(static_cast<size_t>(p_objTimeline.nDays), 0);
    st.vecSchemePerDay.assign(static_cast<size_t>(p_objTimeline.nDays), 0);
    long long nLastSwitch = -1;
    // With -2 the test against nBoot + 1 matches no event at second 0 or later until a boot has
    // been seen.
    long long nBoot = -2;
    for (const DayEvent& e : p_objTimeline.vecEvents) {
        if ("boot" == e.strWhat) nBoot = e.nSecond;
        // Days are counted from the start of the run, not from midnight: in a run from 12:00
        // (43200) an event at 90000, 01:00 the next night, is 46800 s in and belongs to day 0.
        const long long nDayIndex = (e.nSecond - p_objTimeline.nStart) / kDay;
        // An event exactly at the end has index nDays, one past the vectors, and is left out.
        if (nDayIndex < 0 || nDayIndex >= p_objTimeline.nDays) continue;
        if ("scheme" == e.strWhat) ++st.vecSchemePerDay[static_cast<size_t>(nDayIndex)];
        if ("power_cut" == e.strWhat) nLastSwitch = -1;  // a stay a cut ended is not whole
        if ("day_night" != e.strWhat) continue;
        // Counted before the boot test, so a switch made while coming up is in the day's figure
        // although it bounds no stay.
        ++st.vecDayNightPerDay[static_cast<size_t>(nDayIndex)];
        // A camera that comes up starts in day and takes the state from the light a second later: no stay.
        if (e.nSecond <= nBoot + 1) {
            // The stay that begins here is not measured either. After a boot at 5000 and a switch
            // at 5001, a switch at 5100 gives no stay of 99 s; it only starts the next one.
            nLastSwitch = -1;
            continue;
        }
        if (nLastSwitch >= 0) {
            const long long nStay = e.nSecond - nLastSwitch;
            // Strictly shorter, so the earliest of several equal stays is the one reported.
            if (st.nShortestStay < 0 || nStay < st.nShortestStay) {
                st.nShortestStay = nStay;
                st.nShortestAt = nLastSwitch;
                // The state the switch leaves is the one that held during the stay.
                st.nShortestState = e.nFrom;
            }
        }
        nLastSwitch = e.nSecond;
    }
    const DayKeys& k = p_objTimeline.stKeys;
    // Only the auto mode switches by light and delay, so only there can a short stay be flapping.
    // With a delay of 5 s the limit is 50 s: a stay of 49 s warns, one of 50 s does not. A delay
    // of 0 never warns.
    if (0 == k.nDnMode && st.nShortestStay >= 0 && st.nShortestStay < static_cast<long long>(kFlapFactor) * k.nDelay) {
        st.bFlapping = true;
        st.strWarning = std::string("flapping: ") + stateName("day_night", st.nShortestState) + " lasted only " +
                        std::to_string(st.nShortestStay) + " s from " + runTimeText(st.nShortestAt) + ", less than " +
                        std::to_string(kFlapFactor) + " x the switch delay (" + std::to_string(k.nDelay) +
                        " s); a longer delay or thresholds further apart keep such changes of the light out";
    }
    return st;
}

nlohmann::json timelineJson(const DayTimeline& p_objTimeline, const DaySummary& p_stSummary)
{
    const DayKeys& k = p_objTimeline.stKeys;
    nlohmann::json j;
    j["device"] = p_objTimeline.strDevice;
    j["channel"] = p_objTimeline.nChannel;
    j["curve"] = p_objTimeline.strCurve;
    j["days"] = p_objTimeline.nDays;
    j["start"] = p_objTimeline.nStart;
    j["end"] = p_objTimeline.nEnd;
    j["settings"] = p_objTimeline.vecSettings;
    // A key the channel's schemes do not hold is null: no figure stands for a setting the camera has not got.
    const auto held = [](bool p_bHeld, const nlohmann::json& p_j) { return p_bHeld ? p_j : nlohmann::json(nullptr); };
    // nlohmann::json makes an object of a braced list whose entries are all pairs beginning with a
    // string; an entry of another form would turn the whole list into an array.
    j["keys"] = {{"day_night_mode", dayNightModeName(k.nDnMode)},
                 {"day_to_night", held(k.bThresholds, k.nDayToNight)},
                 {"night_to_day", held(k.bThresholds, k.nNightToDay)},
                 {"sensitivity", held(k.bThresholds, k.nSensitivity)},
                 {"delay", held(k.bDelay, k.nDelay)},
                 {"night_from", held(k.bTimedWindow, hhmm(k.nNightFrom))},
                 {"day_from", held(k.bTimedWindow, hhmm(k.nDayFrom))},
                 {"scheme_mode", schemeModeName(k.nSchemeMode)},
                 {"lpr_regime", k.bLprRegime}};
    const DayState& s = p_objTimeline.stStart;
    j["initial"] = {{"day_night", stateName("day_night", s.nDayNight)},
                    {"scheme", s.nScheme},
                    {"ir", stateName("ir", s.nIr)},
                    {"white", stateName("white", s.nWhite)}};
    // Made an array explicitly, so a run without events gives [] and not null.
    nlohmann::json jEvents = nlohmann::json::array();
    for (const DayEvent& e : p_objTimeline.vecEvents)
        jEvents.push_back({{"second", e.nSecond},
                           {"time", runTimeText(e.nSecond)},
                           {"what", e.strWhat},
                           {"from", e.nFrom},
                           {"to", e.nTo},
                           {"reason", e.strReason}});
    j["events"] = jEvents;
    // The summary's internal marks for "none", -1 for the stay and an empty warning, go out as
    // null.
    j["summary"] = {
        {"day_night_switches_per_day", p_stSummary.vecDayNightPerDay},
        {"scheme_switches_per_day", p_stSummary.vecSchemePerDay},
        {"shortest_stay", p_stSummary.nShortestStay < 0
                              ? nlohmann::json(nullptr)
                              : nlohmann::json({{"seconds", p_stSummary.nShortestStay},
                                                {"from", runTimeText(p_stSummary.nShortestAt)},
                                                {"state", stateName("day_night", p_stSummary.nShortestState)}})},
        {"flapping", p_stSummary.bFlapping},
        {"warning", p_stSummary.strWarning.empty() ? nlohmann::json(nullptr) : nlohmann::json(p_stSummary.strWarning)}};
    return j;
}

std::string timelineText(const DayTimeline& p_objTimeline, const DaySummary& p_stSummary)
{
    const DayKeys& k = p_objTimeline.stKeys;
    // substr(3, 5) cuts the start time out of what runTimeText returns, so this line depends on
    // the layout of that text.
    std::string str = p_objTimeline.strDevice + " channel " + std::to_string(p_objTimeline.nChannel) + ", curve " +
                      p_objTimeline.strCurve + ", " + std::to_string(p_objTimeline.nDays) +
                      (1 == p_objTimeline.nDays ? " day" : " days") + " from " +
                      runTimeText(p_objTimeline.nStart).substr(3, 5) + "\n";
    str += "  day/night " + std::string(dayNightModeName(k.nDnMode)) + ", " +
           (k.bThresholds ? "thresholds " + std::to_string(k.nDayToNight) + " (to night) / " +
                                std::to_string(k.nNightToDay) + " (to day)"
                          : std::string("no thresholds")) +
           ", " + (k.bDelay ? "delay " + std::to_string(k.nDelay) + " s" : std::string("no delay")) +
           (k.bThresholds ? ", sensitivity " + std::to_string(k.nSensitivity) : std::string()) + ", " +
           (k.bTimedWindow ? "timed night " + hhmm(k.nNightFrom) + "-" + hhmm(k.nDayFrom)
                           : std::string("no timed window")) +
           ", scheme mode " + schemeModeName(k.nSchemeMode) + "\n";
    // The thresholds or window read 0 here only because the records are missing, so the text says
    // that the mode has nothing to work with.
    if ((0 == k.nDnMode && !k.bThresholds) || (3 == k.nDnMode && !k.bTimedWindow))
        str += std::string("  this channel's schemes hold no ") + (0 == k.nDnMode ? "thresholds" : "timed window") +
               ", so its ISP has nothing to decide with and stays in day whatever the light\n";
    if (!p_objTimeline.vecSettings.empty()) {
        str += "  settings:";
        for (const std::string& s : p_objTimeline.vecSettings) str += " " + s;
        str += "\n";
    }
    const DayState& s = p_objTimeline.stStart;
    str += "  " + runTimeText(p_objTimeline.nStart) + "  start      " + stateName("day_night", s.nDayNight) +
           ", scheme " + std::to_string(s.nScheme) + ", IR " + stateName("ir", s.nIr) + ", white " +
           stateName("white", s.nWhite) + "\n";
    for (const DayEvent& e : p_objTimeline.vecEvents) {
        // The buffer holds just the fixed columns, and snprintf cuts what does not fit. The reason
        // is appended as a string, so its length does not matter.
        char szLine[128];
        const std::string strChange = stateText(e.strWhat, e.nFrom) + " -> " + stateText(e.strWhat, e.nTo);
        // The 1 and 0 of a cut or boot are mere markers, so their change column stays blank where
        // it would read "on -> off".
        snprintf(szLine, sizeof(szLine), "  %s  %-10s %-16s ", runTimeText(e.nSecond).c_str(), e.strWhat.c_str(),
                 "power_cut" == e.strWhat || "boot" == e.strWhat ? "" : strChange.c_str());
        str += szLine + e.strReason + "\n";
    }
    // Both vectors are indexed by the same day; summarise gives them equal length.
    for (size_t d = 0; d < p_stSummary.vecDayNightPerDay.size(); ++d)
        str += "summary: day " + std::to_string(d + 1) + ": " + std::to_string(p_stSummary.vecDayNightPerDay[d]) +
               " day/night switches, " + std::to_string(p_stSummary.vecSchemePerDay[d]) + " scheme switches\n";
    if (p_stSummary.nShortestStay >= 0)
        str += "summary: shortest stay " + std::to_string(p_stSummary.nShortestStay) + " s (" +
               stateName("day_night", p_stSummary.nShortestState) + " from " + runTimeText(p_stSummary.nShortestAt) +
               ")\n";
    else
        str += "summary: no whole day/night stay between two switches\n";
    if (!p_stSummary.strWarning.empty()) str += "warning: " + p_stSummary.strWarning + "\n";
    return str;
}

}  // namespace sensorctl
