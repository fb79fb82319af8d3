// QVFile over stdio, on paths resolved under the flash root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>

#include "QVFile.h"
#include "SimFaults.h"
#include "sim/Sim.h"

namespace {
// The draw of temporary names; a test may seed it to know the next name and take it first.
std::mt19937 g_objTemporaryNames(std::random_device{}());
std::mutex g_objTemporaryNamesLock;
}  // namespace

namespace sim {
void seedTemporaryNames(unsigned p_nSeed)
{
    std::lock_guard<std::mutex> guard(g_objTemporaryNamesLock);
    g_objTemporaryNames.seed(p_nSeed);
}
}  // namespace sim

// Keeps one stdio stream, m_pFile, where null means closed. Opening by name and creating a unique
// temporary file both close the old stream, get a descriptor through sim::detail and pass it to
// adopt, which accepts regular files and turns the descriptor into the stream. m_nError holds the
// outcome of the last attempt to open, 0 on success. Read, write, sync and close go through
// sim::detail, so armed faults reach them, while the length query and the line readers call stdio
// directly.
QVFile::QVFile() {}

QVFile::~QVFile()
{
    close();
}

bool QVFile::open(const char* path, unsigned char mode)
{
    close();
    m_nError = EINVAL;
    if (nullptr == path) return false;
    bool bRead = 0 != (mode & modeRead);
    bool bWrite = 0 != (mode & modeWrite);
    if (!bRead && !bWrite) return false;

    int nFlags = bRead && bWrite ? O_RDWR : (bWrite ? O_WRONLY : O_RDONLY);
    // Writing creates the file but never its directory, as on the device.
    if (bWrite) nFlags |= O_CREAT;
    if (bWrite && 0 != (mode & modeTruncate)) nFlags |= O_TRUNC;
    // Non-blocking, so that a FIFO without a writer or a device cannot hold the caller; adopt refuses them.
    int fd = sim::detail::fileOpen(path, sim::resolve(path), nFlags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        m_nError = errno;
        // A missing file opened for reading is an answer, not a failure of the flash.
        if (bWrite || ENOENT != m_nError) sim::detail::noteFileFailure("open", path, m_nError);
        return false;
    }
    return adopt(fd, bRead && bWrite ? "r+b" : (bWrite ? "wb" : "rb"));
}

bool QVFile::openUnique(const char* p_szTarget, std::string& p_strPath)
{
    close();
    m_nError = EINVAL;
    if (nullptr == p_szTarget) return false;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // O_CREAT|O_EXCL never opens an existing name, a planted symlink included; a taken name is drawn again.
    for (int nTry = 0; nTry < 100; ++nTry) {
        std::string strPath = std::string(p_szTarget) + ".tmp.";
        {
            std::lock_guard<std::mutex> guard(g_objTemporaryNamesLock);
            for (int i = 0; i < 6; ++i) strPath += kChars[g_objTemporaryNames() % (sizeof(kChars) - 1)];
        }
        int fd = sim::detail::fileOpen(strPath.c_str(), sim::resolve(strPath),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && EEXIST == errno) continue;
        if (fd < 0) {
            m_nError = errno;
            // The caller knows the file by the name it replaces, not by the temporary one.
            sim::detail::noteFileFailure("write", p_szTarget, m_nError);
            return false;
        }
        p_strPath = strPath;
        return adopt(fd, "wb");
    }
    m_nError = EEXIST;
    return false;
}

// Owns p_nFd from the call on: every failure closes it, and on success the stream takes it over.
bool QVFile::adopt(int p_nFd, const char* p_szMode)
{
    struct stat st;
    if (0 != fstat(p_nFd, &st)) {
        m_nError = errno;
        ::close(p_nFd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_nError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(p_nFd);
        return false;
    }
    // Regular files never block; later reads and writes are ordinary ones.
    fcntl(p_nFd, F_SETFL, fcntl(p_nFd, F_GETFL) & ~O_NONBLOCK);
    m_pFile = fdopen(p_nFd, p_szMode);
    if (nullptr == m_pFile) {
        m_nError = errno;
        ::close(p_nFd);
        return false;
    }
    m_nError = 0;
    return true;
}

void QVFile::close()
{
    if (nullptr == m_pFile) return;
    sim::detail::fileClose(m_pFile);
    m_pFile = nullptr;
}

int QVFile::read(char* data, unsigned int len)
{
    if (nullptr == m_pFile || (nullptr == data && len > 0)) return -1;
    return static_cast<int>(sim::detail::fileRead(m_pFile, data, len));
}

int QVFile::write(char* data, unsigned int len)
{
    if (nullptr == m_pFile || (nullptr == data && len > 0)) return -1;
    const long nDone = sim::detail::fileWrite(m_pFile, data, len);
    if (nDone < static_cast<long>(len)) sim::detail::noteFileFailure("write", "", nDone < 0 ? errno : ENOSPC);
    return static_cast<int>(nDone);
}

INT64 QVFile::getLength() const
{
    if (nullptr == m_pFile) return -1;
    // Buffered writes count as part of the file.
    fflush(m_pFile);
    struct stat st;
    if (0 != fstat(fileno(m_pFile), &st)) return -1;
    return static_cast<INT64>(st.st_size);
}

FILE* QVFile::getFileHandle()
{
    return m_pFile;
}

std::string QVFile::ReadOneLine(FILE* fp)
{
    std::string line;
    if (nullptr == fp) return line;
    int c;
    while (EOF != (c = fgetc(fp)) && '\n' != c) line += static_cast<char>(c);
    // Drops the carriage return of a CRLF ending. An empty line and end of file both return an
    // empty string, so the caller tells them apart with feof.
    if (!line.empty() && '\r' == line.back()) line.pop_back();
    return line;
}

// Reads the whole file from its start, wherever the stream stands, then restores the position.
std::vector<std::string> QVFile::ReadLines() const
{
    std::vector<std::string> lines;
    if (nullptr == m_pFile) return lines;
    long nPos = ftell(m_pFile);
    rewind(m_pFile);
    std::string line;
    bool bPending = false;
    int c;
    while (EOF != (c = fgetc(m_pFile))) {
        if ('\n' == c) {
            if (!line.empty() && '\r' == line.back()) line.pop_back();
            lines.push_back(line);
            line.clear();
            bPending = false;
        } else {
            line += static_cast<char>(c);
            bPending = true;
        }
    }
    // Text after the last newline is a line too: "a\nb" gives two lines, "a\n" gives one.
    if (bPending) {
        if (!line.empty() && '\r' == line.back()) line.pop_back();
        lines.push_back(line);
    }
    clearerr(m_pFile);
    if (nPos >= 0) fseek(m_pFile, nPos, SEEK_SET);
    return lines;
}

bool QVFile::sync()
{
    if (nullptr == m_pFile) return false;
    if (sim::detail::fileSync(m_pFile)) return true;
    sim::detail::noteFileFailure("sync", "", errno);
    return false;
}
