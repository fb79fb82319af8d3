// Host shell runner and the file-system calls the controller needs beside QVFile.
#pragma once

// Runs the shell command, waiting at most p_nTimeoutSec seconds; its result.
int sy_system(const char* cmd, int p_nTimeoutSec);

bool hostFileExists(const char* path);
// 0 on success, as the POSIX calls answer.
int hostRename(const char* from, const char* to);
int hostRemove(const char* path);
// Flushes a directory's entries (after a rename into it).
int hostSyncDir(const char* dir);
