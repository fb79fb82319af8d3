// Messages of lint, each "FILE:LINE:COL: error|warning: TEXT" so that editors jump to them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sensorctl {

struct LintMessage {
    std::string strFile;
    int nLine;
    int nColumn;
    bool bError;
    std::string strText;
    std::string text() const;  // the FILE:LINE:COL form
};

class LintReport {
public:
    void error(const std::string& p_strFile, int p_nLine, int p_nColumn, const std::string& p_strText);
    void warning(const std::string& p_strFile, int p_nLine, int p_nColumn, const std::string& p_strText);
    const std::vector<LintMessage>& messages() const { return m_vecMessages; }
    int errors() const;
    int warnings() const;
    // {messages: [{file, line, column, severity, text}], errors, warnings}
    nlohmann::json toJson() const;

private:
    std::vector<LintMessage> m_vecMessages;
};

}  // namespace sensorctl
