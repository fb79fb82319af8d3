// Exit statuses of sensorctl and the error that carries one up to main or to the shell's line loop.
#pragma once

#include <stdexcept>
#include <string>

#include "core/VisibleText.h"

namespace sensorctl {

enum ExitCode {
    kExitOk = 0,
    kExitFailed = 1,  // a command ran and something it did failed (or lint found errors)
    kExitUsage = 2,   // the request itself is wrong: option, profile, channel, key or value
};

// One line for the user (without the "sensorctl: " prefix) and the exit status it ends with.
class ToolError : public std::runtime_error {
public:
    // what() is a C string: a NUL of the user's text would end the line there, so it is kept visible.
    ToolError(int p_nExit, const std::string& p_strMessage)
        : std::runtime_error(visibleText(p_strMessage)), m_nExit(p_nExit)
    {
    }
    int exitCode() const { return m_nExit; }

private:
    int m_nExit;
};

inline ToolError usageError(const std::string& p_strMessage)
{
    return ToolError(kExitUsage, p_strMessage);
}
inline ToolError failure(const std::string& p_strMessage)
{
    return ToolError(kExitFailed, p_strMessage);
}

}  // namespace sensorctl
