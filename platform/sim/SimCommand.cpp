// sy_system: records each host command as passed and runs it with /bin/sh inside the flash root; its output
// is kept, not shown, for the tools to tell why it failed.
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "HostSystem.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {
std::mutex g_objCommandLock;
std::vector<std::string> g_vecCommands;

// Characters after which a '/' starts a path word in a shell command.
bool isWordStart(const std::string& cmd, size_t pos)
{
    if (0 == pos) return true;
    return nullptr != strchr(" \t\n;&|()<>='\"`", cmd[pos - 1]);
}

bool isPathBoundary(char c)
{
    return '\0' == c || nullptr != strchr("/ \t\n;&|()<>'\"`", c);
}

// A command that could name something outside the root: a ".." step, a home directory, a variable.
bool mayEscapeRoot(const std::string& cmd)
{
    for (size_t i = 0; i < cmd.size(); ++i) {
        if ('.' == cmd[i] && i + 1 < cmd.size() && '.' == cmd[i + 1]) {
            bool bStepStart = isWordStart(cmd, i) || '/' == cmd[i - 1];
            if (bStepStart && isPathBoundary(i + 2 < cmd.size() ? cmd[i + 2] : '\0')) return true;
        }
        if ('~' == cmd[i] && isWordStart(cmd, i)) return true;
        if ('$' == cmd[i] && !(i + 1 < cmd.size() && '(' == cmd[i + 1])) return true;
    }
    return false;
}

// Whether a path word of the command reaches a symbolic link in the root, at any step of it (glob steps
// expanded as the shell would): the shell follows links, and one planted in the root leads out of it.
bool reachesLink(const std::string& cmd, const std::string& root)
{
    for (size_t i = 0; i < cmd.size(); ++i) {
        if ('/' != cmd[i] || !isWordStart(cmd, i)) continue;
        size_t end = i;
        while (end < cmd.size() && nullptr == strchr(" \t\n;&|()<>'\"`", cmd[end])) ++end;
        const std::string word = cmd.substr(i, end - i);
        std::vector<std::string> vecAt = {root};
        for (size_t from = 1; from < word.size() && !vecAt.empty();) {
            size_t slash = word.find('/', from);
            if (std::string::npos == slash) slash = word.size();
            const std::string step = word.substr(from, slash - from);
            from = slash + 1;
            if (step.empty() || "." == step) continue;
            std::vector<std::string> vecNext;
            for (const std::string& at : vecAt) {
                glob_t stGlob;
                memset(&stGlob, 0, sizeof(stGlob));
                // GLOB_NOCHECK: a step without glob characters comes back as itself.
                if (0 != glob((at + "/" + step).c_str(), GLOB_NOSORT | GLOB_NOCHECK | GLOB_PERIOD, nullptr, &stGlob))
                    continue;
                for (size_t n = 0; n < stGlob.gl_pathc; ++n) {
                    struct stat st;
                    if (0 != lstat(stGlob.gl_pathv[n], &st)) continue;
                    if (S_ISLNK(st.st_mode)) {
                        globfree(&stGlob);
                        return true;
                    }
                    vecNext.push_back(stGlob.gl_pathv[n]);
                }
                globfree(&stGlob);
            }
            vecAt.swap(vecNext);
        }
        i = end;
    }
    return false;
}

// Where a character of a command stands for the shell: bare, inside '...' or inside "...".
enum QuoteState { kBare, kSingle, kDouble };

// The root as text that the shell takes literally where it is spliced, whatever it holds (blanks, quotes, $,
// newlines, glob characters), so that a root never changes what a command does.
std::string quotedRoot(const std::string& root, QuoteState eState)
{
    std::string out;
    if (kBare == eState) out += '\'';
    for (char c : root) {
        if (kDouble == eState && nullptr != strchr("\\\"$`", c))
            out += '\\';
        else if (kDouble != eState && '\'' == c) {
            out += "'\\''";
            continue;
        }
        out += c;
    }
    if (kBare == eState) out += '\'';
    return out;
}

