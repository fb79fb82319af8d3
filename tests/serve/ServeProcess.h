// A `sensorctl serve` of one profile on a free loopback port, on a kept flash root of its own, with an HTTP
// client for it. Stopping sends SIGTERM, as a user's Ctrl-C would, and reports how the process ended.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ISensorController.h"

namespace servetest {

struct Answer {
    int status = 0;  // 0 when no answer came
    nlohmann::json body;
};

class ServeProcess {
public:
    // With p_bKeptRoot the flash root is a directory of the test's (--root); otherwise serve makes a temporary
    // one, in a temporary directory of the test's own (TMPDIR), so that its removal can be seen. With
    // p_bOrdinaryUser a test run as root starts serve without the capabilities that pass over file permissions,
    // so that the permissions a test takes away hold for it.
    explicit ServeProcess(const std::string& p_strProfile, bool p_bKeptRoot = true, bool p_bOrdinaryUser = false);
    ~ServeProcess();  // stops the server if still running and removes the flash root

    const std::string& url() const { return m_strUrl; }
    const std::string& root() const { return m_strRoot; }
    int port() const { return m_nPort; }
    pid_t pid() const { return m_nPid; }
    // A line of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when unreadable.
    long memoryKib(const std::string& p_strField) const;

    Answer get(const std::string& p_strPath) { return sendRaw("GET", p_strPath, ""); }
    Answer post(const std::string& p_strPath) { return sendRaw("POST", p_strPath, ""); }
    Answer send(const std::string& p_strMethod, const std::string& p_strPath, const nlohmann::json& p_objBody)
    {
        return sendRaw(p_strMethod, p_strPath, p_objBody.dump());
    }
    // The body as given, JSON or not.
    Answer sendRaw(const std::string& p_strMethod, const std::string& p_strPath, const std::string& p_strBody);

    // The signal (SIGTERM as a user's kill, SIGINT as Ctrl-C), then the exit status (-1 when it had to be
    // killed after 10 s, or ended by a signal).
    int stop(int p_nSignal = SIGTERM);

    // The records of a scheme file in the flash root, empty when it is missing.
    std::vector<KeyVal> schemeFile(int p_nChannel, int p_nScheme) const;

private:
    std::string m_strRoot;
    std::string m_strUrl;
    int m_nPort = 0;
    pid_t m_nPid = -1;
};

// A sensorctl run to its end: exit status and standard error (standard output is dropped).
struct CommandResult {
    int nExit = -1;
    std::string strStderr;
};
CommandResult runSensorctl(const std::vector<std::string>& p_vecArgs);

// The value of a key in records, -1 when absent.
long valueOf(const std::vector<KeyVal>& p_vecRecords, u32 p_nKey);

}  // namespace servetest
