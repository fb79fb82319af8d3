// Host file class. Paths are resolved by the host (on the simulated camera: under the flash root).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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
    bool open(const char* path, unsigned char mode);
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
    FILE* m_pFile = nullptr;
};
