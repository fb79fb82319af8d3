// File watches (inotify on the file's directory and on the file itself) and the bounded read of a file's head,
// on paths resolved under the flash root.
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A forked child must not share its parent's event queue: reading it would take the parent's events.
std::atomic<unsigned> g_nForkGeneration{0};
void onForkChild()
{
    g_nForkGeneration.fetch_add(1);
}
const int g_nAtFork = pthread_atfork(nullptr, nullptr, &onForkChild);

struct Watch {
    std::string strPath;  // as given, resolved again when the root changes
    int fd = -1;
    int nDirWd = -1;
    int nFileWd = -1;
    bool bArmed = false;
    bool bLink = false;  // the name is a symbolic link: its target's directory is not watched
    unsigned nRootGeneration = 0;
    unsigned nForkGeneration = 0;
    bool bInUse = false;
};

std::mutex g_objWatchLock;
std::vector<Watch> g_vecWatches;

void disarm(Watch& w)
{
    // After a fork the descriptor is the parent's too: it is left to the parent, only forgotten here.
    if (w.fd >= 0 && w.nForkGeneration == g_nForkGeneration.load()) close(w.fd);
    w.fd = -1;
    w.nDirWd = -1;
    w.nFileWd = -1;
    w.bArmed = false;
}

// Watches are set before the caller reads the file, so a change after this is always seen by a later ask.
void arm(Watch& w)
{
    disarm(w);
    w.nRootGeneration = sim::detail::rootGeneration();
    w.nForkGeneration = g_nForkGeneration.load();
    const std::string strResolved = sim::resolve(w.strPath);
    const size_t nSlash = strResolved.rfind('/');
    const std::string strDir = std::string::npos == nSlash ? "." : (0 == nSlash ? "/" : strResolved.substr(0, nSlash));
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) return;
    w.nDirWd = inotify_add_watch(w.fd, strDir.c_str(), kDirEvents);
    if (w.nDirWd < 0) {
        disarm(w);
        return;
    }
    // Missing now is fine: its creation shows in the directory.
    w.nFileWd = inotify_add_watch(w.fd, strResolved.c_str(), kFileEvents);
    struct stat st;
    w.bLink = 0 == lstat(strResolved.c_str(), &st) && S_ISLNK(st.st_mode);
    w.bArmed = true;
}

// Reads every pending event: true when one concerns the watched name or file, or events were lost.
bool drain(Watch& w, const std::string& strName)
{
    bool bChanged = false;
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(w.fd, buf, sizeof(buf));
        if (n < 0 && EINTR == errno) continue;
        if (n <= 0) {
            if (n < 0 && EAGAIN != errno) w.bArmed = false;
            break;
        }
        for (ssize_t pos = 0; pos < n;) {
            const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(buf + pos);
            pos += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) bChanged = true;
            if (ev->wd == w.nFileWd) bChanged = true;
            if (ev->wd == w.nDirWd) {
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    bChanged = true;
                    w.bArmed = false;
                } else if (ev->len > 0 && strName == ev->name) {
                    bChanged = true;
                }
            }
        }
    }
    return bChanged;
}

std::string baseName(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    return std::string::npos == nSlash ? path : path.substr(nSlash + 1);
}

}  // namespace

int hostWatchFile(const char* path)
{
    if (nullptr == path || '\0' == path[0]) return -1;
    (void)g_nAtFork;
    std::lock_guard<std::mutex> guard(g_objWatchLock);
    size_t i = 0;
    while (i < g_vecWatches.size() && g_vecWatches[i].bInUse) ++i;
    if (i == g_vecWatches.size()) g_vecWatches.emplace_back();
    Watch& w = g_vecWatches[i];
    w = Watch();
    w.strPath = path;
    w.bInUse = true;
    return static_cast<int>(i);
}

int hostWatchChanged(int handle)
{
    std::lock_guard<std::mutex> guard(g_objWatchLock);
    if (handle < 0 || static_cast<size_t>(handle) >= g_vecWatches.size() || !g_vecWatches[handle].bInUse) return 1;
    Watch& w = g_vecWatches[handle];
    if (!w.bArmed || w.nRootGeneration != sim::detail::rootGeneration() ||
        w.nForkGeneration != g_nForkGeneration.load()) {
        arm(w);
        return 1;
    }
    // The common case is one query of the queue's length.
    int nPending = 0;
    if (0 != ioctl(w.fd, FIONREAD, &nPending)) {
        arm(w);
        return 1;
    }
    if (nPending > 0 && (drain(w, baseName(w.strPath)) || !w.bArmed)) {
        arm(w);
        return 1;
    }
    return w.bLink ? 1 : 0;
}

void hostUnwatch(int handle)
{
    std::lock_guard<std::mutex> guard(g_objWatchLock);
    if (handle < 0 || static_cast<size_t>(handle) >= g_vecWatches.size()) return;
    disarm(g_vecWatches[handle]);
    g_vecWatches[handle].bInUse = false;
}

int hostReadFileHead(const char* path, char* buf, unsigned size)
{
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
