/*
 * Takes a snapshot of the process from the allocator and from /proc/self, so it works on Linux
 * only. The heap figure comes from a sanitizer when one reports bytes, otherwise from the C
 * library.
 */
#include "ProcessUsage.h"

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <string>

// Defined when a sanitizer's allocator runs the heap; absent otherwise.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace sensortest {

size_t heapInUseBySanitizer()
{
    // The weak symbol has a null address when no sanitizer is linked, so it must be tested before
    // the call.
    return nullptr != &__sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
}

size_t heapInUse()
{
    const size_t nSanitizer = heapInUseBySanitizer();
    return 0 != nSanitizer ? nSanitizer : mallinfo2().uordblks;
}

namespace {
long statusField(const std::string& p_strName)
{
    std::ifstream in("/proc/self/status");
    std::string strLine;
    // The number parser skips leading blanks and stops at the unit: "VmRSS:  1234 kB" gives 1234.
    // A missing field gives -1.
    while (std::getline(in, strLine))
        if (0 == strLine.compare(0, p_strName.size(), p_strName)) return std::stol(strLine.substr(p_strName.size()));
    return -1;
}
}  // namespace

ProcessUsage processUsage()
{
    ProcessUsage stUsage;
    stUsage.heap = heapInUse();
    stUsage.residentKiB = statusField("VmRSS:");
    stUsage.threads = static_cast<int>(statusField("Threads:"));
    int nFds = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++nFds;
    }
    stUsage.descriptors = nFds - 1;  // less the one the listing itself holds
    return stUsage;
}

}  // namespace sensortest
