/*
 * Gives each test a throwaway flash tree on the host and points the simulation at it. Roots are
 * created inside one session directory, which is made on first use and shared with child processes
 * through the environment. FlashRoot lays the tree and resets the simulation, after which the file
 * helpers translate flash paths into that tree. The debug helpers write or remove the sign file
 * and then wait until the level is in force, and callsOf filters the ISP calls the simulation has
 * recorded.
 */
#include "SensorTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace sensortest {

// Each entry begins with a slash because it is appended to the root as plain text. The closing
// nullptr ends the loop in FlashRoot, so new entries go before it.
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

namespace {

const char* const kSessionDirVariable = "SENSOR_TEST_SESSION_DIR";

// Every flash root of a test process, and of the death-test children it starts (they inherit the variable),
// lives in one directory that the process removes at its exit: a child that aborts leaves nothing behind.
class SessionDir {
public:
    SessionDir()
    {
        // A process that finds the variable set uses that directory without owning it: m_nOwner
        // stays -1, which matches no process id, so the destructor leaves the directory to its
        // creator.
        if (const char* szInherited = getenv(kSessionDirVariable)) {
            m_strDir = szInherited;
            return;
        }
        std::string strTemplate = (fs::temp_directory_path() / "sensortest-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer with a
        // terminating zero.
        std::vector<char> buf(strTemplate.begin(), strTemplate.end());
        buf.push_back('\0');
        if (nullptr == mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        m_strDir = buf.data();
        m_nOwner = getpid();
        setenv(kSessionDirVariable, m_strDir.c_str(), 1);
    }
    ~SessionDir()
    {
        // A forked child shares the object but not the ownership.
        if (getpid() != m_nOwner) return;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_strDir, ec);
    }
    const std::string& dir() const { return m_strDir; }

private:
    std::string m_strDir;
    pid_t m_nOwner = -1;
};

const std::string& sessionDir()
{
    static SessionDir objSession;
    return objSession.dir();
}

}  // namespace

FlashRoot::FlashRoot(const std::string& profile)
{
    std::string strTemplate = (fs::path(sessionDir()) / "sensorflash-XXXXXX").string();
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back('\0');
    char* szDir = mkdtemp(buf.data());
    if (nullptr == szDir) throw std::runtime_error("mkdtemp failed");
    m_strDir = szDir;
    // Joined as strings on purpose: the path operator / would drop the root when the right side is
    // absolute, and the directories would be made on the host itself.
    for (int i = 0; kFlashDirs[i]; ++i) fs::create_directories(m_strDir + kFlashDirs[i]);
    if (!profile.empty()) {
        // Comes after the standard directories, so the profile merges into them and its files win.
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
    // Moves the simulation off this tree before the tree is deleted.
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

// A missing file reads as an empty string; exists() tells the two apart.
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

bool awaitDebugLevel(int level, bool enAssert)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Refreshes the level itself on each round, so the wait also ends when no controller is
        // running to do it.
        updateDebugLevel();
        if (level == g_nDebugLevel.load() && enAssert == g_bEnAssert.load()) return true;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "debug level " << level << " (assertions " << enAssert << ") not in force after 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void setDebugFile(const FlashRoot& root, int level, int enAssert)
{
    std::string text = std::to_string(level) + "\n";
    // Level 2 with enAssert 1 writes "2" and "1" on separate lines. With the default -1 the second
    // line is left out, and the wait then expects assertions to be off.
    if (enAssert >= 0) text += std::to_string(enAssert) + "\n";
    root.write("/tmp/Debug.sign", text);
    awaitDebugLevel(level, enAssert > 0);
}

void removeDebugFile(const FlashRoot& root)
{
    root.remove("/tmp/Debug.sign");
    // Without the file, level 1 with assertions off is what must come into force.
    awaitDebugLevel(1, false);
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

namespace sensortest {

ReadOnlyDir::ReadOnlyDir(const FlashRoot& p_objRoot, const std::string& p_strFlashDir)
    : m_strDir(p_objRoot.path(p_strFlashDir)), m_strRoot(p_objRoot.dir())
{
    struct stat st;
    // The mask keeps the permission bits and drops the file type: 040755 becomes 0755, which the
    // destructor puts back.
    m_nMode = 0 == stat(m_strDir.c_str(), &st) ? st.st_mode & 07777 : 0755;
    chmod(m_strDir.c_str(), 0555);
    // Permissions do not hold back root: the writes are made as an ordinary user, who can reach the tree.
    if (0 == geteuid()) {
        // mkdtemp makes directories that only their owner can enter, so both levels above the
        // flash directory are opened before the user changes.
        chmod(sessionDir().c_str(), 0755);
        chmod(m_strRoot.c_str(), 0755);
        m_bDropped = 0 == seteuid(kNobody);
    }
}

ReadOnlyDir::~ReadOnlyDir()
{
    // Root comes back first, because the ordinary user may not change the mode of a directory that
    // root owns.
    if (m_bDropped && 0 != seteuid(0)) perror("seteuid");
    chmod(m_strDir.c_str(), m_nMode);
}

}  // namespace sensortest
