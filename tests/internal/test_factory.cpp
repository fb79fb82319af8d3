// Factory set drawn from the adjusted style, its capacity bound, and the UI file operations.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "SensorFile.h"
#include "InternalSupport.h"

using namespace sensortest;

namespace {

std::vector<std::pair<u32, u32>> pairsOf(const KeyVal* p, u32 n)
{
    std::vector<std::pair<u32, u32>> v;
    for (u32 i = 0; i < n; ++i) v.emplace_back(p[i].key, p[i].value);
    return v;
}

class FactoryTest : public ::testing::Test {
protected:
    FlashRoot root;
    bool beaway = g_bShoWBeawayFalg;
    void SetUp() override { g_bShoWBeawayFalg = false; }
    void TearDown() override { g_bShoWBeawayFalg = beaway; }
};

TEST_F(FactoryTest, RecordsInDocumentOrder)
{
    char style[] =
        "<style><tab key=\"scheme\"><p id=\"8000\" value=\"0\"><item index=\"0\"/><item index=\"1\"/></p>"
        "<group><p id=\"8001\" value=\"8\"/><p id=\"8002\" value=\"0\"/></group>"
        "<group id=\"77\"><p id=\"8003\" value=\"20\"/></group><p id=\"8004\" value=\"30\"/></tab>"
        "<tab key=\"image\"><p value=\"9\"/><p id=\"34\" value=\"50\"><p id=\"35\" value=\"1\"/></p></tab></style>";
    KeyVal kv[16];
    u32 n = 99;
    EXPECT_EQ(0, getFctData(1, style, kv, &n, true, true, 16));
    EXPECT_EQ(
        (std::vector<std::pair<u32, u32>>{{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 30}, {34, 50}, {35, 1}}),
        pairsOf(kv, n));
}

TEST_F(FactoryTest, AdjustedStyleShowsInTheValues)
{
    char style[] =
        "<s><p id=\"8000\" value=\"0\"/><p id=\"34\" value=\"60\"/><p id=\"2368\" value=\"1\"/>"
        "<p id=\"2369\" value=\"5\"/><p id=\"10\" value=\"0\"/></s>";
    sim::ispSetDynamic(1, 34, 45, {45, 50});
    KeyVal kv[8];
    u32 n = 0;
    getFctData(2, style, kv, &n, false, true);
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{8000, 0}, {34, 45}}), pairsOf(kv, n));

    // A style that does not load: an empty set, both loads reported.
    char empty[] = "";
    n = 5;
    std::string out = captureStdout([&] { getFctData(1, empty, kv, &n, true, true); });
    EXPECT_EQ(0u, n);
    EXPECT_NE(std::string::npos,
              out.find("objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos,
              out.find("objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8)   ~~~Assertion failed."));
    // A broken one keeps what parsed before the fault.
    char broken[] = "<s><p id=\"1\" value=\"2\"/><p id=\"3\"";
    out = captureStdout([&] { getFctData(1, broken, kv, &n, true, true); });
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{1, 2}}), pairsOf(kv, n));
    EXPECT_NE(std::string::npos,
              out.find("objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)   ~~~Assertion failed."));
}

