// A temporary flash root that is removed whatever ends the process: normal return, an error unwinding,
// exit(), or SIGINT/SIGTERM/SIGHUP/SIGQUIT/SIGPIPE (the handler removes it with a forked rm and re-raises the signal).
#pragma once

#include <string>

namespace sensorctl {

class TempRoot {
public:
    // Creates sensorctl-XXXXXX under p_strBase (default: $TMPDIR, else /dev/shm, else the system's temporary
    // directory); throws ToolError when it cannot.
    explicit TempRoot(const std::string& p_strBase = "");
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& dir() const { return m_strDir; }

private:
    std::string m_strDir;
};

}  // namespace sensorctl
