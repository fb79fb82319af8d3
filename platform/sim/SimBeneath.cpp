// Writes inside the flash root reach only what lies inside it: each step of a path is opened without following
// a symbolic link, so a link planted in the root (to another directory, to a file elsewhere) is refused, never
// written through.
#include "SimBeneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "SimState.h"
#include "sim/Sim.h"

namespace sim {
namespace detail {

namespace {

// The directory p_strDir (relative to p_nAt, "" for p_nAt itself) stepped down one name at a time, no link
// followed and no ".." taken; -1 with errno set when a step is refused.
int openSteps(int p_nAt, const std::string& p_strDir)
{
    int fd = dup(p_nAt);
    size_t nFrom = 0;
    while (fd >= 0 && nFrom < p_strDir.size()) {
        size_t nEnd = p_strDir.find('/', nFrom);
        if (std::string::npos == nEnd) nEnd = p_strDir.size();
        const std::string strStep = p_strDir.substr(nFrom, nEnd - nFrom);
        nFrom = nEnd + 1;
        if (strStep.empty() || "." == strStep) continue;
        if (".." == strStep) {
            close(fd);
            errno = EXDEV;
            return -1;
        }
        const int fdNext = openat(fd, strStep.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int nError = errno;
        close(fd);
        fd = fdNext;
        errno = nError;
    }
    return fd;
}

}  // namespace

int parentBeneath(const std::string& p_strFlashPath, std::string& p_strName)
{
    const std::string strRoot = root();
    const size_t nSlash = p_strFlashPath.rfind('/');
    p_strName = std::string::npos == nSlash ? p_strFlashPath : p_strFlashPath.substr(nSlash + 1);
    if (p_strName.empty() || "." == p_strName || ".." == p_strName) {
        errno = EINVAL;
        return -1;
    }
    const std::string strDir = std::string::npos == nSlash ? std::string() : p_strFlashPath.substr(0, nSlash);
    // Relative paths, and every path without a root, are the caller's own business.
    if (strRoot.empty() || p_strFlashPath.empty() || '/' != p_strFlashPath[0]) {
        const std::string strOpen = std::string::npos == nSlash ? "." : (strDir.empty() ? "/" : strDir);
        return open(strOpen.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    const int fdRoot = open(strRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fdRoot < 0) return -1;
    const int fd = openSteps(fdRoot, strDir);
    const int nError = errno;
    close(fdRoot);
    errno = nError;
    return fd;
}

int openBeneath(const std::string& p_strFlashPath, int p_nFlags, mode_t p_nMode)
{
    if (root().empty() || p_strFlashPath.empty() || '/' != p_strFlashPath[0])
        return open(resolve(p_strFlashPath).c_str(), p_nFlags, p_nMode);
    std::string strName;
    const int fdDir = parentBeneath(p_strFlashPath, strName);
    if (fdDir < 0) return -1;
    const int fd = openat(fdDir, strName.c_str(), p_nFlags | O_NOFOLLOW, p_nMode);
    const int nError = errno;
    close(fdDir);
    errno = nError;
    return fd;
}

int renameBeneath(const std::string& p_strFrom, const std::string& p_strTo)
{
    if (root().empty()) return rename(resolve(p_strFrom).c_str(), resolve(p_strTo).c_str());
    std::string strFromName, strToName;
    const int fdFrom = parentBeneath(p_strFrom, strFromName);
    if (fdFrom < 0) return -1;
    const int fdTo = parentBeneath(p_strTo, strToName);
    int nRet = -1;
    if (fdTo >= 0) nRet = renameat(fdFrom, strFromName.c_str(), fdTo, strToName.c_str());
    const int nError = errno;
    close(fdFrom);
    if (fdTo >= 0) close(fdTo);
    errno = nError;
    return nRet;
}

int removeBeneath(const std::string& p_strPath)
{
    if (root().empty()) return remove(resolve(p_strPath).c_str());
    std::string strName;
    const int fdDir = parentBeneath(p_strPath, strName);
    if (fdDir < 0) return -1;
    // As remove(): a file, or an empty directory.
    int nRet = unlinkat(fdDir, strName.c_str(), 0);
    if (0 != nRet && EISDIR == errno) nRet = unlinkat(fdDir, strName.c_str(), AT_REMOVEDIR);
    const int nError = errno;
    close(fdDir);
    errno = nError;
    return nRet;
}

}  // namespace detail
}  // namespace sim
