// Host log writer: appends tagged records to a file, rotating it by size.
#pragma once

#include <string>

class QVLogger {
public:
    QVLogger();
    ~QVLogger();
    // p_nMaxSizeKiB: size of one file in KiB; p_nFileCount: number of files kept.
    bool init(const char* path, unsigned int p_nMaxSizeKiB, unsigned int p_nFileCount);
    // One record: the tag, a blank, the text as given.
    bool writeLog(const char* tag, const char* text);

private:
    std::string m_strPath;
    unsigned int m_nMaxSizeKiB = 0;
    unsigned int m_nFileCount = 0;
};
