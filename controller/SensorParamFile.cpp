// Parameter files on flash: raw KeyVal rows, the version word, and whole-file text reads.
// Every write replaces its file through a temporary in the same directory, so a power cut or a short
// write leaves the previous file in place rather than a truncated one.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "HostSystem.h"
#include "QVFile.h"
#include "QVMutex.h"
#include "SensorDiag.h"
#include "SensorFile.h"
#include "SensorFileInternal.h"
#include "SensorPaths.h"
#include "SensorReadFile.h"

namespace {

const unsigned char kModeRead = QVFile::modeRead;

// Every channel reads and writes the one version file: its writers take turns.
QVMutex g_objVersionLock;

// What one replace did: the count the write returned, and whether the file now holds the new bytes.
struct ReplaceResult {
    int nSize;
    bool bReplaced;
};

// The directory part of a path ("." when it has none), for syncing the entry after the rename.
std::string dirOf(const char* p_szPath)
{
    const char* szSlash = strrchr(p_szPath, '/');
    if (nullptr == szSlash) return ".";
    if (szSlash == p_szPath) return "/";
    return std::string(p_szPath, szSlash - p_szPath);
}

// True when the file already holds exactly these bytes: rewriting it would wear the flash for nothing.
bool holdsBytes(const char* p_szPath, const char* p_pData, u32 p_nLen)
{
    QVFile file;
    if (!file.open(p_szPath, kModeRead) || file.getLength() != static_cast<INT64>(p_nLen)) return false;
    std::string strOld(p_nLen, '\0');
    if (p_nLen > 0 && static_cast<INT64>(file.read(&strOld[0], p_nLen)) != static_cast<INT64>(p_nLen)) return false;
    return 0 == memcmp(strOld.data(), p_pData, p_nLen);
}

// Files under /tmp do not outlive a power cut by design (the merged style is rebuilt at every bring-up): they are
// still replaced whole through a temporary, but never synced.
bool isVolatilePath(const char* p_szPath)
{
    return 0 == strncmp(p_szPath, "/tmp/", 5);
}

int errnoOr(int p_nError)
{
    return 0 != p_nError ? p_nError : EIO;
}

// Writes p_nLen bytes to a new temporary of its own in the same directory, syncs it, renames it over the path
// and syncs the directory, so a power cut leaves the old file or the new one. p_fnWholeCheck reports a short
// count with the caller's own check text. A file that already holds the bytes is left alone.
template <class WholeCheck>
ReplaceResult replaceFile(const char* file_name, char* data, u32 p_nLen, WholeCheck p_fnWholeCheck)
{
    ReplaceResult stRes = {static_cast<int>(p_nLen), true};
    if (holdsBytes(file_name, data, p_nLen)) return stRes;
    stRes = {-1, false};

    std::string strTmp;
    bool bOpened;
    bool bWhole;
    bool bSynced = false;
    {
        QVFile file;
        bOpened = file.openUnique(file_name, strTmp);
        SENSOR_CHECK_TEXT(bOpened, "file.open(file_name, QVFile::modeWrite | QVFile::modeTruncate)",
                          "file_name(%s)\nerrno(%d: %s)\n", file_name, file.lastError(), strerror(file.lastError()));
        errno = 0;
        stRes.nSize = file.write(data, p_nLen);
        const int nWriteError = errno;
        bWhole = p_fnWholeCheck(stRes.nSize);
        if (bOpened && !bWhole)
            SENSOR_CHECK(bWhole, "file_name(%s)\nerrno(%d: %s)\n", file_name, errnoOr(nWriteError),
                         strerror(errnoOr(nWriteError)));
        if (bOpened && bWhole && isVolatilePath(file_name))
            bSynced = true;
        else if (bOpened && bWhole)
            bSynced = SENSOR_CHECK(file.sync(), "file_name(%s)\nerrno(%d: %s)\n", file_name, errnoOr(errno),
                                   strerror(errnoOr(errno)));
        file.close();
    }
    if (!(bOpened && bWhole && bSynced)) {
        // Keep the old file; a half-written temporary must not linger into the next write.
        if (bOpened) hostRemove(strTmp.c_str());
        return stRes;
    }
    if (!SENSOR_CHECK(0 == hostRename(strTmp.c_str(), file_name), "file_name(%s)\nerrno(%d: %s)\n", file_name,
                      errnoOr(errno), strerror(errnoOr(errno)))) {
        hostRemove(strTmp.c_str());
        return stRes;
    }
    if (isVolatilePath(file_name)) {
        stRes.bReplaced = true;
        return stRes;
    }
    // Until the directory is synced the rename may not survive a power cut: only then is the save on flash.
    std::string strDir = dirOf(file_name);
    stRes.bReplaced = SENSOR_CHECK(0 == hostSyncDir(strDir.c_str()), "dir(%s)\nerrno(%d: %s)\n", strDir.c_str(),
                                   errnoOr(errno), strerror(errnoOr(errno)));
    return stRes;
}

}  // namespace

INT64 getFileLen(const char* file_name)
{
    QVFile file;
    SENSOR_CHECK_TEXT(openForReading(file, file_name), "file.open(file_name)", "file_name(%s)", file_name);
    return file.getLength();
}

int loadFromFile(const char* file_name, char* data, INT64 file_len)
{
    SENSOR_DBG_COLOUR(37, "open file:%s\n", file_name);
    // A negative length (the length of a file that could not be opened) reads nothing.
    if (file_len < 0) return -1;
    QVFile file;
    if (!openForReading(file, file_name)) return -1;
    INT64 nSize = file.read(data, static_cast<unsigned int>(file_len));
    if (nSize != file_len) return -1;
    file.close();
    return static_cast<int>(nSize);
}

