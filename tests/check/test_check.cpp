// The conformance walk on broken copies of the shipped profiles: each fault gives its own verdict with a
// reason that names what to fix; and every shipped profile walks without a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "ISensorController.h"
#include "check/ChannelCheck.h"
#include "check/CheckReport.h"
#include "core/TempRoot.h"
#include "sim/Sim.h"
#include "ia_ioctrl.h"

namespace fs = std::filesystem;
using namespace sensorctl::check;

namespace {

constexpr const char* kStyle = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
constexpr const char* kVariants = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

// A copy of a shipped profile in a directory of its own, removed at the end; edits replace one exact text.
class ProfileCopy {
public:
    explicit ProfileCopy(const std::string& p_strProfile) : m_strProfile(p_strProfile), m_strTop(m_objTop.dir())
    {
        fs::copy(std::string(SENSOR_SOURCE_DIR) + "/devices/" + p_strProfile, dir(), fs::copy_options::recursive);
        fs::create_directories(m_strTop + "/roots");
    }
    std::string dir() const { return m_strTop + "/profile"; }

    void edit(const std::string& p_strFile, const std::string& p_strFrom, const std::string& p_strTo) const
    {
        std::ifstream in(dir() + p_strFile);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string strText = ss.str();
        const size_t nPos = strText.find(p_strFrom);
        ASSERT_NE(std::string::npos, nPos) << p_strFrom;
        strText.replace(nPos, p_strFrom.size(), p_strTo);
        std::ofstream(dir() + p_strFile) << strText;
    }

