// Fault model of the simulated flash: counted file operations, injected failures, short transfers, a full
// disk, and power loss that puts back only what was made durable.
//
// What is durable: a file's bytes as of its last sync, and a directory's entries as of its last directory
// sync. Files are known by inode, so a rename carries its data along; each path the layer touches keeps the
// file (or absence) its directory held when last synced. Tracking starts at faultsArm, which takes the flash
// as it is for durable.
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "SimBeneath.h"
#include "SimFaults.h"
#include "sim/Sim.h"

namespace {

using sim::FileOp;

const int kKinds = static_cast<int>(FileOp::Any) + 1;

struct Fault {
    enum What { Fail, Short, Cut };
    FileOp kind;
    int n;
    What what;
    int err;
    unsigned int bytes;
    long keep;
};

// One file's contents as the flash would bring them back.
struct Node {
    std::string durable;
    bool dirty = false;  // written since its last sync
};

struct State {
    std::mutex lock;
    std::atomic<bool> armed{false};
    std::atomic<bool> lost{false};
    int counts[kKinds] = {};
    std::vector<Fault> faults;
    long space = -1;
    std::vector<sim::SyncRecord> syncs;
    std::map<int, Node> nodes;
    int nextNode = 0;
    std::map<std::pair<dev_t, ino_t>, int> live;  // inode -> node, for the files that exist now
    std::map<std::string, int> entries;           // resolved path -> node at the last directory sync, -1 none
    std::map<int, std::string> fdPaths;           // descriptor -> flash path it was opened by

    void clear()
    {
        for (int& n : counts) n = 0;
        faults.clear();
        space = -1;
        syncs.clear();
        nodes.clear();
        nextNode = 0;
        live.clear();
        entries.clear();
        fdPaths.clear();
    }
};

// Never destroyed: files may still be closed by static destructors.
State& state()
{
    static State* pState = new State;
    return *pState;
}

bool regularAt(const std::string& p_strPath, struct stat& p_st)
{
    return 0 == stat(p_strPath.c_str(), &p_st) && S_ISREG(p_st.st_mode);
}

std::string readFd(int p_nFd)
{
    std::string strBytes;
    char szBuf[4096];
    off_t nAt = 0;
    for (;;) {
        ssize_t n = pread(p_nFd, szBuf, sizeof(szBuf), nAt);
        if (n <= 0) break;
        strBytes.append(szBuf, static_cast<size_t>(n));
        nAt += n;
    }
    return strBytes;
}

std::string readPath(const std::string& p_strPath)
{
    int fd = open(p_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string strBytes = readFd(fd);
    close(fd);
    return strBytes;
}

void writePath(const std::string& p_strPath, const std::string& p_strBytes)
{
    int fd = open(p_strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t nDone = 0;
    while (nDone < p_strBytes.size()) {
        ssize_t n = write(fd, p_strBytes.data() + nDone, p_strBytes.size() - nDone);
        if (n <= 0) break;
        nDone += static_cast<size_t>(n);
    }
    close(fd);
}

std::string parentOf(const std::string& p_strPath)
{
    size_t nSlash = p_strPath.rfind('/');
    return std::string::npos == nSlash ? std::string(".") : p_strPath.substr(0, nSlash);
}

// The node of an existing regular file; a file first seen is durable as it is.
int nodeOf(State& s, const std::string& p_strPath, const struct stat& p_st)
{
    auto key = std::make_pair(p_st.st_dev, p_st.st_ino);
    auto it = s.live.find(key);
    if (s.live.end() != it) return it->second;
    int id = s.nextNode++;
    s.nodes[id].durable = readPath(p_strPath);
    s.live[key] = id;
    return id;
}

Node* nodeOfFd(State& s, int p_nFd)
{
    struct stat st;
    if (0 != fstat(p_nFd, &st)) return nullptr;
    auto it = s.live.find(std::make_pair(st.st_dev, st.st_ino));
    return s.live.end() == it ? nullptr : &s.nodes[it->second];
}

// Remembers what the path's directory durably holds, the first time the path is touched.
void track(State& s, const std::string& p_strPath)
{
    if (s.entries.count(p_strPath)) return;
    struct stat st;
    if (0 == stat(p_strPath.c_str(), &st) && !S_ISREG(st.st_mode)) return;  // not a file: nothing to bring back
    s.entries[p_strPath] = regularAt(p_strPath, st) ? nodeOf(s, p_strPath, st) : -1;
}

// The inode of a path that is about to be unlinked or replaced may be reused by a new file.
void forget(State& s, const std::string& p_strPath)
{
    struct stat st;
    if (regularAt(p_strPath, st) && 1 == st.st_nlink) s.live.erase(std::make_pair(st.st_dev, st.st_ino));
}

// Power is lost: every tracked path gets back what its directory and its file last made durable.
void cutPower(State& s, long p_nKeep)
{
    std::map<int, std::string> mapLive;
    if (p_nKeep >= 0) {
        for (const auto& entry : s.entries) {
            struct stat st;
            if (!regularAt(entry.first, st)) continue;
            auto it = s.live.find(std::make_pair(st.st_dev, st.st_ino));
            if (s.live.end() != it && s.nodes[it->second].dirty) mapLive[it->second] = readPath(entry.first);
        }
    }
    for (const auto& entry : s.entries) {
        struct stat st;
        if (regularAt(entry.first, st)) unlink(entry.first.c_str());
    }
    for (const auto& entry : s.entries) {
        if (entry.second < 0) continue;
        const Node& node = s.nodes[entry.second];
        auto it = mapLive.find(entry.second);
        if (node.dirty && mapLive.end() != it) {
            writePath(entry.first, it->second.substr(0, std::min(it->second.size(), static_cast<size_t>(p_nKeep))));
        } else {
            writePath(entry.first, node.durable);
        }
    }
    s.entries.clear();
    s.nodes.clear();
    s.live.clear();
    s.lost = true;
}

// Counts one operation and answers the fault that fires at it, if any. Power loss is handled here: the
// operation is then not done.
const Fault* count(State& s, FileOp p_eKind, bool p_bChange)
{
    ++s.counts[static_cast<int>(p_eKind)];
    ++s.counts[static_cast<int>(FileOp::Any)];
    if (p_bChange) ++s.counts[static_cast<int>(FileOp::Change)];
    for (const Fault& f : s.faults) {
        bool bKind = f.kind == p_eKind || FileOp::Any == f.kind || (FileOp::Change == f.kind && p_bChange);
        if (!bKind || s.counts[static_cast<int>(f.kind)] != f.n) continue;
        if (Fault::Cut == f.what) cutPower(s, f.keep);
        return &f;
    }
    return nullptr;
}

// After power loss nothing reaches the flash.
bool dead(State& s)
{
    if (s.lost) errno = EIO;
    return s.lost;
}

// True when the operation fails here (errno set): power gone, lost at it, or a failure injected.
bool refused(State& s, const Fault* p_pFault)
{
    if (s.lost) {
        errno = EIO;
        return true;
    }
    if (nullptr != p_pFault && Fault::Fail == p_pFault->what) {
        errno = p_pFault->err;
        return true;
    }
    return false;
}

size_t shortened(const Fault* p_pFault, size_t p_nLen)
{
    if (nullptr == p_pFault || Fault::Short != p_pFault->what) return p_nLen;
    return std::min(p_nLen, static_cast<size_t>(p_pFault->bytes));
}

void addFault(const Fault& p_stFault)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.faults.push_back(p_stFault);
}

}  // namespace

namespace sim {

void faultsArm()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clear();
    s.lost = false;
    s.armed = true;
}

void faultsReset()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clear();
    s.lost = false;
    s.armed = false;
}