// Every word that starts with '/' gets the root in front, quoted for where it stands; globs after it stay
// bare, so they expand inside the root.
std::string rootCommand(const std::string& cmd, const std::string& root)
{
    std::string out;
    out.reserve(cmd.size() + root.size() * 4);
    static const std::string s_strNull = "/dev/null";  // the usual redirection target stays the real one
    QuoteState eState = kBare;
    for (size_t i = 0; i < cmd.size(); ++i) {
        const char c = cmd[i];
        if ('/' == c && isWordStart(cmd, i)) {
            size_t end = i + s_strNull.size();
            bool bNull = 0 == cmd.compare(i, s_strNull.size(), s_strNull) &&
                         (end == cmd.size() || nullptr != strchr(" \t\n;&|()<>'\"`", cmd[end]));
            if (!bNull) out += quotedRoot(root, eState);
        }
        out += c;
        if ('\\' == c && kSingle != eState && i + 1 < cmd.size()) {
            out += cmd[++i];  // an escaped character changes no quoting
            continue;
        }
        if ('\'' == c && kDouble != eState) eState = kBare == eState ? kSingle : kBare;
        if ('"' == c && kSingle != eState) eState = kBare == eState ? kDouble : kBare;
    }
    return out;
}

enum WaitResult { kExited, kTimedOut, kWaitFailed };

// The start of a command's output, kept to tell why it failed; the rest is read and dropped so that a talkative
// command never blocks on a full pipe.
constexpr size_t kKeptOutput = 512;

// Reads what the pipe holds now without blocking; false once the writers are gone (or it fails).
bool drainOutput(int p_nFd, std::string& p_strOut)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(p_nFd, buf, sizeof(buf));
        if (n > 0) {
            if (p_strOut.size() < kKeptOutput)
                p_strOut.append(buf, std::min(static_cast<size_t>(n), kKeptOutput - p_strOut.size()));
            continue;
        }
        if (n < 0 && EINTR == errno) continue;
        return n < 0 && (EAGAIN == errno || EWOULDBLOCK == errno);
    }
}

// Waits for the child until the deadline, reading its output meanwhile. A process descriptor lets the wait
// block until the exit itself; without one, polls with a growing pause.
WaitResult waitChild(pid_t pid, std::chrono::steady_clock::time_point tDeadline, int& p_nStatus, int p_nOutFd,
                     std::string& p_strOut)
{
#ifdef SYS_pidfd_open
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        for (;;) {
            auto tLeft =
                std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now());
            struct pollfd astPoll[2] = {{pidfd, POLLIN, 0}, {p_nOutFd, POLLIN, 0}};
            // Rounded up so that a wait never ends just before the deadline and spins.
            int nWaitMs = tLeft.count() > 0 ? static_cast<int>(tLeft.count()) + 1 : 0;
            int nReady = poll(astPoll, p_nOutFd >= 0 ? 2 : 1, nWaitMs);
            if (nReady < 0 && EINTR == errno) continue;
            if (nReady <= 0) break;
            if (p_nOutFd >= 0 && 0 != astPoll[1].revents && !drainOutput(p_nOutFd, p_strOut)) p_nOutFd = -1;
            if (0 == astPoll[0].revents) continue;
            if (p_nOutFd >= 0) drainOutput(p_nOutFd, p_strOut);
            pid_t done = waitpid(pid, &p_nStatus, 0);
            close(pidfd);
            return done == pid ? kExited : kWaitFailed;
        }
        close(pidfd);
        return kTimedOut;
    }
#endif
    auto tPoll = std::chrono::microseconds(200);
    for (;;) {
        if (p_nOutFd >= 0 && !drainOutput(p_nOutFd, p_strOut)) p_nOutFd = -1;
        pid_t done = waitpid(pid, &p_nStatus, WNOHANG);
        if (done == pid) {
            if (p_nOutFd >= 0) drainOutput(p_nOutFd, p_strOut);
            return kExited;
        }
        if (done < 0) return kWaitFailed;
        if (std::chrono::steady_clock::now() >= tDeadline) return kTimedOut;
        std::this_thread::sleep_for(tPoll);
        if (tPoll < std::chrono::milliseconds(10)) tPoll *= 2;
    }
}

