/*
 * Turns finished runs into the text of one SVG picture. daySvg stacks the runs at a fixed height,
 * and oneRun writes the parts of one: light curve, thresholds, state bands, power cuts, hour ticks
 * and legend. The bands come from daySegments, which folds the start state and the list of changes
 * into stretches of constant state. An Axis built from the run's own start and end maps seconds to
 * x, so runs of different lengths fill the same width at different scales. SVG paints in document
 * order, so the order in which the strings are joined decides what lies on top.
 */
#include "day/DaySvg.h"

#include <algorithm>
#include <cstdio>

#include "core/XmlEscape.h"
#include "day/DayReport.h"

namespace sensorctl {
namespace {

const int kDay = 86400;
const double kLeft = 70;      // room for the band names
const double kWidth = 900;    // the time axis
const double kCurveTop = 28;  // level 100
const double kCurveHeight = 100;
const double kBandHeight = 16;
// These tops are offsets from the top of a run. The bands start 20 apart and are 16 high, which
// leaves a gap of 4; a taller band needs wider steps.
const double kDayNightTop = 138;
const double kSchemeTop = 158;
const double kLightsTop = 178;
const double kAxisTop = 200;

const double kLegendTop = 226;
// The legend's squares are 10 high and end at 236, so 14 stay free before the next run begins.
const double kRunHeight = 250;
const char* const kDayColour = "#ffd166";
const char* const kNightColour = "#1d3557";
const char* const kIrColour = "#c1121f";
const char* const kWhiteColour = "#adb5bd";
// The bands take the colour by scheme number modulo the length of this list; the legend reads the
// first four entries directly, so the list must keep at least four.
const char* const kSchemeColours[] = {"#90be6d", "#577590", "#f9844a", "#43aa8b", "#b56576", "#277da1"};

// Two decimals are printed, then trailing zeros and a bare point are dropped: 12.50 gives 12.5 and
// 100.00 gives 100. The point stops the loop, so zeros of the whole part stay.
std::string num(double p_f)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "%.2f", p_f);
    std::string s = sz;
    while (!s.empty() && '0' == s.back()) s.pop_back();
    if (!s.empty() && '.' == s.back()) s.pop_back();
    return s;
}

struct Axis {
    long long nStart;
    long long nEnd;
    // For a run from 0 to 86400, noon (43200) falls at 70 + 43200 * 900 / 86400 = 520. The lower
    // bound of 1 on the length keeps an empty run from dividing by zero.
    double x(long long t) const
    {
        return kLeft + static_cast<double>(t - nStart) * kWidth / static_cast<double>(std::max(1LL, nEnd - nStart));
    }
};

// The data attributes carry the exact seconds and state, because the coordinates can't: on a
// one-day axis a second is only about 0.01 wide, the last decimal num keeps.
std::string rect(const std::string& p_strClass, const Axis& a, const DaySegment& s, double p_fTop,
                 const std::string& p_strFill)
{
    return "<rect class=\"" + p_strClass + "\" x=\"" + num(a.x(s.nFrom)) + "\" y=\"" + num(p_fTop) + "\" width=\"" +
           num(a.x(s.nTo) - a.x(s.nFrom)) + "\" height=\"" + num(kBandHeight) + "\" fill=\"" + p_strFill +
           "\" data-from=\"" + std::to_string(s.nFrom) + "\" data-to=\"" + std::to_string(s.nTo) + "\" data-state=\"" +
           std::to_string(s.nState) + "\"/>\n";
}

// Draws the curve as steps: H runs level to the time of the next row, V then jumps to its level.
// Level 100 lies at kCurveTop and level 25 lies 75 below it. The rows describe one day and are
// repeated from the midnight before the start, so a start at 90000 begins the loop at 86400.
std::string curvePath(const DayTimeline& r, const Axis& a, double p_fTop)
{
    auto y = [&](int p_nLevel) { return p_fTop + kCurveTop + kCurveHeight * (100 - p_nLevel) / 100.0; };
    std::string strPath =
        "M" + num(a.x(r.nStart)) + " " + num(y(curveLevel(r.vecCurve, static_cast<int>(r.nStart % kDay))));
    for (long long nDayStart = r.nStart - r.nStart % kDay; nDayStart < r.nEnd; nDayStart += kDay)
        for (const sim::LightRow& row : r.vecCurve) {
            const long long t = nDayStart + row.second;
            // Rows up to the start are already covered by the level the path opens with; drawing
            // them would send the line left of the axis.
            if (t <= r.nStart || t >= r.nEnd) continue;
            strPath += "H" + num(a.x(t)) + "V" + num(y(row.level));
        }
    strPath += "H" + num(a.x(r.nEnd));
    return strPath;
}

