// What a run tells: its summary (switches per day, the shortest stay, the flapping warning) and the timeline
// as JSON and as text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "day/DayRun.h"

namespace sensorctl {

// A day/night stay shorter than this many times the delay is flapping: the delay was meant to keep such
// short changes of the light from switching the camera.
constexpr int kFlapFactor = 10;

struct DaySummary {
    std::vector<int> vecDayNightPerDay;  // switches of the day/night state in each day of the run
    std::vector<int> vecSchemePerDay;
    long long nShortestStay = -1;  // seconds of the shortest whole day/night stay; -1 when none was whole
    long long nShortestAt = 0;     // when it began
    int nShortestState = 0;
    bool bFlapping = false;
    std::string strWarning;  // "" without one
};

DaySummary summarise(const DayTimeline& p_objTimeline);

const char* dayNightModeName(int p_nMode);                          // auto, colour, black-and-white, timed, unknown
const char* stateName(const std::string& p_strWhat, int p_nValue);  // day/night, on/off, the scheme number

// {device, channel, curve, days, from, settings, keys: {...}, start: {...}, events: [{second, time, what,
//  from, to, reason}], summary: {...}}
nlohmann::json timelineJson(const DayTimeline& p_objTimeline, const DaySummary& p_stSummary);
std::string timelineText(const DayTimeline& p_objTimeline, const DaySummary& p_stSummary);

}  // namespace sensorctl
