/*
 * Lays a flash root from a profile directory, checks a kept one and locks it for one process.
 * Laying walks the profile twice, first to refuse what cannot be copied and then to copy, with a
 * marker file present during the second walk; an error there leaves the marker behind for
 * layingUnfinished to find. The check of a kept root judges the owner and mode of its directories
 * and the targets of its links. Errors leave as ToolError: usage errors for what the user can
 * change, failures for system calls that went wrong.
 */
#include "core/FlashRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/ExitCodes.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// In the root's top directory while it is being laid.
const char* const kLayingMarker = "/.sensorctl-laying";

const char* entryKind(fs::file_type p_eType)
{
    switch (p_eType) {
        case fs::file_type::symlink: return "a symbolic link";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::block:
        case fs::file_type::character: return "a device";
        case fs::file_type::socket: return "a socket";
        default: return "not a regular file";
    }
}

std::string errnoText(const std::string& p_strWhat)
{
    return p_strWhat + ": " + strerror(errno);
}

// Copies one regular file, neither end followed if it is a link.
void copyFile(const std::string& p_strFrom, const std::string& p_strTo)
{
    // The entry may have changed since it was listed: O_NOFOLLOW fails on a link, and O_NONBLOCK
    // keeps the open of a FIFO without a writer from hanging.
    const int fdFrom = open(p_strFrom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fdFrom < 0) throw failure(errnoText("cannot read " + p_strFrom));
    struct stat st;
    // Asked of the open descriptor, not the path, so the type checked is that of the very file
    // read below.
    if (0 != fstat(fdFrom, &st) || !S_ISREG(st.st_mode)) {
        close(fdFrom);
        throw usageError("device profile file " + p_strFrom + " is no longer a regular file");
    }
    // O_EXCL never overwrites an existing file. The mask drops the set-user-ID, set-group-ID and
    // sticky bits, and the umask still applies: 04775 becomes 0775, then 0755 under a umask of
    // 022.
    const int fdTo = open(p_strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (fdTo < 0) {
        close(fdFrom);
        throw failure(errnoText("cannot write " + p_strTo));
    }
    char szBuffer[64 * 1024];
    bool bOk = true;
    for (;;) {
        const ssize_t nRead = read(fdFrom, szBuffer, sizeof(szBuffer));
        if (nRead < 0 && EINTR == errno) continue;
        if (nRead <= 0) {
            bOk = 0 == nRead;
            break;
        }
        // write may take less than it was given: of 65536 bytes read, a first write of 40000
        // leaves 25536 to be written from offset 40000.
        for (ssize_t nDone = 0; nDone < nRead && bOk;) {
            const ssize_t nWritten = write(fdTo, szBuffer + nDone, static_cast<size_t>(nRead - nDone));
            if (nWritten < 0 && EINTR == errno) continue;
            bOk = nWritten > 0;
            nDone += nWritten > 0 ? nWritten : 0;
        }
        if (!bOk) break;
    }
    // Worded before the descriptors are closed, because close may overwrite errno.
    const std::string strError = bOk ? "" : errnoText("cannot copy " + p_strFrom + " to " + p_strTo);
    close(fdFrom);
    // close can still report a failed write, so its result counts; after an earlier error that
    // first error is the one reported.
    if (0 != close(fdTo) && bOk) throw failure(errnoText("cannot write " + p_strTo));
    if (!bOk) throw failure(strError);
}

// Copies the tree, or with p_bCheckOnly only refuses what it would not copy, so that a profile's link is found
// before anything is written.
void copyTree(const std::string& p_strFrom, const std::string& p_strTo, const std::string& p_strProfileDir,
              bool p_bCheckOnly)
{
    std::error_code ec;
    for (const fs::directory_entry& objEntry : fs::directory_iterator(p_strFrom, ec)) {
        const std::string strName = objEntry.path().filename().string();
        const std::string strTo = p_strTo + "/" + strName;
        // symlink_status looks at the entry itself, so a link to a directory or file shows up as a
        // link and is refused below.
        const fs::file_type eType = objEntry.symlink_status(ec).type();
        if (fs::file_type::directory == eType) {
            // The directory must exist before the recursion fills it. It gets 0755 less the umask,
            // not the mode it has in the profile.
            if (!p_bCheckOnly && 0 != mkdir(strTo.c_str(), 0755)) throw failure(errnoText("cannot create " + strTo));
            copyTree(objEntry.path().string(), strTo, p_strProfileDir, p_bCheckOnly);
        } else if (fs::file_type::regular == eType) {
            if (!p_bCheckOnly) copyFile(objEntry.path().string(), strTo);
        } else {
            throw usageError("device profile " + p_strProfileDir + " holds " + entryKind(eType) + " at " +
                             objEntry.path().string().substr(p_strProfileDir.size()) +
                             ": a flash root is laid from directories and regular files only, nothing is followed");
        }
    }
    // A directory that cannot be opened yields an empty loop, just as an empty one does; only ec
    // tells them apart.
    if (ec) throw failure("cannot read the device profile directory " + p_strFrom + ": " + ec.message());
}

}  // namespace

