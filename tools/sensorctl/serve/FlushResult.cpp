#include "FlushResult.h"

namespace sensorctl::serve {

namespace {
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
}  // namespace

std::string flushRefusal(int p_nResult)
{
    if (0 == p_nResult) return "";
    for (const FlushCode& stCode : kFlushCodes)
        if (stCode.nResult == p_nResult) return "not saved (" + std::to_string(p_nResult) + "): " + stCode.szWords;
    return "not saved (" + std::to_string(p_nResult) + "): unknown result";
}

}  // namespace sensorctl::serve
