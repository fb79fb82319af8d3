// Fixtures shared by the suites: a fresh flash root per test, device profiles, debug levels, captured output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ISensorController.h"
#include "ia_ioctrl.h"
#include "sim/Sim.h"

namespace sensortest {

// Directories every flash tree has.
extern const char* const kFlashDirs[];

// Creates a fresh flash root under the system temp directory with the standard directories,
// optionally copies devices/<profile> into it, resets the simulated ISP and host records and
// points the simulation at it. Removes it on destruction.
class FlashRoot {
public:
    explicit FlashRoot(const std::string& profile = "");
    ~FlashRoot();
    const std::string& dir() const { return m_strDir; }
    std::string path(const std::string& flashPath) const { return m_strDir + flashPath; }
    void write(const std::string& flashPath, const std::string& text) const;
    std::string read(const std::string& flashPath) const;
    bool exists(const std::string& flashPath) const;
    void remove(const std::string& flashPath) const;

private:
    std::string m_strDir;
};

// While it lives, the flash directory takes no new file and no rename, as on a read-only flash: it is made
// unwritable, and a process running as root acts as an ordinary user meanwhile.
class ReadOnlyDir {
public:
    ReadOnlyDir(const FlashRoot& p_objRoot, const std::string& p_strFlashDir);
    ~ReadOnlyDir();
    ReadOnlyDir(const ReadOnlyDir&) = delete;
    ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

private:
    static constexpr unsigned kNobody = 65534;
    std::string m_strDir;
    std::string m_strRoot;
    unsigned m_nMode = 0755;
    bool m_bDropped = false;
};

// Writes "/tmp/Debug.sign" with the level and, when given, the assertion switch; level INT_MIN removes it.
// Both return once the level acts (with a controller running, once the watcher has seen the file).
void setDebugFile(const FlashRoot& root, int level, int enAssert = -1);
void removeDebugFile(const FlashRoot& root);
// Reports until the level and switch are in force, at most 10 s; a test failure and false when they are not.
bool awaitDebugLevel(int level, bool enAssert);

// Source tree path of a device profile.
std::string profileDir(const std::string& profile);

// A scheme row of records with the given keys and values.
std::vector<KeyVal> row(const std::vector<std::pair<u32, u32>>& records);

// ISP calls of one command (any option) since the last clear.
std::vector<sim::IspCall> callsOf(int cmd);
std::vector<sim::IspCall> callsOf(int cmd, int opt);

// Stdout captured around a callable.
template <class F>
std::string captureStdout(F&& f)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace sensortest
