// System configuration: module texts, scheme count, the style pair chosen by device type and channel.
#include <cstdlib>
#include <cstring>

#include "SensorFile.h"
#include "SensorTestSupport.h"
#include "sensor.h"

using namespace sensortest;

namespace {

// Checks what initSysConf leaves in a SysConfig and what it prints on the way. Each test first
// writes style, variant and machine files through FlashRoot, then calls the fixture's init(),
// which releases the last configuration, loads a new one and keeps the printed text in out. The
// files have to be in place before that call. The tests then compare fields of conf, the merged
// style as loaded() sums it up, and the messages found in out.
const char* const kStyleDir = "/hd1/moduleConfig/sensorConfig/style/";
const char* const kDivDir = "/hd1/moduleConfig/sensorConfig/styleDiversity/";
const char* const kDeviceTypeMessage = "machineinfo, devicetype(%d) error, must be 1 or 4 or 8 or 9 or 13\n";

// The values index expect[] in the style pair test, so the order here and there must stay the
// same.
enum Pair { kPlain, kDome, kThermal };

// Marks every style file with its own name, so the merged text tells which pair was loaded.
void writeMarkedStyles(const FlashRoot& root)
{
    // Entries with the same index form a pair: Style_dome goes with StyleDiversity_dome.
    const char* names[] = {"Style", "Style_dome", "Style_Thermal"};
    const char* divs[] = {"StyleDiversity", "StyleDiversity_dome", "StyleDiversity_Thermal"};
    for (int i = 0; i < 3; ++i) {
        // The root's name attribute survives the merge and tells which base style was read. The
        // scheme tab is the anchor that the variant's AddAfter refers to.
        root.write(std::string(kStyleDir) + names[i] + ".xml",
                   std::string("<style name=\"") + names[i] + "\"><tab key=\"scheme\"/></style>");
        // The merge puts this tab right behind the scheme tab, so it becomes the second child,
        // where loaded() looks. The tests that call loaded() pass (max_scheme=4), the same number
        // as in this root.
        root.write(std::string(kDivDir) + divs[i] + ".xml",
                   std::string("<b max_scheme=\"4\"><AddAfter tab_key=\"scheme\"><tab key=\"") + divs[i] +
                       "\"/></AddAfter></b>");
    }
}

// Rewrites the whole machine file, with the device type as its one varying value.
void writeMachine(const FlashRoot& root, int type)
{
    root.write("/mnt/mtd/code/factory_setting/machineinfo.ini",
               "[machine]\ndeviceType=" + std::to_string(type) + "\nhardwareModel=M\nhardwareCode=C\n");
}

ModuleConfigure module(const std::string& detail, const std::string& params = "(fps=25)", int id = 3)
{
    ModuleConfigure m;
    m.setModuleId(id);
    m.setDetail(detail);
    m.setParameters(params);
    return m;
}

// Owns one configuration through the whole test. init() may be called repeatedly; what the
// previous call allocated is released first.
class SysConfTest : public ::testing::Test {
protected:
    FlashRoot root;
    SysConfig conf;
    std::string out;
    // init() calls uinitSysConf before anything was loaded, so the pointers in conf must start as
    // null.
    SysConfTest() { memset(&conf, 0, sizeof(conf)); }
    ~SysConfTest() override { uinitSysConf(&conf); }

