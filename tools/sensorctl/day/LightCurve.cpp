/*
 * Turns a curve name or a CSV path into rows of light level over one day, and reads the level at a
 * given second back from them. loadCurve tries the table of built-in generators first; otherwise
 * it reads the file up to a size bound and hands the text to parseCurveCsv, which splits and
 * checks it row by row. A row is a step whose level holds until the next one, so the generators
 * write a slope as many small steps. Rows must stay in rising order of second, because curveLevel
 * stops its scan at the first later row.
 */
#include "day/LightCurve.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/ExitCodes.h"

namespace fs = std::filesystem;

namespace sensorctl {
namespace {

const int kDay = 86400;
// The longest usual row, "23:59:59,100" and a line feed, takes 13 bytes, so 86400 of them need
// about 1.1 MB of these 4 MiB.
const size_t kLargestCurveFile = 4u << 20;  // a row per second of the day fits with room
const int kNightLevel = 2;

// A straight ramp between two moments, one row every p_nStep seconds.
void ramp(std::vector<sim::LightRow>& p_vecRows, int p_nFrom, int p_nTo, int p_nLevelFrom, int p_nLevelTo,
          int p_nStep = 60)
{
    // The loop stops short of p_nTo, so the row after it sets the exact end level once, even when
    // the span is no multiple of the step. With an empty span the loop does not run, which also
    // keeps the division below from a zero divisor.
    for (int t = p_nFrom; t < p_nTo; t += p_nStep) {
        // Dawn of a clear day runs from 19800 to 27000 and from 2 to 95: at 23400 f is 0.5, which
        // gives 48.5 and rounds to 49.
        const double f = static_cast<double>(t - p_nFrom) / (p_nTo - p_nFrom);
        p_vecRows.push_back({t, static_cast<int>(std::lround(p_nLevelFrom + f * (p_nLevelTo - p_nLevelFrom)))});
    }
    p_vecRows.push_back({p_nTo, p_nLevelTo});
}

// A small generator of our own, so a curve with weather in it is the same on every machine.
struct Weather {
    unsigned long long nState;
    explicit Weather(unsigned long long p_nSeed) : nState(p_nSeed) {}
    int between(int p_nLow, int p_nHigh)
    {
        // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. Each call moves
        // the state on, so adding, dropping or reordering a call changes all later values of that
        // curve.
        nState = nState * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat quickly, so the upper 31 are used. Both ends are
        // included: between(4, 15) takes the remainder by 12 and adds 4. p_nHigh must not be below
        // p_nLow.
        return p_nLow + static_cast<int>((nState >> 33) % static_cast<unsigned long long>(p_nHigh - p_nLow + 1));
    }
};

// Dark night, dawn 05:30-07:30, a day plateau, dusk 17:30-19:30.
std::vector<sim::LightRow> sunDay(int p_nPlateau)
{
    std::vector<sim::LightRow> v = {{0, kNightLevel}};
    ramp(v, 5 * 3600 + 1800, 7 * 3600 + 1800, kNightLevel, p_nPlateau);
    ramp(v, 17 * 3600 + 1800, 19 * 3600 + 1800, p_nPlateau, kNightLevel);
    return v;
}

std::vector<sim::LightRow> clearDay()
{
    return sunDay(95);
}

// A low sky that wanders around the night-to-day threshold's usual place.
std::vector<sim::LightRow> overcastDay()
{
    std::vector<sim::LightRow> v = {{0, kNightLevel}};
    ramp(v, 6 * 3600, 8 * 3600, kNightLevel, 62);
    Weather w(7);
    // The body draws the level before the loop header draws the next step of 4 to 15 minutes.
    // Starting at 08:10 leaves the dawn's end level standing for ten minutes.
    for (int t = 8 * 3600 + 600; t < 17 * 3600; t += 60 * w.between(4, 15)) v.push_back({t, w.between(55, 80)});
    // Dusk starts from 62 whatever level was drawn last, so the curve may jump at 17:00.
    ramp(v, 17 * 3600, 19 * 3600, 62, kNightLevel);
    return v;
}

// A clear morning, then an afternoon of storm cells: dark spells of seconds to minutes between bright gaps.
std::vector<sim::LightRow> stormDay()
{
    std::vector<sim::LightRow> v = {{0, kNightLevel}};
    ramp(v, 5 * 3600 + 1800, 7 * 3600 + 1800, kNightLevel, 90);
    Weather w(11);
    int t = 13 * 3600;
    // The time is tested only at the top, so a pass begun just before 16:30 may still add 150 +
    // 400 seconds. That ends before 16:40, well ahead of the dusk ramp at 17:30, and the rows stay
    // in order.
    while (t < 16 * 3600 + 1800) {
        v.push_back({t, w.between(8, 24)});
        t += w.between(10, 150);
        v.push_back({t, w.between(75, 95)});
        t += w.between(20, 400);
    }
    v.push_back({t, 90});
    ramp(v, 17 * 3600 + 1800, 19 * 3600 + 1800, 90, kNightLevel);
    return v;
}

// A clear day; the night is a lit street just under the usual day-to-night threshold, with headlights that
// sweep the scene for a few seconds now and then in the evening and the early morning.
std::vector<sim::LightRow> streetlightDay()
{
    const int kStreet = 24;
    std::vector<sim::LightRow> v = {{0, kStreet}};
    Weather w(5);
    // The generator is captured by reference, so the evening call goes on with the sequence where
    // the morning call left it. A sweep lasts at most 12 seconds and the next starts at least 120
    // after it began, so its closing row cannot overtake the next sweep.
    auto headlights = [&](int p_nFrom, int p_nTo, int p_nBase) {
        for (int t = p_nFrom + w.between(60, 600); t < p_nTo; t += w.between(120, 900)) {
            v.push_back({t, w.between(75, 95)});
            v.push_back({t + w.between(2, 12), p_nBase});
        }
    };
    headlights(0, 5 * 3600, kStreet);
    ramp(v, 5 * 3600 + 1800, 7 * 3600 + 1800, kStreet, 95);
    ramp(v, 17 * 3600 + 1800, 19 * 3600 + 1800, 95, kStreet);
    // Stopping 900 seconds before midnight keeps the closing row of the last sweep inside the day.
    headlights(19 * 3600 + 1800, kDay - 900, kStreet);
    return v;
}

// The table holds functions, not rows, so a curve is built only when asked for. Its order is the
// order of builtinCurveNames.
const std::vector<std::pair<std::string, std::function<std::vector<sim::LightRow>()>>>& builtins()
{
    static const std::vector<std::pair<std::string, std::function<std::vector<sim::LightRow>()>>> s_vec = {
        {"clear", clearDay},
        {"overcast", overcastDay},
        {"storm", stormDay},
        {"streetlight", streetlightDay},
    };
    return s_vec;
}

// The carriage return is among the blanks because getline splits only at the line feed, so rows of
// a CRLF text still carry it.
std::string trimmed(const std::string& p_str)
{
    const size_t a = p_str.find_first_not_of(" \t\r");
    if (std::string::npos == a) return "";
    const size_t b = p_str.find_last_not_of(" \t\r");
    return p_str.substr(a, b - a + 1);
}

// Only digits pass, so signs and inner blanks are refused, and six digits at most keep stoi from
// overflowing. p_nOut is also written when the number is out of range: use it only after true.
bool wholeNumber(const std::string& p_str, int p_nLow, int p_nHigh, int& p_nOut)
{
    if (p_str.empty() || p_str.size() > 6) return false;
    for (char c : p_str)
        if (c < '0' || c > '9') return false;
    p_nOut = std::stoi(p_str);
    return p_nOut >= p_nLow && p_nOut <= p_nHigh;
}

std::string twoDigits(long long p_n)
{
    char sz[24];
    snprintf(sz, sizeof(sz), "%02lld", p_n);
    return sz;
}

}  // namespace

const std::vector<std::string>& builtinCurveNames()
{
    static const std::vector<std::string> s_vec = [] {
        std::vector<std::string> v;
        for (const auto& b : builtins()) v.push_back(b.first);
        return v;
    }();
    return s_vec;
}

int parseTimeOfDay(const std::string& p_strText)
{
    std::vector<std::string> vecParts;
    std::stringstream ss(p_strText);
    std::string strPart;
    while (std::getline(ss, strPart, ':')) vecParts.push_back(strPart);
    // getline yields no empty last part, so "12:30:" would pass as two parts without the test of
    // the last character. An empty text has no parts and returns before back() is reached.
    if ((2 != vecParts.size() && 3 != vecParts.size()) || ':' == p_strText.back()) return -1;
    int h = 0, m = 0, s = 0;
    if (2 != vecParts[0].size() && 1 != vecParts[0].size()) return -1;
    if (!wholeNumber(vecParts[0], 0, 23, h) || 2 != vecParts[1].size() || !wholeNumber(vecParts[1], 0, 59, m))
        return -1;
    if (3 == vecParts.size() && (2 != vecParts[2].size() || !wholeNumber(vecParts[2], 0, 59, s))) return -1;
    // "7:05" gives 7 * 3600 + 5 * 60 = 25500.
    return h * 3600 + m * 60 + s;
}

// Expects a second that is not negative. 90061 is one day and 3661 seconds, so it reads "d2
// 01:01:01".
std::string runTimeText(long long p_nSecond)
{
    const long long nOfDay = p_nSecond % kDay;
    return "d" + std::to_string(p_nSecond / kDay + 1) + " " + twoDigits(nOfDay / 3600) + ":" +
           twoDigits(nOfDay / 60 % 60) + ":" + twoDigits(nOfDay % 60);
}

std::vector<sim::LightRow> parseCurveCsv(const std::string& p_strText, const std::string& p_strWhere)
{
    std::vector<sim::LightRow> vecRows;
    std::stringstream ss(p_strText);
    std::string strLine;
    int nLine = 0;
    // Only builds the error; the caller throws it. nLine is captured by reference, so the message
    // carries the line being read, with blank and comment lines counted.
    auto bad = [&](const std::string& p_strWhy) {
        return usageError(p_strWhere + ":" + std::to_string(nLine) + ": " + p_strWhy);
    };
    while (std::getline(ss, strLine)) {
        ++nLine;
        const std::string strRow = trimmed(strLine);
        if (strRow.empty() || '#' == strRow[0]) continue;
        const size_t nComma = strRow.find(',');
        if (std::string::npos == nComma) throw bad("'" + strRow + "' is no row: a row is HH:MM[:SS],LEVEL");
        const std::string strTime = trimmed(strRow.substr(0, nComma));
        // All text after the first comma is the level, so a row with a third column fails the
        // number check.
        const std::string strLevel = trimmed(strRow.substr(nComma + 1));
        const int nSecond = parseTimeOfDay(strTime);
        if (nSecond < 0) throw bad("'" + strTime + "' is no time of day: write HH:MM or HH:MM:SS, 00:00 to 23:59:59");
        int nLevel = 0;
        if (!wholeNumber(strLevel, 0, 100, nLevel))
            throw bad("level '" + strLevel + "' is not a whole number from 0 (dark) to 100 (bright)");
        // Equal times are refused too, which keeps the seconds strictly rising. substr(3) drops
        // the "d1 " of runTimeText: a second of the day always falls on day 1.
        if (!vecRows.empty() && nSecond <= vecRows.back().second)
            throw bad(strTime + " does not come after the row before it (" +
                      runTimeText(vecRows.back().second).substr(3) + "): rows go in time order, one per moment");
        vecRows.push_back({nSecond, nLevel});
    }
    if (vecRows.empty()) throw usageError(p_strWhere + ": no rows: a curve needs at least one HH:MM[:SS],LEVEL row");
    return vecRows;
}

LightCurve loadCurve(const std::string& p_strNameOrFile)
{
    // A built-in name wins over a file of the same name; such a file can be reached as "./clear".
    for (const auto& b : builtins())
        if (b.first == p_strNameOrFile) return {b.first, b.second()};
    // Only a regular file: a FIFO would hold the run until something writes to it, and a directory has no rows.
    std::error_code ec;
    // The error_code form does not throw. A path that does not exist passes the next check and
    // gets the message of the failed open, which lists the built-in names.
    const fs::file_status stStatus = fs::status(p_strNameOrFile, ec);
    if (fs::exists(stStatus) && !fs::is_regular_file(stStatus))
        throw usageError("curve '" + p_strNameOrFile + "' is " +
                         (fs::is_directory(stStatus) ? "a directory" : "no regular file") +
                         ", not a file of HH:MM[:SS],LEVEL rows");
    std::ifstream in(p_strNameOrFile, std::ios::binary);
    if (!in) {
        std::string strNames;
        for (const std::string& n : builtinCurveNames()) strNames += (strNames.empty() ? "" : ", ") + n;
        throw usageError("curve '" + p_strNameOrFile + "' is neither a built-in one (" + strNames +
                         ") nor a readable file");
    }
    std::string strText;
    char buf[65536];
    // The last, short read sets the stream's fail state but still delivers bytes, hence the gcount
    // test. Checking the size after each block bounds the memory used even if the file grows
    // meanwhile.
    while (in.read(buf, sizeof(buf)) || in.gcount() > 0) {
        strText.append(buf, static_cast<size_t>(in.gcount()));
        if (strText.size() > kLargestCurveFile)
            throw usageError(p_strNameOrFile + ": larger than " + std::to_string(kLargestCurveFile >> 20) +
                             " MiB, too large for a curve of one day");
    }
    return {p_strNameOrFile, parseCurveCsv(strText, p_strNameOrFile)};
}

int curveLevel(const std::vector<sim::LightRow>& p_vecRows, int p_nSecondOfDay)
{
    if (p_vecRows.empty()) return 0;
    // Before the first row the level is still that of the evening before: with rows 06:00,50 and
    // 20:00,5 the level at 03:00 is 5.
    int nLevel = p_vecRows.back().level;
    for (const sim::LightRow& r : p_vecRows) {
        if (r.second > p_nSecondOfDay) break;
        nLevel = r.level;
    }
    return nLevel;
}

}  // namespace sensorctl
