#include "core/SchemeFiles.h"

#include <cstring>
#include <filesystem>

#include "core/FlashPaths.h"
#include "core/Session.h"
#include "core/BoundedFile.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// Far above any scheme count the library allows.
constexpr int kSchemeProbeLimit = 64;
// Far above the records a scheme row holds.
constexpr size_t kMaxSchemeFileSize = 64 * 1024;

// Scheme 2 of channel 1 ends in sensor1_2.cfg; the thermal form, sensor-thermal2.cfg, leaves the
// channel out.
std::string schemeFlashPath(bool p_bThermal, int p_nChannel, int p_nScheme)
{
    const std::string strDir = std::string(kSchemeFileDir) + "/";
    if (p_bThermal) return strDir + "sensor-thermal" + std::to_string(p_nScheme) + ".cfg";
    return strDir + "sensor" + std::to_string(p_nChannel) + "_" + std::to_string(p_nScheme) + ".cfg";
}

}  // namespace

std::vector<KeyVal> readRecords(const std::string& p_strHostPath)
{
    std::vector<KeyVal> vecRecords;
    std::string strBytes;
    // A FIFO, a device or an oversized file in the root's place is no scheme: it reads as none.
    if (!readBoundedFile(p_strHostPath, kMaxSchemeFileSize, strBytes).empty()) return vecRecords;
    vecRecords.resize(strBytes.size() / sizeof(KeyVal));
    if (!vecRecords.empty()) memcpy(vecRecords.data(), strBytes.data(), vecRecords.size() * sizeof(KeyVal));
    return vecRecords;
}

SchemeFiles SchemeFiles::of(Session& p_objSession, int p_nChannel)
{
    SchemeFiles objFiles;
    objFiles.m_strRoot = p_objSession.root();
    objFiles.m_nChannel = p_objSession.cameraId(p_nChannel);
    auto fnScan = [&](bool p_bThermal) {
        objFiles.m_vecFiles.clear();
        for (int n = 0; n < kSchemeProbeLimit; ++n) {
            const std::string strPath = schemeFlashPath(p_bThermal, objFiles.m_nChannel, n);
            // The first gap ends the scan, so entry n of the list is scheme n.
            if (!fs::exists(objFiles.m_strRoot + strPath)) break;
            objFiles.m_vecFiles.push_back(strPath);
        }
    };
    fnScan(false);
    // A single-sensor thermal camera brings its one channel up as 1 and keeps thermal files.
    if (objFiles.m_vecFiles.empty()) {
        fnScan(true);
        objFiles.m_bThermal = !objFiles.m_vecFiles.empty();
    }
    return objFiles;
}

std::string SchemeFiles::flashPath(int p_nScheme) const
{
    return schemeFlashPath(m_bThermal, m_nChannel, p_nScheme);
}

std::vector<KeyVal> SchemeFiles::records(int p_nScheme) const
{
    return readRecords(m_strRoot + flashPath(p_nScheme));
}

}  // namespace sensorctl