TEST_F(FactoryTest, CapacityBoundsTheSet)
{
    std::string text = "<s>";
    for (int i = 0; i < 175; ++i)
        text += "<p id=\"" + std::to_string(1000 + i) + "\" value=\"" + std::to_string(i) + "\"/>";
    text += "</s>";
    std::vector<char> style(text.begin(), text.end());
    style.push_back('\0');
    // One record more than the capacity, as a guard that nothing writes past it.
    std::vector<KeyVal> kv(171, KeyVal{0xdead, 0xbeef});
    u32 n = 0;
    std::string out = captureStdout([&] { getFctData(1, style.data(), kv.data(), &n, true, true, 170); });
    EXPECT_EQ(170u, n);
    EXPECT_EQ(1169u, kv[169].key);
    EXPECT_EQ(0xdeadu, kv[170].key);
    EXPECT_NE(std::string::npos, out.find("0 == nSkipped   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, out.find("p_nCapacity(170) nSkipped(5)"));

    // style2KeyVal counts what it left out.
    TiXmlDocument doc;
    loadXmlText(doc, text.c_str());
    u32 count = 0, skipped = 0;
    style2KeyVal(doc.RootElement(), kv.data(), &count, 10, &skipped);
    EXPECT_EQ(10u, count);
    EXPECT_EQ(165u, skipped);
    EXPECT_EQ(0, style2KeyVal(nullptr, kv.data(), &count));
}

class UIFileTest : public ::testing::Test {
protected:
    FlashRoot root;
    ISensorController c;
    sim::VideoModule video;
    UIFileTest()
    {
        TA::sysConf(c).szUIStyle = strdup("<s><p id=\"34\" value=\"60\"/><p id=\"10\" value=\"0\"/></s>");
        TA::cameraId(c) = 1;
    }
    ~UIFileTest() override
    {
        SysConfig& conf = TA::sysConf(c);
        free(conf.szUIStyle);
        conf.szUIStyle = nullptr;
        if (conf.pUIFileList) {
            for (u32 i = 0; i < conf.nUIFileSum; ++i) {
                free(conf.pUIFileList[i].szCommonFile);
                free(conf.pUIFileList[i].szLanguageFile);
            }
            free(conf.pUIFileList);
            conf.pUIFileList = nullptr;
            conf.nUIFileSum = 0;
        }
    }
};

TEST_F(UIFileTest, StyleIsTheAdjustedStyle)
{
    sim::ispSetDynamic(0, 34, 45, {45});
    std::string s = c.getUIStyleFile();
    EXPECT_NE(std::string::npos, s.find("<p id=\"34\" value=\"45\" />"));
    EXPECT_EQ(std::string::npos, s.find("id=\"10\""));
    EXPECT_EQ(s, c.getUIStyleFile());
}

// The parsed style is reused only for the same text: a changed merged style is parsed and adjusted anew.
TEST_F(UIFileTest, StyleFollowsTheMergedTextItIsBuiltFrom)
{
    sim::ispSetDynamic(0, 34, 45, {45});
    const char* const texts[] = {
        "<s><p id=\"34\" value=\"60\"/></s>",
        "<s><p id=\"34\" value=\"61\"/><p id=\"35\" value=\"1\"/></s>",
        "<s><p id=\"34\" value=\"60\"/></s>",
        "<s><p id=\"34\" value=",  // does not parse: reported at every call
        "<s><p id=\"34\" value=",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        free(TA::sysConf(c).szUIStyle);
        TA::sysConf(c).szUIStyle = strdup(text);
        std::string expected, got;
        const std::string expectedOut = captureStdout([&] { getDnaStyle(1, text, expected, true, true); });
        const std::string gotOut = captureStdout([&] { got = c.getUIStyleFile(); });
        EXPECT_EQ(expected, got);
        EXPECT_EQ(expectedOut, gotOut);
    }
}

// A host polling the style does not hold the controller's lock while the style is parsed and printed.
TEST_F(UIFileTest, StyleIsBuiltOutsideTheControllerLock)
{
    std::string big = "<s>";
    for (int i = 0; i < 40000; ++i)
        big += "<p id=\"" + std::to_string(100 + i % 50) + "\" value=\"1\"><i v=\"2\"/></p>";
    big += "</s>";
    free(TA::sysConf(c).szUIStyle);
    TA::sysConf(c).szUIStyle = strdup(big.c_str());
    sim::clearIspCalls();
    std::atomic<bool> bDone{false};
    std::thread host([&] {
        c.getUIStyleFile();
        bDone = true;
    });
    // The dynamic-command list is asked for once the text is taken; the parse and the print follow.
    while (callsOf(IA_CMD_DYNAMIC_PARAMS_CMDS_GET).empty()) std::this_thread::yield();
    const bool bFree = TA::mutex(c).TryLock(__FILE__, __LINE__);
    const bool bStillBuilding = !bDone;
    if (bFree) TA::mutex(c).Unlock(__FILE__, __LINE__);
    host.join();
    ASSERT_TRUE(bStillBuilding) << "the style was built before the lock could be tried";
    EXPECT_TRUE(bFree) << "the lock was held while the style was built";
}

TEST_F(UIFileTest, BusyVideoModuleIsPolledBeforeTheLock)
{
    c.setVideoStreamModule(&video);
    // Busy three times, then free: three 50 ms waits.
    sim::setTimeScale(1.0);
    video.setBusy(3);
    auto t0 = std::chrono::steady_clock::now();
    c.getUIStyleFile();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(4, video.busyPolls());
    EXPECT_GE(ms, 145.0);
    EXPECT_LT(ms, 1000.0);

    // Busy for good: 30 polls, then the style anyway.
    sim::setTimeScale(0.001);
    video.setBusy(1000);
    int before = video.busyPolls();
    EXPECT_FALSE(c.getUIStyleFile().empty());
    EXPECT_EQ(30, video.busyPolls() - before);

    // The mutex is free while polling: another thread can take it meanwhile.
    sim::setTimeScale(1.0);
    video.setBusy(2);
    TA::mutex(c).Lock(__FILE__, __LINE__);
    std::thread t([&] { c.getUIStyleFile(); });
    // Both polls happen while this thread still holds the mutex.
    for (int i = 0; i < 200 && video.busyPolls() - before - 30 < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(3, video.busyPolls() - before - 30);
    TA::mutex(c).Unlock(__FILE__, __LINE__);
    t.join();
}

TEST_F(UIFileTest, NoVideoModuleMeansNoWait)
{
    sim::setTimeScale(1.0);
    video.setBusy(1000);  // not set on the controller
    auto t0 = std::chrono::steady_clock::now();
    c.getUIStyleFile();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 45.0);
    EXPECT_EQ(0, video.busyPolls());
}

TEST_F(UIFileTest, CommonAndLanguageFiles)
{
    EXPECT_EQ("", c.getUICommonFile(1));
    EXPECT_EQ("", c.getUILanguageFile(1));

    SysConfig& conf = TA::sysConf(c);
    conf.pUIFileList = static_cast<UIFileInfo*>(calloc(2, sizeof(UIFileInfo)));
    conf.nUIFileSum = 2;
    conf.pUIFileList[0] = UIFileInfo{5, "a", strdup("lang5"), strdup("common5")};
    conf.pUIFileList[1] = UIFileInfo{7, "b", strdup("lang7"), nullptr};
    EXPECT_EQ("common5", c.getUICommonFile(5));
    EXPECT_EQ("lang7", c.getUILanguageFile(7));
    EXPECT_EQ("", c.getUICommonFile(7));         // an entry without a text
    EXPECT_EQ("common5", c.getUICommonFile(9));  // no such id: the first entry
    EXPECT_EQ("lang5", c.getUILanguageFile(9));
}

}  // namespace
