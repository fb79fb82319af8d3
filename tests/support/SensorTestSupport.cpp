#include "SensorTestSupport.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sensortest {

const char* const kFlashDirs[] = {
    "/tmp",
    "/mnt/mtd/log",
    "/mnt/mtd/code/config_file",
    "/mnt/mtd/code/factory_setting",
    "/mnt/mtd/hd1/program/config",
    "/hd1/moduleConfig/sensorConfig/style",
    "/hd1/moduleConfig/sensorConfig/styleDiversity",
    nullptr,
};

FlashRoot::FlashRoot(const std::string& profile)
{
    std::string strTemplate = (fs::temp_directory_path() / "sensorflash-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back('\0');
    char* szDir = mkdtemp(buf.data());
    if (nullptr == szDir) throw std::runtime_error("mkdtemp failed");
    m_strDir = szDir;
    for (int i = 0; kFlashDirs[i]; ++i) fs::create_directories(m_strDir + kFlashDirs[i]);
    if (!profile.empty()) {
        fs::copy(profileDir(profile), m_strDir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    sim::setRoot(m_strDir);
    sim::ispReset();
    sim::clearCommands();
    sim::useRealTime();
    sim::setTimeScale(0.001);
}

FlashRoot::~FlashRoot()
{
    sim::setRoot("");
    std::error_code ec;
    fs::remove_all(m_strDir, ec);
}

void FlashRoot::write(const std::string& flashPath, const std::string& text) const
{
    fs::create_directories(fs::path(path(flashPath)).parent_path());
    std::ofstream out(path(flashPath), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string FlashRoot::read(const std::string& flashPath) const
{
    std::ifstream in(path(flashPath), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FlashRoot::exists(const std::string& flashPath) const
{
    return fs::exists(path(flashPath));
}

void FlashRoot::remove(const std::string& flashPath) const
{
    std::error_code ec;
    fs::remove(path(flashPath), ec);
}

void setDebugFile(const FlashRoot& root, int level, int enAssert)
{
    std::string text = std::to_string(level) + "\n";
    if (enAssert >= 0) text += std::to_string(enAssert) + "\n";
    root.write("/tmp/Debug.sign", text);
}

void removeDebugFile(const FlashRoot& root)
{
    root.remove("/tmp/Debug.sign");
}

std::string profileDir(const std::string& profile)
{
    return std::string(SENSOR_SOURCE_DIR) + "/devices/" + profile;
}

std::vector<KeyVal> row(const std::vector<std::pair<u32, u32>>& records)
{
    std::vector<KeyVal> out;
    for (const auto& r : records) out.push_back(KeyVal{r.first, r.second});
    return out;
}

std::vector<sim::IspCall> callsOf(int cmd)
{
    std::vector<sim::IspCall> out;
    for (const auto& call : sim::ispCalls())
        if (call.cmd == cmd) out.push_back(call);
    return out;
}

std::vector<sim::IspCall> callsOf(int cmd, int opt)
{
    std::vector<sim::IspCall> out;
    for (const auto& call : sim::ispCalls())
        if (call.cmd == cmd && call.opt == opt) out.push_back(call);
    return out;
}

}  // namespace sensortest
