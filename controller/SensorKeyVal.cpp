// Key-value text form: "(key,value)" groups back to back, decimal, printed signed.
#include "SensorKeyVal.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// One "%d" conversion as the C scanner makes it: blanks, an optional sign, at least one digit.
// Reads nothing past the first character that cannot belong to the number.
bool scanInt(const char*& p_pszPos, u32& p_nOut)
{
    const char* pszStart = p_pszPos;
    while (isspace(static_cast<unsigned char>(*pszStart))) ++pszStart;
    const char* pszDigits = pszStart;
    if ('+' == *pszDigits || '-' == *pszDigits) ++pszDigits;
    if (!isdigit(static_cast<unsigned char>(*pszDigits))) return false;
    // Scanned 64 bits wide on every target (long is 32 bits on some), so that texts from -2147483648 to
    // 4294967295 read exactly and a longer number gives the same low 32 bits everywhere.
    char* pszEnd = nullptr;
    const long long nVal = strtoll(pszStart, &pszEnd, 10);
    p_nOut = static_cast<u32>(static_cast<unsigned long long>(nVal));
    p_pszPos = pszEnd;
    return true;
}

// "(%d,%d)" over the group that starts at p_pszGroup; fields that do not scan keep their values.
void scanGroup(const char* p_pszGroup, u32& p_nKey, u32& p_nValue)
{
    const char* pszPos = p_pszGroup + 1;  // the "(" itself
    if (!scanInt(pszPos, p_nKey)) return;
    if (',' != *pszPos) return;
    ++pszPos;
    scanInt(pszPos, p_nValue);
}

}  // namespace

u32 keyval_str2st(const std::string& p_strKeyVal, KeyVal* p_pKeyval, u32* p_pnKeyValNum, u32 p_nCapacity)
{
    u32 nCount = 0;
    u32 nSurplus = 0;
    u32 nKey = 0;
    u32 nValue = 0;
    if (nullptr == p_pKeyval) p_nCapacity = 0;
    const size_t nLen = p_strKeyVal.size();
    const char* pszText = p_strKeyVal.c_str();
    size_t nPos = 0;
    while (nPos < nLen) {
        const size_t nLp = p_strKeyVal.find('(', nPos);
        if (std::string::npos == nLp || nLp + 1 == nLen) break;
        const size_t nRp = p_strKeyVal.find(')', nLp + 1);
        if (std::string::npos == nRp) break;
        if (nCount < p_nCapacity) {
            // The ")" at nRp ends every conversion, so the scan never reads past the group.
            scanGroup(pszText + nLp, nKey, nValue);
            p_pKeyval[nCount].key = nKey;
            p_pKeyval[nCount].value = nValue;
            ++nCount;
        } else {
            ++nSurplus;
        }
        nPos = nRp + 1;
    }
    if (p_pnKeyValNum) *p_pnKeyValNum = nCount;
    return nSurplus;
}

void keyval_str2st(const std::string& p_strKeyVal, KeyVal* p_pKeyval, u32* p_pnKeyValNum)
{
    keyval_str2st(p_strKeyVal, p_pKeyval, p_pnKeyValNum, UINT_MAX);
}

void keyval_st2str(std::string& p_strKeyVal, KeyVal* p_pKeyval, u32 p_nKeyValNum)
{
    char szGroup[32];  // "(" + two 11-character numbers + "," + ")" + NUL
    for (u32 i = 0; p_pKeyval && i < p_nKeyValNum; ++i) {
        const int nLen = snprintf(szGroup, sizeof(szGroup), "(%d,%d)", static_cast<int>(p_pKeyval[i].key),
                                  static_cast<int>(p_pKeyval[i].value));
        p_strKeyVal.append(szGroup, static_cast<size_t>(nLen));
    }
}
