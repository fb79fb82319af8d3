// QVLogger: appends "tag text" records and rotates the file by size, keeping a fixed number of files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "QVLogger.h"
#include "SimBeneath.h"
#include "sim/Sim.h"

namespace {
// One lock for every logger: several objects may write the same file from different threads.
std::mutex g_objLogLock;

long long fileSize(const std::string& path)
{
    struct stat st;
    if (0 != stat(path.c_str(), &st)) return 0;
    return static_cast<long long>(st.st_size);
}

// path -> path.1 -> ... -> path.(count-1); the oldest falls off.
void rotate(const std::string& path, unsigned int count)
{
    if (count <= 1) {
        remove(path.c_str());
        return;
    }
    remove((path + "." + std::to_string(count - 1)).c_str());
    for (unsigned int i = count - 1; i >= 2; --i)
        rename((path + "." + std::to_string(i - 1)).c_str(), (path + "." + std::to_string(i)).c_str());
    rename(path.c_str(), (path + ".1").c_str());
}
}  // namespace

QVLogger::QVLogger() {}

QVLogger::~QVLogger() {}

bool QVLogger::init(const char* path, unsigned int p_nMaxSizeKiB, unsigned int p_nFileCount)
{
    if (nullptr == path || '\0' == path[0]) return false;
    m_strPath = path;
    m_nMaxSizeKiB = p_nMaxSizeKiB;
    // At least the file itself is kept.
    m_nFileCount = p_nFileCount > 0 ? p_nFileCount : 1;
    return true;
}

bool QVLogger::writeLog(const char* tag, const char* text)
{
    if (m_strPath.empty()) return false;
    std::string record = tag ? tag : "";
    record += ' ';
    record += text ? text : "";
    if ('\n' != record.back()) record += '\n';

    std::string path = sim::resolve(m_strPath);
    std::lock_guard<std::mutex> guard(g_objLogLock);
    long long nLimit = static_cast<long long>(m_nMaxSizeKiB) * 1024;
    long long nSize = fileSize(path);
    // A record larger than a whole file still goes into a fresh one rather than rotating forever.
    if (nSize > 0 && nSize + static_cast<long long>(record.size()) > nLimit) rotate(path, m_nFileCount);
    // Only a regular file takes records: a FIFO without a reader or a device must not hold the writer.
    const int fd = sim::detail::openBeneath(m_strPath, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    if (0 != fstat(fd, &st) || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    FILE* fp = fdopen(fd, "ab");
    if (nullptr == fp) {
        close(fd);
        return false;
    }
    bool bOk = record.size() == fwrite(record.data(), 1, record.size(), fp);
    if (0 != fclose(fp)) bOk = false;
    return bOk;
}
