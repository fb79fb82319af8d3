// Reading files of a profile or a flash root that anyone may have replaced: regular files only, never blocking,
// never more than a bound.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace sensorctl {

// Reads the whole regular file p_strPath, at most p_nMaxSize bytes, without blocking on a FIFO or a device.
// "" when read; else what is wrong in words ("is a FIFO, not a regular file") and p_strText is empty.
// p_pInfo, when given, receives what fstat said of the file that was read (not of whatever the path names later).
std::string readBoundedFile(const std::string& p_strPath, size_t p_nMaxSize, std::string& p_strText,
                            struct stat* p_pInfo = nullptr);

}  // namespace sensorctl