    void init(int channel, const ModuleConfigure& m)
    {
        uinitSysConf(&conf);
        // The result is expected to be 0 even for missing or refused files and unknown device
        // types. Such trouble shows in the printed text, not in the return value.
        out = captureStdout([&] { EXPECT_EQ(0, initSysConf(channel, m, &conf)); });
    }
    // "<base> + <variant tab>" of the merged style.
    std::string loaded()
    {
        TiXmlDocument doc;
        loadXmlText(doc, conf.szUIStyle);
        if (!doc.RootElement()) return "(none)";
        // The second child element is the variant's tab, null when no variant was merged. The root
        // needs at least one child element here; every style the tests write has its scheme tab.
        const TiXmlElement* tab = doc.RootElement()->FirstChildElement()->NextSiblingElement();
        return std::string(doc.RootElement()->Attribute("name")) + "+" + (tab ? tab->Attribute("key") : "(none)");
    }
};

TEST_F(SysConfTest, StylePairByDeviceTypeAndChannel)
{
    // accepted tells whether the device type passes the check; a refused type still gets a style
    // pair.
    struct Case {
        int type;
        Pair channel1, channel2;
        bool accepted;
    };
    // Type 13, for example, takes expect[0] on channel 1 and expect[2], the thermal pair, on
    // channel 2. Types 2 and 0 are refused and fall back to the dome pair on both channels.
    const Case cases[] = {
        {1, kPlain, kPlain, true},    {4, kDome, kDome, true},    {8, kPlain, kPlain, true},
        {9, kPlain, kPlain, true},    {11, kPlain, kPlain, true}, {13, kPlain, kThermal, true},
        {14, kPlain, kThermal, true}, {15, kPlain, kPlain, true}, {16, kPlain, kPlain, true},
        {17, kPlain, kThermal, true}, {18, kPlain, kPlain, true}, {19, kDome, kThermal, true},
        {20, kDome, kDome, true},     {22, kPlain, kPlain, true}, {23, kDome, kThermal, true},
        {104, kDome, kDome, true},    {2, kDome, kDome, false},   {0, kDome, kDome, false},
    };
    const char* expect[] = {"Style+StyleDiversity", "Style_dome+StyleDiversity_dome",
                            "Style_Thermal+StyleDiversity_Thermal"};
    writeMarkedStyles(root);
    for (const Case& c : cases) {
        // The style files stay the same for the whole table; a new machine file is enough, because
        // each init() reads it again.
        writeMachine(root, c.type);
        for (int channel : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " channel " << channel);
            init(channel, module("(max_scheme=4)"));
            EXPECT_EQ(expect[1 == channel ? c.channel1 : c.channel2], loaded());
            EXPECT_EQ(static_cast<u32>(c.type), conf.nDeviceType);
            char msg[128];
            snprintf(msg, sizeof(msg), kDeviceTypeMessage, c.type);
            // Compared both ways: a refused type must print the message with its own number, and
            // an accepted one must not.
            EXPECT_EQ(!c.accepted, std::string::npos != out.find(msg)) << out;
            EXPECT_EQ(c.accepted, std::string::npos == out.find("Assertion failed")) << out;
        }
    }
}

TEST_F(SysConfTest, StyleFilesBeyondTheSizeBoundAreNotRead)
{
    writeMarkedStyles(root);
    writeMachine(root, 1);
    // A well-formed style or variant, padded to one byte past the 4 MiB bound (as a planted /dev/zero would be
    // far past it): with the bound it is reported and read as empty.
    const size_t nBound = 4 * 1024 * 1024;
    // Trailing spaces leave both texts well-formed, so the size is the one reason to refuse them.
    const std::string style = "<style name=\"Style\"><tab key=\"scheme\"/></style>";
    const std::string variant = "<b max_scheme=\"4\"><AddAfter tab_key=\"scheme\"><tab key=\"big\"/></AddAfter></b>";
    const struct {
        const char* file;
        std::string text;
        const char* loaded;
    } cases[] = {
        {"Style.xml", style + std::string(nBound + 1 - style.size(), ' '), "(none)"},
        {"StyleDiversity.xml", variant + std::string(nBound + 1 - variant.size(), ' '), "Style+(none)"},
    };
    // An empty base style leaves no root at all, hence (none). An empty variant leaves the base
    // style without a second tab, hence Style+(none).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Puts back the file that the previous case made too large, so that each case has one
        // oversized file.
        writeMarkedStyles(root);
        const std::string path = std::string(strstr(c.file, "Diversity") ? kDivDir : kStyleDir) + c.file;
        root.write(path, c.text);
        init(1, module("(max_scheme=4)"));
        EXPECT_NE(std::string::npos, out.find("file_name(" + path + ") length(4194305) limit(4194304)")) << out;
        EXPECT_EQ(c.loaded, loaded());
    }
    // At the bound it is read.
    writeMarkedStyles(root);
    // Exactly 4194304 bytes, one less than above: the bound itself still counts as allowed.
    root.write(std::string(kStyleDir) + "Style.xml", style + std::string(nBound - style.size(), ' '));
    init(1, module("(max_scheme=4)"));
    EXPECT_EQ(std::string::npos, out.find("limit(")) << out;
    EXPECT_EQ("Style+StyleDiversity", loaded());
}

