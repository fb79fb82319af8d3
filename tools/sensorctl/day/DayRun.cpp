/*
 * Runs a camera session against the simulated sensor, one second at a time, and records each
 * change of day/night, scheme and lights as an event. The constructor prepares a temporary flash,
 * the scene, the clock and the settings, and takes the starting state. After that each liveSecond
 * steps the clock, samples the state and lets noteChanges compare it with the previous one;
 * powerCut and boot interrupt this between two seconds. The scene, clock and call log belong to
 * the simulator as a whole, so two runs must follow one another and not overlap.
 */
#include "day/DayRun.h"

#include <filesystem>

#include "core/ExitCodes.h"
#include "core/Params.h"
#include "core/SchemeFiles.h"
#include "core/Style.h"

namespace fs = std::filesystem;

namespace sensorctl {
namespace {

const int kDay = 86400;
// Every ISP channel a profile's channels may use; the scene is the same world for all of them.
const int kSceneChannels = 4;
// A long run keeps only the last calls; nothing here reads the log past a bring-up.
const size_t kRunCallLog = 4096;

// Tells a missing record from one whose value is 0, which recordValue with a default of 0 cannot
// do.
bool hasRecord(const std::vector<KeyVal>& p_vecRow, u32 p_nKey)
{
    for (const KeyVal& r : p_vecRow)
        if (r.key == p_nKey) return true;
    return false;
}

int recordValue(const std::vector<KeyVal>& p_vecRow, u32 p_nKey, int p_nDefault)
{
    for (const KeyVal& r : p_vecRow)
        if (r.key == p_nKey) return static_cast<int>(r.value);
    return p_nDefault;
}

std::string hhmm(int p_nMinutes)
{
    char sz[8];
    snprintf(sz, sizeof(sz), "%02d:%02d", p_nMinutes / 60 % 100, p_nMinutes % 60);
    return sz;
}

}  // namespace

DayRun::DayRun(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel, const DayPlan& p_stPlan)
    : m_nChannel(p_nChannel)
{
    // Refused before the temporary root is made or the simulator touched.
    if (p_stPlan.objCurve.vecRows.empty()) throw usageError("the light curve has no rows");
    m_pRoot = std::make_unique<TempRoot>();
    std::error_code ecExists;
    // A root not laid yet is the profile's own flash, as an empty one is; the run never lays the user's.
    if (!p_strFromRoot.empty() && fs::exists(p_strFromRoot, ecExists)) {
        std::error_code ec;
        // The run works on this copy, so the settings and everything the camera saves leave the
        // user's root unchanged.
        fs::copy(p_strFromRoot, m_pRoot->dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) throw failure("cannot copy the flash root " + p_strFromRoot + ": " + ec.message());
    }
    // Seconds since midnight of the first day, growing past 86400 on later days. A start at 18:00
    // is 64800; the clock is started at 64799 and reaches 64800 with the first step, at the end of
    // this constructor.
    m_nNow = p_stPlan.nFromSecond;
    sim::ispReset();
    for (int n = 0; n < kSceneChannels; ++n) sim::lightSetScene(n, p_stPlan.objCurve.vecRows);
    // The camera comes up and takes its settings in the second before the run, so the run starts with them
    // in force and the state they give.
    sim::stepClockStart(--m_nNow);
    m_pSession = std::make_unique<Session>(p_objProfile, m_pRoot->dir());

    m_objTimeline.strDevice = p_objProfile.name();
    m_objTimeline.nChannel = p_nChannel;
    m_objTimeline.strCurve = p_stPlan.objCurve.strName;
    m_objTimeline.vecCurve = p_stPlan.objCurve.vecRows;
    m_objTimeline.nDays = p_stPlan.nDays;
    m_objTimeline.nStart = p_stPlan.nFromSecond;
    // Two days from 18:00 end at 64800 + 172800 = 237600.
    m_objTimeline.nEnd = m_objTimeline.nStart + static_cast<long long>(p_stPlan.nDays) * kDay;
    m_objTimeline.vecSettings = p_stPlan.vecSettings;
    // Listed in the form N:KEY=VALUE after the general settings, for the report only; they are
    // applied before those.
    for (const auto& stOne : p_stPlan.vecSchemeSettings)
        m_objTimeline.vecSettings.push_back(std::to_string(stOne.first) + ":" + stOne.second);

    bringUp();
    ISensorController& c = controller();
    // The settings are parsed against the style of this channel, so the controller has to be there
    // first. All are parsed before one is applied, so a malformed setting changes nothing.
    const Style objStyle = Style::parse(c.getUIStyleFile());
    std::vector<Assignment> vecAssignments;
    for (const std::string& strText : p_stPlan.vecSettings)
        vecAssignments.push_back(parseAssignment(strText, objStyle));
    const int nSchemes = SchemeFiles::of(*m_pSession, m_nChannel).count();
    // The index is the scheme's number.
    std::vector<std::vector<Assignment>> vecPerScheme(static_cast<size_t>(nSchemes));
    for (const auto& stOne : p_stPlan.vecSchemeSettings) {
        // The number of schemes is known only now that the session is up. The check also keeps the
        // index below inside the vector.
        if (stOne.first < 0 || stOne.first >= nSchemes)
            throw usageError("--scheme-set " + std::to_string(stOne.first) + ":" + stOne.second +
                             ": the channel's schemes are 0 to " + std::to_string(nSchemes - 1));
        vecPerScheme[static_cast<size_t>(stOne.first)].push_back(parseAssignment(stOne.second, objStyle));
    }

    // Settings hold for the whole run, so every user scheme gets them; row 0 first, where the scheme mode lives.
    DayKeys& k = m_objTimeline.stKeys;
    for (int s = 0; s < nSchemes; ++s) {
        c.setParamScheme(s);
        // The scheme's own settings go first and the general ones second, so for the same key the
        // general one wins: 0:145=25 together with 145=30 leaves 30 in scheme 0.
        for (const std::vector<Assignment>* pSet : {&vecPerScheme[static_cast<size_t>(s)], &vecAssignments}) {
            if (pSet->empty()) continue;
            const nlohmann::json jAnswer =
                setParameters(*m_pSession, m_nChannel, objStyle, *pSet, p_stPlan.bForce, false);
            // One refused setting ends the run, as a timeline under half the settings would
            // mislead.
            if (!jAnswer["ok"].get<bool>())
                throw failure("the settings could not be applied to scheme " + std::to_string(s) + ": " +
                              jAnswer.dump());
        }
    }
    // The loop leaves the last scheme selected; the records read next must be those of row 0.
    c.setParamScheme(0);
    const std::vector<KeyVal> vecRow0 = currentRecords(c);
    k.nDnMode = recordValue(vecRow0, KEY_DN_MODE, 0);
    k.nDayToNight = recordValue(vecRow0, KEY_DTN_THR, 0);
    k.nNightToDay = recordValue(vecRow0, KEY_NTD_THR, 0);
    k.nSensitivity = recordValue(vecRow0, KEY_DN_SENSITIVITY, 2);
    k.nDelay = recordValue(vecRow0, KEY_DELAY, 0);
    // Hour and minute are separate records, joined into minutes of the day: 18 and 30 give 1110.
    k.nNightFrom = recordValue(vecRow0, KEY_DTN_H, 0) * 60 + recordValue(vecRow0, KEY_DTN_M, 0);
    k.nDayFrom = recordValue(vecRow0, KEY_NTD_H, 0) * 60 + recordValue(vecRow0, KEY_NTD_M, 0);
    // These flags mark which of the figures above come from a record and which are just the
    // default.
    k.bThresholds = hasRecord(vecRow0, KEY_DTN_THR);
    k.bDelay = hasRecord(vecRow0, KEY_DELAY);
    k.bTimedWindow = hasRecord(vecRow0, KEY_DTN_H);
    const nlohmann::json jStatus = status(*m_pSession, m_nChannel);
    k.nSchemeMode = jStatus["mode_value"].get<int>();
    k.bLprRegime = jStatus["lpr_regime"].get<bool>();
    // Windows marked invalid are dropped, so they neither match a minute nor appear in a reason.
    // An end of "24:00" is taken as 1440 directly, which lets the window cover the day's last
    // minute.
    for (const auto& jWindow : jStatus["windows"])
        if (jWindow["valid"].get<bool>())
            m_vecWindows.push_back({jWindow["scheme"].get<int>(),
                                    parseTimeOfDay(jWindow["start"].get<std::string>()) / 60,
                                    jWindow["end"].get<std::string>() == "24:00"
                                        ? 24 * 60
                                        : parseTimeOfDay(jWindow["end"].get<std::string>()) / 60});
    // This step brings the clock to the run's first second, and m_nNow must move with it.
    if (!sim::stepClockAdvance(1)) throw failure("the sensor thread did not come back at the start of the run");
    ++m_nNow;
    std::string strReason;
    // The first state is only the reference for later comparison and makes no event.
    m_stState = sample(strReason);
    m_objTimeline.stStart = m_stState;
}

// The session is closed first, while the clock and scene it runs on are still in place. Then the
// simulator's shared state is put back, so that nothing of this run carries over into the next.
DayRun::~DayRun()
{
    m_pSession.reset();
    sim::stepClockStop();
    for (int n = 0; n < kSceneChannels; ++n) sim::lightSetScene(n, {});
    sim::setIspCallCapacity(sim::kDefaultLogCapacity);
}

// Used for the first start and after each power cut. The call log has its default size during the
// bring-up and is cut down afterwards. Waiting for the sensor thread to settle makes sure that the
// next sample or clock step finds it at rest.
void DayRun::bringUp()
{
    sim::setIspCallCapacity(sim::kDefaultLogCapacity);
    m_pSession->bringUp(m_nChannel);
    m_nIspChannel = m_pSession->ispChannel(m_nChannel);
    sim::setIspCallCapacity(kRunCallLog);
    if (!sim::stepClockSettle())
        throw failure("the sensor thread did not reach its wait after bring-up at " + runTimeText(m_nNow));
}

ISensorController& DayRun::controller()
{
    return m_pSession->controller(m_nChannel);
}

// Day/night and lights come from the simulator, the scheme from the controller. The reason handed
// out concerns the day/night state alone; schemeReason works out the one for the scheme.
DayState DayRun::sample(std::string& p_strDayNightReason)
{
    const sim::LightState stLight = sim::lightState(m_nIspChannel);
    DayState st;
    st.nDayNight = stLight.nDayNight;
    st.nIr = stLight.bIr ? 1 : 0;
    st.nWhite = stLight.bWhite ? 1 : 0;
    int nScheme = -1;
    controller().getParamScheme(nScheme);
    st.nScheme = nScheme;
    p_strDayNightReason = stLight.strReason;
    return st;
}

// A pending host reason goes before all else. Otherwise the scheme mode decides: 2 follows the
// day/night state, 1 the schedule windows, and any other value leaves the scheme to the host.
std::string DayRun::schemeReason(const DayState& p_stState) const
{
    if (!m_strHostReason.empty()) return m_strHostReason;
    const DayKeys& k = m_objTimeline.stKeys;
    const std::string strDayNight = std::string("day/night state: ") + (p_stState.nDayNight ? "night" : "day");
    if (2 == k.nSchemeMode) return strDayNight;
    if (1 != k.nSchemeMode) return "scheme set by the host";
    const int nWindow = windowScheme();
    for (const Window& w : m_vecWindows)
        if (w.nScheme == nWindow) {
            const std::string strWindow =
                "schedule window " + hhmm(w.nStart) + "-" + hhmm(w.nEnd) + " of scheme " + std::to_string(w.nScheme);
            return k.bLprRegime ? "LPR regime: " + strWindow : strWindow;
        }
    // Reached when windowScheme returned -1. Under the LPR regime the day/night state is then
    // given as the cause.
    return k.bLprRegime ? "LPR regime: outside every window, " + strDayNight : "outside every schedule window";
}

// The first window holding the current minute decides, or -1 for none. Second 90000 is minute 60
// of its day. The end is exclusive, so of two adjoining windows the later one owns the shared
// minute.
int DayRun::windowScheme() const
{
    const int nMinute = static_cast<int>(m_nNow % kDay / 60);
    for (const Window& w : m_vecWindows)
        if (w.nStart <= nMinute && nMinute < w.nEnd) return w.nScheme;
    return -1;
}

// Stamps the event with m_nNow, so the time has to be moved on before a change is noted.
void DayRun::note(const std::string& p_strWhat, int p_nFrom, int p_nTo, const std::string& p_strReason)
{
    m_objTimeline.vecEvents.push_back({m_nNow, p_strWhat, p_nFrom, p_nTo, p_strReason});
}

void DayRun::liveSecond()
{
    // m_nNow is raised only after the step has succeeded, hence the + 1 in the message.
    if (!sim::stepClockAdvance(1))
        throw failure("the sensor thread did not come back within its bound at " + runTimeText(m_nNow + 1));
    ++m_nNow;
    std::string strDayNightReason;
    noteChanges(sample(strDayNightReason), strDayNightReason, false);
}

// Events of one second are noted in a fixed order: day/night, scheme, infrared, white. p_bBoot
// only adds the words that tie the change to the camera coming up.
void DayRun::noteChanges(const DayState& st, const std::string& p_strDayNightReason, bool p_bBoot)
{
    const std::string strLights = st.nDayNight ? "night" : "day";
    const std::string strBoot = "as the camera came up: ";
    if (st.nDayNight != m_stState.nDayNight)
        note("day_night", m_stState.nDayNight, st.nDayNight, (p_bBoot ? strBoot : "") + p_strDayNightReason);
    if (st.nScheme != m_stState.nScheme)
        note("scheme", m_stState.nScheme, st.nScheme, (p_bBoot ? strBoot : "") + schemeReason(st));
    // A light that changes with the state follows it; one that changes alone does so by the scheme's own settings.
    const bool bWithState = st.nDayNight != m_stState.nDayNight;
    const std::string strBySetting = "by the switch and mode of scheme " + std::to_string(st.nScheme);
    if (st.nIr != m_stState.nIr)
        note("ir", m_stState.nIr, st.nIr,
             (p_bBoot ? strBoot : "") + (bWithState ? "the infrared light follows the " + strLights : strBySetting));
    if (st.nWhite != m_stState.nWhite)
        note("white", m_stState.nWhite, st.nWhite,
             (p_bBoot ? strBoot : "") + (bWithState ? "the white light follows the " + strLights : strBySetting));
    // Dropped even when the scheme did not change, so that a host's action is not given as the
    // reason for a later change.
    m_strHostReason.clear();
    // Comes last, as every comparison above needs the previous state.
    m_stState = st;
}

// m_stState is left as it was, so boot compares the new state with the one before the cut.
void DayRun::powerCut(const std::string& p_strReason)
{
    note("power_cut", 1, 0, p_strReason);
    m_pSession->powerCut();
}

void DayRun::boot()
{
    bringUp();
    std::string strReason;
    const DayState st = sample(strReason);
    // Noted before the changes, because summarise must meet the boot first to see that a day/night
    // switch at the same second ends no stay. The clock does not move during a boot.
    note("boot", 0, 1, "scheme " + std::to_string(st.nScheme) + ", " + (st.nDayNight ? "night" : "day"));
    noteChanges(st, strReason, true);
}

DayTimeline runDay(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel,
                   const DayPlan& p_stPlan)
{
    // The constructor has already brought the run to its first second. When the function returns,
    // the destructor stops the clock and clears the scene, which leaves the simulator free for
    // another run.
    DayRun objRun(p_objProfile, p_strFromRoot, p_nChannel, p_stPlan);
    while (!objRun.done()) objRun.liveSecond();
    return objRun.timeline();
}

}  // namespace sensorctl
