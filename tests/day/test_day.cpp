// Simulated days: the timeline of the real controller under each built-in curve against a computation of
// our own here, from the curve and the keys; the schedule's edges; the picture against the JSON; bad curve
// files; and the light model's forced state.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include "core/Session.h"
#include "core/TempRoot.h"
#include "day/DayRun.h"
#include "day/DayWeek.h"
#include "day/LightCurve.h"
#include "ia_ioctrl.h"
#include "sim/Sim.h"

using namespace sensorctl;

namespace {

const long long kDay = 86400;

struct Keys {
    const char* name;
    int mode;  // 0 auto, 1 colour, 2 black-and-white, 3 timed
    int toNight;
    int toDay;
    int delay;
    int sensitivity;
    int nightFrom[2];
    int dayFrom[2];
};

std::vector<std::string> settingsOf(const Keys& k)
{
    return {"8000=2",
            "144=" + std::to_string(k.mode),
            "145=" + std::to_string(k.toNight),
            "146=" + std::to_string(k.toDay),
            "147=" + std::to_string(k.delay),
            "154=" + std::to_string(k.sensitivity),
            "149=" + std::to_string(k.nightFrom[0]),
            "150=" + std::to_string(k.nightFrom[1]),
            "151=" + std::to_string(k.dayFrom[0]),
            "152=" + std::to_string(k.dayFrom[1])};
}

// The camera's rules, written from their description: the level of the last row at or before the moment
// (the day's last row before the first), scaled by the sensitivity; auto needs the opposite condition held
// from its first second for the delay; timed is night from its start to its end, across midnight.
int levelAt(const std::vector<sim::LightRow>& rows, long long t)
{
    const int s = static_cast<int>(t % kDay);
    int level = rows.back().level;
    for (const auto& r : rows)
        if (r.second <= s) level = r.level;
    return level;
}

std::vector<std::pair<long long, int>> expectedSwitches(const std::vector<sim::LightRow>& rows, const Keys& k,
                                                        long long start, long long end, int& startState)
{
    const int sens = k.sensitivity;
    auto measured = [&](long long t) { return std::min(100, levelAt(rows, t) * (2 + sens) / 4); };
    const int nightFrom = k.nightFrom[0] * 60 + k.nightFrom[1], dayFrom = k.dayFrom[0] * 60 + k.dayFrom[1];
    auto timedNight = [&](long long t) {
        const int m = static_cast<int>(t % kDay / 60);
        if (nightFrom == dayFrom) return false;  // no window: day all day
        return nightFrom < dayFrom ? (m >= nightFrom && m < dayFrom) : (m >= nightFrom || m < dayFrom);
    };
    int state = 1 == k.mode ? 0 : 2 == k.mode ? 1 : 3 == k.mode ? timedNight(start) : measured(start) < k.toNight;
    startState = state;
    std::vector<std::pair<long long, int>> out;
    long long since = -1;
    for (long long t = start + 1; t < end; ++t) {
        int next = state;
        if (3 == k.mode) next = timedNight(t);
        if (0 == k.mode) {
            const bool opposite = 0 == state ? measured(t) < k.toNight : measured(t) > k.toDay;
            if (!opposite) {
                since = -1;
            } else {
                if (since < 0) since = t;
                if (t - since >= k.delay) {
                    next = 1 - state;
                    since = -1;
                }
            }
        }
        if (next != state) out.push_back({t, next});
        state = next;
    }
    return out;
}

std::vector<std::pair<long long, int>> eventsOf(const DayTimeline& t, const std::string& what)
{
    std::vector<std::pair<long long, int>> out;
    for (const DayEvent& e : t.vecEvents)
        if (e.strWhat == what) out.push_back({e.nSecond, e.nTo});
    return out;
}

Profile plain()
{
    return Profile::find(std::string(SENSOR_SOURCE_DIR) + "/devices/plain");
}

const Keys kAutoSettings[] = {
    {"usual", 0, 30, 70, 5, 2, {18, 0}, {6, 0}},
    {"close_thresholds_short_delay", 0, 40, 50, 3, 3, {18, 0}, {6, 0}},
    {"low_sensitivity_long_delay", 0, 20, 60, 60, 1, {18, 0}, {6, 0}},
    {"longest_delay", 0, 30, 70, 120, 2, {18, 0}, {6, 0}},
};
const Keys kFixedModes[] = {
    {"colour", 1, 30, 70, 5, 2, {18, 0}, {6, 0}},
    {"black_and_white", 2, 30, 70, 5, 2, {18, 0}, {6, 0}},
    {"timed", 3, 30, 70, 5, 2, {18, 30}, {6, 15}},
    {"timed_same_day", 3, 30, 70, 5, 2, {1, 45}, {4, 5}},
    {"timed_equal_minutes", 3, 30, 70, 5, 2, {7, 0}, {7, 0}},
};

struct Case {
    std::string curve;
    Keys keys;
    int from = 0;  // second of the first day the run starts at (--from)
    int days = 1;
};

std::vector<Case> cases()
{
    std::vector<Case> v;
    for (const std::string& curve : builtinCurveNames())
        for (const Keys& k : kAutoSettings) v.push_back({curve, k});
    for (const Keys& k : kFixedModes) v.push_back({"storm", k});
    // Runs that start at dusk or just before midnight and go on into a second day: the rows repeat each day.
    v.push_back({"streetlight", kAutoSettings[0], 17 * 3600 + 45 * 60, 2});
    v.push_back({"storm", kFixedModes[2], 23 * 3600 + 30 * 60, 2});
    return v;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.curve << " " << c.keys.name << " from " << c.from << " for " << c.days;
}

class DayTimelineTest : public ::testing::TestWithParam<Case> {};

TEST_P(DayTimelineTest, SwitchesAtTheSecondsTheRulesGive)
{
    const Case& c = GetParam();
    DayPlan plan;
    plan.objCurve = loadCurve(c.curve);
    plan.nFromSecond = c.from;
    plan.nDays = c.days;
    plan.vecSettings = settingsOf(c.keys);
    const DayTimeline t = runDay(plain(), "", 1, plan);
    ASSERT_EQ(c.from, t.nStart);
    ASSERT_EQ(c.from + c.days * kDay, t.nEnd);

    int startState = -1;
    const auto expected = expectedSwitches(plan.objCurve.vecRows, c.keys, t.nStart, t.nEnd, startState);
    EXPECT_EQ(startState, t.stStart.nDayNight);
    EXPECT_EQ(expected, eventsOf(t, "day_night"));
    // Day/night scheme mode: the scheme follows in the same second; the infrared light (auto) too.
    EXPECT_EQ(startState, t.stStart.nScheme);
    EXPECT_EQ(expected, eventsOf(t, "scheme"));
    EXPECT_EQ(expected, eventsOf(t, "ir"));
    if (1 == c.keys.mode || 2 == c.keys.mode) {
        EXPECT_TRUE(t.vecEvents.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, DayTimelineTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.curve + "_" + info.param.keys.name;
                             if (0 != info.param.from || 1 != info.param.days)
                                 name += "_from_" + std::to_string(info.param.from / 60) + "_min_" +
                                         std::to_string(info.param.days) + "_days";
                             return name;
                         });

// Rows 0 to 2 get windows of their own; the pass must switch at the first second of each window's minute.
TEST(DaySchedule, SwitchesAtTheWindowEdges)
{
    TempRoot prepared;
    {
        Session s(plain(), prepared.dir());
        ISensorController& c = s.bringUp(1);
        c.setParamMode(0);
        const int windows[3][4] = {{6, 30, 18, 45}, {18, 45, 23, 10}, {0, 0, 6, 30}};
        for (int row = 0; row < 3; ++row) {
            c.setParamScheme(row);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(0, c.setParameter(static_cast<int>(KEY_SCHEME_START_HOUR) + i, windows[row][i], true));
            ASSERT_EQ(0, c.flush());
        }
        c.setParamScheme(0);
        ASSERT_EQ(0, c.setParameter(KEY_SCHEME_MODE, 1, true));
        ASSERT_EQ(0, c.flush());
    }
    DayPlan plan;
    plan.objCurve = loadCurve("clear");
    const DayTimeline t = runDay(plain(), prepared.dir(), 1, plan);
    EXPECT_EQ(2, t.stStart.nScheme);
    const std::vector<std::pair<long long, int>> expected = {
        {6 * 3600 + 30 * 60, 0}, {18 * 3600 + 45 * 60, 1}, {23 * 3600 + 10 * 60, 0}};
    EXPECT_EQ(expected, eventsOf(t, "scheme"));
    for (const DayEvent& e : t.vecEvents)
        if ("scheme" == e.strWhat && 1 == e.nTo) {
            EXPECT_EQ("schedule window 18:45-23:10 of scheme 1", e.strReason);
        }
}

// The settings a run lived with, as the rules above take them.
Keys keysOf(const DayKeys& k)
{
    return {"run",
            k.nDnMode,
            k.nDayToNight,
            k.nNightToDay,
            k.nDelay,
            k.nSensitivity,
            {k.nNightFrom / 60, k.nNightFrom % 60},
            {k.nDayFrom / 60, k.nDayFrom % 60}};
}

// The LPR regime in schedule mode: inside a window its scheme, outside every window the day/night state's.
TEST(DaySchedule, LprRegimeFollowsTheWindowThenTheDayNightState)
{
    const Profile lpr = Profile::find(std::string(SENSOR_SOURCE_DIR) + "/devices/lpr");
    TempRoot prepared;
    {
        Session s(lpr, prepared.dir());
        ISensorController& c = s.bringUp(1);
        c.setParamMode(0);
        const int window[4] = {20, 30, 23, 10};  // a window in the night, so each edge shows
        for (int row = 0; row < 4; ++row) {
            c.setParamScheme(row);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(0, c.setParameter(static_cast<int>(KEY_SCHEME_START_HOUR) + i, window[i], true));
            ASSERT_EQ(0, c.flush());
        }
        c.setParamScheme(0);
        ASSERT_EQ(0, c.setParameter(KEY_SCHEME_MODE, 1, true));
        ASSERT_EQ(0, c.flush());
    }
    DayPlan plan;
    plan.objCurve = loadCurve("clear");
    const DayTimeline t = runDay(lpr, prepared.dir(), 1, plan);
    ASSERT_TRUE(t.stKeys.bLprRegime);
    ASSERT_TRUE(t.stKeys.bThresholds);

    int night = -1;
    const auto dayNight = expectedSwitches(plan.objCurve.vecRows, keysOf(t.stKeys), t.nStart, t.nEnd, night);
    std::vector<std::pair<long long, int>> expected;
    int scheme = -1;
    size_t next = 0;
    for (long long sec = t.nStart; sec < t.nEnd; ++sec) {
        if (next < dayNight.size() && dayNight[next].first == sec) night = dayNight[next++].second;
        const long long minute = sec % kDay / 60;
        const int want = minute >= 20 * 60 + 30 && minute < 23 * 60 + 10 ? 0 : night;
        if (scheme >= 0 && want != scheme) expected.push_back({sec, want});
        scheme = want;
    }
    ASSERT_EQ(4u, expected.size()) << "day, night, the window, night again";
    EXPECT_EQ(expected, eventsOf(t, "scheme"));
    for (const DayEvent& e : t.vecEvents) {
        if ("scheme" != e.strWhat) continue;
        const long long minute = e.nSecond % kDay / 60;
        if (minute == 20 * 60 + 30)
            EXPECT_EQ("LPR regime: schedule window 20:30-23:10 of scheme 0", e.strReason);
        else
            EXPECT_EQ(std::string("LPR regime: outside every window, day/night state: ") + (e.nTo ? "night" : "day"),
                      e.strReason)
                << e.nSecond;
    }
}

// Every shipped profile, every channel, every built-in curve, in day/night scheme mode: the switches are the
// ones the rules give for the keys the channel holds; a channel without thresholds stays in day.
struct ProfileCase {
    std::string profile;
    int channel;
    std::string curve;
};

// Each channel of each shipped profile: profile name and channel.
std::vector<std::pair<std::string, int>> shippedChannels()
{
    std::vector<std::pair<std::string, int>> v;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SENSOR_SOURCE_DIR) + "/devices"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const int channels = Profile::find(std::string(SENSOR_SOURCE_DIR) + "/devices/" + name).channelCount();
        for (int ch = 1; ch <= channels; ++ch) v.push_back({name, ch});
    }
    return v;
}

