/*
 * Collects the results of single checks and condenses them level by level. A Row keeps findings in
 * the order they were added and answers with the worst of them, a ChannelReport tallies its rows
 * by that answer, and a CheckReport fails once one channel counts a failing row. Warnings alone do
 * not fail the report.
 */
#include "check/CheckResult.h"

namespace sensorctl {
namespace check {

const char* verdictName(Verdict p_eVerdict)
{
    switch (p_eVerdict) {
        case Verdict::Pass:
            return "PASS";
        case Verdict::Warn:
            return "WARN";
        case Verdict::Fail:
            return "FAIL";
    }
    return "FAIL";
}

void Row::pass(const std::string& p_strCheck, const std::string& p_strReason)
{
    vecFindings.push_back({p_strCheck, Verdict::Pass, p_strReason});
}

void Row::warn(const std::string& p_strCheck, const std::string& p_strReason)
{
    vecFindings.push_back({p_strCheck, Verdict::Warn, p_strReason});
}

void Row::fail(const std::string& p_strCheck, const std::string& p_strReason)
{
    vecFindings.push_back({p_strCheck, Verdict::Fail, p_strReason});
}

Verdict Row::verdict() const
{
    // Relies on the enum order Pass, Warn, Fail: a later enumerator counts as worse.
    Verdict eWorst = Verdict::Pass;
    for (const Finding& f : vecFindings)
        if (static_cast<int>(f.eVerdict) > static_cast<int>(eWorst)) eWorst = f.eVerdict;
    return eWorst;
}

int Row::passed() const
{
    int n = 0;
    for (const Finding& f : vecFindings)
        if (Verdict::Pass == f.eVerdict) ++n;
    return n;
}

const Finding* Row::firstProblem() const
{
    // Two passes, so a failure added after a warning still comes first. The pointer refers into
    // vecFindings and does not survive adding findings.
    for (const Finding& f : vecFindings)
        if (Verdict::Fail == f.eVerdict) return &f;
    for (const Finding& f : vecFindings)
        if (Verdict::Warn == f.eVerdict) return &f;
    return nullptr;
}

int ChannelReport::count(Verdict p_eVerdict) const
{
    int n = 0;
    for (const Row& r : vecChannelRows)
        if (r.verdict() == p_eVerdict) ++n;
    for (const Row& r : vecKeyRows)
        if (r.verdict() == p_eVerdict) ++n;
    return n;
}

bool CheckReport::failed() const
{
    for (const ChannelReport& c : vecChannels)
        if (c.count(Verdict::Fail)) return true;
    return false;
}

}  // namespace check
}  // namespace sensorctl
