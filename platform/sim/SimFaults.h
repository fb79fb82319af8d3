// Internal to the simulated camera: the file layer's system calls, through the fault model of SimFaults.cpp.
// Each behaves as the call it stands for (same results, errno set on failure) until faults are armed.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace sim {
namespace detail {
// ::open of the resolved path; p_szFlashPath is what the caller named (kept for the sync records).
int fileOpen(const char* p_szFlashPath, const std::string& p_strResolved, int p_nFlags, mode_t p_nMode);
long fileRead(FILE* p_pFile, void* p_pData, size_t p_nLen);         // fread; -1 on an injected failure
long fileWrite(FILE* p_pFile, const void* p_pData, size_t p_nLen);  // fwrite; -1 on an injected failure
bool fileSync(FILE* p_pFile);                                       // fflush + fsync
void fileClose(FILE* p_pFile);                                      // fclose
int fileRename(const char* p_szFrom, const char* p_szTo);           // flash paths; rename(2)
int fileRemove(const char* p_szPath);                               // flash path; remove(3)
int dirSync(const char* p_szDir);                                   // flash path; fsync of the directory
// Keeps a failed operation for lastFileFailure (the calling thread's); errno is left as it was.
void noteFileFailure(const char* p_szOp, const std::string& p_strFlashPath, int p_nError);
}  // namespace detail
}  // namespace sim
