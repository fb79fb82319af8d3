// The process's one file watcher (a thread waiting on inotify for the file's name, its inode and the hops of a
// symbolic link) and the bounded read of a file's head, on paths resolved under the flash root.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "HostSystem.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {

// Directory events that concern one name in it, and events on the file's own inode.
const uint32_t kDirEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                            IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
const uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Links followed by hand, as the kernel bounds them.
const int kMaxLinkHops = 8;

// A directory watched for one name in it.
struct NameWatch {
    int nWd;
    std::string strName;
};

struct Watcher {
    bool bRunning = false;
    pthread_t objThread;
    int fdNotify = -1;
    int fdWake = -1;  // written by the stop
    std::string strPath;
    HostFileWatchFn fnEvent = nullptr;
    void* pContext = nullptr;
    int nFileWd = -1;
    std::vector<NameWatch> vecNames;
};

Watcher g_objWatcher;
// Start and stop, one at a time.
std::mutex g_objLifeLock;
// Arming and the calls of the event function: never two at once.
std::mutex g_objArmLock;
std::atomic<int> g_nFailErr{0};
std::atomic<unsigned long> g_nHeadReads{0};
thread_local unsigned long t_nHeadReads = 0;

std::string dirOf(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    return std::string::npos == nSlash ? "." : (0 == nSlash ? "/" : path.substr(0, nSlash));
}

std::string nameOf(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    return std::string::npos == nSlash ? path : path.substr(nSlash + 1);
}

// Watches the directory of path for its name; a missing directory is watched from its nearest existing
// ancestor, for the name that would lead to it. False when no watch can be added.
bool watchName(Watcher& w, const std::string& path)
{
    std::string strDir = dirOf(path), strName = nameOf(path);
    for (;;) {
        const int nWd = inotify_add_watch(w.fdNotify, strDir.c_str(), kDirEvents);
        if (nWd >= 0) {
            w.vecNames.push_back(NameWatch{nWd, strName});
            return true;
        }
        if ((ENOENT != errno && ENOTDIR != errno) || "/" == strDir || "." == strDir) return false;
        strName = nameOf(strDir);
        strDir = dirOf(strDir);
    }
}

void disarm(Watcher& w)
{
    for (const NameWatch& n : w.vecNames) inotify_rm_watch(w.fdNotify, n.nWd);
    if (w.nFileWd >= 0) inotify_rm_watch(w.fdNotify, w.nFileWd);
    w.vecNames.clear();
    w.nFileWd = -1;
}

// The watches are set before the file is read, so a change after the read is always seen. False when the
// name itself cannot be watched.
bool arm(Watcher& w)
{
    disarm(w);
    // An injected failure stands for the limit of watches reached.
    if (const int nFail = g_nFailErr.load()) {
        errno = nFail;
        return false;
    }
    std::string strHop = sim::resolve(w.strPath);
    if (!watchName(w, strHop)) return false;
    // Missing now is fine: its creation shows in the directory. Through a link this is the target's inode.
    w.nFileWd = inotify_add_watch(w.fdNotify, strHop.c_str(), kFileEvents);
    // A link's target may be replaced in its own directory: each hop's name is watched there.
    for (int i = 0; i < kMaxLinkHops; ++i) {
        struct stat st;
        if (0 != lstat(strHop.c_str(), &st) || !S_ISLNK(st.st_mode)) break;
        char szTarget[PATH_MAX];
        const ssize_t n = readlink(strHop.c_str(), szTarget, sizeof(szTarget) - 1);
        if (n <= 0) break;
        szTarget[n] = '\0';
        strHop = '/' == szTarget[0] ? std::string(szTarget) : dirOf(strHop) + "/" + szTarget;
        if (!watchName(w, strHop)) break;
    }
    return true;
}

// Reads every pending event: true when one concerns a watched name or the file, or events were lost.
bool drain(Watcher& w)
{
    bool bChanged = false;
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(w.fdNotify, buf, sizeof(buf));
        if (n < 0 && EINTR == errno) continue;
        if (n <= 0) break;
        for (ssize_t pos = 0; pos < n;) {
            const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(buf + pos);
            pos += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) bChanged = true;
            if (ev->wd == w.nFileWd) bChanged = true;
            for (const NameWatch& nw : w.vecNames) {
                if (ev->wd != nw.nWd) continue;
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) bChanged = true;
                if (ev->len > 0 && nw.strName == ev->name) bChanged = true;
            }
        }
    }
    return bChanged;
}

// Re-arms and tells; a name that can no longer be watched ends the pushing.
void rearmAndTell(Watcher& w)
{
    if (arm(w))
        w.fnEvent(w.pContext, kHostFileMayHaveChanged);
    else
        w.fnEvent(w.pContext, kHostFileWatchFailed);
}