std::string channelTestName(const std::pair<std::string, int>& channel)
{
    std::string name = channel.first + "_ch" + std::to_string(channel.second);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::vector<ProfileCase> profileCases()
{
    std::vector<ProfileCase> v;
    for (const auto& channel : shippedChannels())
        for (const std::string& curve : builtinCurveNames()) v.push_back({channel.first, channel.second, curve});
    return v;
}

void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.profile << " ch" << c.channel << " " << c.curve;
}

class DayEveryProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(DayEveryProfileTest, SwitchesAsTheRulesGiveForTheChannelsKeys)
{
    const ProfileCase& c = GetParam();
    DayPlan plan;
    plan.objCurve = loadCurve(c.curve);
    plan.vecSettings = {"8000=2"};
    const DayTimeline t =
        runDay(Profile::find(std::string(SENSOR_SOURCE_DIR) + "/devices/" + c.profile), "", c.channel, plan);
    std::vector<std::pair<long long, int>> expected;
    int startState = 0;
    if (0 != t.stKeys.nDnMode || t.stKeys.bThresholds)
        expected = expectedSwitches(plan.objCurve.vecRows, keysOf(t.stKeys), t.nStart, t.nEnd, startState);
    EXPECT_EQ(startState, t.stStart.nDayNight);
    EXPECT_EQ(expected, eventsOf(t, "day_night"));
    EXPECT_EQ(startState, t.stStart.nScheme);
    EXPECT_EQ(expected, eventsOf(t, "scheme"));
}