int saveToFile(char* file_name, char* data, INT64 file_len)
{
    ReplaceResult stRes = replaceFile(file_name, data, static_cast<u32>(file_len), [&](int nSize) {
        return SENSOR_CHECK_TEXT(static_cast<INT64>(nSize) == file_len,
                                 "file_len == (nSize=file.write(data, file_len))", "file_len(%d)\n",
                                 static_cast<int>(file_len));
    });
    // Only a file that holds every byte, synced and in place, counts as saved; a short write saved nothing.
    return stRes.bReplaced ? stRes.nSize : -1;
}

int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum)
{
    if (!SENSOR_CHECK(nullptr != p_pKeyval || 0 == p_nKeyValNum, "file_name(%s) p_nKeyValNum(%u)\n", file_name,
                      p_nKeyValNum))
        return 0;
    QVFile file;
    SENSOR_CHECK_TEXT(openForReading(file, file_name), "file.open(file_name)", "file_name(%s)\n", file_name);
    int nSize = file.read(reinterpret_cast<char*>(p_pKeyval), static_cast<unsigned int>(sizeof(KeyVal) * p_nKeyValNum));
    SENSOR_CHECK_TEXT(static_cast<INT64>(nSize) == static_cast<INT64>(sizeof(KeyVal) * p_nKeyValNum),
                      "nSize == sizeof(KeyVal)*p_nKeyValNum",
                      "file_name(%s) nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", file_name, nSize,
                      static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValNum));
    file.close();
    return 0;
}

int keyValToFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValSum)
{
    if (!SENSOR_CHECK(nullptr != p_pKeyval || 0 == p_nKeyValSum, "file_name(%s) p_nKeyValSum(%u)\n", file_name,
                      p_nKeyValSum))
        return -1;
    const ReplaceResult stRes = replaceFile(
        file_name, reinterpret_cast<char*>(p_pKeyval), static_cast<u32>(sizeof(KeyVal) * p_nKeyValSum), [&](int nSize) {
            return SENSOR_CHECK_TEXT(static_cast<INT64>(nSize) == static_cast<INT64>(sizeof(KeyVal) * p_nKeyValSum),
                                     "nSize == sizeof(KeyVal)*p_nKeyValSum",
                                     "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", nSize,
                                     static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValSum));
        });
    return stRes.bReplaced ? 0 : -1;
}

int keyValFromFileAligned(char* file_name, KeyVal* p_pRow, u32 p_nKeyValNum)
{
    if (nullptr == p_pRow || 0 == p_nKeyValNum) return keyValFromFile(file_name, p_pRow, p_nKeyValNum);
    // Records the file does not cover keep the row's own, as keyValFromFile leaves them.
    std::vector<KeyVal> vecRead(p_pRow, p_pRow + p_nKeyValNum);
    keyValFromFile(file_name, vecRead.data(), p_nKeyValNum);
    for (u32 i = 0; i < p_nKeyValNum; ++i) {
        if (!SENSOR_CHECK(vecRead[i].key == p_pRow[i].key,
                          "file_name(%s) record(%u) key(%u) where the row holds key(%u): file not adopted\n", file_name,
                          i, vecRead[i].key, p_pRow[i].key))
            return -1;
    }
    memcpy(p_pRow, vecRead.data(), sizeof(KeyVal) * p_nKeyValNum);
    return 0;
}

int removeStaleTemporaries(const char* p_szFile)
{
    if (nullptr == p_szFile) return 0;
    const std::string strDir = dirOf(p_szFile);
    const char* szSlash = strrchr(p_szFile, '/');
    // The names replaceFile gives its temporaries, and the single name earlier writes used.
    const std::string strPrefix = std::string(nullptr != szSlash ? szSlash + 1 : p_szFile) + ".tmp";
    std::vector<std::string> vecNames;
    if (!hostListDir(strDir.c_str(), vecNames)) return 0;
    int nRemoved = 0;
    for (const std::string& strName : vecNames) {
        if (strName != strPrefix && 0 != strName.compare(0, strPrefix.size() + 1, strPrefix + ".")) continue;
        const std::string strPath = ("/" == strDir ? "" : strDir) + "/" + strName;
        if (0 != hostRemove(strPath.c_str())) continue;
        SENSOR_WARN("removed the stale temporary %s of an interrupted write\n", strPath.c_str());
        ++nRemoved;
    }
    return nRemoved;
}

int removeStaleVersionTemporaries()
{
    QVMutexManager objLock(g_objVersionLock, __FILE__, __LINE__);
    return removeStaleTemporaries(kVersionFile);
}

int getVersion(u32* p_pnVersion)
{
    QVMutexManager objLock(g_objVersionLock, __FILE__, __LINE__);
    // Read into a local: a short file must not leave part of its bytes in the caller's number.
    u32 nVersion = 0;
    if (loadFromFile(kVersionFile, reinterpret_cast<char*>(&nVersion), sizeof(nVersion)) <= 0) return -1;
    if (nullptr != p_pnVersion) *p_pnVersion = nVersion;
    return 0;
}

int setVersion(u32 p_nVersion)
{
    QVMutexManager objLock(g_objVersionLock, __FILE__, __LINE__);
    char szPath[256];
    snprintf(szPath, sizeof(szPath), "%s", kVersionFile);
    return saveToFile(szPath, reinterpret_cast<char*>(&p_nVersion), sizeof(p_nVersion)) > 0 ? 0 : -1;
}
