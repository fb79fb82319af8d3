#include "core/TempRoot.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/ExitCodes.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// The one pending temporary root, prepared for removal from a signal handler: fixed argv, no allocation there.
char g_szPending[4096];
volatile sig_atomic_t g_bPending = 0;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void removePendingFromSignal()
{
    if (!g_bPending) return;
    char szRm[] = "/bin/rm";
    char szFlags[] = "-rf";
    char szEnd[] = "--";
    char* argv[] = {szRm, szFlags, szEnd, g_szPending, nullptr};
    // vfork, not fork: glibc's fork takes the allocator's locks first, and a signal that lands inside malloc
    // would wait on them for ever; the child only execs.
    const pid_t pid = vfork();
    if (0 == pid) {
        execv(szRm, argv);
        _exit(127);
    }
    if (pid > 0) {
        int nStatus = 0;
        while (waitpid(pid, &nStatus, 0) < 0 && EINTR == errno) {
        }
    }
    g_bPending = 0;
}

void onSignal(int p_nSignal)
{
    removePendingFromSignal();
    signal(p_nSignal, SIG_DFL);
    raise(p_nSignal);
}

void onExit()
{
    if (!g_bPending) return;
    std::error_code ec;
    fs::remove_all(g_szPending, ec);
    g_bPending = 0;
}

void installHandlers()
{
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    s_bInstalled = true;
    atexit(onExit);
    for (int nSignal : kSignals) {
        struct sigaction stAction;
        memset(&stAction, 0, sizeof(stAction));
        stAction.sa_handler = onSignal;
        sigemptyset(&stAction.sa_mask);
        sigaction(nSignal, &stAction, nullptr);
    }
}

// $TMPDIR when set; else memory-backed /dev/shm, where the camera's power-cut-safe writes (each with its sync)
// cost nothing; else the system's temporary directory.
std::string temporaryBase()
{
    if (const char* szDir = getenv("TMPDIR"); nullptr != szDir && '\0' != *szDir) return szDir;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && 0 == access("/dev/shm", W_OK | X_OK)) return "/dev/shm";
    const fs::path objDir = fs::temp_directory_path(ec);
    return ec ? std::string("/tmp") : objDir.string();
}

}  // namespace

TempRoot::TempRoot(const std::string& p_strBase)
{
    const std::string strTemplate =
        (fs::path(p_strBase.empty() ? temporaryBase() : p_strBase) / "sensorctl-XXXXXX").string();
    std::vector<char> vecName(strTemplate.begin(), strTemplate.end());
    vecName.push_back('\0');
    if (vecName.size() > sizeof(g_szPending) || nullptr == mkdtemp(vecName.data()))
        throw failure("cannot create a temporary flash root under " + fs::path(strTemplate).parent_path().string() +
                      ": " + strerror(errno));
    m_strDir = vecName.data();
    installHandlers();
    // Signals wait while the pending name is written.
    sigset_t stBlock, stOld;
    sigemptyset(&stBlock);
    for (int nSignal : kSignals) sigaddset(&stBlock, nSignal);
    sigprocmask(SIG_BLOCK, &stBlock, &stOld);
    memcpy(g_szPending, m_strDir.c_str(), m_strDir.size() + 1);
    g_bPending = 1;
    sigprocmask(SIG_SETMASK, &stOld, nullptr);
}

TempRoot::~TempRoot()
{
    std::error_code ec;
    fs::remove_all(m_strDir, ec);
    g_bPending = 0;
}

}  // namespace sensorctl