INSTANTIATE_TEST_SUITE_P(Shipped, DayEveryProfileTest, ::testing::ValuesIn(profileCases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return channelTestName({info.param.profile, info.param.channel}) + "_" + info.param.curve;
                         });

// A short week with traffic and power cuts on every shipped channel: every acknowledged save is found on the
// flash, no scheme file is torn, every boot comes up in the scheme the rules give.
class DayWeekTest : public ::testing::TestWithParam<std::pair<std::string, int>> {};

TEST_P(DayWeekTest, EveryAcknowledgedSaveSurvivesTheCuts)
{
    DayPlan plan;
    plan.objCurve = loadCurve("streetlight");
    plan.vecSettings = {"8000=2"};
    const WeekPlan week{true, 3, 3};
    WeekFigures figures;
    runWeek(Profile::find(std::string(SENSOR_SOURCE_DIR) + "/devices/" + GetParam().first), "", GetParam().second, plan,
            week, figures);
    EXPECT_EQ(3, figures.nCuts);
    EXPECT_EQ(3, figures.nBoots);
    EXPECT_EQ(3, figures.nBootsRight);
    EXPECT_LT(0, figures.nSavesAcknowledged);
    EXPECT_EQ(figures.nSavesAcknowledged, figures.nSavesFound);
    EXPECT_EQ(0, figures.nTornFiles);
    EXPECT_EQ(std::vector<std::string>(), figures.vecProblems);
}

