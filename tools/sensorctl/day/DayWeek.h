// A week in the life: the run of DayRun with host traffic at a bounded rate and power cuts at random moments,
// each followed by a boot from the flash the cut left; afterwards every acknowledged save must be on the
// flash, no scheme file torn, and each boot must bring up the scheme the timeline's rules give.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "day/DayRun.h"

namespace sensorctl {

struct WeekPlan {
    bool bTraffic = false;
    int nPowerCuts = 0;
    unsigned nSeed = 1;
};

struct WeekFigures {
    int nDayNightSwitches = 0;
    int nSchemeSwitches = 0;
    int nTrafficOps = 0;
    int nCuts = 0;
    int nSavesAcknowledged = 0;
    int nSavesFound = 0;
    int nTornFiles = 0;
    int nBoots = 0;
    int nBootsRight = 0;
    std::vector<std::string> vecProblems;  // one line each, at most a few
    bool ok() const
    {
        return vecProblems.empty() && nSavesFound == nSavesAcknowledged && nBootsRight == nBoots && 0 == nTornFiles;
    }
};

DayTimeline runWeek(const Profile& p_objProfile, const std::string& p_strFromRoot, int p_nChannel,
                    const DayPlan& p_stPlan, const WeekPlan& p_stWeek, WeekFigures& p_stFigures);

nlohmann::json weekJson(const WeekFigures& p_stFigures);
std::string weekText(const WeekFigures& p_stFigures);

}  // namespace sensorctl
