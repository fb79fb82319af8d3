// Misuse of the interface that must be refused, not followed: null arrays with a count, channels the camera
// does not have, and host threads asking while a factory reset rebuilds the configuration.
#include <climits>
#include <filesystem>
#include <thread>

#include "SensorFile.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

class MisuseTest : public ProfileTest {};

TEST_F(MisuseTest, NullArraysWithACountAreRefused)
{
    ISensorController c;
    captureStdout([&] { bringUp(c); });
    char path[] = "/mnt/mtd/code/config_file/sensor1_0.cfg";
    const std::string before = root.read(path);
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    };
    const Case cases[] = {
        {"setParameters saving", [&] { return c.setParameters(nullptr, 5, true); }, -1},
        {"setParameters applying", [&] { return c.setParameters(nullptr, 5, false); }, -1},
        {"keyValToFile", [&] { return keyValToFile(path, nullptr, 5); }, -1},
        {"keyValFromFile", [&] { return keyValFromFile(path, nullptr, 5); }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::clearIspCalls();
        int nRet = 0;
        const std::string out = captureStdout([&] { nRet = k.call(); });
        EXPECT_EQ(k.result, nRet);
        EXPECT_NE(std::string::npos, out.find("~~~Assertion failed.")) << out;
        EXPECT_TRUE(sim::ispCalls().empty());
        EXPECT_EQ(before, root.read(path));
    }
    // A record pointer the ISP would read through.
    sim::clearIspCalls();
    const std::string out = captureStdout([&] { EXPECT_FALSE(c.setIrLedInfo(nullptr)); });
    EXPECT_NE(std::string::npos, out.find("p_pInfo(null)")) << out;
    EXPECT_TRUE(sim::ispCalls().empty());
    // No records and no count is no misuse.
    EXPECT_EQ("\n", captureStdout([&] { EXPECT_EQ(0, c.setParameters(nullptr, 0, true)); }));
    c.uinit();
}

TEST_F(MisuseTest, ChannelTheCameraDoesNotHaveIsRefusedBeforeAnyUse)
{
    for (int nChannel : {0, 3, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(nChannel);
        FlashRoot fresh("plain");
        ISensorController c;
        std::string out = captureStdout([&] { c.setChannelID(nChannel); });
        EXPECT_NE(std::string::npos, out.find("p_nChannelID(" + std::to_string(nChannel) + ")")) << out;
        sim::clearIspCalls();
        out = captureStdout([&] { EXPECT_FALSE(c.init(module(3, kPlainDetail))); });
        EXPECT_NE(std::string::npos, out.find("channel refused by setChannelID")) << out;
        EXPECT_TRUE(sim::ispCalls().empty());
        for (const auto& entry : std::filesystem::directory_iterator(fresh.path("/mnt/mtd/code/config_file")))
            EXPECT_EQ(".keep", entry.path().filename().string());
        EXPECT_FALSE(fresh.exists("/tmp/merge_style_ch" + std::to_string(nChannel) + ".xml"));
        EXPECT_FALSE(c.getSensorStatus());
        c.uinit();

        // A valid channel set afterwards brings the channel up as usual.
        c.setChannelID(1);
        captureStdout([&] { EXPECT_TRUE(c.init(module(3, kPlainDetail))); });
        EXPECT_TRUE(fresh.exists(schemeFile(1, 0)));
        c.uinit();
    }
}

TEST_F(MisuseTest, StyleFunctionsRefuseChannelsBeforeComputingTheIspChannel)
{
    std::string out;
    for (int nChannel : {0, INT_MIN, 3}) {
        SCOPED_TRACE(nChannel);
        sim::clearIspCalls();
        const std::string report =
            captureStdout([&] { EXPECT_EQ(-1, getDnaStyle(nChannel, "<style/>", out, true, true)); });
        EXPECT_NE(std::string::npos, report.find("p_channelID(" + std::to_string(nChannel) + ")")) << report;
        EXPECT_TRUE(sim::ispCalls().empty());
    }
}

TEST_F(MisuseTest, SensorTypeStaysTheModulesWhileAFactoryResetRebuildsTheConfiguration)
{
    ISensorController c;
    captureStdout([&] { bringUp(c); });
    ASSERT_EQ(3, c.getSensorType());
    std::atomic<bool> bStop{false};
    std::atomic<int> nOther{0};
    std::thread asker([&] {
        while (!bStop)
            if (3 != c.getSensorType()) ++nOther;
    });
    captureStdout([&] {
        for (int i = 0; i < 20; ++i) c.resetParameters();
    });
    bStop = true;
    asker.join();
    EXPECT_EQ(0, nOther.load());
    c.uinit();
}

}  // namespace
