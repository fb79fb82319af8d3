// Shared by the fuzz targets that run on a device profile: one flash root per process, laid from the
// profile, with every report silenced so that a check never aborts and the console stays quiet.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ISensorController.h"
#include "sim/Sim.h"

namespace fuzzflash {

constexpr const char* kPlainDetail = "(lensId=3)(isInfrared=1)(max_scheme=4)";

inline void writeFile(const std::string& p_strFlashPath, const void* p_pData, size_t p_nSize)
{
    std::ofstream(sim::resolve(p_strFlashPath), std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(p_pData), static_cast<std::streamsize>(p_nSize));
}

inline void writeFile(const std::string& p_strFlashPath, const std::string& p_strText)
{
    writeFile(p_strFlashPath, p_strText.data(), p_strText.size());
}

// The flash root, made at the first call from devices/<profile> and removed when the process exits.
inline const std::string& root(const char* p_szProfile = "plain")
{
    static std::string strRoot = [p_szProfile] {
        // Memory-backed when the machine has it: every save syncs.
        std::string strTemplate =
            (0 == access("/dev/shm", W_OK) ? "/dev/shm" : "/tmp") + std::string("/sensorfuzz-XXXXXX");
        std::string strDir = mkdtemp(&strTemplate[0]);
        std::filesystem::copy(std::string(SENSOR_SOURCE_DIR) + "/devices/" + p_szProfile, strDir,
                              std::filesystem::copy_options::recursive);
        sim::setRoot(strDir);
        sim::setTimeScale(0);
        writeFile("/tmp/Debug.sign", "-1\n0\n");
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(sim::resolve("/"), ec);
        });
        return strDir;
    }();
    return strRoot;
}

inline ModuleConfigure module(const std::string& p_strDetail = kPlainDetail)
{
    ModuleConfigure objModule;
    objModule.setModuleId(3);
    objModule.setDetail(p_strDetail);
    objModule.setParameters("(fps=25)");
    return objModule;
}

// Splits the input at NUL bytes into at most p_nParts pieces; the last piece takes the rest.
inline std::vector<std::string> parts(const uint8_t* p_pData, size_t p_nSize, size_t p_nParts)
{
    std::vector<std::string> vecParts;
    const std::string strAll(reinterpret_cast<const char*>(p_pData), p_nSize);
    size_t nFrom = 0;
    while (vecParts.size() + 1 < p_nParts) {
        size_t nEnd = strAll.find('\0', nFrom);
        if (std::string::npos == nEnd) break;
        vecParts.push_back(strAll.substr(nFrom, nEnd - nFrom));
        nFrom = nEnd + 1;
    }
    vecParts.push_back(strAll.substr(std::min(nFrom, strAll.size())));
    while (vecParts.size() < p_nParts) vecParts.emplace_back();
    return vecParts;
}

}  // namespace fuzzflash