INSTANTIATE_TEST_SUITE_P(Shipped, DayWeekTest, ::testing::ValuesIn(shippedChannels()),
                         [](const ::testing::TestParamInfo<std::pair<std::string, int>>& info) {
                             return channelTestName(info.param);
                         });

// The tool's standard output and its wait status.
std::string runToolStatus(const std::string& args, int& status)
{
    std::string out;
    status = -1;
    FILE* p = popen((std::string(SENSORCTL_PROGRAM) + " " + args).c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    status = pclose(p);
    return out;
}

std::string runTool(const std::string& args)
{
    int status = -1;
    std::string out = runToolStatus(args, status);
    EXPECT_EQ(0, status) << args;
    return out;
}

// A value the style refuses is refused on the rules of set, and the option the refusal names is one the run
// takes: with it the value is sent, for both runs.
TEST(DaySettings, ARefusedValueNamesForceAndTheRunTakesIt)
{
    int status = -1;
    const std::string refused = runToolStatus("day --set 147=1 2>&1", status);
    EXPECT_TRUE(WIFEXITED(status) && 2 == WEXITSTATUS(status)) << status;
    EXPECT_NE(std::string::npos, refused.find("KEY_DELAY: 1 is not allowed (allowed: 3..120; --force sends it anyway)"))
        << refused;
    const nlohmann::json j = nlohmann::json::parse(runTool("day --json --force --set 147=1 --compare 147=2"));
    EXPECT_EQ(1, j["runs"][0]["keys"]["delay"]);
    EXPECT_EQ(2, j["runs"][1]["keys"]["delay"]);
}

// A scheme's own setting (the page's unsaved values) holds in that scheme only, and --set's values go on top.
TEST(DaySettings, ASchemeSettingHoldsInItsSchemeAndTriedValuesGoOnTop)
{
    const struct {
        const char* args;
        int dayToNight, delay;  // row 0's, as the run took them
    } cases[] = {
        {"--scheme-set 0:145=25", 25, 5},
        {"--scheme-set 0:145=25 0:147=20 --set 147=60", 25, 60},
        {"--scheme-set 1:145=25", 30, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const nlohmann::json j = nlohmann::json::parse(runTool(std::string("day --json ") + c.args));
        EXPECT_EQ(c.dayToNight, j["keys"]["day_to_night"]);
        EXPECT_EQ(c.delay, j["keys"]["delay"]);
    }
    const struct {
        const char* arg;
        const char* why;
    } bad[] = {
        {"145=25", "write N:KEY=VALUE"},
        {"x:145=25", "write N:KEY=VALUE"},
        {"0:", "write N:KEY=VALUE"},
        {"9:145=25", "the channel's schemes are 0 to 3"},
        {"0:9999=1", "9999"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.arg);
        int status = -1;
        const std::string out = runToolStatus(std::string("day --scheme-set ") + b.arg + " 2>&1", status);
        EXPECT_TRUE(WIFEXITED(status) && 2 == WEXITSTATUS(status)) << status << out;
        EXPECT_NE(std::string::npos, out.find(b.why)) << out;
    }
}

// The run lives on a copy: a root not laid yet runs on the profile's own flash, and is not laid by the run.
TEST(DaySettings, ARootNotLaidYetRunsOnTheProfileAndStaysUnlaid)
{
    TempRoot dir;
    const std::string missing = dir.dir() + "/cam";
    const nlohmann::json j = nlohmann::json::parse(runTool("--root " + missing + " day --json"));
    EXPECT_EQ(30, j["keys"]["day_to_night"]);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

struct Band {
    long long from, to;
    int state;
    bool operator==(const Band& o) const { return from == o.from && to == o.to && state == o.state; }
};

// The stretches the JSON's events give for one kind, from the initial state to the run's end.
std::vector<Band> bandsFromJson(const nlohmann::json& run, const std::string& what, int initial)
{
    std::vector<Band> v;
    long long from = run["start"].get<long long>();
    int state = initial;
    for (const auto& e : run["events"]) {
        if (e["what"] != what || e["to"].get<int>() == state) continue;
        v.push_back({from, e["second"].get<long long>(), state});
        from = e["second"].get<long long>();
        state = e["to"].get<int>();
    }
    v.push_back({from, run["end"].get<long long>(), state});
    return v;
}

TEST(DayCompare, LongerDelaySwitchesLessAndThePictureMatchesTheTimeline)
{
    TempRoot dir;
    const std::string svg = dir.dir() + "/storm.svg";
    const nlohmann::json j = nlohmann::json::parse(
        runTool("day --json --curve storm --set 8000=2 147=5 --compare 8000=2 147=60 --svg " + svg));
    ASSERT_EQ(2u, j["runs"].size());
    const int shortDelay = j["runs"][0]["summary"]["day_night_switches_per_day"][0].get<int>();
    const int longDelay = j["runs"][1]["summary"]["day_night_switches_per_day"][0].get<int>();
    EXPECT_GT(longDelay, 0);
    EXPECT_LT(longDelay, shortDelay);
    EXPECT_TRUE(j["runs"][0]["summary"]["flapping"].get<bool>());

    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(svg.c_str()));
    int runs = 0;
    for (TiXmlElement* g = doc.RootElement()->FirstChildElement("g"); g; g = g->NextSiblingElement("g")) {
        const int index = std::stoi(g->Attribute("data-run"));
        const nlohmann::json& run = j["runs"][index];
        const double start = run["start"].get<double>(), end = run["end"].get<double>();
        std::map<std::string, std::vector<Band>> drawn;
        for (TiXmlElement* r = g->FirstChildElement("rect"); r; r = r->NextSiblingElement("rect")) {
            const char* cls = r->Attribute("class");
            if (!cls) continue;
            const Band b{std::stoll(r->Attribute("data-from")), std::stoll(r->Attribute("data-to")),
                         std::stoi(r->Attribute("data-state"))};
            // Where the band is drawn is where its times lie on the axis.
            EXPECT_NEAR(70 + (b.from - start) * 900 / (end - start), std::stod(r->Attribute("x")), 0.01);
            EXPECT_NEAR((b.to - b.from) * 900 / (end - start), std::stod(r->Attribute("width")), 0.02);
            drawn[cls].push_back(b);
        }
        const int dn = "night" == run["initial"]["day_night"] ? 1 : 0;
        EXPECT_EQ(bandsFromJson(run, "day_night", dn), drawn["band-dn"]) << "run " << index;
        EXPECT_EQ(bandsFromJson(run, "scheme", run["initial"]["scheme"].get<int>()), drawn["band-scheme"]);
        // The lights band draws the stretches a light is on.
        for (const char* light : {"ir", "white"}) {
            std::vector<Band> on;
            for (const Band& b : bandsFromJson(run, light, "on" == run["initial"][light] ? 1 : 0))
                if (1 == b.state) on.push_back(b);
            EXPECT_EQ(on, drawn[std::string("band-") + light]) << light << " of run " << index;
        }
        ++runs;
    }
    EXPECT_EQ(2, runs);
}

// A picture that cannot be written says why in the system's words, and the run counts as failed.
TEST(DayPicture, AFileThatCannotBeWrittenSaysWhy)
{
    TempRoot dir;
    const std::string plain = dir.dir() + "/plain-file";
    FILE* f = fopen(plain.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.dir() + "/no-such-dir/day.svg", "No such file or directory"},
        {plain + "/day.svg", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int status = -1;
        const std::string out = runToolStatus("day --curve clear --svg " + c.path + " 2>&1", status);
        EXPECT_TRUE(WIFEXITED(status) && 1 == WEXITSTATUS(status)) << status;
        EXPECT_NE(std::string::npos, out.find("cannot write the picture to " + c.path + ": " + c.why)) << out;
    }
}

// A channel whose schemes hold no thresholds (a thermal sensor) shows none: no figure stands for a key the
// camera has not got, and the text says why nothing switches.
TEST(DayKeysShown, AChannelWithoutThresholdsShowsNoneAndSaysWhy)
{
    TempRoot dir;
    const std::string svg = dir.dir() + "/thermal.svg";
    const nlohmann::json j =
        nlohmann::json::parse(runTool("day --device thermal --channel 2 --curve clear --json --svg " + svg));
    for (const char* key : {"day_to_night", "night_to_day", "sensitivity", "delay", "night_from", "day_from"})
        EXPECT_TRUE(j["keys"][key].is_null()) << key << ": " << j["keys"][key];
    EXPECT_EQ(0u, j["events"].size());
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(svg.c_str()));
    for (TiXmlElement* l = doc.RootElement()->FirstChildElement("g")->FirstChildElement("line"); l;
         l = l->NextSiblingElement("line"))
        EXPECT_EQ(nullptr, strstr(l->Attribute("class") ? l->Attribute("class") : "", "threshold"));
    bool said = false;
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("g")->FirstChildElement("text"); e;
         e = e->NextSiblingElement("text"))
        said = said || (e->Attribute("class") && std::string("no-thresholds") == e->Attribute("class") &&
                        std::string("no thresholds") == e->GetText());
    EXPECT_TRUE(said) << "the picture says the channel has no thresholds";
    const std::string text = runTool("day --device thermal --channel 2 --curve clear");
    EXPECT_NE(std::string::npos, text.find("auto, no thresholds, no delay, no timed window")) << text;
    EXPECT_NE(std::string::npos, text.find("schemes hold no thresholds, so its ISP has nothing to decide with"))
        << text;

    // A channel that holds them shows them.
    const nlohmann::json plain = nlohmann::json::parse(runTool("day --curve clear --json"));
    EXPECT_EQ(30, plain["keys"]["day_to_night"]);
    EXPECT_EQ("18:00", plain["keys"]["night_from"]);
}

