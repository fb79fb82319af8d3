// Opening files for reading: regular files only, never blocking, failures other than a missing file reported.
#pragma once

#include <string>

#include "HostTypes.h"
#include "QVFile.h"

// Longest style, variant or merged style file the library reads; real ones are tens of KiB.
constexpr INT64 kMaxStyleFileSize = 4 * 1024 * 1024;

// Opens p_szPath for reading. A path that exists but is no readable regular file (a directory, FIFO,
// device, or a symlink to one) is refused by the host without blocking and reported here by a check naming
// the file and errno; a missing file is left to the caller, whose own check or silence stands.
bool openForReading(QVFile& p_objFile, const char* p_szPath);

// The whole text of a regular file of at most p_nMaxSize bytes; false (text empty) when it cannot be read
// or is longer, the latter reported by a check naming the file.
bool readTextFile(const char* p_szPath, INT64 p_nMaxSize, std::string& p_strText);