    CheckReport check(const ChannelCheckOptions& p_objOptions = {}) const
    {
        const sensorctl::Profile objProfile = sensorctl::Profile::find(dir());
        std::vector<int> vecChannels;
        for (int n = 1; n <= objProfile.channelCount(); ++n) vecChannels.push_back(n);
        return checkProfile(objProfile, vecChannels, m_strTop + "/roots", p_objOptions);
    }

private:
    std::string m_strProfile;
    sensorctl::TempRoot m_objTop;
    std::string m_strTop;
};

// The row of a key, or of a channel check by name, on channel 1.
const Row* rowOf(const CheckReport& p_objReport, u32 p_nKey, const std::string& p_strName = "")
{
    for (const Row& r : p_objReport.vecChannels.at(0).vecChannelRows)
        if (!p_strName.empty() && r.strName == p_strName) return &r;
    for (const Row& r : p_objReport.vecChannels.at(0).vecKeyRows)
        if (p_nKey && r.nKey == p_nKey) return &r;
    return nullptr;
}

struct BrokenCase {
    const char* what;
    const char* file;  // edited file, or null
    const char* from;
    const char* to;
    std::function<void()> ispSetUp;
    u32 key;          // the row that shows it: a key's...
    const char* row;  // ...or a channel check's
    Verdict verdict;
    const char* check;
    const char* reason;  // part of the first problem's reason
};

TEST(CheckFixtures, EachFaultGivesItsVerdictAndAReasonToActOn)
{
    const BrokenCase cases[] = {
        {"default outside the items", kStyle, R"(<param id="2528" value="1" type="combo" label="Gamma">)",
         R"(<param id="2528" value="7" type="combo" label="Gamma">)", nullptr, KEY_GAMMA, "", Verdict::Fail, "default",
         "default 7 is not one of the items {0,1,2}"},
        {"combo whose only item the ISP removes", kStyle,
         "<param id=\"52\" value=\"0\" type=\"combo\" label=\"TrafficLevel\">\n"
         "            <item index=\"0\" label=\"Off\" />\n"
         "            <item index=\"1\" label=\"Low\" />\n"
         "            <item index=\"2\" label=\"High\" />\n",
         "<param id=\"52\" value=\"1\" type=\"combo\" label=\"TrafficLevel\">\n"
         "            <item index=\"1\" label=\"Low\" />\n",
         [] {
             sim::ispSetDynamic(0, KEY_TRAFFIC_LEVEL, 0, {0, 2});
         },
         KEY_TRAFFIC_LEVEL, "", Verdict::Fail, "default", "no item left: the ISP offers none of the style's items"},
        {"key the ISP refuses", nullptr, nullptr, nullptr,
         [] { sim::ispFail(0, KEY_IR_ANTI_OVEREXP, IA_CMD_OPT_SET, -1); }, KEY_IR_ANTI_OVEREXP, "", Verdict::Warn,
         "isp", "the ISP refused command 155 (result -1)"},
        {"variant that empties a tab", kVariants, "<!-- NoInfrared -->",
         "<diversity isInfrared=\"1\">\n    <Modify tab_key=\"light\">\n        <tab key=\"light\" label=\"Lights\" "
         "/>\n"
         "    </Modify>\n</diversity>\n<!-- NoInfrared -->",
         nullptr, 0, "tabs", Verdict::Warn, "tab light", "tab 'light' (Lights) has no parameter left"},
        {"scheme window that fails the check", kStyle,
         R"(<param id="8001" value="8" type="spin" min="0" max="24" label="StartHour" />)",
         R"(<param id="8001" value="21" type="spin" min="0" max="24" label="StartHour" />)", nullptr, 0,
         "window scheme 0", Verdict::Fail, "window", "21:00-20:00 fails the window check (507)"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileCopy copy("plain");
        if (c.file) copy.edit(c.file, c.from, c.to);
        ChannelCheckOptions opt;
        opt.fnIspSetUp = c.ispSetUp;
        opt.vecKeys = {KEY_BRIGHTNESS};
        if (c.key) opt.vecKeys.push_back(c.key);
        const CheckReport report = copy.check(opt);
        const Row* r = rowOf(report, c.key, c.row);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(c.verdict, r->verdict());
        const Finding* f = r->firstProblem();
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.check, f->strCheck);
        EXPECT_NE(std::string::npos, f->strReason.find(c.reason)) << f->strReason;
        EXPECT_EQ(Verdict::Fail == c.verdict, report.failed()) << reportText(report);
        // The untouched key walks clean beside a fault elsewhere, unless the fault is the window it saves in.
        const Row* pBrightness = rowOf(report, KEY_BRIGHTNESS);
        ASSERT_NE(nullptr, pBrightness);
        if (std::string("window scheme 0") != c.row) {
            EXPECT_EQ(Verdict::Pass, pBrightness->verdict()) << reportText(report);
        }
    }
}

TEST(CheckFixtures, AKeySentOnlyWhenSetDirectlyIsReportedAfterTheBringUpAndTheRevert)
{
    // The frame rate goes through the user-command handler, which drops it while the channel initialises or
    // reverts; what the ISP got before the revert must not count as the revert's.
    ChannelCheckOptions opt;
    opt.vecKeys = {KEY_SENSOR_FPS};
    const CheckReport report = ProfileCopy("plain").check(opt);
    const Row* r = rowOf(report, KEY_SENSOR_FPS);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(Verdict::Warn, r->verdict()) << reportText(report);
    std::vector<std::string> vecWarnings;
    for (const Finding& f : r->vecFindings)
        if (Verdict::Warn == f.eVerdict) vecWarnings.push_back(f.strCheck + ": " + f.strReason);
    ASSERT_EQ(2u, vecWarnings.size()) << reportText(report);
    EXPECT_NE(std::string::npos, vecWarnings[0].find("the bring-up did not send 30 to the ISP")) << vecWarnings[0];
    EXPECT_NE(std::string::npos, vecWarnings[1].find("the revert did not send 30 to the ISP (2464 holds 25)"))
        << vecWarnings[1];
}

// The program on a fixture: standard output and the exit status.
struct ProgramRun {
    std::string strOut;
    int nExit;
};
ProgramRun runCheck(const std::string& p_strArgs)
{
    const std::string strCommand = std::string(SENSORCTL_PROGRAM) + " check " + p_strArgs + " 2>/dev/null";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    ProgramRun stRun{"", -1};
    if (!pPipe) return stRun;
    char szBuf[4096];
    size_t n;
    while ((n = fread(szBuf, 1, sizeof(szBuf), pPipe)) > 0) stRun.strOut.append(szBuf, n);
    const int nStatus = pclose(pPipe);
    stRun.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return stRun;
}

TEST(CheckCommand, ExitStatusTableAndJsonFollowTheFindings)
{
    ProfileCopy broken("thermal");
    broken.edit(kStyle, R"(<param id="2528" value="1" type="combo" label="Gamma">)",
                R"(<param id="2528" value="7" type="combo" label="Gamma">)");

    // The table: a FAIL row naming the key and its fault, and each channel's summary line.
    ProgramRun run = runCheck("--device " + broken.dir() + " --keys 34,KEY_GAMMA,Contrast");
    EXPECT_EQ(1, run.nExit) << run.strOut;
    EXPECT_NE(std::string::npos, run.strOut.find("FAIL    2528  KEY_GAMMA")) << run.strOut;
    EXPECT_NE(std::string::npos, run.strOut.find("default: default 7 is not one of the items {0,1,2}")) << run.strOut;
    EXPECT_NE(std::string::npos, run.strOut.find("channel 1: ")) << run.strOut;
    EXPECT_NE(std::string::npos, run.strOut.find("channel 2: ")) << run.strOut;

    // JSON: every result of every walked key; only the keys asked for; one channel when asked.
    run = runCheck("--device " + broken.dir() + " --keys 34,KEY_GAMMA,Contrast --channel 1 --json");
    EXPECT_EQ(1, run.nExit);
    const nlohmann::json j = nlohmann::json::parse(run.strOut);
    ASSERT_EQ(1u, j["channels"].size());
    const nlohmann::json& ch = j["channels"][0];
    EXPECT_EQ(1, ch["failed"].get<int>());
    std::vector<unsigned> vecKeys;
    for (const auto& k : ch["keys"]) {
        vecKeys.push_back(k["key"].get<unsigned>());
        EXPECT_FALSE(k["results"].empty());
        int nPassed = 0;
        for (const auto& r : k["results"]) nPassed += "PASS" == r["verdict"].get<std::string>();
        EXPECT_EQ(nPassed, k["passed"].get<int>());
    }
    EXPECT_EQ((std::vector<unsigned>{KEY_BRIGHTNESS, KEY_CONTRAST, KEY_GAMMA}), vecKeys);

    // The thermal channel alone, clean, saying that it has no gamma; a channel the device lacks and an unknown
    // key are usage errors.
    run = runCheck("--device " + broken.dir() + " --channel 2 --keys 34,2528");
    EXPECT_EQ(0, run.nExit) << run.strOut;
    EXPECT_EQ(std::string::npos, run.strOut.find("channel 1 ")) << run.strOut;
    EXPECT_NE(std::string::npos, run.strOut.find("not in this channel's factory set")) << run.strOut;
    EXPECT_EQ(2, runCheck("--device " + broken.dir() + " --channel 3").nExit);
    EXPECT_EQ(2, runCheck("--device " + broken.dir() + " --keys NoSuchKey").nExit);
    EXPECT_EQ(2, runCheck("--device " + broken.dir() + " --channel 1 --all-channels").nExit);
}

TEST(CheckFixtures, EveryShippedProfileWalksWithoutAFailure)
{
    for (const char* name : {"plain", "dome", "thermal", "lpr", "thermal-mono", "thermal-dome", "panorama"}) {
        SCOPED_TRACE(name);
        const CheckReport report = ProfileCopy(name).check();
        EXPECT_FALSE(report.failed()) << reportText(report);
        for (const ChannelReport& ch : report.vecChannels) EXPECT_GT(ch.vecKeyRows.size(), 20u);
    }
}

}  // namespace
