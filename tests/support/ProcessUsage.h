// What the test process holds: heap bytes in use, resident memory, open descriptors and threads.
#pragma once

#include <cstddef>

namespace sensortest {

// Heap bytes in use, from whichever allocator the build runs on (a sanitizer's or the C library's).
size_t heapInUse();
// The same from a sanitizer's allocator; 0 when none runs the heap.
size_t heapInUseBySanitizer();

struct ProcessUsage {
    size_t heap;
    long residentKiB;
    int descriptors;
    int threads;
};
ProcessUsage processUsage();

}  // namespace sensortest
