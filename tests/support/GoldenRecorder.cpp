/*
 * Drives the sensor controllers of one device profile through a fixed script and writes the
 * outcome down as text lines. A session lays a flash root, brings up one controller and one
 * simulated video module per configured module, then runs manual steps, automatic scheme switches,
 * a factory reset and a shutdown. Each step runs a body and then drains the simulated ISP calls
 * and video notices, so a call is listed under the step that drained it. Clock, ISP and flash root
 * are shared by all channels, which makes the order of steps part of the result. The flash files
 * are compared with the profile's last, once the controllers are gone.
 */
#include "GoldenRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "SensorTestSupport.h"

namespace fs = std::filesystem;

namespace golden {

namespace {

constexpr const char* kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
constexpr const char* kModuleFile = "/hd1/moduleConfig/moduleConfig.xml";
// Logs carry times and trace texts, not behaviour.
constexpr const char* kLogDir = "/mnt/mtd/log/";
// Larger files (the merged styles) are kept as size and hash; scheme and version files as bytes.
constexpr size_t kMaxBytesShown = 4096;
// Gives lines of 64 hex digits, so a small change in a file touches few lines of a recording's
// diff.
constexpr size_t kBytesPerLine = 32;

// Two lower-case digits per byte, high half first: 0x3f becomes "3f". The bytes must be unsigned,
// as a negative char shifted right would index before the digit table.
std::string hex(const unsigned char* p_pBytes, size_t p_nSize)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(p_nSize * 2);
    for (size_t i = 0; i < p_nSize; ++i) {
        out += kDigits[p_pBytes[i] >> 4];
        out += kDigits[p_pBytes[i] & 0xf];
    }
    return out;
}

// Keeps an answer on one line of the recording. The backslash is doubled as well, so that a real
// line break (written \n) and a backslash followed by the letter n (written \\n) stay
// distinguishable.
std::string escaped(const std::string& p_strText)
{
    std::string out;
    for (char c : p_strText) {
        if ('\n' == c)
            out += "\\n";
        else if ('\\' == c)
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

unsigned long long fnv1a64(const std::string& p_strBytes)
{
    unsigned long long h = 1469598103934665603ull;
    // Read as unsigned char, so a byte above 0x7f changes the low eight bits only; sign extension
    // would make the hash depend on the platform's char.
    for (unsigned char c : p_strBytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, the same as an empty file.
std::string readAll(const fs::path& p_path)
{
    std::ifstream in(p_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Regular files under a directory, by flash path ("/mnt/...") and bytes.
std::vector<std::pair<std::string, std::string>> filesUnder(const std::string& p_strDir)
{
    std::vector<std::pair<std::string, std::string>> out;
    // A path that is no directory counts as holding no files, where the iterator would throw.
    if (!fs::is_directory(p_strDir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(p_strDir)) {
        if (!entry.is_regular_file()) continue;
        out.emplace_back("/" + fs::relative(entry.path(), p_strDir).generic_string(), readAll(entry.path()));
    }
    // Directory iteration has no fixed order. Sorting by path and then bytes makes recordings
    // repeatable, and recordFiles() relies on this same pair order for its binary search.
    std::sort(out.begin(), out.end());
    return out;
}

// One scripted session on one profile, written into m_vecLines step by step.
class Session {
public:
    // Building the flash root here points the simulation at the profile's files before run()
    // parses them.
    explicit Session(const std::string& p_strProfile) : m_strProfile(p_strProfile), m_objRoot(p_strProfile) {}

    std::vector<std::string> run();

private:
    // Runs one step with the library's console traces swallowed, then writes down what it did.
    void step(const std::string& p_strName, const std::function<void()>& p_fnBody);
    void harvest();
    void answer(const std::string& p_strWhat, const std::string& p_strText);
    // The sensor thread switches on its own; wait until it has, so the switch lands in its step.
    void waitForScheme(ISensorController& p_objChannel, int p_nScheme);
    void setDayNightState(int p_nState);
    void recordFiles();

    void perChannelSteps(size_t p_nIndex);
    void automaticSwitchSteps(size_t p_nIndex);

    std::string m_strProfile;
    // Members are destroyed in reverse order, so the order here matters: controllers go before the
    // video modules they hold raw pointers to, and both go before the flash root is removed. This
    // also covers a session that ends early by an exception.
    sensortest::FlashRoot m_objRoot;
    std::vector<ModuleConfigure> m_vecModules;
    std::vector<std::unique_ptr<sim::VideoModule>> m_vecVideo;
    std::vector<std::unique_ptr<ISensorController>> m_vecChannels;
    std::vector<std::string> m_vecLines;
};

// Moves what the simulation has gathered since the last harvest into the recording: first the ISP
// calls of all channels, then the notices of each video module. Both sources are cleared
// afterwards, otherwise the next step would list the same entries again.
void Session::harvest()
{
    for (const sim::IspCall& call : sim::ispCalls()) {
        // The sensor pass polls the day/night state as often as its wait lets it: how many of these reads
        // fall into a step is timing, not behaviour. What the state makes the pass do is recorded.
        if (static_cast<int>(IA_CMD_DN_STATE) == call.cmd && IA_CMD_OPT_GET == call.opt) continue;
        m_vecLines.push_back("isp " + std::to_string(call.channel) + " " + std::to_string(call.cmd) + " " +
                             std::to_string(call.opt) + " " + std::to_string(call.result) + " " +
                             hex(call.arg.data(), call.arg.size()));
    }
    sim::clearIspCalls();
    for (size_t i = 0; i < m_vecVideo.size(); ++i) {
        for (const sim::VideoModule::Notice& n : m_vecVideo[i]->notices())
            m_vecLines.push_back("notice " + std::to_string(i) + " " + std::to_string(n.channel) + " " +
                                 std::to_string(n.key) + " " + std::to_string(n.value));
        m_vecVideo[i]->clearNotices();
    }
}

// The body's own answers are pushed while it runs, so they stand between the step header and the
// ISP and notice lines. Steps must not be nested: stdout can be captured only once at a time, and
// an inner harvest would take the outer step's calls.
void Session::step(const std::string& p_strName, const std::function<void()>& p_fnBody)
{
    m_vecLines.push_back("step " + p_strName);
    sensortest::captureStdout(p_fnBody);
    harvest();
}

void Session::answer(const std::string& p_strWhat, const std::string& p_strText)
{
    m_vecLines.push_back("answer " + p_strWhat + " " + escaped(p_strText));
}

// Polls until the controller reports the wanted scheme; one that is already active costs no sleep.
// A timeout does not stop the session but leaves a telling line, such as "scheme 0 (waited for
// 1)", which then differs from a recording made without it.
void Session::waitForScheme(ISensorController& p_objChannel, int p_nScheme)
{
    // Bounded by time, not by polls: under an emulator on a loaded machine the sensor pass can take seconds.
    int nScheme = -1;
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
        p_objChannel.getParamScheme(nScheme);
        if (nScheme == p_nScheme || std::chrono::steady_clock::now() > tDeadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (nScheme == p_nScheme)
        m_vecLines.push_back("scheme " + std::to_string(nScheme));
    else
        m_vecLines.push_back("scheme " + std::to_string(nScheme) + " (waited for " + std::to_string(p_nScheme) + ")");
}

void Session::setDayNightState(int p_nState)
{
    // Every ISP channel a profile's channels may use: a single thermal sensor is channel 2 whatever it is given.
    for (int nIsp = 0; nIsp <= static_cast<int>(m_vecChannels.size()); ++nIsp)
        sim::ispSetValue(nIsp, static_cast<int>(IA_CMD_DN_STATE), p_nState);
}

// Steps driven by direct calls on one channel. They build on each other: later queries, the flush
// and the revert see the values set before them, so moving or dropping a step changes the lines of
// those that follow.
void Session::perChannelSteps(size_t p_nIndex)
{
    ISensorController& c = *m_vecChannels[p_nIndex];
    const std::string strCh = "ch" + std::to_string(p_nIndex + 1) + " ";

    step(strCh + "set handled keys", [&] {
        c.setParameter(KEY_BRIGHTNESS, 61, true);
        c.setParameter(KEY_WDR_MODE, 1, true);
        c.setParameter(KEY_WDR_STRG, 20, true);
        c.setParameter(KEY_DTN_THR, 30, true);
        c.setParameter(KEY_NTD_H, 7, true);
        c.setParameter(KEY_MIRROR, 1, true);
        c.setParameter(KEY_ANTI_SHAKE_SWITCH, 1, true);
        c.setParameter(KEY_IR_MANUAL_STRG_NEAR, 40, true);
        c.setParameter(KEY_IR_MANUAL_STRG_FAR, 70, true);
        c.setParameter(KEY_IR_MODE_INTELL, 1, true);
        c.setParameter(KEY_LIGHT_TYPE, 2, true);
        c.setParameter(KEY_WHITE_MANUAL_STRG_INTELL, 15, true);
        c.setParameter(KEY_LIGHT_TYPE, 0, true);
        c.setParameter(KEY_FOCUS_NEAR, 1, false);
        c.setParameter(KEY_SHUTTER_ADJUST, 1, false);
        c.setParameter(KEY_MAX_SHUTTER, 12, true);
        c.setParameter(7777, 5, false);  // a key without a row
    });
    step(strCh + "set stored-only keys", [&] {
        c.setParameter(KEY_EMPTY1, 5, true);
        c.setParameters("(11,6)(13,7)(8001,0)(8002,0)(8003,23)(8004,0)", true);
    });
    step(strCh + "set video-routed keys", [&] {
        c.setParameter(KEY_NONE_COLOR_MODE, 1, true);
        c.setParameter(KEY_TEMPERATURE_STRIP_SWITCH, 1, true);
        c.setParameter(KEY_TEST_PARAM1, 3, true);
        c.setParameter(KEY_BEAWAY, 1, true);
    });
    step(strCh + "set a list", [&] { c.setParameters("(34,55)(2337,45)(2353,40)(2321,35)(144,1)", true); });
    step(strCh + "queries", [&] {
        std::string out;
        c.getParameters("(34,2337,144,160,162,166,8000,7777)", out);
        answer("getParameters", out);
        out.clear();
        c.getAllParameters(out);
        answer("getAllParameters", out);
        // Starts from -1 so that a query which leaves its output untouched shows up in the answer.
        int nValue = -1;
        const bool bOk = c.getParameter(KEY_IR_SWITCH, nValue);
        answer("getParameter(160)", std::to_string(bOk) + " " + std::to_string(nValue));
        nValue = -1;
        c.getDNMode(nValue);
        answer("getDNMode", std::to_string(nValue));
        answer("getUIStyleFile size", std::to_string(c.getUIStyleFile().size()));
    });
    step(strCh + "flush", [&] { answer("flush", std::to_string(c.flush())); });
    // These two changes follow the flush of the previous step, so they are the ones still
    // unflushed when the revert is called.
    step(strCh + "revert", [&] {
        c.setParameter(KEY_BRIGHTNESS, 90, true);
        c.setParameter(KEY_SATURATION, 10, true);
        answer("resetToLastParameters", std::to_string(c.resetToLastParameters()));
    });
    step(strCh + "restore", [&] {
        answer("restore", std::to_string(c.restore(KEY_BRIGHTNESS)));
        answer("restoreAeMode", std::to_string(c.restoreAeMode()));
    });
    // Values are set and flushed after the change to scheme 2, then the session returns to scheme
    // 0. The last call asks for 99, far above the schemes used elsewhere in the script, to record
    // how such a number is answered.
    step(strCh + "switch by call", [&] {
        answer("setParamScheme(2)", std::to_string(c.setParamScheme(2)));
        c.setParameter(KEY_SATURATION, 33, true);
        c.setParameters("(8001,1)(8002,0)(8003,2)(8004,0)", true);
        answer("flush", std::to_string(c.flush()));
        answer("setParamScheme(0)", std::to_string(c.setParamScheme(0)));
        answer("setParamScheme(99)", std::to_string(c.setParamScheme(99)));
    });
}

// Steps in which the channel changes scheme by itself, by clock and then by day/night state. Each
// wait names a scheme other than the one active before it, since waiting for the current scheme
// would return at once and prove nothing.
void Session::automaticSwitchSteps(size_t p_nIndex)
{
    ISensorController& c = *m_vecChannels[p_nIndex];
    const std::string strCh = "ch" + std::to_string(p_nIndex + 1) + " ";

    // Scheme 0 holds 00:00-06:00, scheme 1 08:00-18:00; the clock says noon.
    step(strCh + "schedule windows", [&] {
        sim::setTime(12, 0);
        // Keys 8001 and 8003 carry the hours at which the window opens and closes: 0 and 6 here, 8
        // and 18 for scheme 1 below. Both windows are stored before schedule mode is turned on.
        c.setParameters("(8001,0)(8002,0)(8003,6)(8004,0)", true);
        answer("flush", std::to_string(c.flush()));
        c.setParamScheme(1);
        c.setParameters("(8001,8)(8002,0)(8003,18)(8004,0)(34,66)", true);
        answer("flush", std::to_string(c.flush()));
        c.setParamScheme(0);
    });
    step(strCh + "schedule mode at noon", [&] {
        c.setParameter(KEY_SCHEME_MODE, 1, true);
        answer("flush", std::to_string(c.flush()));
        // Noon lies outside 00:00-06:00 and inside 08:00-18:00, so scheme 0 has to give way to
        // scheme 1.
        waitForScheme(c, 1);
    });
    step(strCh + "schedule at 03:00", [&] {
        sim::setTime(3, 0);
        waitForScheme(c, 0);
    });
    step(strCh + "restart at noon in schedule mode", [&] {
        // The clock moves from 03:00 to noon while the channel is down, so the change to scheme 1
        // can only come from the new bring-up and not from the thread that ran before.
        c.uinit();
        sim::setTime(12, 0);
        c.init(m_vecModules[p_nIndex]);
        waitForScheme(c, 1);
    });
    step(strCh + "day/night mode", [&] {
        // Goes back to scheme 0 while the schedule still rules, so that the later change to scheme
        // 1 at night is a real one.
        sim::setTime(3, 0);
        waitForScheme(c, 0);
        c.setParameter(KEY_SCHEME_MODE, 2, true);
        c.setParameter(KEY_DTN_THR, 40, true);
        answer("flush", std::to_string(c.flush()));
    });
    step(strCh + "night", [&] {
        setDayNightState(1);
        waitForScheme(c, 1);
    });
    step(strCh + "day", [&] {
        setDayNightState(0);
        waitForScheme(c, 0);
    });
    step(strCh + "manual mode", [&] {
        // Leaves the automatic modes before the next channel's turn. That channel moves the same
        // clock and day/night state, and a channel still following them could switch in the middle
        // of foreign steps.
        c.setParameter(KEY_SCHEME_MODE, 0, true);
        answer("flush", std::to_string(c.flush()));
    });
}

// Lists only differences from the profile: new or changed files with their content, then files
// that have vanished. Logs are left out of the first list. A file of exactly 4096 bytes is still
// written as hex, one of 4097 as size and hash.
void Session::recordFiles()
{
    const auto vecBrought = filesUnder(sensortest::profileDir(m_strProfile));
    const auto vecFinal = filesUnder(m_objRoot.dir());
    m_vecLines.push_back("step final files");
    for (const auto& file : vecFinal) {
        if (0 == file.first.rfind(kLogDir, 0)) continue;
        // Searches for path and bytes together. A changed file has its path in the profile but not
        // this pair, so it fails the equality test below and gets written down.
        const auto it = std::lower_bound(vecBrought.begin(), vecBrought.end(), file);
        if (it != vecBrought.end() && *it == file) continue;  // as the profile brought it
        const std::string& bytes = file.second;
        if (bytes.size() > kMaxBytesShown) {
            char szHash[32];
            // Sixteen digits with leading zeros, plus the terminator, take 17 of the 32
            // characters.
            snprintf(szHash, sizeof(szHash), "%016llx", fnv1a64(bytes));
            m_vecLines.push_back("file " + file.first + " " + std::to_string(bytes.size()) + " fnv1a64 " + szHash);
            continue;
        }
        m_vecLines.push_back("file " + file.first + " " + std::to_string(bytes.size()));
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        // The last line takes what is left: 70 bytes give lines of 32, 32 and 6 bytes.
        for (size_t i = 0; i < bytes.size(); i += kBytesPerLine)
            m_vecLines.push_back("  " + hex(p + i, std::min(kBytesPerLine, bytes.size() - i)));
    }
    for (const auto& file : vecBrought) {
        // Compares paths only, because a file that was merely changed is already listed above and
        // is not gone.
        const bool bKept =
            std::any_of(vecFinal.begin(), vecFinal.end(), [&](const auto& f) { return f.first == file.first; });
        if (!bKept) m_vecLines.push_back("gone " + file.first);
    }
}

std::vector<std::string> Session::run()
{
    m_vecLines.push_back("profile " + m_strProfile);
    sim::setTime(12, 0);
    MachineInfo objInfo;
    // Without machine information there is no model to look modules up by, so the recording ends
    // after two lines.
    if (!SystemInfoParser::parseMachineInfo(kMachineFile, objInfo)) {
        m_vecLines.push_back("no machine information");
        return m_vecLines;
    }
    ModuleConfigureParser::parse(kModuleFile, objInfo.getHardwareModel(), objInfo.getHardwareCode(), m_vecModules);
    m_vecLines.push_back("channels " + std::to_string(m_vecModules.size()));

    for (size_t i = 0; i < m_vecModules.size(); ++i) {
        // Held by pointer, so a module keeps its address when the vector grows for the next
        // channel.
        m_vecVideo.emplace_back(new sim::VideoModule);
        m_vecChannels.emplace_back(new ISensorController);
        ISensorController& c = *m_vecChannels.back();
        step("ch" + std::to_string(i + 1) + " bring-up", [&] {
            // Channel ids start at 1 and indexes at 0: the notices of "ch1" are written as "notice
            // 0".
            c.setChannelID(static_cast<int>(i) + 1);
            c.setVideoStreamModule(m_vecVideo.back().get());
            answer("init", std::to_string(c.init(m_vecModules[i])));
            answer("getSensorType", std::to_string(c.getSensorType()));
        });
    }
    // Starts only after all channels are up, so every step also records what the other running
    // channels do meanwhile.
    for (size_t i = 0; i < m_vecChannels.size(); ++i) perChannelSteps(i);
    for (size_t i = 0; i < m_vecChannels.size(); ++i) automaticSwitchSteps(i);
    for (size_t i = 0; i < m_vecChannels.size(); ++i) {
        ISensorController& c = *m_vecChannels[i];
        step("ch" + std::to_string(i + 1) + " factory reset", [&] {
            answer("resetParameters", std::to_string(c.resetParameters()));
            int nScheme = -1;
            c.getParamScheme(nScheme);
            answer("scheme", std::to_string(nScheme));
        });
    }
    step("shutdown", [&] {
        // All channels are shut down before the first is destroyed, and both happen before the
        // files are read, so anything written on the way out is included.
        for (auto& c : m_vecChannels) c->uinit();
        m_vecChannels.clear();
    });
    recordFiles();
    return m_vecLines;
}

}  // namespace

std::vector<std::string> profiles()
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(std::string(SENSOR_SOURCE_DIR) + "/devices"))
        if (entry.is_directory()) out.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the suite's order stable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> record(const std::string& p_strProfile)
{
    Session objSession(p_strProfile);
    // The lines are returned as a copy, so they outlive the session and its flash root.
    return objSession.run();
}

std::string recordingPath(const std::string& p_strProfile)
{
    return std::string(SENSOR_SOURCE_DIR) + "/tests/data/golden/" + p_strProfile + ".rec";
}

}  // namespace golden
