/*
 * Turns recorded ISP calls and video-module notices into text lines and JSON objects. Command
 * numbers get their names by a search of the key catalogue, and a number without a name is still
 * shown on its own. The text and JSON forms read the same record fields, while takeIspCalls hands
 * over the recorded calls and empties the record.
 */
#include "core/Traffic.h"

#include "ia_ioctrl.h"
#include "SensorKeyInfo.h"
#include "core/Keys.h"

namespace sensorctl {

namespace {

// Indexed by the option number of an ISP call, so the order of the names is part of their meaning.
const char* const kOptionNames[] = {"set", "get", "range", "correct", "status"};

// The constant of an ISP command as the key catalogue names it; "" for commands no key sends.
std::string ispCommandName(int p_nCmd)
{
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    // The first row with this command and a non-null constant wins, so when several keys share a
    // command, catalogue order decides which name is shown.
    for (size_t i = 0; i < nRows; ++i)
        if (static_cast<int>(pRows[i].nIspCmd) == p_nCmd && nullptr != pRows[i].szIspCmdName)
            return pRows[i].szIspCmdName;
    return "";
}

std::string numberAndName(int p_nNumber, const std::string& p_strName)
{
    return std::to_string(p_nNumber) + (p_strName.empty() ? "" : " " + p_strName);
}

}  // namespace

std::string ispOptionName(int p_nOpt)
{
    // Both bounds are checked because the number comes straight from the call: 4 gives "status", 5
    // gives "opt5" and -1 gives "opt-1".
    if (p_nOpt >= 0 && p_nOpt < static_cast<int>(sizeof(kOptionNames) / sizeof(kOptionNames[0])))
        return kOptionNames[p_nOpt];
    return "opt" + std::to_string(p_nOpt);
}

std::string ispCommandText(int p_nCmd)
{
    const std::string strName = ispCommandName(p_nCmd);
    return std::to_string(p_nCmd) + (strName.empty() ? "" : " (" + strName + ")");
}

std::string ispCallText(const sim::IspCall& p_stCall)
{
    return "ch" + std::to_string(p_stCall.channel + 1) + " " + ispOptionName(p_stCall.opt) + " " +
           numberAndName(p_stCall.cmd, ispCommandName(p_stCall.cmd)) + " = " + std::to_string(p_stCall.value()) +
           " -> " + std::to_string(p_stCall.result);
}

nlohmann::json ispCallJson(const sim::IspCall& p_stCall)
{
    // Unlike the text line, opt stays a number here, and name is present but empty when no key
    // sends the command.
    return {{"channel", p_stCall.channel + 1},
            {"cmd", p_stCall.cmd},
            {"name", ispCommandName(p_stCall.cmd)},
            {"opt", p_stCall.opt},
            {"value", p_stCall.value()},
            {"result", p_stCall.result}};
}

std::string noticeText(const sim::VideoModule::Notice& p_stNotice)
{
    // The notice's channel is printed as it stands, whereas ispCallText adds 1 to the channel of a
    // call.
    return "ch" + std::to_string(p_stNotice.channel) + " notice " +
           numberAndName(p_stNotice.key, keyFacts(static_cast<u32>(p_stNotice.key)).strName) + " = " +
           std::to_string(p_stNotice.value);
}

nlohmann::json noticeJson(const sim::VideoModule::Notice& p_stNotice)
{
    return {{"channel", p_stNotice.channel},
            {"key", p_stNotice.key},
            {"name", keyName(static_cast<u32>(p_stNotice.key))},
            {"value", p_stNotice.value}};
}

std::vector<sim::IspCall> takeIspCalls()
{
    // Taken before the clear, so the caller keeps its own list and a second call returns only what
    // was recorded in between.
    std::vector<sim::IspCall> vecCalls = sim::ispCalls();
    sim::clearIspCalls();
    return vecCalls;
}

}  // namespace sensorctl
