// Helpers of the bring-up, restore, query, typed and end-to-end suites: channels on device profiles,
// scheme files as records.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "SensorTestSupport.h"

inline bool operator==(const KeyVal& a, const KeyVal& b)
{
    return a.key == b.key && a.value == b.value;
}
inline bool operator!=(const KeyVal& a, const KeyVal& b)
{
    return !(a == b);
}
inline void PrintTo(const KeyVal& kv, std::ostream* os)
{
    *os << "(" << kv.key << "," << kv.value << ")";
}

namespace bringup {

constexpr const char* kPlainDetail = "(lensId=3)(isInfrared=1)(max_scheme=4)";
constexpr const char* kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";
constexpr const char* kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
constexpr const char* kModuleFile = "/hd1/moduleConfig/moduleConfig.xml";
constexpr const char* kStyleFile = "/hd1/moduleConfig/sensorConfig/style/Style.xml";

// The modules of the flash root's machine, in the module configuration's order (one per channel).
inline std::vector<ModuleConfigure> machineModules()
{
    MachineInfo info;
    EXPECT_TRUE(SystemInfoParser::parseMachineInfo(kMachineFile, info));
    std::vector<ModuleConfigure> modules;
    EXPECT_TRUE(ModuleConfigureParser::parse(kModuleFile, info.getHardwareModel(), info.getHardwareCode(), modules));
    return modules;
}

inline ModuleConfigure module(int id, const std::string& detail, const std::string& parameters = "(fps=25)")
{
    ModuleConfigure m;
    m.setModuleId(id);
    m.setDetail(detail);
    m.setParameters(parameters);
    return m;
}

inline std::string schemeFile(int channel, int scheme)
{
    return "/mnt/mtd/code/config_file/sensor" + std::to_string(channel) + "_" + std::to_string(scheme) + ".cfg";
}

inline std::vector<KeyVal> records(const std::string& bytes)
{
    std::vector<KeyVal> out(bytes.size() / sizeof(KeyVal));
    if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * sizeof(KeyVal));
    return out;
}

inline std::string bytesOf(const std::vector<KeyVal>& recs)
{
    return std::string(reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(KeyVal));
}

// Value of the first record with the key; -1 when absent.
inline long long valueOf(const std::vector<KeyVal>& recs, u32 key)
{
    for (const KeyVal& kv : recs)
        if (kv.key == key) return kv.value;
    return -1;
}

inline void setValue(std::vector<KeyVal>& recs, u32 key, u32 value)
{
    for (KeyVal& kv : recs)
        if (kv.key == key) {
            kv.value = value;
            return;
        }
    ADD_FAILURE() << "key " << key << " not in the row";
}

// Keys of the ISP set calls since the last clear.
inline std::vector<int> setCommands()
{
    std::vector<int> out;
    for (const auto& call : sim::ispCalls())
        if (IA_CMD_OPT_SET == call.opt) out.push_back(call.cmd);
    return out;
}

// True when the channel's sensor thread serves a pass-through request within two seconds: it runs.
inline bool threadServesRequest(int channel)
{
    ISensorController::m_nPassKeycmd = 1;  // not the sync key: the pass only clears the request
    ISensorController::m_nChanneldDosomething = channel;
    for (int i = 0; i < 2000 && -1 != ISensorController::m_nChanneldDosomething.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool bServed = -1 == ISensorController::m_nChanneldDosomething.load();
    ISensorController::m_nPassKeycmd = -1;
    ISensorController::m_nChanneldDosomething = -1;
    return bServed;
}

// A fresh flash root with a device profile and a video module; controllers are made after it.
class ProfileTest : public ::testing::Test {
protected:
    // The video module's default state hides LDC after init; a re-initialisation must still draw the same layout.
    explicit ProfileTest(const std::string& profile = "plain") : root(profile) {}

    void bringUp(ISensorController& c, const std::string& detail = kPlainDetail, int channel = 1, bool withVideo = true)
    {
        c.setChannelID(channel);
        if (withVideo) c.setVideoStreamModule(&video);
        EXPECT_TRUE(c.init(module(3, detail)));
    }
    void rewriteMachine(int type, const std::string& model, const std::string& code = "IPC-A1")
    {
        root.write(kMachineFile, "[machine]\ndeviceType=" + std::to_string(type) + "\nhardwareModel=" + model +
                                     "\nhardwareCode=" + code + "\n");
    }

    sensortest::FlashRoot root;
    sim::VideoModule video;
};

// Both channels of the two-sensor thermal camera, wired to their own video modules and not yet brought up.
class ThermalPairTest : public ProfileTest {
protected:
    ThermalPairTest() : ProfileTest("thermal"), modules(machineModules())
    {
        visible.setChannelID(1);
        visible.setVideoStreamModule(&video);
        thermal.setChannelID(2);
        thermal.setVideoStreamModule(&thermalVideo);
    }
    void SetUp() override { ASSERT_EQ(2u, modules.size()); }

    sim::VideoModule thermalVideo;
    const std::vector<ModuleConfigure> modules;
    ISensorController visible;
    ISensorController thermal;
};

}  // namespace bringup