// A curve that is no regular file is refused at once, saying what it is: a FIFO is not waited on.
TEST(DayCurveFile, NoRegularFileIsRefusedSayingWhatItIs)
{
    TempRoot dir;
    const std::string fifo = dir.dir() + "/curve.csv";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const struct {
        std::string path;
        const char* what;
    } cases[] = {{dir.dir(), "is a directory"}, {fifo, "is no regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            loadCurve(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ("curve '" + c.path + "' " + c.what + ", not a file of HH:MM[:SS],LEVEL rows",
                      std::string(e.what()));
        }
    }
}

TEST(DayCurveFile, BadRowsSayFileLineAndWhy)
{
    const struct {
        const char* text;
        const char* where;
        const char* why;
    } bad[] = {
        {"00:00,10\n25:00,10\n", "f.csv:2:", "no time of day"},
        {"06:00,101\n", "f.csv:1:", "from 0 (dark) to 100"},
        {"# dusk\n\n06:00\n", "f.csv:3:", "is no row"},
        {"06:00,10\n05:59:59,20\n", "f.csv:2:", "time order"},
        {"06:00,-1\n", "f.csv:1:", "whole number"},
        {"06:0,10\n", "f.csv:1:", "no time of day"},
        {"# only a comment\n", "f.csv: no rows", "at least one"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        try {
            parseCurveCsv(c.text, "f.csv");
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.where)) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.why)) << e.what();
        }
    }
    const std::vector<sim::LightRow> rows = parseCurveCsv("# dawn\n00:00,5\r\n 06:30:15 , 80\n23:59:59,0\n", "f.csv");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(6 * 3600 + 30 * 60 + 15, rows[1].second);
    EXPECT_EQ(80, rows[1].level);
    EXPECT_EQ(5, curveLevel(rows, 6 * 3600 + 30 * 60 + 14));
    EXPECT_EQ(0, curveLevel(rows, 86399));
    // Before the day's first row, the day's last row still holds (the night goes on past midnight).
    EXPECT_EQ(10, curveLevel(parseCurveCsv("06:00,50\n18:00,10\n", "f.csv"), 3 * 3600));
}

