// Host shell runner and the file-system calls the controller needs beside QVFile.
#pragma once

#include <string>
#include <vector>

// Runs the shell command, waiting at most p_nTimeoutSec seconds; its result.
int sy_system(const char* cmd, int p_nTimeoutSec);

bool hostFileExists(const char* path);
// 0 on success, as the POSIX calls answer.
int hostRename(const char* from, const char* to);
int hostRemove(const char* path);
// Flushes a directory's entries (after a rename into it).
int hostSyncDir(const char* dir);

// A watch on one file by name: tells, without blocking, whether the file may have been created, written,
// replaced or removed since the last ask. A change made before an ask, by any thread or process, is seen by
// that ask. A handle >= 0, or -1 when no watch can be kept (the caller then treats every ask as a change).
int hostWatchFile(const char* path);
// 1 when the file may have changed since the last ask (the first ask always answers 1), 0 when it has not.
int hostWatchChanged(int handle);
void hostUnwatch(int handle);

// What hostReadFileHead answers beside a byte count.
const int kHostFileMissing = -1;     // no such file
const int kHostFileUnreadable = -2;  // not a regular file, or it cannot be opened or read
// Reads at most size bytes from the start of a regular file, never blocking (a FIFO or a device in its place is
// refused unread): the number of bytes read, or one of the two answers above.
int hostReadFileHead(const char* path, char* buf, unsigned size);
// Names of a directory's entries, "." and ".." left out; false when the directory cannot be read.
bool hostListDir(const char* dir, std::vector<std::string>& p_vecNames);
