// A temporary flash root that is removed whatever ends the process: normal return, an error unwinding,
// exit(), or any catchable signal that ends it (SIGINT, SIGTERM, SIGUSR1, SIGABRT, ...: the handler removes it
// with a forked rm and re-raises the signal). What SIGKILL leaves is swept when the next temporary root is made.
#pragma once

#include <string>

namespace sensorctl {

class TempRoot {
public:
    // Removes stale roots of this user's killed runs, then creates sensorctl-PID-XXXXXX under p_strBase
    // (default: $TMPDIR, else /dev/shm, else the system's temporary directory); throws ToolError when it cannot.
    explicit TempRoot(const std::string& p_strBase = "");
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& dir() const { return m_strDir; }

private:
    std::string m_strDir;
    int m_nLock = -1;  // the directory itself, flock'ed while we live
};

}  // namespace sensorctl
