// Regular-file reads within a bound.
#include "SensorReadFile.h"

#include <cerrno>
#include <cstring>

#include "SensorDiag.h"

// Opens files and reads them whole: readTextFile opens through openForReading, which stays silent
// on ENOENT alone, then checks the length against the limit before sizing the text.
bool openForReading(QVFile& p_objFile, const char* p_szPath)
{
    if (p_objFile.open(p_szPath, QVFile::modeRead)) return true;
    const int nError = p_objFile.lastError();
    SENSOR_CHECK_TEXT(ENOENT == nError, "file.open(file_name, QVFile::modeRead)", "file_name(%s)\nerrno(%d: %s)\n",
                      nullptr != p_szPath ? p_szPath : "", nError, strerror(nError));
    return false;
}

bool readTextFile(const char* p_szPath, INT64 p_nMaxSize, std::string& p_strText)
{
    p_strText.clear();
    QVFile file;
    if (!openForReading(file, p_szPath)) return false;
    const INT64 nLen = file.getLength();
    if (!SENSOR_CHECK(nLen >= 0 && nLen <= p_nMaxSize, "file_name(%s) length(%lld) limit(%lld)\n", p_szPath,
                      static_cast<long long>(nLen), static_cast<long long>(p_nMaxSize)))
        return false;
    p_strText.resize(static_cast<size_t>(nLen));
    const int nRead = nLen > 0 ? file.read(&p_strText[0], static_cast<unsigned>(nLen)) : 0;
    // A short read trims the text to what arrived: 60 bytes of 100 leave 60 and return true, while
    // a negative count leaves it empty and returns false.
    p_strText.resize(nRead > 0 ? static_cast<size_t>(nRead) : 0);
    return nRead >= 0;
}