// Runs the command with its standard output and error into a pipe of ours (the host's commands write to no
// terminal of the camera); p_strOut gets the start of what it wrote.
int runShell(const std::string& cmd, const std::string& dir, int p_nTimeoutSec, std::string& p_strOut)
{
    // Everything the child needs is prepared before fork: only async-signal-safe calls follow it.
    const char* szCmd = cmd.c_str();
    const char* szDir = dir.empty() ? nullptr : dir.c_str();
    int anPipe[2];
    if (0 != pipe2(anPipe, O_CLOEXEC)) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(anPipe[0]);
        close(anPipe[1]);
        return -1;
    }
    if (0 == pid) {
        setpgid(0, 0);
        // dup2 clears close-on-exec on the copies only.
        if (dup2(anPipe[1], STDOUT_FILENO) < 0 || dup2(anPipe[1], STDERR_FILENO) < 0) _exit(127);
        if (szDir && 0 != chdir(szDir)) _exit(127);
        // -p: the command runs with the caller's effective rights, as its file operations do, and not with
        // the real user's that a shell would otherwise take back.
        execl("/bin/sh", "sh", "-p", "-c", szCmd, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(anPipe[1]);
    fcntl(anPipe[0], F_SETFL, fcntl(anPipe[0], F_GETFL) | O_NONBLOCK);
    setpgid(pid, pid);
    auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_nTimeoutSec > 0 ? p_nTimeoutSec : 0);
    int nStatus = 0;
    WaitResult eWait = waitChild(pid, tDeadline, nStatus, anPipe[0], p_strOut);
    close(anPipe[0]);
    if (kWaitFailed == eWait) return -1;
    if (kTimedOut == eWait) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &nStatus, 0);
        p_strOut = "not finished after " + std::to_string(p_nTimeoutSec) + " s, so it was killed";
        return -1;
    }
    if (WIFEXITED(nStatus)) return WEXITSTATUS(nStatus);
    return -1;
}

thread_local sim::CommandFailure t_stLastCommandFailure;

// The first line a command wrote, the root taken out of its paths (the caller named flash paths) and any
// control character made a '?', so that a tool may print it as it is.
std::string firstLine(const std::string& p_strOut, const std::string& p_strRoot)
{
    const size_t nStart = std::min(p_strOut.find_first_not_of(" \t\r\n"), p_strOut.size());
    std::string strLine = p_strOut.substr(nStart, p_strOut.find('\n', nStart) - nStart);
    for (size_t at = 0; !p_strRoot.empty() && std::string::npos != (at = strLine.find(p_strRoot, at));) {
        if ('/' == strLine[at + p_strRoot.size()])  // the root in front of a flash path, not a part of a name
            strLine.erase(at, p_strRoot.size());
        else
            ++at;
    }
    for (char& c : strLine)
        if (static_cast<unsigned char>(c) < 0x20 || 0x7f == c) c = '?';
    return strLine;
}

int noteResult(const std::string& p_strCmd, int p_nResult, const std::string& p_strWhy)
{
    if (0 != p_nResult) t_stLastCommandFailure = {p_strCmd, p_nResult, p_strWhy};
    return p_nResult;
}
}  // namespace

int sy_system(const char* cmd, int p_nTimeoutSec)
{
    if (nullptr == cmd) return -1;
    std::string strCmd(cmd);
    {
        std::lock_guard<std::mutex> guard(g_objCommandLock);
        g_vecCommands.push_back(strCmd);
    }
    if (sim::powerLost()) return noteResult(strCmd, -1, "not run: the camera has no power");
    std::string strRoot = sim::detail::root();
    std::string strOut;
    if (strRoot.empty()) {
        const int nResult = runShell(strCmd, std::string(), p_nTimeoutSec, strOut);
        return noteResult(strCmd, nResult, firstLine(strOut, strRoot));
    }
    if (mayEscapeRoot(strCmd)) return noteResult(strCmd, -1, "not run: it could name a path outside the flash");
    if (reachesLink(strCmd, strRoot))
        return noteResult(strCmd, -1, "not run: a path of it reaches a link in the flash, which could lead out of it");
    // Relative words resolve inside the root too.
    const int nResult = runShell(rootCommand(strCmd, strRoot), strRoot, p_nTimeoutSec, strOut);
    return noteResult(strCmd, nResult, firstLine(strOut, strRoot));
}

namespace sim {

std::vector<std::string> commands()
{
    std::lock_guard<std::mutex> guard(g_objCommandLock);
    return g_vecCommands;
}

void clearCommands()
{
    std::lock_guard<std::mutex> guard(g_objCommandLock);
    g_vecCommands.clear();
}

CommandFailure lastCommandFailure()
{
    return t_stLastCommandFailure;
}

void clearCommandFailure()
{
    t_stLastCommandFailure = CommandFailure();
}

}  // namespace sim
