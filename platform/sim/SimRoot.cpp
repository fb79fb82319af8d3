// Flash root, path resolution and the host file-system calls that go through it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "HostSystem.h"
#include "SimFaults.h"
#include "SimState.h"
#include "sim/Sim.h"

namespace {
std::mutex g_objRootLock;
std::string g_strRoot;
std::atomic<unsigned> g_nRootGeneration{0};
}  // namespace

namespace sim {

namespace detail {
std::string root()
{
    std::lock_guard<std::mutex> guard(g_objRootLock);
    return g_strRoot;
}

unsigned rootGeneration()
{
    return g_nRootGeneration.load();
}
}  // namespace detail

void setRoot(const std::string& dir)
{
    std::string strRoot = dir;
    // "/" and "dir/" name the same tree as "" and "dir"; a kept slash would double every path.
    while (!strRoot.empty() && '/' == strRoot.back()) strRoot.pop_back();
    {
        std::lock_guard<std::mutex> guard(g_objRootLock);
        g_strRoot = strRoot;
        g_nRootGeneration.fetch_add(1);
    }
    detail::fileWatchRootMoved();
}

std::string resolve(const std::string& path)
{
    // Relative paths are the caller's own business; only absolute ones live on the flash.
    if (path.empty() || '/' != path[0]) return path;
    return detail::root() + path;
}

}  // namespace sim

bool hostFileExists(const char* path)
{
    if (nullptr == path) return false;
    return 0 == access(sim::resolve(path).c_str(), F_OK);
}

int hostRename(const char* from, const char* to)
{
    if (nullptr == from || nullptr == to) return -1;
    const int nRet = sim::detail::fileRename(from, to);
    if (0 != nRet) sim::detail::noteFileFailure("rename", to, errno);
    return nRet;
}

int hostRemove(const char* path)
{
    if (nullptr == path) return -1;
    const int nRet = sim::detail::fileRemove(path);
    if (0 != nRet && ENOENT != errno) sim::detail::noteFileFailure("remove", path, errno);
    return nRet;
}

int hostSyncDir(const char* dir)
{
    if (nullptr == dir) return -1;
    const int nRet = sim::detail::dirSync(dir);
    if (0 != nRet) sim::detail::noteFileFailure("sync directory", dir, errno);
    return nRet;
}

bool hostListDir(const char* dir, std::vector<std::string>& p_vecNames)
{
    p_vecNames.clear();
    if (nullptr == dir) return false;
    DIR* pDir = opendir(sim::resolve(dir).c_str());
    if (nullptr == pDir) return false;
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if ("." != strName && ".." != strName) p_vecNames.push_back(strName);
    }
    closedir(pDir);
    return true;
}