std::string threshold(const Axis& a, double p_fTop, int p_nLevel, const std::string& p_strClass,
                      const std::string& p_strLabel, const char* p_szColour)
{
    // The line is held inside the curve's frame, so a threshold of 120 is drawn at level 100,
    // while data-level and the label keep the real figure.
    const double fY = p_fTop + kCurveTop + kCurveHeight * (100 - std::max(0, std::min(100, p_nLevel))) / 100.0;
    return "<line class=\"" + p_strClass + "\" x1=\"" + num(a.x(a.nStart)) + "\" x2=\"" + num(a.x(a.nEnd)) +
           "\" y1=\"" + num(fY) + "\" y2=\"" + num(fY) + "\" stroke=\"" + p_szColour +
           "\" stroke-dasharray=\"6 4\" data-level=\"" + std::to_string(p_nLevel) + "\"/>\n" + "<text x=\"" +
           num(kLeft + kWidth + 4) + "\" y=\"" + num(fY + 4) + "\" font-size=\"10\" fill=\"" + p_szColour + "\">" +
           xmlEscape(p_strLabel) + "</text>\n";
}

std::string bandName(double p_fTop, const char* p_szName)
{
    return "<text x=\"4\" y=\"" + num(p_fTop + 12) + "\" font-size=\"11\">" + p_szName + "</text>\n";
}

// Moves p_fX on to the place of the next swatch, so the calls must follow the reading order. The
// text is reckoned at 6 a character: "day" takes 24 + 18 = 42, and the swatch after it starts at
// 112.
std::string swatch(double& p_fX, double p_fTop, const char* p_szColour, const std::string& p_strText)
{
    std::string s = "<rect x=\"" + num(p_fX) + "\" y=\"" + num(p_fTop) + "\" width=\"10\" height=\"10\" fill=\"" +
                    p_szColour + "\"/>\n<text x=\"" + num(p_fX + 14) + "\" y=\"" + num(p_fTop + 9) +
                    "\" font-size=\"10\">" + xmlEscape(p_strText) + "</text>\n";
    p_fX += 24 + 6.0 * static_cast<double>(p_strText.size());
    return s;
}

std::string legend(double p_fTop)
{
    double fX = kLeft;
    std::string s = swatch(fX, p_fTop, kDayColour, "day");
    s += swatch(fX, p_fTop, kNightColour, "night");
    for (int n = 0; n < 4; ++n) s += swatch(fX, p_fTop, kSchemeColours[n], "scheme " + std::to_string(n));
    s += swatch(fX, p_fTop, kIrColour, "infrared on");
    s += swatch(fX, p_fTop, kWhiteColour, "white light on");
    return s;
}

