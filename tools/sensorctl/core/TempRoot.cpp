#include "core/TempRoot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
// Every signal whose default ends the process and that a handler can catch.
const int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2,
                        SIGALRM, SIGABRT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
// sensorctl-<pid>-XXXXXX: the pid tells a sweep at a later start whether the owner still runs.
const char* const kPrefix = "sensorctl-";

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

// The pid of a temporary root's name, 0 when the name is not one of ours.
pid_t ownerPid(const std::string& p_strName)
{
    if (0 != p_strName.rfind(kPrefix, 0)) return 0;
    const char* szPid = p_strName.c_str() + strlen(kPrefix);
    char* pEnd = nullptr;
    errno = 0;
    const long nPid = strtol(szPid, &pEnd, 10);
    if (0 != errno || pEnd == szPid || nPid <= 0 || '-' != *pEnd || 6 != strlen(pEnd + 1)) return 0;
    return static_cast<pid_t>(nPid);
}

// Temporary roots a killed run (SIGKILL, a power cut) left under p_strBase: only ours by name, only directories
// of this user, only when their pid runs no more and no process holds their lock (another pid namespace may
// reuse the number).
void sweepStale(const std::string& p_strBase)
{
    std::error_code ec;
    for (const auto& objEntry : fs::directory_iterator(p_strBase, ec)) {
        const std::string strName = objEntry.path().filename().string();
        const pid_t nPid = ownerPid(strName);
        if (0 == nPid || getpid() == nPid || 0 == kill(nPid, 0) || ESRCH != errno) continue;
        const int fd = open(objEntry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        const bool bOurs = 0 == fstat(fd, &st) && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
        if (bOurs && 0 == flock(fd, LOCK_EX | LOCK_NB)) {
            std::error_code ecRemove;
            fs::remove_all(objEntry.path(), ecRemove);
        }
        close(fd);
    }
}

}  // namespace

TempRoot::TempRoot(const std::string& p_strBase)
{
    const std::string strBase = p_strBase.empty() ? temporaryBase() : p_strBase;
    sweepStale(strBase);
    const std::string strTemplate =
        (fs::path(strBase) / (kPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    std::vector<char> vecName(strTemplate.begin(), strTemplate.end());
    vecName.push_back('\0');
    if (vecName.size() > sizeof(g_szPending) || nullptr == mkdtemp(vecName.data()))
        throw failure("cannot create a temporary flash root under " + fs::path(strTemplate).parent_path().string() +
                      ": " + strerror(errno));
    m_strDir = vecName.data();
    // Held while the process lives, released by the kernel however it ends: a sweep never takes a live root.
    m_nLock = open(m_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_nLock >= 0) flock(m_nLock, LOCK_EX | LOCK_NB);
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
    if (m_nLock >= 0) close(m_nLock);
}

}  // namespace sensorctl
