/*
 * Turns a failed controller call into a sentence by looking at what the simulation recorded while
 * it ran. A CallWatch has to be made before the call; afterwards it is handed to the function for
 * that kind of call, which tries the possible causes in a fixed order and ends with a general
 * sentence when none is recorded. The ISP log is searched from the watch's mark, while file and
 * command failures are single last values that the watch clears when it is made.
 */
#include "core/Causes.h"

#include <cstring>

#include "core/Keys.h"
#include "core/Traffic.h"
#include "sim/Sim.h"

namespace sensorctl {

namespace {

// One flush result whose number alone tells the cause, with no need to ask the watch.
struct FlushCode {
    int nResult;
    const char* szWords;
};

// The schedule window check of flush: start and end are hour * 100 + minute of records 1 to 4.
const FlushCode kFlushCodes[] = {
    {505, "the scheme's start time is after 24:00"},
    {506, "the scheme's end time is after 24:00"},
    {507, "the scheme's start time is not before its end time"},
};

// Counted, not copied: a set marks where its calls begin, and the log holds up to a million calls.
unsigned long long ispCallsSoFar()
{
    return sim::ispCallsMade();
}

}  // namespace

// Clearing the last failures affects more than this object: a second watch made before the first
// is asked wipes the file and command causes the first would have given.
CallWatch::CallWatch(int p_nIspChannel) : m_nIspChannel(p_nIspChannel), m_nMark(ispCallsSoFar())
{
    sim::clearFileFailure();
    sim::clearCommandFailure();
}

std::string CallWatch::ispCause() const
{
    const std::vector<sim::IspCall> vecCalls = sim::ispCalls();
    const unsigned long long nFirst = sim::ispCallsDropped();
    // Entry i of the log is call number nFirst + i, counted like the mark. With 1000 calls dropped
    // and a mark of 1005, entries from index 5 on belong to the watched call, and index 4 ends the
    // search. Going backwards finds the latest failure first; failures of other channels are
    // passed over.
    for (size_t i = vecCalls.size(); i-- > 0;) {
        if (nFirst + i < m_nMark) break;
        const sim::IspCall& stCall = vecCalls[i];
        if (stCall.channel != m_nIspChannel || 0 == stCall.result) continue;
        return "the ISP answered " + std::to_string(stCall.result) + " to " + ispOptionName(stCall.opt) +
               " of command " + ispCommandText(stCall.cmd);
    }
    return "";
}

std::string CallWatch::fileCause() const
{
    const sim::FileFailure stFailure = sim::lastFileFailure();
    if (0 == stFailure.error) return "";
    return "cannot " + stFailure.op + (stFailure.path.empty() ? " a file" : " " + stFailure.path) + ": " +
           strerror(stFailure.error);
}

std::string CallWatch::commandCause() const
{
    const sim::CommandFailure stFailure = sim::lastCommandFailure();
    if (0 == stFailure.status) return "";
    // A command that fails silently is described by its status, since there is no output to quote.
    const std::string strWhy = stFailure.output.empty()
                                   ? "answered " + std::to_string(stFailure.status) + " and said nothing"
                                   : "failed: " + stFailure.output;
    return "the host command \"" + stFailure.command + "\" " + strWhy;
}

// A rule found by the caller wins even over an ISP answer. The last two sentences are conclusions
// by elimination: they are reached only when the log shows no refusal for this channel since the
// mark.
std::string setFailureCause(const CallWatch& p_objWatch, u32 p_nKey, const std::string& p_strRule)
{
    if (!p_strRule.empty()) return p_strRule;
    const std::string strIsp = p_objWatch.ispCause();
    if (!strIsp.empty()) return strIsp;
    if (keyFacts(p_nKey).bVideo) return "the video module refused it";
    return "the controller refused it, though the ISP answered every call with success";
}

std::string revertFailureCause(const CallWatch& p_objWatch)
{
    const std::string strIsp = p_objWatch.ispCause();
    if (!strIsp.empty()) return strIsp;
    const std::string strFile = p_objWatch.fileCause();
    if (!strFile.empty()) return strFile;
    return "the scheme file's values were not all applied, though the ISP answered every call with success";
}

// The window codes are settled from the table, so 505 gives "not saved (505): the scheme's start
// time is after 24:00" whatever the file layer last reported. Only RESULT_NOT_SAVED looks at the
// watch, and the sentence stands without a file cause if none was recorded.
std::string flushFailureCause(int p_nResult, const CallWatch& p_objWatch)
{
    if (0 == p_nResult) return "";
    const std::string strHead = "not saved (" + std::to_string(p_nResult) + "): ";
    for (const FlushCode& stCode : kFlushCodes)
        if (stCode.nResult == p_nResult) return strHead + stCode.szWords;
    if (ISensorController::RESULT_NOT_SAVED == p_nResult) {
        const std::string strFile = p_objWatch.fileCause();
        return strHead + "the scheme did not reach the flash" + (strFile.empty() ? "" : ": " + strFile);
    }
    return strHead + "unknown result";
}

std::string resetFailureCause(int p_nResult, const CallWatch& p_objWatch)
{
    if (0 == p_nResult) return "";
    const std::string strHead = "not reset (" + std::to_string(p_nResult) + "): ";
    if (ISensorController::RESULT_NOT_RESET != p_nResult) return strHead + "unknown result";
    // The files are removed by a host command and written anew by the file layer: whichever failed says why.
    std::string strCause = p_objWatch.fileCause();
    // A file failure hides a command failure, so at most one cause appears in the brackets.
    if (strCause.empty()) strCause = p_objWatch.commandCause();
    return strHead + "the scheme files were not removed and written anew from the factory values" +
           (strCause.empty() ? "" : " (" + strCause + ")") + "; the channel runs on the files it found";
}

}  // namespace sensorctl