std::string oneRun(const DayTimeline& r, const std::string& p_strTitle, double p_fTop, int p_nIndex)
{
    const Axis a{r.nStart, r.nEnd};
    const DayKeys& k = r.stKeys;
    std::string s = "<g class=\"run\" data-run=\"" + std::to_string(p_nIndex) + "\" data-start=\"" +
                    std::to_string(r.nStart) + "\" data-end=\"" + std::to_string(r.nEnd) + "\">\n";
    s += "<text x=\"4\" y=\"" + num(p_fTop + 16) + "\" font-size=\"13\" font-weight=\"bold\">" + xmlEscape(p_strTitle) +
         "</text>\n";
    s += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(p_fTop + kCurveTop) + "\" width=\"" + num(kWidth) +
         "\" height=\"" + num(kCurveHeight) + "\" fill=\"#fafafa\" stroke=\"#ccc\"/>\n";
    s += bandName(p_fTop + kCurveTop + 40, "light");
    s += "<path class=\"curve\" d=\"" + curvePath(r, a, p_fTop) +
         "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1\"/>\n";
    if (!k.bThresholds)
        s += "<text class=\"no-thresholds\" x=\"" + num(kLeft + kWidth + 4) + "\" y=\"" + num(p_fTop + kCurveTop + 40) +
             "\" font-size=\"10\" fill=\"#666\">no thresholds</text>\n";
    if (k.bThresholds) {
        s += threshold(a, p_fTop, k.nDayToNight, "threshold-night", "to night " + std::to_string(k.nDayToNight),
                       "#3d5a80");
        s += threshold(a, p_fTop, k.nNightToDay, "threshold-day", "to day " + std::to_string(k.nNightToDay), "#c77d00");
    }

    s += bandName(p_fTop + kDayNightTop, "day/night");
    for (const DaySegment& seg : daySegments(r, "day_night"))
        s += rect("band-dn", a, seg, p_fTop + kDayNightTop, seg.nState ? kNightColour : kDayColour);
    s += bandName(p_fTop + kSchemeTop, "scheme");
    for (const DaySegment& seg : daySegments(r, "scheme")) {
        // The double modulo keeps the index in range for a negative state too: -1 gives 5 and 7
        // gives 1.
        const int nColours = static_cast<int>(sizeof(kSchemeColours) / sizeof(kSchemeColours[0]));
        s += rect("band-scheme", a, seg, p_fTop + kSchemeTop,
                  kSchemeColours[((seg.nState % nColours) + nColours) % nColours]);
    }
    s += bandName(p_fTop + kLightsTop, "lights");
    s += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(p_fTop + kLightsTop) + "\" width=\"" + num(kWidth) +
         "\" height=\"" + num(kBandHeight) + "\" fill=\"#eee\"/>\n";
    // White is drawn after infrared in the same band, so where both are on the white stretch
    // covers the infrared one.
    for (const DaySegment& seg : daySegments(r, "ir"))
        if (seg.nState) s += rect("band-ir", a, seg, p_fTop + kLightsTop, kIrColour);
    for (const DaySegment& seg : daySegments(r, "white"))
        if (seg.nState) s += rect("band-white", a, seg, p_fTop + kLightsTop, kWhiteColour);
    for (const DayEvent& e : r.vecEvents)
        if ("power_cut" == e.strWhat)
            s += "<line class=\"cut\" x1=\"" + num(a.x(e.nSecond)) + "\" x2=\"" + num(a.x(e.nSecond)) + "\" y1=\"" +
                 num(p_fTop + kCurveTop) + "\" y2=\"" + num(p_fTop + kLightsTop + kBandHeight) +
                 "\" stroke=\"#d00\" stroke-width=\"1.5\" data-second=\"" + std::to_string(e.nSecond) + "\"/>\n";

    // Hour ticks: every 3 hours for a day, every 12 for longer runs.
    const long long nStep = (r.nEnd - r.nStart) <= kDay ? 3 * 3600 : 12 * 3600;
    // The first tick is the start rounded up to a whole step: with a step of 10800, a start at
    // 30000 gives 30000 - 8400 + 10800 = 32400, which is 9:00. A start already on a step gets its
    // own tick.
    for (long long t = r.nStart - r.nStart % nStep + (r.nStart % nStep ? nStep : 0); t <= r.nEnd; t += nStep) {
        const std::string strLabel =
            runTimeText(t).substr(r.nEnd - r.nStart <= kDay ? 3 : 0, r.nEnd - r.nStart <= kDay ? 5 : 8);
        s += "<line x1=\"" + num(a.x(t)) + "\" x2=\"" + num(a.x(t)) + "\" y1=\"" + num(p_fTop + kAxisTop) + "\" y2=\"" +
             num(p_fTop + kAxisTop + 4) + "\" stroke=\"#444\"/>\n";
        s += "<text x=\"" + num(a.x(t)) + "\" y=\"" + num(p_fTop + kAxisTop + 16) +
             "\" font-size=\"10\" text-anchor=\"middle\">" + xmlEscape(strLabel) + "</text>\n";
    }
    s += legend(p_fTop + kLegendTop);
    s += "</g>\n";
    return s;
}

}  // namespace

// Expects the changes in time order. With start state 0, a change to 1 at 21600 and back to 0 at
// 64800, a day gives [0, 21600) in 0, [21600, 64800) in 1 and [64800, 86400) in 0. A name other
// than day_night, scheme or ir takes its start state from the white light.
std::vector<DaySegment> daySegments(const DayTimeline& p_objTimeline, const std::string& p_strWhat)
{
    const DayState& st = p_objTimeline.stStart;
    int nState = "day_night" == p_strWhat ? st.nDayNight
                 : "scheme" == p_strWhat  ? st.nScheme
                 : "ir" == p_strWhat      ? st.nIr
                                          : st.nWhite;
    std::vector<DaySegment> vec;
    long long nFrom = p_objTimeline.nStart;
    for (const DayEvent& e : p_objTimeline.vecEvents) {
        if (e.strWhat != p_strWhat || e.nTo == nState) continue;
        // Of several changes within one second the last one counts; the states between them would
        // be stretches of no length and are left out.
        if (e.nSecond > nFrom) vec.push_back({nFrom, e.nSecond, nState});
        nFrom = e.nSecond;
        nState = e.nTo;
    }
    if (p_objTimeline.nEnd > nFrom) vec.push_back({nFrom, p_objTimeline.nEnd, nState});
    return vec;
}

std::string daySvg(const std::vector<DayTimeline>& p_vecRuns, const std::vector<std::string>& p_vecTitles)
{
    const double fHeight = kRunHeight * static_cast<double>(p_vecRuns.size()) + 8;
    const double fWidth = kLeft + kWidth + 80;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    num(fWidth) + "\" height=\"" + num(fHeight) + "\" viewBox=\"0 0 " + num(fWidth) + " " +
                    num(fHeight) +
                    "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    // A run without a title of its own gets an empty one, so the list of titles may be shorter
    // than the list of runs.
    for (size_t i = 0; i < p_vecRuns.size(); ++i)
        s += oneRun(p_vecRuns[i], i < p_vecTitles.size() ? p_vecTitles[i] : "", kRunHeight * static_cast<double>(i),
                    static_cast<int>(i));
    s += "</svg>\n";
    return s;
}

}  // namespace sensorctl
