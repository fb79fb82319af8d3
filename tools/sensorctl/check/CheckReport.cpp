/*
 * Renders a finished check report either as an aligned text table per channel or as JSON. The
 * table side turns each row into a Line of ready strings, measures the columns over all lines and
 * only then pads them; the JSON side nests channels, rows and findings and keeps numbers as
 * numbers. Both take their totals from the channel's count() and their wording from summaryLine,
 * so the two forms agree. The report itself is only read.
 */
#include "check/CheckReport.h"

#include <algorithm>
#include <cstdio>

#include "core/Profile.h"

namespace sensorctl {
namespace check {

namespace {

// Text that already fills the column is returned whole; without this test the unsigned subtraction
// below would wrap to a huge length. Width is counted in bytes.
std::string cell(const std::string& p_str, size_t p_nWidth)
{
    if (p_str.size() >= p_nWidth) return p_str;
    return p_str + std::string(p_nWidth - p_str.size(), ' ');
}

// Gives the first problem as "check: reason", or an empty string when firstProblem returns null.
std::string problemText(const Row& p_objRow)
{
    const Finding* f = p_objRow.firstProblem();
    return f ? f->strCheck + ": " + f->strReason : "";
}

// One table row as finished text. The first six strings are padded to a column width; strProblem
// comes last and needs no padding.
struct Line {
    std::string strVerdict, strKey, strName, strLabel, strPassed, strOutOfRange, strProblem;
};

Line lineOf(const Row& r)
{
    // The values follow the order of Line's members, so both must change together. Key 0 stands
    // for a row without a key and prints as "-"; three passes among four findings print as "3/4".
    return {verdictName(r.verdict()),
            r.nKey ? std::to_string(r.nKey) : "-",
            r.strName,
            r.strLabel,
            std::to_string(r.passed()) + "/" + std::to_string(r.vecFindings.size()),
            r.strOutOfRange,
            problemText(r)};
}

nlohmann::json rowJson(const Row& r)
{
    nlohmann::json j;
    // Left out for rows without a key, so a reader must treat it as optional, like out_of_range
    // and first_problem.
    if (r.nKey) j["key"] = r.nKey;
    j["name"] = r.strName;
    j["label"] = r.strLabel;
    j["verdict"] = verdictName(r.verdict());
    j["passed"] = r.passed();
    if (!r.strOutOfRange.empty()) j["out_of_range"] = r.strOutOfRange;
    const Finding* f = r.firstProblem();
    if (f) j["first_problem"] = f->strCheck + ": " + f->strReason;
    // Created as an array explicitly, so a row without findings gives [] and not null.
    nlohmann::json a = nlohmann::json::array();
    for (const Finding& x : r.vecFindings)
        a.push_back({{"check", x.strCheck}, {"verdict", verdictName(x.eVerdict)}, {"reason", x.strReason}});
    j["results"] = a;
    return j;
}

}  // namespace

std::string summaryLine(const ChannelReport& p_objChannel)
{
    return std::to_string(p_objChannel.count(Verdict::Pass)) + " passed, " +
           std::to_string(p_objChannel.count(Verdict::Warn)) + " warnings, " +
           std::to_string(p_objChannel.count(Verdict::Fail)) + " failed";
}

std::string reportText(const CheckReport& p_objReport)
{
    std::string out;
    for (const ChannelReport& ch : p_objReport.vecChannels) {
        // May be null for a type without a name; the heading then shows the number alone.
        const char* szType = deviceTypeName(p_objReport.nDeviceType);
        out += "channel " + std::to_string(ch.nChannel) + " of " + p_objReport.strProfile + " (device type " +
               std::to_string(p_objReport.nDeviceType) + (szType ? std::string(", ") + szType : std::string()) + ")\n";
        std::vector<Line> lines;
        // The headings are a line like the others, so a column is never narrower than its title.
        lines.push_back({"result", "key", "name", "label", "passed", "out of range", "first failure"});
        for (const Row& r : ch.vecChannelRows) lines.push_back(lineOf(r));
        for (const Row& r : ch.vecKeyRows) lines.push_back(lineOf(r));
        size_t w[6] = {0, 0, 0, 0, 0, 0};
        for (const Line& l : lines) {
            w[0] = std::max(w[0], l.strVerdict.size());
            w[1] = std::max(w[1], l.strKey.size());
            w[2] = std::max(w[2], l.strName.size());
            w[3] = std::max(w[3], l.strLabel.size());
            w[4] = std::max(w[4], l.strPassed.size());
            w[5] = std::max(w[5], l.strOutOfRange.size());
        }
        // Padding needs the final widths, hence a second pass. Blanks at the end of a line are
        // stripped afterwards, as a row without a problem would otherwise end in padding.
        for (const Line& l : lines) {
            std::string s = "  " + cell(l.strVerdict, w[0]) + "  " + cell(l.strKey, w[1]) + "  " +
                            cell(l.strName, w[2]) + "  " + cell(l.strLabel, w[3]) + "  " + cell(l.strPassed, w[4]) +
                            "  " + cell(l.strOutOfRange, w[5]) + "  " + l.strProblem;
            while (!s.empty() && ' ' == s.back()) s.pop_back();
            out += s + "\n";
        }
        out += "channel " + std::to_string(ch.nChannel) + ": " + summaryLine(ch) + "\n";
    }
    return out;
}

nlohmann::json reportJson(const CheckReport& p_objReport)
{
    nlohmann::json j;
    j["profile"] = p_objReport.strProfile;
    j["device_type"] = p_objReport.nDeviceType;
    j["failed"] = p_objReport.failed();
    j["seconds"] = p_objReport.dSeconds;
    nlohmann::json chans = nlohmann::json::array();
    for (const ChannelReport& ch : p_objReport.vecChannels) {
        nlohmann::json c;
        c["channel"] = ch.nChannel;
        c["passed"] = ch.count(Verdict::Pass);
        c["warnings"] = ch.count(Verdict::Warn);
        c["failed"] = ch.count(Verdict::Fail);
        c["summary"] = summaryLine(ch);
        // Channel checks and key rows use the same row format but stay in separate arrays, whereas
        // the table lists them one after the other.
        nlohmann::json rows = nlohmann::json::array();
        for (const Row& r : ch.vecChannelRows) rows.push_back(rowJson(r));
        c["channel_checks"] = rows;
        nlohmann::json keys = nlohmann::json::array();
        for (const Row& r : ch.vecKeyRows) keys.push_back(rowJson(r));
        c["keys"] = keys;
        chans.push_back(c);
    }
    j["channels"] = chans;
    return j;
}

}  // namespace check
}  // namespace sensorctl
