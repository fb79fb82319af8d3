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

// The process's one watcher of a file, which pushes its changes: a thread of the platform's own waits on the
// change notification and calls p_fnEvent(p_pContext, kHostFileMayHaveChanged) each time the file may have been
// created, written, replaced or removed (through a symbolic link too), within 1 ms of the change on a quiet
// machine and within a bounded time under load, and once before the start returns. A call may come on another
// thread than the watcher's (the simulator's root change), never two at once. In a child made by fork the
// watcher is gone: the child's first act is p_fnEvent(p_pContext, kHostFileWatchLost), which must only store
// atomics. kHostFileWatchFailed: the file can no longer be watched (a limit reached while re-arming), nothing
// more is pushed. Asking needs no system call: the caller keeps what the calls told it.
enum HostFileWatchEvent { kHostFileMayHaveChanged, kHostFileWatchLost, kHostFileWatchFailed };
typedef void (*HostFileWatchFn)(void* p_pContext, HostFileWatchEvent p_eEvent);
// 0 when the watcher runs (a start while it runs changes nothing and answers 0); otherwise the errno why none
// can run (ENOSYS without the notification, EMFILE or ENOSPC at its limits), and nothing is called.
int hostFileWatchStart(const char* path, HostFileWatchFn p_fnEvent, void* p_pContext);
// Returns after the last call of p_fnEvent, with the watcher's thread ended and its descriptors closed.
// Harmless when none runs.
void hostFileWatchStop();

// What hostReadFileHead answers beside a byte count.
const int kHostFileMissing = -1;     // no such file
const int kHostFileUnreadable = -2;  // not a regular file, or it cannot be opened or read
// Reads at most size bytes from the start of a regular file, never blocking (a FIFO or a device in its place is
// refused unread): the number of bytes read, or one of the two answers above.
int hostReadFileHead(const char* path, char* buf, unsigned size);
// Names of a directory's entries, "." and ".." left out; false when the directory cannot be read.
bool hostListDir(const char* dir, std::vector<std::string>& p_vecNames);
