// End to end on the device profiles: a saved value across a restart, and a two-sensor camera's channels.
#include <functional>
#include <memory>

#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class PlainE2eTest : public ProfileTest {};

TEST_F(PlainE2eTest, ASavedValueSurvivesARestartAndAnUnsavedOneDoesNot)
{
    const std::vector<ModuleConfigure> modules = machineModules();
    ASSERT_EQ(1u, modules.size());
    {
        ISensorController c;
        c.setChannelID(1);
        c.setVideoStreamModule(&video);
        c.init(modules[0]);
        ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
        ASSERT_EQ(0, c.flush());
        ASSERT_EQ(0, c.setParameter(KEY_SATURATION, 12, true));
        c.uinit();
    }
    sim::ispReset();
    sim::clearCommands();
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(modules[0]);
    EXPECT_TRUE(sim::commands().empty());
    EXPECT_EQ(70, sim::ispValue(0, KEY_BRIGHTNESS));  // the starting scheme went out
    std::string out;
    captureStdout([&] { EXPECT_TRUE(c.getParameters("(34,2337)", out)); });
    EXPECT_EQ("(34,70)(2337,50)", out);
    c.uinit();
}

// A channel's scheme file of row b, as the controller names it.
std::string schemePath(ISensorController& c, int b)
{
    if (TA::thermal(c)) return "/mnt/mtd/code/config_file/sensor-thermal" + std::to_string(b) + ".cfg";
    return schemeFile(TA::cameraId(c), b);
}

std::string deleteCommand(ISensorController& c)
{
    if (TA::thermal(c)) return "rm -rf /mnt/mtd/code/config*/sensor-thermal*.cfg";
    return "rm -rf /mnt/mtd/code/config*/sensor" + std::to_string(TA::cameraId(c)) + "_[0-3].cfg";
}

// The ISP channel a controller drives: its camera number less one (the single thermal sensor is camera 2).
int ispChannel(ISensorController& c)
{
    return TA::cameraId(c) - 1;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); std::string::npos != pos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

// Every profile, every channel, in a fresh flash root: a clean first bring-up that creates the files, a
// saved value and a reverted one, a restart that reads the files back, and a factory reset.
TEST(EveryProfileE2eTest, BringUpSaveRevertRestartAndReset)
{
    const struct {
        const char* name;
        size_t channels;
    } profiles[] = {{"plain", 1},        {"dome", 1},         {"thermal", 2}, {"lpr", 1},
                    {"thermal-mono", 1}, {"thermal-dome", 2}, {"panorama", 1}};
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.name);
        FlashRoot root(p.name);
        setDebugFile(root, 4);
        const std::vector<ModuleConfigure> modules = machineModules();
        ASSERT_EQ(p.channels, modules.size());
        std::vector<std::unique_ptr<sim::VideoModule>> videos;
        std::vector<std::unique_ptr<ISensorController>> channels;
        for (size_t i = 0; i < p.channels; ++i) {
            videos.emplace_back(new sim::VideoModule);
            channels.emplace_back(new ISensorController);
            channels.back()->setChannelID(static_cast<int>(i) + 1);
            channels.back()->setVideoStreamModule(videos.back().get());
        }
        auto bringUpAll = [&] {
            return captureStdout([&] {
                for (size_t i = 0; i < p.channels; ++i) EXPECT_TRUE(channels[i]->init(modules[i]));
            });
        };

        // Fresh machine: one version warning and one deletion (the first channel writes the version file).
        std::string out = bringUpAll();
        EXPECT_EQ(std::string::npos, out.find("Assertion failed")) << out;
        EXPECT_EQ(1u, countOf(out, "check the sensor version,   local(0) --> libdraxil.so(8)"));
        EXPECT_EQ(std::vector<std::string>{deleteCommand(*channels[0])}, sim::commands());
        EXPECT_EQ(std::string("\x08\0\0\0", 4), root.read(kVersionFile));
        std::vector<std::vector<KeyVal>> factories;
        for (auto& c : channels) {
            ASSERT_EQ(4u, TA::sysConf(*c).nSchemeSum);
            EXPECT_EQ(0, TA::curScheme(*c).load());
            EXPECT_TRUE(c->getSensorStatus());
            factories.push_back(rowOf(*c, 4));
            EXPECT_EQ(0, valueOf(factories.back(), KEY_SCHEME_MODE));
            for (int b = 0; b < 4; ++b) {
                SCOPED_TRACE(schemePath(*c, b));
                const std::vector<KeyVal> file = records(root.read(schemePath(*c, b)));
                // The LPR camera's night scheme carries its overrides (checked in the bring-up suite).
                if (TA::lprMode(*c) && 1 == b)
                    EXPECT_NE(factories.back(), file);
                else
                    EXPECT_EQ(factories.back(), file);
                EXPECT_EQ(file, rowOf(*c, b));
            }
        }

        // Save one value, change it again without saving, revert: the ISP and the row hold the saved one.
        std::vector<int> saved;
        for (size_t i = 0; i < p.channels; ++i) {
            ISensorController& c = *channels[i];
            const int nSaved = static_cast<int>(valueOf(factories[i], KEY_BRIGHTNESS)) + 7;
            ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, nSaved, true));
            ASSERT_EQ(0, c.flush());
            const std::string file0 = root.read(schemePath(c, 0));
            ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, nSaved + 2, true));
            EXPECT_TRUE(c.resetToLastParameters());
            EXPECT_EQ(nSaved, sim::ispValue(ispChannel(c), KEY_BRIGHTNESS));
            int v = 0;
            EXPECT_TRUE(c.getParameter(KEY_BRIGHTNESS, v));
            EXPECT_EQ(nSaved, v);
            ASSERT_EQ(0, c.flush());
            EXPECT_EQ(file0, root.read(schemePath(c, 0)));
            saved.push_back(nSaved);
        }

        // Restart: nothing deleted or created, the rows come back from the files.
        for (auto& c : channels) c->uinit();
        for (auto& c : channels) EXPECT_TRUE(c->getSensorStatus());
        sim::clearCommands();
        out = bringUpAll();
        EXPECT_EQ(std::string::npos, out.find("Assertion failed")) << out;
        EXPECT_EQ(std::string::npos, out.find("check the sensor version"));
        EXPECT_TRUE(sim::commands().empty());
        for (size_t i = 0; i < p.channels; ++i) {
            ISensorController& c = *channels[i];
            for (int b = 0; b < 4; ++b) EXPECT_EQ(records(root.read(schemePath(c, b))), rowOf(c, b)) << b;
            EXPECT_EQ(saved[i], valueOf(rowOf(c, 0), KEY_BRIGHTNESS));
            EXPECT_EQ(saved[i], sim::ispValue(ispChannel(c), KEY_BRIGHTNESS));
        }

        // Factory reset of each channel: its own files deleted and recreated, the factory value in force.
        for (size_t i = 0; i < p.channels; ++i) {
            ISensorController& c = *channels[i];
            SCOPED_TRACE(deleteCommand(c));
            sim::clearCommands();
            out = captureStdout([&] { EXPECT_TRUE(c.resetParameters()); });
            EXPECT_EQ(std::string::npos, out.find("Assertion failed")) << out;
            EXPECT_EQ(std::vector<std::string>{deleteCommand(c)}, sim::commands());
            EXPECT_EQ(factories[i], rowOf(c, 4));
            EXPECT_EQ(factories[i], records(root.read(schemePath(c, 0))));
            EXPECT_EQ(0, TA::curScheme(c).load());
            EXPECT_EQ(valueOf(factories[i], KEY_BRIGHTNESS), sim::ispValue(ispChannel(c), KEY_BRIGHTNESS));
            EXPECT_TRUE(threadServesRequest(TA::cameraId(c)));
        }
        for (auto& c : channels) c->uinit();
        removeDebugFile(root);
    }
}

