// One simulated run of a channel: a flash root copied for it, the stepped clock and the scene set, the real
// controller brought up with the run's settings, then lived second by second while every change of the
// day/night state, the scheme in force and the lights is written down with its time and reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "core/Profile.h"
#include "core/Session.h"
#include "core/TempRoot.h"
#include "day/LightCurve.h"

namespace sensorctl {

struct DayPlan {
    LightCurve objCurve;
    int nDays = 1;
    int nFromSecond = 0;                   // second of the first day the run starts at
    std::vector<std::string> vecSettings;  // KEY=VALUE, on the rules of set, applied to every user scheme
    // (scheme, KEY=VALUE): applied to that scheme only, before vecSettings (a live session's unsaved values, on
    // which the values to try are then set)
    std::vector<std::pair<int, std::string>> vecSchemeSettings;
    bool bForce = false;                   // as set --force: values the adjusted style does not allow are sent
};

// The keys that decide the day, as row 0 holds them after the settings.
struct DayKeys {
    int nDnMode = 0;  // 0 auto, 1 colour, 2 black-and-white, 3 timed
    int nDayToNight = 0;
    int nNightToDay = 0;
    int nSensitivity = 2;
    int nDelay = 0;
    int nNightFrom = 0;  // minutes of the day
    int nDayFrom = 0;
    int nSchemeMode = 0;  // 0 normal, 1 schedule, 2 day/night
    bool bLprRegime = false;
    // Whether the channel's schemes hold these keys at all: a thermal sensor has no thresholds to send, so its
    // ISP never leaves day, and the figures above are then no setting of the camera.
    bool bThresholds = false;
    bool bDelay = false;
    bool bTimedWindow = false;
};

// What changed, when and why. strWhat: day_night (0 day, 1 night), scheme, ir, white (0 off, 1 on), and in a
// week with power cuts power_cut and boot.
struct DayEvent {
    long long nSecond;
    std::string strWhat;
    int nFrom;
    int nTo;
    std::string strReason;
};

struct DayState {
    int nDayNight = 0;
    int nScheme = 0;
    int nIr = 0;
    int nWhite = 0;
};

struct DayTimeline {
    std::string strDevice;
    int nChannel = 1;
    std::string strCurve;
    std::vector<sim::LightRow> vecCurve;
    int nDays = 1;
    long long nStart = 0;  // seconds from the first midnight
    long long nEnd = 0;
    std::vector<std::string> vecSettings;
    DayKeys stKeys;
    DayState stStart;
    std::vector<DayEvent> vecEvents;
};

class DayRun {
public:
    // p_strFromRoot: a flash root to copy ("", a missing or an empty one: the profile's own is laid).
    DayRun(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel, const DayPlan& p_stPlan);
    ~DayRun();
    DayRun(const DayRun&) = delete;
    DayRun& operator=(const DayRun&) = delete;

    long long now() const { return m_nNow; }
    long long end() const { return m_objTimeline.nEnd; }
    // The run covers the seconds from its start to the one before its end.
    bool done() const { return m_nNow + 1 >= m_objTimeline.nEnd; }
    // One second more of the camera's life, its changes written down.
    void liveSecond();
    ISensorController& controller();
    Session& session() { return *m_pSession; }
    int ispChannel() const { return m_nIspChannel; }
    const DayTimeline& timeline() const { return m_objTimeline; }
    const DayState& state() const { return m_stState; }

    // The camera loses power: the controller is dropped without uinit and the ISP comes up empty.
    void powerCut(const std::string& p_strReason);
    // Brings the channel up again on the flash as the cut left it.
    void boot();
    // The reason the next scheme change is written down with, when the host made it.
    void hostChangedScheme(const std::string& p_strReason) { m_strHostReason = p_strReason; }
    void note(const std::string& p_strWhat, int p_nFrom, int p_nTo, const std::string& p_strReason);
    // The user scheme whose schedule window holds the present minute (the first such), -1 when none does.
    int windowScheme() const;

private:
    DayState sample(std::string& p_strDayNightReason);
    // Writes down each change between the state written down last and p_stNew.
    void noteChanges(const DayState& p_stNew, const std::string& p_strDayNightReason, bool p_bBoot);
    std::string schemeReason(const DayState& p_stState) const;
    void bringUp();

    struct Window {
        int nScheme;
        int nStart;  // minutes of the day, end excluded
        int nEnd;
    };
    std::vector<Window> m_vecWindows;
    std::unique_ptr<TempRoot> m_pRoot;
    std::unique_ptr<Session> m_pSession;
    int m_nChannel;
    int m_nIspChannel = 0;
    long long m_nNow = 0;
    DayTimeline m_objTimeline;
    DayState m_stState;
    std::string m_strHostReason;
};

// A whole run, from its start to its end.
DayTimeline runDay(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel,
                   const DayPlan& p_stPlan);

}  // namespace sensorctl
