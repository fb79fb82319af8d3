// Fuzzes the module detail readers: no write past the caller's buffer, the bounded text is always
// terminated, and the number and text readers agree on whether the field exists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SensorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // First byte: the buffer size; then the field name up to the first '|', then the detail text.
    const unsigned nSize = data[0] % 16;
    std::string strRest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t nBar = strRest.find('|');
    std::string strName = nBar == std::string::npos ? std::string("lensId") : strRest.substr(0, nBar);
    std::string strDetail = nBar == std::string::npos ? strRest : strRest.substr(nBar + 1);
    const char* szName = strName.c_str();
    const char* szDetail = strDetail.c_str();

    u32 nValue = 0;
    int nNum = getDetailFieldTou32(szDetail, szName, &nValue);

    // Exactly nSize bytes on the heap: a write past them is an address-sanitizer report.
    std::vector<char> vecBounded(nSize, 'X');
    int nBounded = getDetailFieldToStr(szDetail, szName, vecBounded.empty() ? nullptr : vecBounded.data(), nSize);
    if (nBounded != nNum) __builtin_trap();
    if (0 == nBounded && nSize > 0 && nullptr == memchr(vecBounded.data(), '\0', nSize)) __builtin_trap();

    // A value is never longer than the detail text it stands in.
    std::vector<char> vecWhole(strDetail.size() + 1, '\0');
    int nWhole = getDetailFieldToStr(szDetail, szName, vecWhole.data());
    if (nWhole != nNum) __builtin_trap();
    if (0 == nBounded && nSize > 0 && 0 != strncmp(vecBounded.data(), vecWhole.data(), nSize - 1)) __builtin_trap();
    return 0;
}