using ThermalE2eTest = ThermalPairTest;

TEST_F(ThermalE2eTest, BothChannelsRunSideBySideAndChannelOneServesTheSync)
{
    visible.init(modules[0]);
    thermal.init(modules[1]);

    EXPECT_FALSE(TA::thermal(visible));
    EXPECT_TRUE(TA::thermal(thermal));
    EXPECT_EQ(3, visible.getSensorType());
    EXPECT_EQ(41, thermal.getSensorType());
    // One version file serves the machine: channel 1's bring-up found it missing and wrote it.
    EXPECT_EQ(std::vector<std::string>{"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg"}, sim::commands());
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(rowOf(visible, 4), records(root.read(schemeFile(1, b))));
        EXPECT_EQ(rowOf(thermal, 4),
                  records(root.read("/mnt/mtd/code/config_file/sensor-thermal" + std::to_string(b) + ".cfg")));
    }
    EXPECT_FALSE(root.exists(schemeFile(2, 0)));

    // Each channel reaches its own ISP channel and its own row.
    const u32 thermalKey = KEY_CONTRAST;
    ASSERT_NE(-1, valueOf(rowOf(thermal, 0), thermalKey));
    ASSERT_EQ(0, visible.setParameter(KEY_BRIGHTNESS, 61, true));
    ASSERT_EQ(0, thermal.setParameter(static_cast<int>(thermalKey), 3, true));
    EXPECT_EQ(61, sim::ispValue(0, KEY_BRIGHTNESS));
    EXPECT_EQ(3, sim::ispValue(1, static_cast<int>(thermalKey)));
    int v = 0;
    EXPECT_TRUE(thermal.getParameter(static_cast<int>(thermalKey), v));
    EXPECT_EQ(3, v);
    EXPECT_NE(61, valueOf(rowOf(thermal, 0), KEY_BRIGHTNESS));

    // The thermal channel asks for a field-of-view sync; the visible channel's thread applies the zoom.
    ASSERT_EQ(0, thermal.setParameter(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, 1, true));
    EXPECT_TRUE(waitFor([] { return -1 == ISensorController::m_nChanneldDosomething.load(); }));
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
    EXPECT_TRUE(waitFor([] { return 120 == sim::ispValue(0, KEY_MZ_POSITION); }));
    EXPECT_TRUE(callsOf(KEY_MZ_POSITION).size() >= 1u);
    for (const auto& call : callsOf(KEY_MZ_POSITION)) EXPECT_EQ(0, call.channel);

    EXPECT_EQ(0, visible.flush());
    EXPECT_EQ(0, thermal.flush());
    EXPECT_EQ(61, valueOf(records(root.read(schemeFile(1, 0))), KEY_BRIGHTNESS));
    EXPECT_EQ(3, valueOf(records(root.read("/mnt/mtd/code/config_file/sensor-thermal0.cfg")), thermalKey));

    thermal.uinit();
    EXPECT_TRUE(threadServesRequest(1));  // channel 1 goes on alone
    visible.uinit();
    EXPECT_TRUE(visible.getSensorStatus() && thermal.getSensorStatus());
}

}  // namespace
