// Every device profile loads: system configuration and factory set for each channel, the schedule keys in
// place, the variants that fit the module applied, and every key known to the key-command table.
#include <cstring>
#include <set>

#include "SensorFile.h"
#include "SensorKeyInfo.h"
#include "SensorTestSupport.h"
#include "sensor.h"

using namespace sensortest;

namespace {

struct Profile {
    const char* name;
    int channels;
    u32 deviceType;
    int firstCamera;  // camera number of the first module: the single thermal sensor is always camera 2
    // Per channel: a key the applied variants bring, and one they take away.
    u32 added[2];
    u32 removed[2];
};

const Profile kProfiles[] = {
    {"plain", 1, 1, 1, {1536, 0}, {0, 0}},                     // motorised lens
    {"dome", 1, 4, 1, {170, 0}, {1538, 0}},                    // white light; short zoom module has no sensitivity
    {"thermal", 2, 14, 1, {1536, 8100}, {0, 0}},               // channel 2: fusion tab
    {"lpr", 1, 8, 1, {190, 0}, {0, 0}},                        // plate capture tab
    {"thermal-mono", 1, 13, 2, {8207, 0}, {KEY_WDR_MODE, 0}},  // motor focus; low resolution: no enhancement tab
    {"thermal-dome", 2, 19, 1, {1536, 8105}, {1538, 0}},       // short zoom; channel 2: fusion tab
    {"panorama", 1, 1, 1, {KEY_PANO_YAW_4, 0}, {1536, 0}},     // stitching tab; fixed lens: no focus
};

// Keys a scheme may hold: the map's keys and the second members of the light pairs.
bool knownKey(u32 key)
{
    const SensorKeyInfo* pInfo = sensorKeyInfo(key);
    return pInfo && 0 != (pInfo->nFlags & (SENSOR_KEY_FLAG_MAP_ROW | SENSOR_KEY_FLAG_LIGHT_PAIR));
}

TEST(Profiles, EveryChannelGivesAFactorySet)
{
    for (const Profile& p : kProfiles) {
        FlashRoot root(p.name);
        MachineInfo info;
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info));
        std::vector<ModuleConfigure> modules;
        ASSERT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                                 info.getHardwareCode(), modules));
        ASSERT_EQ(static_cast<size_t>(p.channels), modules.size()) << p.name;
        for (int m = 0; m < p.channels; ++m) {
            const int ch = p.firstCamera + m;
            SCOPED_TRACE(std::string(p.name) + " channel " + std::to_string(ch));
            SysConfig conf;
            memset(&conf, 0, sizeof(conf));
            std::string out = captureStdout([&] { EXPECT_EQ(0, initSysConf(ch, modules[m], &conf)); });
            EXPECT_EQ(p.deviceType, conf.nDeviceType);
            EXPECT_EQ(4u, conf.nSchemeSum);

            std::vector<KeyVal> kv(170);
            u32 n = 0;
            out += captureStdout([&] { getFctData(ch, conf.szUIStyle, kv.data(), &n, true, false, 170); });
            EXPECT_EQ(std::string::npos, out.find("Assertion failed")) << out;
            ASSERT_GE(n, 5u);
            EXPECT_LE(n, 170u);
            EXPECT_EQ(KEY_SCHEME_MODE, kv[0].key);
            const u32 schedule[] = {KEY_SCHEME_START_HOUR, KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR,
                                    KEY_SCHEME_END_MIN};
            for (u32 i = 0; i < 4; ++i) EXPECT_EQ(schedule[i], kv[i + 1].key);

            std::set<u32> keys;
            for (u32 i = 0; i < n; ++i) {
                EXPECT_TRUE(keys.insert(kv[i].key).second) << "duplicate key " << kv[i].key;
                EXPECT_TRUE(knownKey(kv[i].key)) << "unknown key " << kv[i].key;
            }
            if (p.added[m]) {
                EXPECT_TRUE(keys.count(p.added[m])) << p.added[m];
            }
            if (p.removed[m]) {
                EXPECT_FALSE(keys.count(p.removed[m])) << p.removed[m];
            }
            // The thermal channel has its own style; the visible ones carry the lights.
            EXPECT_EQ(2 == ch, keys.count(KEY_NONE_COLOR_MODE) == 1);
            EXPECT_EQ(2 != ch, keys.count(KEY_IR_MODE) == 1);
            uinitSysConf(&conf);
        }
    }
}

