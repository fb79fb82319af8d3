// Fields "(name=value)" of a module detail text.
#include <cstdlib>
#include <cstring>

#include "SensorFile.h"

namespace {

// Locates the value of the first occurrence of p_szName: the characters strictly between the first "="
// after the name and the first ")" after that. False when any of the three is missing.
bool findDetailValue(const char* p_szDetail, const char* p_szName, const char*& p_szBegin, size_t& p_nLen)
{
    if (nullptr == p_szDetail || nullptr == p_szName) return false;
    const char* szName = strstr(p_szDetail, p_szName);
    if (nullptr == szName) return false;
    const char* szEqual = strchr(szName, '=');
    if (nullptr == szEqual) return false;
    const char* szClose = strchr(szEqual, ')');
    if (nullptr == szClose) return false;
    p_szBegin = szEqual + 1;
    p_nLen = static_cast<size_t>(szClose - p_szBegin);
    return true;
}

}  // namespace

int getDetailFieldTou32(const char* p_szDetail, const char* p_szName, u32* p_pnValue)
{
    const char* szValue = nullptr;
    size_t nLen = 0;
    if (!findDetailValue(p_szDetail, p_szName, szValue, nLen)) return -1;
    // The value is converted from a 10-byte buffer; longer values are cut to its first 9 characters.
    char szBuf[10] = {0};
    memcpy(szBuf, szValue, nLen < sizeof(szBuf) - 1 ? nLen : sizeof(szBuf) - 1);
    if (nullptr != p_pnValue) *p_pnValue = static_cast<u32>(atoi(szBuf));
    return 0;
}

int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue)
{
    const char* szValue = nullptr;
    size_t nLen = 0;
    if (!findDetailValue(p_szDetail, p_szName, szValue, nLen)) return -1;
    if (nullptr != p_szValue) memcpy(p_szValue, szValue, nLen);
    return 0;
}

int getDetailFieldToStr(const char* p_szDetail, const char* p_szName, char* p_szValue, unsigned p_nSize)
{
    const char* szValue = nullptr;
    size_t nLen = 0;
    if (!findDetailValue(p_szDetail, p_szName, szValue, nLen)) return -1;
    if (nullptr == p_szValue || 0 == p_nSize) return 0;
    size_t nCopy = nLen < p_nSize - 1 ? nLen : p_nSize - 1;
    memcpy(p_szValue, szValue, nCopy);
    p_szValue[nCopy] = '\0';
    return 0;
}
