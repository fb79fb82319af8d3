// Parameter files on flash: raw KeyVal rows, the version word, and whole-file text reads.
// Every write replaces its file through a temporary in the same directory, so a power cut or a short
// write leaves the previous file in place rather than a truncated one.
#include <cstring>
#include <string>

#include "HostSystem.h"
#include "QVFile.h"
#include "SensorDiag.h"
#include "SensorFile.h"

namespace {

const char* const kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";
const unsigned char kModeRead = QVFile::modeRead;
const unsigned char kModeWriteNew = QVFile::modeWrite | QVFile::modeTruncate;

// What one replace did: the count the write returned, and whether the new file took the old one's place.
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

// Writes p_nLen bytes to "<path>.tmp", syncs it and renames it over the path. p_fnWholeCheck reports a
// short count with the caller's own check text; the open check is shared by every writer.
template <class WholeCheck>
ReplaceResult replaceFile(const char* file_name, char* data, u32 p_nLen, WholeCheck p_fnWholeCheck)
{
    std::string strTmp = std::string(file_name) + ".tmp";
    ReplaceResult stRes = {-1, false};
    bool bOpened;
    bool bWhole;
    bool bSynced = false;
    {
        QVFile file;
        bOpened = file.open(strTmp.c_str(), kModeWriteNew);
        SENSOR_CHECK_TEXT(bOpened, "file.open(file_name, QVFile::modeWrite | QVFile::modeTruncate)", "file_name(%s)\n",
                          file_name);
        stRes.nSize = file.write(data, p_nLen);
        bWhole = p_fnWholeCheck(stRes.nSize);
        if (bOpened && bWhole) bSynced = SENSOR_CHECK(file.sync(), "file_name(%s)\n", strTmp.c_str());
        file.close();
    }
    if (!(bOpened && bWhole && bSynced)) {
        // Keep the old file; a half-written temporary must not linger into the next write.
        if (bOpened) hostRemove(strTmp.c_str());
        return stRes;
    }
    if (!SENSOR_CHECK(0 == hostRename(strTmp.c_str(), file_name), "file_name(%s)\n", file_name)) {
        hostRemove(strTmp.c_str());
        return stRes;
    }
    stRes.bReplaced = true;
    std::string strDir = dirOf(file_name);
    SENSOR_CHECK(0 == hostSyncDir(strDir.c_str()), "dir(%s)\n", strDir.c_str());
    return stRes;
}

}  // namespace

INT64 getFileLen(const char* file_name)
{
    QVFile file;
    SENSOR_CHECK_TEXT(file.open(file_name, kModeRead), "file.open(file_name)", "file_name(%s)", file_name);
    return file.getLength();
}

int loadFromFile(const char* file_name, char* data, INT64 file_len)
{
    SENSOR_DBG_COLOUR(37, "open file:%s\n", file_name);
    // A negative length (the length of a file that could not be opened) reads nothing.
    if (file_len < 0) return -1;
    QVFile file;
    if (!file.open(file_name, kModeRead)) return -1;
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
    // A whole write that could not take the old file's place saved nothing.
    if (!stRes.bReplaced && stRes.nSize > 0 && static_cast<INT64>(stRes.nSize) == file_len) return -1;
    return stRes.nSize;
}

int keyValFromFile(char* file_name, KeyVal* p_pKeyval, u32 p_nKeyValNum)
{
    QVFile file;
    SENSOR_CHECK_TEXT(file.open(file_name, kModeRead), "file.open(file_name)", "file_name(%s)\n", file_name);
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
    replaceFile(
        file_name, reinterpret_cast<char*>(p_pKeyval), static_cast<u32>(sizeof(KeyVal) * p_nKeyValSum), [&](int nSize) {
            return SENSOR_CHECK_TEXT(static_cast<INT64>(nSize) == static_cast<INT64>(sizeof(KeyVal) * p_nKeyValSum),
                                     "nSize == sizeof(KeyVal)*p_nKeyValSum",
                                     "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", nSize,
                                     static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValSum));
        });
    return 0;
}

int getVersion(u32* p_pnVersion)
{
    // Read into a local: a short file must not leave part of its bytes in the caller's number.
    u32 nVersion = 0;
    if (loadFromFile(kVersionFile, reinterpret_cast<char*>(&nVersion), sizeof(nVersion)) <= 0) return -1;
    if (nullptr != p_pnVersion) *p_pnVersion = nVersion;
    return 0;
}

int setVersion(u32 p_nVersion)
{
    char szPath[256];
    snprintf(szPath, sizeof(szPath), "%s", kVersionFile);
    return saveToFile(szPath, reinterpret_cast<char*>(&p_nVersion), sizeof(p_nVersion)) > 0 ? 0 : -1;
}
