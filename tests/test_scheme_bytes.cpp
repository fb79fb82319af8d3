// Scheme files are the same bytes on every target: the files in tests/data/x86-64, written on x86-64, bring a
// channel up here with their values, and the files this target writes for the same session are those bytes.
// SENSOR_X86_64_FILES_REGENERATE=1 rewrites them (on x86-64 only, after a deliberate format change).
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

const char* const kConfigDir = "/mnt/mtd/code/config_file/";
const char* const kFiles[] = {"sensor1_0.cfg", "sensor1_1.cfg", "sensor1_2.cfg", "sensor1_3.cfg", "snsversion.cfg"};

// Values at the edges of the 32-bit word, set before the files were written.
const struct {
    u32 key;
    int value;
} kValues[] = {{KEY_BRIGHTNESS, 77}, {KEY_SATURATION, -1}, {KEY_CONTRAST, INT_MIN}};

std::string fixturePath(const std::string& p_strFile)
{
    return std::string(SENSOR_SOURCE_DIR) + "/tests/data/x86-64/" + p_strFile;
}

std::string readBytes(const std::string& p_strPath)
{
    std::ifstream in(p_strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a scheme file decoded as the format defines them, little-endian words, whatever this
// target's own layout, in the text form the controller answers.
std::string recordsText(const std::string& p_strBytes)
{
    auto word = [&](size_t i) {
        u32 n = 0;
        for (int b = 3; b >= 0; --b) n = n << 8 | static_cast<unsigned char>(p_strBytes[i + b]);
        return static_cast<int>(n);
    };
    std::string out;
    for (size_t i = 0; i + 8 <= p_strBytes.size(); i += 8)
        out += "(" + std::to_string(word(i)) + "," + std::to_string(word(i + 4)) + ")";
    return out;
}

class SchemeBytesTest : public testing::Test {
protected:
    SchemeBytesTest() : root("plain") {}

    void bringUp(ISensorController& c)
    {
        MachineInfo info;
        std::vector<ModuleConfigure> modules;
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info));
        ASSERT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                                 info.getHardwareCode(), modules));
        ASSERT_FALSE(modules.empty());
        c.setChannelID(1);
        c.setVideoStreamModule(&video);
        c.init(modules[0]);
        ASSERT_TRUE(c.getSensorStatus());
    }

    FlashRoot root;
    sim::VideoModule video;
};

TEST_F(SchemeBytesTest, FilesWrittenOnX86_64BringTheirValuesUp)
{
    for (const char* szFile : kFiles) {
        const std::string strBytes = readBytes(fixturePath(szFile));
        ASSERT_FALSE(strBytes.empty()) << "no " << fixturePath(szFile);
        root.write(kConfigDir + std::string(szFile), strBytes);
    }
    ISensorController c;
    bringUp(c);
    int nScheme = -1;
    ASSERT_TRUE(c.getParamScheme(nScheme));
    ASSERT_EQ(0, nScheme);

    std::string strValues, strAll;
    captureStdout([&] {
        EXPECT_TRUE(c.getParameters("(34,2337,2353)", strValues));
        EXPECT_TRUE(c.getAllParameters(strAll));
    });
    EXPECT_EQ("(34,77)(2337,-1)(2353,-2147483648)", strValues);
    EXPECT_EQ(recordsText(readBytes(fixturePath("sensor1_0.cfg"))), strAll);
    c.uinit();
}

TEST_F(SchemeBytesTest, FilesWrittenHereAreTheBytesWrittenOnX86_64)
{
    {
        ISensorController c;
        bringUp(c);
        for (const auto& v : kValues) ASSERT_EQ(0, c.setParameter(static_cast<int>(v.key), v.value, true));
        ASSERT_EQ(0, c.flush());
        c.uinit();
    }
    const char* szRegenerate = getenv("SENSOR_X86_64_FILES_REGENERATE");
    const bool bRegenerate = szRegenerate && std::string("1") == szRegenerate;
    for (const char* szFile : kFiles) {
        const std::string strHere = root.read(kConfigDir + std::string(szFile));
        ASSERT_FALSE(strHere.empty()) << szFile;
        if (bRegenerate) {
            std::ofstream(fixturePath(szFile), std::ios::binary | std::ios::trunc) << strHere;
            continue;
        }
        EXPECT_EQ(readBytes(fixturePath(szFile)), strHere) << szFile << " differs from the one written on x86-64";
    }
}

}  // namespace
