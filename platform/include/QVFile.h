// Host file class. Paths are resolved by the host (on the simulated camera: under the flash root).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "HostInt64.h"
#include "HostTypes.h"

class QVFile {
public:
    enum {
        modeRead = 0x01,
        modeWrite = 0x02,
        modeTruncate = 0x40,
    };

    QVFile();
    ~QVFile();
    QVFile(const QVFile&) = delete;
    QVFile& operator=(const QVFile&) = delete;

    // Nonzero on success. modeRead reads; modeWrite | modeTruncate creates or empties for writing.
    // Only a regular file opens, and opening never blocks: a directory, FIFO, device or socket (or a symlink
    // to one) is refused, with lastError() EISDIR for a directory and EINVAL for the others.
    bool open(const char* path, unsigned char mode);
    // Creates and opens for writing a new file of this object's own beside p_szTarget, named p_szTarget
    // + ".tmp." + unique characters, never following or reusing an existing name (O_CREAT|O_EXCL|O_NOFOLLOW);
    // its path, unresolved like p_szTarget, goes to p_strPath. False, with lastError(), when it cannot.
    bool openUnique(const char* p_szTarget, std::string& p_strPath);
    // errno of the last failed open or openUnique; 0 after a successful one.
    int lastError() const { return m_nError; }
    void close();
    // Byte counts; a file that is not open transfers nothing and answers -1.
    int read(char* data, unsigned int len);
    int write(char* data, unsigned int len);
    // Length of the open file; -1 when none is open.
    INT64 getLength() const;
    FILE* getFileHandle();
    // Next line of the stream without its terminator; empty at the end.
    std::string ReadOneLine(FILE* fp);
    // Every line of the open file, without terminators; none when no file is open.
    std::vector<std::string> ReadLines() const;
    // Flushes the written data to the medium; true on success.
    bool sync();

private:
    // Wraps an open descriptor of a regular file in the stream; false (descriptor closed) otherwise.
    bool adopt(int p_nFd, const char* p_szMode);

    FILE* m_pFile = nullptr;
    int m_nError = 0;
};