// A set of the state forces it whatever the light says, until the mode is set again; without a scene the
// state is the stored value, as before.
TEST(LightModel, ASetStateHoldsUntilTheModeIsSetAgain)
{
    sim::ispReset();
    unsigned state = 7;
    sim::ispSetValue(0, 153, 1);
    ASSERT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(153), IA_CMD_OPT_GET, &state));
    EXPECT_EQ(1u, state);

    sim::stepClockStart(0);
    sim::lightSetScene(0, {{0, 100}});
    dn_thr_st thr = {30, 70, 2};
    unsigned mode = 0, delay = 3;
    ia_ioctrl_v2(0, static_cast<ia_cmd_e>(145), IA_CMD_OPT_SET, &thr);
    ia_ioctrl_v2(0, static_cast<ia_cmd_e>(147), IA_CMD_OPT_SET, &delay);
    ia_ioctrl_v2(0, static_cast<ia_cmd_e>(144), IA_CMD_OPT_SET, &mode);
    auto get = [] {
        unsigned s = 7;
        EXPECT_EQ(0, ia_ioctrl_v2(0, static_cast<ia_cmd_e>(153), IA_CMD_OPT_GET, &s));
        return s;
    };
    ASSERT_TRUE(sim::stepClockAdvance(1));
    EXPECT_EQ(0u, get());  // bright: day from the first second with thresholds
    sim::ispSetValue(0, 153, 1);
    ASSERT_TRUE(sim::stepClockAdvance(10));
    EXPECT_EQ(1u, get());
    EXPECT_EQ("forced", sim::lightState(0).strReason);
    ia_ioctrl_v2(0, static_cast<ia_cmd_e>(144), IA_CMD_OPT_SET, &mode);
    // Above the night-to-day threshold from the next second on; the switch comes once that held the delay.
    ASSERT_TRUE(sim::stepClockAdvance(3));
    EXPECT_EQ(1u, get());
    ASSERT_TRUE(sim::stepClockAdvance(1));
    EXPECT_EQ(0u, get());
    sim::lightSetScene(0, {});
    sim::stepClockStop();
    sim::ispReset();
}

}  // namespace