TEST_F(SysConfTest, DeviceTypeConditionIsTheSourceText)
{
    writeMarkedStyles(root);
    // Type 2 is not accepted, which makes the check print its condition.
    writeMachine(root, 2);
    init(1, module("(max_scheme=4)"));
    const std::string head = "DeviceType::IPCAMERA == p_stSysConf->nDeviceType || ";
    const std::string tail = "DeviceType::DOMECORE_THERMAL_DEVICE == p_stSysConf->nDeviceType   ~~~Assertion failed.";
    size_t from = out.find(head);
    size_t to = out.find(tail);
    ASSERT_NE(std::string::npos, from) << out;
    ASSERT_NE(std::string::npos, to) << out;
    // Cuts from the first comparison through the last one. The 23 characters of the suffix are
    // taken off again, since tail includes them only to find the end of the condition.
    std::string cond = out.substr(from, to + tail.size() - strlen("   ~~~Assertion failed.") - from);
    // The sixteen comparisons take 640 characters without the member names, the names 226 and the
    // fifteen separators 60, together 926. One comparison more or less falls outside these limits.
    EXPECT_GT(cond.size(), 900u);
    EXPECT_LT(cond.size(), 960u);
    // All sixteen members, each once.
    const char* members[] = {"IPCAMERA",
                             "FACE_DETECT",
                             "VEHICLE_DETECT",
                             "AIMULTI_OBJECT_DETECT",
                             "IPDOME",
                             "LPR",
                             "IPP",
                             "HUMAN_TEMPERATURE",
                             "THERMAL_DEVICE",
                             "THERMAL_DOUBLE_SENSOR_DEVICE",
                             "FISHEYE",
                             "DOMECORE",
                             "THERMAL_DOUBLE_SENSOR_DOME_DEVICE",
                             "BINOCULAR_DEVICE",
                             "THERMAL_IPDOME",
                             "DOMECORE_THERMAL_DEVICE"};
    // The prefix and the trailing == make each match a whole name, so DOMECORE is not found inside
    // DOMECORE_THERMAL_DEVICE.
    for (const char* m : members)
        EXPECT_NE(std::string::npos, cond.find(std::string("DeviceType::") + m + " == ")) << m;
    size_t terms = 0;
    // Sixteen occurrences, with each of the sixteen names found above, leave no room for a
    // duplicate or an extra member.
    for (size_t at = cond.find("DeviceType::"); at != std::string::npos; at = cond.find("DeviceType::", at + 1))
        ++terms;
    EXPECT_EQ(16u, terms);
    // The error log holds the whole condition line too.
    EXPECT_NE(std::string::npos, root.read("/mnt/mtd/log/SensorError.log").find(cond + "   ~~~Assertion failed."));
}

TEST_F(SysConfTest, ModuleTextsAndSchemeCount)
{
    writeMarkedStyles(root);
    writeMachine(root, 1);
    struct Case {
        const char* detail;
        u32 schemes;
    };
    // A detail without the max_scheme key quietly gives 4 schemes; out must stay empty for it.
    // This differs from a key with a useless value, tested below.
    for (const Case& c : {Case{"(lensId=3)(max_scheme=6)", 6}, Case{"(lensId=3)", 4}}) {
        SCOPED_TRACE(c.detail);
        init(1, module(c.detail, "(fps=30)", 12));
        EXPECT_EQ(c.schemes, conf.nSchemeSum);
        EXPECT_STREQ(c.detail, conf.moduleConfig.szDetail);
        EXPECT_STREQ("(fps=30)", conf.moduleConfig.szParameters);
        EXPECT_EQ(12u, conf.moduleConfig.nModuleId);
        EXPECT_STREQ("xxx", conf.moduleConfig.szPlaceholderA);
        EXPECT_STREQ("xxx", conf.moduleConfig.szPlaceholderB);
        EXPECT_EQ(0u, conf.nUIFileSum);
        EXPECT_EQ(nullptr, conf.pUIFileList);
        EXPECT_EQ("", out);
    }
    // A negative or absurd count is reported and bounded, never used to size the store; no count at all
    // (which would leave nothing to save) is reported and the usual four kept.
    struct Bad {
        const char* detail;
        u32 schemes;
        const char* check;
    };
    // The negative count fails the same upper-limit check as 100, and both end at 32. A zero and
    // an empty value both end at 4, but are reported by different messages.
    for (const Bad& c : {Bad{"(max_scheme=-1)", 32, "nSchemeSum <= kMaxSchemeSum   ~~~Assertion failed."},
                         Bad{"(max_scheme=100)", 32, "nSchemeSum <= kMaxSchemeSum   ~~~Assertion failed."},
                         Bad{"(max_scheme=0)", 4, "max_scheme(0) in detail((max_scheme=0)): 4 schemes kept"},
                         Bad{"(max_scheme=)", 4, "0 != p_stSysConf->nSchemeSum   ~~~Assertion failed."}}) {
        SCOPED_TRACE(c.detail);
        init(1, module(c.detail, "(fps=30)", 12));
        EXPECT_EQ(c.schemes, conf.nSchemeSum);
        EXPECT_NE(std::string::npos, out.find(c.check)) << out;
    }

    // Texts longer than their fields are cut there, terminated, and reported.
    std::string longDetail = "(max_scheme=5)" + std::string(600, 'd');
    // The detail is 14 + 600 = 614 characters long and keeps 511. The count stands in the first
    // 14, so it survives the cut and gives 5.
    std::string longParams(300, 'p');
    init(1, module(longDetail, longParams));
    EXPECT_EQ(longDetail.substr(0, 511), std::string(conf.moduleConfig.szDetail));
    EXPECT_EQ(longParams.substr(0, 255), std::string(conf.moduleConfig.szParameters));
    EXPECT_EQ(5u, conf.nSchemeSum);
    EXPECT_NE(std::string::npos, out.find("detail(614) longer than 511"));
    EXPECT_NE(std::string::npos, out.find("parameters(300) longer than 255"));
}

