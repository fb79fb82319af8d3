// A channel's scheme files on the flash root: sensorC_N.cfg per user scheme N (C the library's channel), or
// sensor-thermalN.cfg on a thermal channel. After bring-up there is one per user scheme, so they also tell the scheme
// count and whether the library treats the channel as thermal.
#pragma once

#include <string>
#include <vector>

#include "ISensorController.h"

namespace sensorctl {

class Session;

class SchemeFiles {
public:
    // The files of a brought-up channel, named with the library's own channel number.
    static SchemeFiles of(Session& p_objSession, int p_nChannel);

    bool thermal() const { return m_bThermal; }
    int count() const { return static_cast<int>(m_vecFiles.size()); }
    // Flash path of scheme N's file (also when it does not exist).
    std::string flashPath(int p_nScheme) const;
    // The file's records; empty when it is missing or unreadable.
    std::vector<KeyVal> records(int p_nScheme) const;

private:
    std::string m_strRoot;
    int m_nChannel = 1;
    bool m_bThermal = false;
    std::vector<std::string> m_vecFiles;  // flash paths, scheme 0 first
};

// Reads a parameter file of records (host path); empty when missing.
std::vector<KeyVal> readRecords(const std::string& p_strHostPath);

}  // namespace sensorctl
