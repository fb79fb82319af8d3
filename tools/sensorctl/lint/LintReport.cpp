/*
 * Collects lint findings in the order they are reported and gives them out as text lines or as one
 * JSON object. Errors and warnings share a single vector and differ only in a flag. The counts are
 * worked out from that vector on every call, so they cannot drift from the messages.
 */
#include "lint/LintReport.h"

#include <algorithm>

namespace sensorctl {

std::string LintMessage::text() const
{
    return strFile + ":" + std::to_string(nLine) + ":" + std::to_string(nColumn) + ": " +
           (bError ? "error" : "warning") + ": " + strText;
}

void LintReport::error(const std::string& p_strFile, int p_nLine, int p_nColumn, const std::string& p_strText)
{
    m_vecMessages.push_back({p_strFile, p_nLine, p_nColumn, true, p_strText});
}

void LintReport::warning(const std::string& p_strFile, int p_nLine, int p_nColumn, const std::string& p_strText)
{
    m_vecMessages.push_back({p_strFile, p_nLine, p_nColumn, false, p_strText});
}

int LintReport::errors() const
{
    return static_cast<int>(
        std::count_if(m_vecMessages.begin(), m_vecMessages.end(), [](const LintMessage& m) { return m.bError; }));
}

int LintReport::warnings() const
{
    // Whatever is not an error counts as a warning: 5 messages with 2 errors give 3.
    return static_cast<int>(m_vecMessages.size()) - errors();
}

nlohmann::json LintReport::toJson() const
{
    nlohmann::json jMessages = nlohmann::json::array();
    for (const LintMessage& m : m_vecMessages)
        jMessages.push_back({{"file", m.strFile},
                             {"line", m.nLine},
                             {"column", m.nColumn},
                             {"severity", m.bError ? "error" : "warning"},
                             {"text", m.strText}});
    return {{"messages", jMessages}, {"errors", errors()}, {"warnings", warnings()}};
}

}  // namespace sensorctl