TEST_F(SysConfTest, MissingFiles)
{
    writeMarkedStyles(root);
    writeMachine(root, 1);
    // Removed after all the files were written, so everything but the base style is present.
    root.remove(std::string(kStyleDir) + "Style.xml");
    init(1, module("(max_scheme=4)"));
    EXPECT_NE(std::string::npos, out.find("loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                                          "getFileLen(strStyleFileName.c_str())) > 0   ~~~Assertion failed."));
    // A missing style gives an empty text, not a null pointer.
    ASSERT_NE(nullptr, conf.szUIStyle);
    EXPECT_STREQ("", conf.szUIStyle);

    // Restores Style.xml, so that from here on the variant is the one file missing.
    writeMarkedStyles(root);
    root.remove(std::string(kDivDir) + "StyleDiversity.xml");
    init(1, module("(max_scheme=4)"));
    EXPECT_NE(std::string::npos, out.find("loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                                          "getFileLen(strStyleDivFileName.c_str())) > 0   ~~~Assertion failed."));
    EXPECT_EQ("Style+(none)", loaded());

    // No machine information: reported, type 0, the dome pair.
    writeMarkedStyles(root);
    root.remove("/mnt/mtd/code/factory_setting/machineinfo.ini");
    init(1, module("(max_scheme=4)"));
    EXPECT_NE(std::string::npos, out.find("SystemInfoParser::parseMachineInfo(kMachineInfoFile, objMachineInfo)"));
    EXPECT_EQ(0u, conf.nDeviceType);
    EXPECT_EQ("Style_dome+StyleDiversity_dome", loaded());
}

TEST_F(SysConfTest, ReleaseFreesOnce)
{
    writeMarkedStyles(root);
    writeMachine(root, 1);
    init(1, module("(max_scheme=4)"));
    // Builds the list by hand, because initSysConf leaves it empty. calloc leaves the other text
    // pointers null, so the release also meets entries that are only half filled.
    conf.pUIFileList = static_cast<UIFileInfo*>(calloc(2, sizeof(UIFileInfo)));
    conf.nUIFileSum = 2;
    conf.pUIFileList[0].szCommonFile = strdup("c");
    conf.pUIFileList[1].szLanguageFile = strdup("l");
    uinitSysConf(&conf);
    EXPECT_EQ(nullptr, conf.szUIStyle);
    // The release frees the texts and sets their pointers to null, but leaves the array itself to
    // its owner, which is this test.
    EXPECT_EQ(nullptr, conf.pUIFileList[0].szCommonFile);
    EXPECT_EQ(nullptr, conf.pUIFileList[1].szLanguageFile);
    uinitSysConf(&conf);  // nothing left to free (the sanitiser build sees a double free)
    free(conf.pUIFileList);
    // The fixture's destructor calls uinitSysConf once more, so it must not find the freed array
    // or its old count.
    conf.pUIFileList = nullptr;
    conf.nUIFileSum = 0;
}

}  // namespace