void* watchLoop(void*)
{
    Watcher& w = g_objWatcher;
    for (;;) {
        struct pollfd afd[2] = {{w.fdNotify, POLLIN, 0}, {w.fdWake, POLLIN, 0}};
        const int n = poll(afd, 2, -1);
        if (n < 0 && EINTR == errno) continue;
        if (n < 0 || 0 != afd[1].revents) break;
        if (afd[0].revents & POLLIN) {
            std::lock_guard<std::mutex> guard(g_objArmLock);
            if (drain(w)) rearmAndTell(w);
        }
        if (afd[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    return nullptr;
}

void closeDescriptors(Watcher& w)
{
    if (w.fdNotify >= 0) close(w.fdNotify);
    if (w.fdWake >= 0) close(w.fdWake);
    w.fdNotify = -1;
    w.fdWake = -1;
    w.nFileWd = -1;
    w.vecNames.clear();
}

// The child of a fork has no watcher thread: its copies of the descriptors are closed (the parent's stay) and
// the owner is told to ask for itself.
void forkPrepare()
{
    g_objLifeLock.lock();
    g_objArmLock.lock();
}
void forkParent()
{
    g_objArmLock.unlock();
    g_objLifeLock.unlock();
}
void forkChild()
{
    Watcher& w = g_objWatcher;
    if (w.bRunning) {
        w.bRunning = false;
        closeDescriptors(w);
        w.fnEvent(w.pContext, kHostFileWatchLost);
    }
    g_objArmLock.unlock();
    g_objLifeLock.unlock();
}
const int g_nAtFork = pthread_atfork(&forkPrepare, &forkParent, &forkChild);

}  // namespace

namespace sim {
void fileWatchFail(int err)
{
    g_nFailErr.store(err);
}

unsigned long fileHeadReads(bool p_bThisThread)
{
    return p_bThisThread ? t_nHeadReads : g_nHeadReads.load();
}

namespace detail {
void fileWatchRootMoved()
{
    std::lock_guard<std::mutex> guard(g_objArmLock);
    if (g_objWatcher.bRunning) rearmAndTell(g_objWatcher);
}
}  // namespace detail
}  // namespace sim

int hostFileWatchStart(const char* path, HostFileWatchFn p_fnEvent, void* p_pContext)
{
    if (nullptr == path || '\0' == path[0] || nullptr == p_fnEvent) return EINVAL;
    (void)g_nAtFork;
    std::lock_guard<std::mutex> life(g_objLifeLock);
    Watcher& w = g_objWatcher;
    if (w.bRunning) return 0;
    if (const int nFail = g_nFailErr.load()) return nFail;
    w.fdNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fdNotify < 0) return errno;
    w.fdWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    int nErr = w.fdWake < 0 ? errno : 0;
    if (0 == nErr) {
        std::lock_guard<std::mutex> guard(g_objArmLock);
        w.strPath = path;
        w.fnEvent = p_fnEvent;
        w.pContext = p_pContext;
        if (arm(w)) {
            w.bRunning = true;
            w.fnEvent(w.pContext, kHostFileMayHaveChanged);
        } else {
            nErr = errno ? errno : EINVAL;
        }
    }
    if (0 == nErr) {
        // The host's signals are for its own threads: the watcher takes none.
        sigset_t stAll, stOld;
        sigfillset(&stAll);
        pthread_sigmask(SIG_SETMASK, &stAll, &stOld);
        nErr = pthread_create(&w.objThread, nullptr, &watchLoop, nullptr);
        pthread_sigmask(SIG_SETMASK, &stOld, nullptr);
        if (0 != nErr) {
            std::lock_guard<std::mutex> guard(g_objArmLock);
            w.bRunning = false;
        }
    }
    if (0 != nErr) closeDescriptors(w);
    return nErr;
}

void hostFileWatchStop()
{
    std::lock_guard<std::mutex> life(g_objLifeLock);
    Watcher& w = g_objWatcher;
    if (!w.bRunning) return;
    const uint64_t nOne = 1;
    while (write(w.fdWake, &nOne, sizeof(nOne)) < 0 && EINTR == errno) {
    }
    pthread_join(w.objThread, nullptr);
    std::lock_guard<std::mutex> guard(g_objArmLock);
    w.bRunning = false;
    closeDescriptors(w);
}

int hostReadFileHead(const char* path, char* buf, unsigned size)
{
    g_nHeadReads.fetch_add(1, std::memory_order_relaxed);
    ++t_nHeadReads;
    if (nullptr == path || (nullptr == buf && size > 0)) return kHostFileUnreadable;
    // Non-blocking: opening a FIFO with no writer must not wait for one.
    int fd = open(sim::resolve(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ENOENT == errno || ENOTDIR == errno ? kHostFileMissing : kHostFileUnreadable;
    struct stat st;
    if (0 != fstat(fd, &st) || !S_ISREG(st.st_mode)) {
        close(fd);
        return kHostFileUnreadable;
    }
    unsigned nDone = 0;
    while (nDone < size) {
        ssize_t n = read(fd, buf + nDone, size - nDone);
        if (n < 0 && EINTR == errno) continue;
        if (n < 0) {
            close(fd);
            return kHostFileUnreadable;
        }
        if (0 == n) break;
        nDone += static_cast<unsigned>(n);
    }
    close(fd);
    return static_cast<int>(nDone);
}
