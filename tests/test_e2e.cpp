// End to end on the device profiles: a saved value across a restart, and a two-sensor camera's channels.
#include <functional>

#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Turns the machine file into module configurations: the model and hardware code read first select
// the entries of the module file. The checks are EXPECT, so a failed parse is reported but a
// possibly empty list still comes back, which is why callers assert the size before they index it.
std::vector<ModuleConfigure> machineModules()
{
    MachineInfo info;
    EXPECT_TRUE(SystemInfoParser::parseMachineInfo(kMachineFile, info));
    std::vector<ModuleConfigure> modules;
    EXPECT_TRUE(ModuleConfigureParser::parse(kModuleFile, info.getHardwareModel(), info.getHardwareCode(), modules));
    return modules;
}

// Polls about once a millisecond for up to 2000 rounds, so roughly two seconds at the least before
// giving up. The condition is evaluated again for the return value, so it must stay true once it
// has become true.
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
        // The first controller lives only in this block, so no member of it can carry the 70 over
        // to the second one.
        ISensorController c;
        c.setChannelID(1);
        c.setVideoStreamModule(&video);
        c.init(modules[0]);
        ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
        ASSERT_EQ(0, c.flush());
        // Set after the flush, so 12 is the unsaved value. Stopping the controller must not write
        // it, and the 50 read back below shows that it did not.
        ASSERT_EQ(0, c.setParameter(KEY_SATURATION, 12, true));
        c.uinit();
    }
    sim::ispReset();
    sim::clearCommands();
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    c.init(modules[0]);
    // The second start must run no shell command: the rm that a first bring-up issues would take
    // the saved schemes with it.
    EXPECT_TRUE(sim::commands().empty());
    EXPECT_EQ(70, sim::ispValue(0, KEY_BRIGHTNESS));  // the starting scheme went out
    std::string out;
    captureStdout([&] { EXPECT_TRUE(c.getParameters("(34,2337)", out)); });
    EXPECT_EQ("(34,70)(2337,50)", out);
    c.uinit();
}

class ThermalE2eTest : public ProfileTest {
protected:
    ThermalE2eTest() : ProfileTest("thermal") {}
    sim::VideoModule thermalVideo;
};

TEST_F(ThermalE2eTest, BothChannelsRunSideBySideAndChannelOneServesTheSync)
{
    const std::vector<ModuleConfigure> modules = machineModules();
    ASSERT_EQ(2u, modules.size());
    ISensorController visible;
    ISensorController thermal;
    visible.setChannelID(1);
    visible.setVideoStreamModule(&video);
    thermal.setChannelID(2);
    thermal.setVideoStreamModule(&thermalVideo);
    visible.init(modules[0]);
    thermal.init(modules[1]);

    EXPECT_FALSE(TA::thermal(visible));
    EXPECT_TRUE(TA::thermal(thermal));
    EXPECT_EQ(3, visible.getSensorType());
    EXPECT_EQ(41, thermal.getSensorType());
    // One version file serves the machine: channel 1's bring-up found it missing and wrote it.
    EXPECT_EQ(std::vector<std::string>{"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg"}, sim::commands());
    // Right after bring-up the four scheme files of a channel hold the same records, those of the
    // controller's row 4.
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
    // ISP channels count from 0 and channel IDs from 1, so channel 1 writes to ISP channel 0 and
    // channel 2 to ISP channel 1.
    EXPECT_EQ(61, sim::ispValue(0, KEY_BRIGHTNESS));
    EXPECT_EQ(3, sim::ispValue(1, static_cast<int>(thermalKey)));
    int v = 0;
    EXPECT_TRUE(thermal.getParameter(static_cast<int>(thermalKey), v));
    EXPECT_EQ(3, v);
    EXPECT_NE(61, valueOf(rowOf(thermal, 0), KEY_BRIGHTNESS));

    // The thermal channel asks for a field-of-view sync; the visible channel's thread applies the zoom.
    ASSERT_EQ(0, thermal.setParameter(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, 1, true));
    EXPECT_TRUE(waitFor([] { return -1 == ISensorController::m_nChanneldDosomething.load(); }));
    // Read without waiting, so the command must already be cleared once the channel number reads
    // -1.
    EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
    // Waited for separately, because the request can be marked as taken before the zoom position
    // reaches the ISP.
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
    // Read after both have stopped: uinit must leave the status true.
    EXPECT_TRUE(visible.getSensorStatus() && thermal.getSensorStatus());
}

}  // namespace
