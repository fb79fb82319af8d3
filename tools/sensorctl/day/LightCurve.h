// Scene light curves for a simulated day: the built-in ones by name, or rows of a CSV file
// ("HH:MM[:SS],level", the level 0 dark to 100 bright on the thresholds' own scale, held until the next row).
#pragma once

#include <string>
#include <vector>

#include "sim/Sim.h"

namespace sensorctl {

struct LightCurve {
    std::string strName;                 // the built-in name or the file as given
    std::vector<sim::LightRow> vecRows;  // sorted by second of the day
};

// The built-in curves' names, in the order help shows them.
const std::vector<std::string>& builtinCurveNames();
// A built-in curve by name, or a CSV file; a usage error names the file and line of a bad row.
LightCurve loadCurve(const std::string& p_strNameOrFile);
// Rows of CSV text; p_strWhere names the text in errors ("FILE").
std::vector<sim::LightRow> parseCurveCsv(const std::string& p_strText, const std::string& p_strWhere);
// The level a curve gives at a second of the day (the last row before it, the day's last row before the first).
int curveLevel(const std::vector<sim::LightRow>& p_vecRows, int p_nSecondOfDay);

// "HH:MM" or "HH:MM:SS" into a second of the day; -1 when it is not such a time.
int parseTimeOfDay(const std::string& p_strText);
// A second of the run as "dD HH:MM:SS" (days counted from 1).
std::string runTimeText(long long p_nSecond);

}  // namespace sensorctl