int faultCount(FileOp kind)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.counts[static_cast<int>(kind)];
}

void faultFailAt(FileOp kind, int n, int err)
{
    addFault({kind, n, Fault::Fail, err, 0, 0});
}

void faultShortAt(FileOp kind, int n, unsigned int bytes)
{
    addFault({kind, n, Fault::Short, 0, bytes, 0});
}

void faultDiskSpace(long bytes)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.space = bytes;
}

void faultPowerCutAt(FileOp kind, int n, long keepBytes)
{
    addFault({kind, n, Fault::Cut, 0, 0, keepBytes});
}

bool powerLost()
{
    return state().lost;
}

std::vector<SyncRecord> faultSyncs()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.syncs;
}

namespace detail {

int fileOpen(const char* p_szFlashPath, const std::string& p_strResolved, int p_nFlags, mode_t p_nMode)
{
    State& s = state();
    const bool bWrite = O_RDONLY != (p_nFlags & O_ACCMODE);
    // What the camera writes is reached without following a link out of the root.
    auto fnOpen = [&] {
        return bWrite ? openBeneath(p_szFlashPath, p_nFlags, p_nMode) : open(p_strResolved.c_str(), p_nFlags, p_nMode);
    };
    if (!s.armed) return fnOpen();
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return -1;
    if (refused(s, count(s, FileOp::Open, bWrite))) return -1;
    struct stat st;
    const bool bExisted = regularAt(p_strResolved, st);
    if (bWrite) track(s, p_strResolved);
    int fd = fnOpen();
    if (fd < 0) return fd;
    s.fdPaths[fd] = p_szFlashPath;
    if (bWrite && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        auto key = std::make_pair(st.st_dev, st.st_ino);
        if (!bExisted) {
            // A new file: nothing of it is durable yet.
            s.live[key] = s.nextNode;
            s.nodes[s.nextNode++] = Node();
        } else if (0 != (p_nFlags & O_TRUNC)) {
            s.nodes[nodeOf(s, p_strResolved, st)].dirty = true;
        }
    }
    return fd;
}

long fileRead(FILE* p_pFile, void* p_pData, size_t p_nLen)
{
    State& s = state();
    if (!s.armed) return static_cast<long>(fread(p_pData, 1, p_nLen, p_pFile));
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return -1;
    const Fault* pFault = count(s, FileOp::Read, false);
    if (refused(s, pFault)) return -1;
    return static_cast<long>(fread(p_pData, 1, shortened(pFault, p_nLen), p_pFile));
}

long fileWrite(FILE* p_pFile, const void* p_pData, size_t p_nLen)
{
    State& s = state();
    if (!s.armed) return static_cast<long>(fwrite(p_pData, 1, p_nLen, p_pFile));
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return -1;
    const Fault* pFault = count(s, FileOp::Write, true);
    if (refused(s, pFault)) return -1;
    size_t nLen = shortened(pFault, p_nLen);
    bool bFull = false;
    if (s.space >= 0 && nLen > static_cast<size_t>(s.space)) {
        nLen = static_cast<size_t>(s.space);
        bFull = true;
    }
    size_t nDone = fwrite(p_pData, 1, nLen, p_pFile);
    // Straight to the file, so that what a power cut finds is what was written.
    fflush(p_pFile);
    if (s.space >= 0) s.space -= static_cast<long>(nDone);
    if (Node* pNode = nodeOfFd(s, fileno(p_pFile))) pNode->dirty = pNode->dirty || nDone > 0;
    if (bFull) errno = ENOSPC;
    return static_cast<long>(nDone);
}

bool fileSync(FILE* p_pFile)
{
    State& s = state();
    if (!s.armed) return 0 == fflush(p_pFile) && 0 == fsync(fileno(p_pFile));
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return false;
    if (refused(s, count(s, FileOp::Sync, true))) return false;
    // The model keeps what is durable; the disk under the simulation need not be synced for it.
    if (0 != fflush(p_pFile)) return false;
    if (Node* pNode = nodeOfFd(s, fileno(p_pFile))) {
        // The descriptor may be write-only: read the same file through its own entry.
        pNode->durable = readPath("/proc/self/fd/" + std::to_string(fileno(p_pFile)));
        pNode->dirty = false;
    }
    s.syncs.push_back({FileOp::Sync, s.fdPaths[fileno(p_pFile)]});
    return true;
}

void fileClose(FILE* p_pFile)
{
    State& s = state();
    if (!s.armed) {
        fclose(p_pFile);
        return;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.fdPaths.erase(fileno(p_pFile));
    // A dead camera's buffers never reach the flash.
    if (s.lost || nullptr != count(s, FileOp::Close, false)) {
        if (!s.lost) {
            // A failed close loses what was not synced.
            if (Node* pNode = nodeOfFd(s, fileno(p_pFile))) {
                if (pNode->dirty && 0 == ftruncate(fileno(p_pFile), 0)) {
                    ssize_t n = pwrite(fileno(p_pFile), pNode->durable.data(), pNode->durable.size(), 0);
                    (void)n;
                }
            }
        }
        __fpurge(p_pFile);
    }
    fclose(p_pFile);
}

int fileRename(const char* p_szFrom, const char* p_szTo)
{
    const std::string strFrom = sim::resolve(p_szFrom);
    const std::string strTo = sim::resolve(p_szTo);
    State& s = state();
    if (!s.armed) return renameBeneath(p_szFrom, p_szTo);
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return -1;
    if (refused(s, count(s, FileOp::Rename, true))) return -1;
    track(s, strFrom);
    track(s, strTo);
    struct stat stTo;
    const bool bReplaces = regularAt(strTo, stTo);
    int nRet = renameBeneath(p_szFrom, p_szTo);
    if (0 == nRet && bReplaces && 1 == stTo.st_nlink) s.live.erase(std::make_pair(stTo.st_dev, stTo.st_ino));
    return nRet;
}

int fileRemove(const char* p_szPath)
{
    const std::string strPath = sim::resolve(p_szPath);
    State& s = state();
    if (!s.armed) return removeBeneath(p_szPath);
    std::lock_guard<std::mutex> guard(s.lock);
    if (dead(s)) return -1;
    if (refused(s, count(s, FileOp::Remove, true))) return -1;
    track(s, strPath);
    forget(s, strPath);
    return removeBeneath(p_szPath);
}

int dirSync(const char* p_szDir)
{
    const std::string strDir = sim::resolve(p_szDir);
    State& s = state();
    std::unique_lock<std::mutex> guard(s.lock, std::defer_lock);
    if (s.armed) {
        guard.lock();
        if (dead(s)) return -1;
        if (refused(s, count(s, FileOp::SyncDir, true))) return -1;
    }
    int fd = open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int nRet = s.armed ? 0 : fsync(fd);
    close(fd);
    if (0 != nRet || !s.armed) return nRet;
    std::string strParent = strDir;
    while (strParent.size() > 1 && '/' == strParent.back()) strParent.pop_back();
    for (auto& entry : s.entries) {
        if (parentOf(entry.first) != strParent) continue;
        struct stat st;
        entry.second = regularAt(entry.first, st) ? nodeOf(s, entry.first, st) : -1;
    }
    s.syncs.push_back({FileOp::SyncDir, p_szDir});
    return 0;
}

}  // namespace detail
}  // namespace sim
