// Fuzzes the bounded key-value decoder: never writes past its capacity, agrees with the unbounded decoder,
// and what it decodes survives an encode/decode round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SensorKeyVal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // First byte: the capacity; the rest: the text.
    const u32 nCapacity = data[0] % 24;
    const std::string strText(reinterpret_cast<const char*>(data + 1), size - 1);

    // Exactly nCapacity records on the heap, so a write past them is an address-sanitizer report.
    std::vector<KeyVal> vecBounded(nCapacity);
    u32 nBounded = 0;
    const u32 nSurplus = keyval_str2st(strText, vecBounded.empty() ? nullptr : vecBounded.data(), &nBounded, nCapacity);
    if (nBounded > nCapacity) __builtin_trap();

    // Every group starts with its own "(": that many records always suffice for the unbounded form.
    size_t nGroupsMax = 1;
    for (char ch : strText) nGroupsMax += '(' == ch;
    std::vector<KeyVal> vecAll(nGroupsMax);
    u32 nAll = 0;
    keyval_str2st(strText, vecAll.data(), &nAll);
    if (nAll > nGroupsMax || nBounded + nSurplus != nAll) __builtin_trap();
    for (u32 i = 0; i < nBounded; ++i)
        if (vecBounded[i].key != vecAll[i].key || vecBounded[i].value != vecAll[i].value) __builtin_trap();

    std::string strEncoded;
    keyval_st2str(strEncoded, vecAll.data(), nAll);
    std::vector<KeyVal> vecBack(nAll + 1);
    u32 nBack = 0;
    keyval_str2st(strEncoded, vecBack.data(), &nBack);
    if (nBack != nAll) __builtin_trap();
    for (u32 i = 0; i < nAll; ++i)
        if (vecBack[i].key != vecAll[i].key || vecBack[i].value != vecAll[i].value) __builtin_trap();
    return 0;
}
