// The picture of one or more runs, one above the other on the same time axis: the light curve with both
// thresholds, then the day/night, scheme and lights bands. Our own SVG: plain shapes and text, so a browser
// and a file viewer show the same.
#pragma once

#include <string>
#include <vector>

#include "day/DayRun.h"

namespace sensorctl {

// A band's stretch of one state: [nFrom, nTo) in run seconds.
struct DaySegment {
    long long nFrom;
    long long nTo;
    int nState;
};
// The stretches of one kind of state (day_night, scheme, ir, white) over the whole run.
std::vector<DaySegment> daySegments(const DayTimeline& p_objTimeline, const std::string& p_strWhat);

// p_vecTitles: one line over each run (e.g. its settings).
std::string daySvg(const std::vector<DayTimeline>& p_vecRuns, const std::vector<std::string>& p_vecTitles);

}  // namespace sensorctl
