/*
 * Reads a file through one descriptor: it is opened first, then its kind is checked with fstat,
 * then its bytes are read, so a path replaced in between cannot change which file is meant.
 * Problems are gathered as words in one string, and each path after a successful open runs down to
 * the same close. The caller's text and stat are filled only when that string is still empty.
 */
#include "core/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sensorctl {

namespace {

const char* fileKind(mode_t p_nMode)
{
    if (S_ISDIR(p_nMode)) return "a directory";
    if (S_ISFIFO(p_nMode)) return "a FIFO";
    if (S_ISCHR(p_nMode) || S_ISBLK(p_nMode)) return "a device";
    if (S_ISSOCK(p_nMode)) return "a socket";
    return "not a file";
}

}  // namespace

std::string readBoundedFile(const std::string& p_strPath, size_t p_nMaxSize, std::string& p_strText,
                            struct stat* p_pInfo)
{
    p_strText.clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could refuse
    // it. O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of host commands.
    const int fd = open(p_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ENOENT == errno ? "does not exist" : std::string("cannot be read: ") + strerror(errno);
    std::string strProblem;
    struct stat st;
    if (0 != fstat(fd, &st)) {
        strProblem = std::string("cannot be read: ") + strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        strProblem = std::string("is ") + fileKind(st.st_mode) + ", not a regular file";
    } else {
        // Read to the end but never past the bound's next byte, whatever the size said: the file may grow meanwhile.
        const size_t nSize = static_cast<size_t>(st.st_size);
        // The spare byte lets the read that finds the end return 0 without growing the buffer:
        // with a bound of 100, a 10 byte file gets 11 bytes and a 500 byte file 101.
        std::string strText((nSize < p_nMaxSize ? nSize : p_nMaxSize) + 1, '\0');
        size_t nDone = 0;
        for (;;) {
            // A full buffer must grow or stop here, because a read of length 0 would return 0 and
            // pass for the end of the file. With a bound of 100 it grows 11, 22, 44, 88, 101, and
            // filling 101 proves the file too long.
            if (nDone == strText.size()) {
                if (strText.size() > p_nMaxSize) break;
                strText.resize(strText.size() * 2 < p_nMaxSize + 1 ? strText.size() * 2 : p_nMaxSize + 1);
            }
            const ssize_t nRead = read(fd, &strText[nDone], strText.size() - nDone);
            if (nRead < 0 && EINTR == errno) continue;
            if (nRead < 0) {
                strProblem = std::string("cannot be read: ") + strerror(errno);
                break;
            }
            if (0 == nRead) break;
            nDone += static_cast<size_t>(nRead);
        }
        if (strProblem.empty() && nDone > p_nMaxSize)
            strProblem = "is longer than " + std::to_string(p_nMaxSize) + " bytes, more than such a file may hold";
        if (strProblem.empty()) {
            strText.resize(nDone);
            p_strText.swap(strText);
        }
    }
    if (strProblem.empty() && nullptr != p_pInfo) *p_pInfo = st;
    close(fd);
    return strProblem;
}

}  // namespace sensorctl