void layRoot(const std::string& p_strProfileDir, const std::string& p_strRoot)
{
    copyTree(p_strProfileDir, p_strRoot, p_strProfileDir, true);
    const std::string strMarker = p_strRoot + kLayingMarker;
    // O_EXCL makes this fail on a marker left by an earlier laying, so a half-laid root is not
    // laid over.
    const int fdMarker = open(strMarker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fdMarker < 0) throw failure(errnoText("cannot lay the flash root " + p_strRoot));
    close(fdMarker);
    copyTree(p_strProfileDir, p_strRoot, p_strProfileDir, false);
    // Last, once every file is in place.
    if (0 != unlink(strMarker.c_str())) throw failure(errnoText("cannot finish laying the flash root " + p_strRoot));
}

bool layingUnfinished(const std::string& p_strRoot)
{
    struct stat st;
    // lstat does not follow links, so anything of that name counts as the marker, even a dangling
    // link.
    return 0 == lstat((p_strRoot + kLayingMarker).c_str(), &st);
}

namespace {

// Why a directory of the root is not its user's alone, "" when it is. A group that is the user's own primary
// group (a umask of 002 with a group per user) writing it is no one else.
std::string notOwnDir(const struct stat& p_st)
{
    // The first reason found is the one told: owner, then others, then group. A directory of yours
    // with mode 0775 passes if its group is your effective group; with group 50 the answer is "may
    // be written by group 50".
    if (p_st.st_uid != geteuid()) return "belongs to user " + std::to_string(p_st.st_uid) + ", not to you";
    if (0 != (p_st.st_mode & S_IWOTH)) return "may be written by anyone";
    if (0 != (p_st.st_mode & S_IWGRP) && p_st.st_gid != getegid())
        return "may be written by group " + std::to_string(p_st.st_gid);
    return "";
}

bool inside(const fs::path& p_objPath, const fs::path& p_objRoot)
{
    const std::string strPath = p_objPath.string(), strRoot = p_objRoot.string();
    // The character after the prefix must be a slash, or "/r/camera" would count as inside
    // "/r/cam". It can be read because a path that starts with the root without equalling it is
    // longer.
    return strPath == strRoot || (0 == strPath.rfind(strRoot, 0) && '/' == strPath[strRoot.size()]);
}

}  // namespace

void requireSafeRoot(const std::string& p_strRoot, bool p_bForce)
{
    std::error_code ec;
    // Resolves links in the root's own path, so that the directory judged is the real one and link
    // targets, resolved likewise, can be compared with it as text.
    const fs::path objRoot = fs::canonical(p_strRoot, ec);
    if (ec) throw failure("cannot examine the flash root " + p_strRoot + ": " + ec.message());
    const std::string strTake = " (--force-root takes it anyway)";
    struct stat st;
    if (0 != stat(objRoot.c_str(), &st)) throw failure(errnoText("cannot examine the flash root " + p_strRoot));
    std::string strWhy = notOwnDir(st);
    // p_bForce waives the owner and mode checks, here and for the directories below, but not the
    // check of links.
    if (!p_bForce && !strWhy.empty())
        throw usageError("flash root " + p_strRoot + " " + strWhy +
                         ": another user could plant links that make the camera write outside it" + strTake);
    // By default the iterator does not descend into linked directories, so the walk stays within
    // the root.
    for (auto it = fs::recursive_directory_iterator(objRoot, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string strFlash = it->path().string().substr(objRoot.string().size());
        if (it->is_symlink(ec)) {
            // Nothing the camera writes is a link; one leading out of the root is planted.
            const fs::path objTarget = fs::weakly_canonical(it->path(), ec);
            if (ec || !inside(objTarget, objRoot))
                throw usageError("flash root " + p_strRoot + " holds a link at " + strFlash + " to " +
                                 fs::read_symlink(it->path(), ec).string() +
                                 ", outside the root: the camera would write through it; remove it");
            // Links must not get past this point: is_directory follows them and would take a link
            // to a directory for a directory.
            continue;
        }
        if (p_bForce || !it->is_directory(ec) || 0 != lstat(it->path().c_str(), &st)) continue;
        strWhy = notOwnDir(st);
        if (!strWhy.empty())
            throw usageError("flash root " + p_strRoot + ": its directory " + strFlash + " " + strWhy +
                             ": another user could plant links in it" + strTake);
    }
}

RootLock::RootLock(const std::string& p_strRoot)
{
    // The directory itself carries the lock: nothing is added to the flash tree. Not inherited by the
    // host commands and the children serve starts.
    m_nFd = open(p_strRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nFd < 0) throw failure("cannot open the flash root " + p_strRoot + ": " + strerror(errno));
    // LOCK_NB answers at once instead of waiting for the holder. flock belongs to the open
    // directory, not to the process, so a second RootLock on the same root is refused even within
    // one process.
    if (0 == flock(m_nFd, LOCK_EX | LOCK_NB)) return;
    const int nError = errno;
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here, after errno has been saved.
    close(m_nFd);
    m_nFd = -1;
    if (EWOULDBLOCK == nError)
        throw usageError("flash root " + p_strRoot +
                         " is in use by another sensorctl (a serve, a shell or a command still running): two cameras "
                         "on one flash would save over each other's schemes; stop it first or give another --root");
    throw failure("cannot lock the flash root " + p_strRoot + ": " + strerror(nError));
}

RootLock::~RootLock()
{
    // Closing gives up the lock, unless a forked child still holds a copy of the descriptor.
    if (m_nFd >= 0) close(m_nFd);
}

}  // namespace sensorctl