// The factory set drawn from the adjusted style in memory is the one its printed text gives when parsed again,
// record for record and with the same reports, on every profile and channel, with the ISP offering lists or not.
TEST(Profiles, FactorySetFromTheTreeIsTheOneThePrintedTextGives)
{
    for (const Profile& p : kProfiles) {
        FlashRoot root(p.name);
        MachineInfo info;
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info));
        std::vector<ModuleConfigure> modules;
        ASSERT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                                 info.getHardwareCode(), modules));
        for (int m = 0; m < p.channels; ++m) {
            const int ch = p.firstCamera + m;
            SysConfig conf;
            memset(&conf, 0, sizeof(conf));
            captureStdout([&] { initSysConf(ch, modules[m], &conf); });
            for (bool dynamic : {false, true}) {
                for (bool flags : {false, true}) {
                    SCOPED_TRACE(std::string(p.name) + " channel " + std::to_string(ch) + (dynamic ? " dynamic" : "") +
                                 (flags ? " flags" : ""));
                    if (dynamic) {
                        sim::ispSetDynamic(ch - 1, KEY_MAX_SHUTTER, 3, {1, 2, 3, 4});
                        sim::ispSetDynamic(ch - 1, KEY_BRIGHTNESS, 40, {0, 40, 80});
                    }
                    std::string printed;
                    std::vector<KeyVal> fromText(170), fromTree(170);
                    u32 nText = 0, nTree = 0;
                    const std::string outText = captureStdout([&] {
                        getDnaStyle(ch, conf.szUIStyle, printed, flags, flags);
                        TiXmlDocument doc;
                        ASSERT_TRUE(loadXmlText(doc, printed.c_str()));
                        style2KeyVal(doc.RootElement(), fromText.data(), &nText, 170, nullptr);
                    });
                    const std::string outTree = captureStdout(
                        [&] { getFctData(ch, conf.szUIStyle, fromTree.data(), &nTree, flags, flags, 170); });
                    ASSERT_EQ(nText, nTree);
                    EXPECT_EQ(0, memcmp(fromText.data(), fromTree.data(), nTree * sizeof(KeyVal)));
                    EXPECT_EQ(outText, outTree);
                }
            }
            sim::ispReset();
            uinitSysConf(&conf);
        }
    }
}

TEST(Profiles, StylesCarryEveryPageAndVariantsUseEveryOperation)
{
    const char* const kDir = "/hd1/moduleConfig/sensorConfig/";
    const std::set<std::string> kTabs = {"scheme", "image",   "exposure", "whitebalance", "daynight",
                                         "noise",  "enhance", "lens",     "light"};
    const u32 kEnhance[] = {KEY_WDR_MODE, KEY_HLC_SWITCH, KEY_BLC_SWITCH, KEY_DEFLG_SWITCH};
    for (const Profile& p : kProfiles) {
        FlashRoot root(p.name);
        for (const char* name : {"Style", "Style_dome", "Style_Thermal"}) {
            SCOPED_TRACE(std::string(p.name) + " " + name);
            TiXmlDocument doc;
            ASSERT_TRUE(loadXmlText(doc, root.read(std::string(kDir) + "style/" + name + ".xml").c_str()));
            std::set<std::string> tabs;
            for (TiXmlElement* t = doc.RootElement()->FirstChildElement(); t; t = t->NextSiblingElement()) {
                tabs.insert(t->Attribute("key") ? t->Attribute("key") : "");
                if (!t->Attribute("key") || std::string("enhance") != t->Attribute("key")) continue;
                for (u32 id : kEnhance) {
                    TiXmlElement* node = nullptr;
                    getNodebyCmdId(t, static_cast<int>(id), node);
                    EXPECT_NE(nullptr, node) << id;
                }
            }
            for (const std::string& tab : kTabs) EXPECT_TRUE(tabs.count(tab)) << tab;
        }
        for (const char* name : {"StyleDiversity", "StyleDiversity_dome", "StyleDiversity_Thermal"}) {
            SCOPED_TRACE(std::string(p.name) + " " + name);
            TiXmlDocument doc;
            ASSERT_TRUE(loadXmlText(doc, root.read(std::string(kDir) + "styleDiversity/" + name + ".xml").c_str()));
            std::set<std::string> ops;
            for (TiXmlElement* b = doc.RootElement(); b; b = b->NextSiblingElement()) {
                EXPECT_NE(nullptr, b->FirstAttribute());
                for (TiXmlElement* op = b->FirstChildElement(); op; op = op->NextSiblingElement())
                    ops.insert(op->Value());
            }
            EXPECT_EQ((std::set<std::string>{"AddAfter", "Delete", "Modify"}), ops);
        }
    }
}

TEST(Profiles, InfraredVariantsOfThePlainStyle)
{
    // The sibling modules of the plain profile: no infrared, and limited infrared power.
    struct Case {
        const char* detail;
        bool hasIr, hasMediumIr;
    };
    for (const Case& c : {Case{"(lensId=0)(isInfrared=0)(max_scheme=4)", false, false},
                          Case{"(lensId=5)(isInfrared=17)(max_scheme=4)", true, false},
                          Case{"(lensId=3)(isInfrared=1)(max_scheme=4)", true, true}}) {
        SCOPED_TRACE(c.detail);
        FlashRoot root("plain");
        ModuleConfigure m;
        m.setModuleId(3);
        m.setDetail(c.detail);
        SysConfig conf;
        memset(&conf, 0, sizeof(conf));
        captureStdout([&] { initSysConf(1, m, &conf); });
        std::vector<KeyVal> kv(170);
        u32 n = 0;
        captureStdout([&] { getFctData(1, conf.szUIStyle, kv.data(), &n, true, true, 170); });
        std::set<u32> keys;
        for (u32 i = 0; i < n; ++i) keys.insert(kv[i].key);
        EXPECT_EQ(c.hasIr, keys.count(KEY_IR_MODE) == 1);
        EXPECT_EQ(c.hasMediumIr, keys.count(KEY_IR_MANUAL_STRG_MEDIUM) == 1);
        EXPECT_TRUE(keys.count(KEY_LDC_SWITCH));  // LDC shown here
        uinitSysConf(&conf);
    }
}

}  // namespace
