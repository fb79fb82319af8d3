// The public key view: every key constant has a row, lookups by number and name, and the behaviour flags
// agree with what the controller does with the keys on the simulated camera.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "SensorKeyInfo.h"
#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

// Reads the header as text, so a constant added there without a catalogue row is noticed. A line
// such as "constexpr u32 KEY_BRIGHTNESS = 34;" gives the pair KEY_BRIGHTNESS and 34. Only decimal
// literals match the pattern; a constant written in hexadecimal or as an expression would be left
// out. A header that cannot be opened gives an empty list, which the caller asserts against.
std::vector<std::pair<std::string, u32>> keyConstantsOfTheHeader()
{
    std::ifstream in(std::string(SENSOR_SOURCE_DIR) + "/controller/SensorKeys.h");
    std::stringstream text;
    text << in.rdbuf();
    // Kept in a named string because the regex iterator holds iterators into it for the whole
    // loop.
    const std::string strText = text.str();
    // Every KEY_ constant, and the one key that carries its command's name.
    const std::regex reConstant(R"(constexpr u32 ((KEY_\w+)|IA_CMD_UI_SHUTTER_RESET)\s*=\s*(\d+);)");
    std::vector<std::pair<std::string, u32>> out;
    for (std::sregex_iterator it(strText.begin(), strText.end(), reConstant), end; it != end; ++it) {
        // Group 1 is the whole name in both alternatives; group 2 is set only for the KEY_ names.
        // The number is group 3.
        std::string strName = (*it)[1];
        if ("KEY_CMD_ROWS" == strName) continue;  // a row count, not a key
        out.emplace_back(strName, static_cast<u32>(std::stoul((*it)[3])));
    }
    return out;
}

TEST(SensorKeyInfoTest, EveryKeyConstantHasItsRowAndTheCatalogueHoldsNothingElse)
{
    const auto vecConstants = keyConstantsOfTheHeader();
    ASSERT_FALSE(vecConstants.empty());
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    ASSERT_NE(nullptr, pRows);
    // Equal counts together with the lookups below rule out extra rows: once each constant has
    // found a row with its own number and name, a further row would make the catalogue longer than
    // the list.
    EXPECT_EQ(vecConstants.size(), nRows);
    for (const auto& constant : vecConstants) {
        SCOPED_TRACE(constant.first);
        const SensorKeyInfo* pInfo = sensorKeyInfo(constant.second);
        ASSERT_NE(nullptr, pInfo);
        EXPECT_EQ(constant.second, pInfo->nKey);
        EXPECT_EQ(constant.first, pInfo->szName);
        // Compares pointers: the lookups by number and by name must end at the same row, not at
        // two rows with equal content.
        EXPECT_EQ(pInfo, sensorKeyInfoByName(constant.first.c_str()));
        ASSERT_NE(nullptr, pInfo->szIspCmdName);
        // A key's command is named exactly when it has one.
        EXPECT_EQ(0u == pInfo->nIspCmd, std::string(pInfo->szIspCmdName).empty());
    }
    // The row pointer is optional; with null the call just returns the count.
    EXPECT_EQ(nRows, sensorKeyCatalogue(nullptr));
}

TEST(SensorKeyInfoTest, LookupsByNumberAndName)
{
    // Names match without regard to case, and one leading "KEY_" may be left out.
    // "_dde_manual_strg" is what remains of KEY__DDE_MANUAL_STRG without that prefix, so its own
    // underscore has to stay. "KEY_" alone leaves nothing to look up, and a doubled prefix is not
    // reduced twice.
    const struct {
        const char* name;
        u32 key;  // 0: no such key
    } kCases[] = {
        {"KEY_BRIGHTNESS", 34},
        {"brightness", 34},
        {"Key_Brightness", 34},
        {"KEY__DDE_MANUAL_STRG", 8240},
        {"_dde_manual_strg", 8240},
        {"IA_CMD_UI_SHUTTER_RESET", 8231},
        {"KEY_IR_MANUAL_STRG_FAR_INTELL", 202},  // no map row
        {"KEY_WDR_MODE_CHANGING", 2370},         // a notice only
        {"", 0},
        {"KEY_", 0},
        {"BRIGHTNESSX", 0},
        {"KEY_KEY_BRIGHTNESS", 0},
        {"UI_SHUTTER_RESET", 0},  // only "KEY_" may be left out
        {"KEY_CMD_ROWS", 0},
        {"IA_CMD_DN_STATE", 0},  // an ISP command, not a key
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SensorKeyInfo* pInfo = sensorKeyInfoByName(c.name);
        if (0 == c.key) {
            EXPECT_EQ(nullptr, pInfo);
            continue;
        }
        ASSERT_NE(nullptr, pInfo);
        EXPECT_EQ(c.key, pInfo->nKey);
    }
    EXPECT_EQ(nullptr, sensorKeyInfoByName(nullptr));
    for (u32 nNoKey : {0u, 1u, 7777u, 0xffffffffu}) EXPECT_EQ(nullptr, sensorKeyInfo(nNoKey)) << nNoKey;

    const SensorKeyInfo* pIrisSize = sensorKeyInfo(KEY_IRIS_SIZE);
    ASSERT_NE(nullptr, pIrisSize);
    EXPECT_EQ(85u, pIrisSize->nIspCmd);
    EXPECT_STREQ("IA_CMD_IRIS_SIZE", pIrisSize->szIspCmdName);
    const SensorKeyInfo* pBrightness = sensorKeyInfo(KEY_BRIGHTNESS);
    ASSERT_NE(nullptr, pBrightness);
    EXPECT_EQ(34u, pBrightness->nIspCmd);
}

TEST(SensorKeyInfoTest, FlagNamesNameSingleFlagsOnly)
{
    const u32 kFlags[] = {
        SENSOR_KEY_FLAG_MAP_ROW,     SENSOR_KEY_FLAG_STORED_ONLY,
        SENSOR_KEY_FLAG_HAS_RANGE,   SENSOR_KEY_FLAG_STYLE_VALUE_STANDS,
        SENSOR_KEY_FLAG_LENS_LOCKED, SENSOR_KEY_FLAG_DAY_NIGHT_SHARED,
        SENSOR_KEY_FLAG_UNCACHED_IR, SENSOR_KEY_FLAG_LIGHT_PAIR,
        SENSOR_KEY_FLAG_IR_BUDGET,   SENSOR_KEY_FLAG_TYPED_ACCESSOR,
        SENSOR_KEY_FLAG_TO_VIDEO,
    };
    // Collects the names so that a second flag with the same name fails at the insert.
    std::set<std::string> setNames;
    for (u32 nFlag : kFlags) {
        const std::string strName = sensorKeyFlagName(nFlag);
        EXPECT_FALSE(strName.empty()) << nFlag;
        EXPECT_TRUE(setNames.insert(strName).second) << strName;
    }
    EXPECT_STREQ("stored-only", sensorKeyFlagName(SENSOR_KEY_FLAG_STORED_ONLY));
    // Two flags at once have no name, nor does zero, so a caller who wants to print a mask has to
    // ask bit by bit, as the loop below does.
    EXPECT_STREQ("", sensorKeyFlagName(SENSOR_KEY_FLAG_STORED_ONLY | SENSOR_KEY_FLAG_MAP_ROW));
    EXPECT_STREQ("", sensorKeyFlagName(0));
    // No row carries a flag the view does not name.
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    for (size_t i = 0; i < nRows; ++i)
        for (u32 nBit = 0; nBit < 32; ++nBit)
            if (pRows[i].nFlags & (1u << nBit)) {
                EXPECT_STRNE("", sensorKeyFlagName(1u << nBit)) << pRows[i].szName;
            }
}

// Selects the rows that share at least one bit with the mask; with several bits set, one match is
// enough. The result points into the catalogue and copies no row.
std::vector<const SensorKeyInfo*> rowsWith(u32 p_nFlag)
{
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    std::vector<const SensorKeyInfo*> out;
    for (size_t i = 0; i < nRows; ++i)
        if (pRows[i].nFlags & p_nFlag) out.push_back(&pRows[i]);
    return out;
}

// Channels of the thermal profile: a visible one and a thermal one, each with its video module.
class KeyFlagBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MachineInfo info;
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info));
        ASSERT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                                 info.getHardwareCode(), modules));
        ASSERT_EQ(2u, modules.size());
        for (int i = 0; i < 2; ++i) {
            channels[i].setChannelID(i + 1);
            channels[i].setVideoStreamModule(&videos[i]);
            captureStdout([&] { ASSERT_TRUE(channels[i].init(modules[i])); });
            // Bring-up sends notices and ISP calls of its own. They are cleared here and after the
            // loop, so the tests count just the traffic they cause.
            videos[i].clearNotices();
        }
        sim::clearIspCalls();
    }
    void TearDown() override
    {
        // Stops both channels while their video modules and the flash directory still exist.
        for (auto& c : channels) c.uinit();
    }

    // The order of the members matters: they are destroyed in reverse, so the controllers go
    // before the video modules they point to, and the flash root goes last.
    FlashRoot root{"thermal"};
    std::vector<ModuleConfigure> modules;
    sim::VideoModule videos[2];
    ISensorController channels[2];
};

TEST_F(KeyFlagBehaviourTest, TheVideoModuleHearsOfExactlyTheKeysFlaggedForIt)
{
    const SensorKeyInfo* pRows = nullptr;
    const size_t nRows = sensorKeyCatalogue(&pRows);
    // Shared by both channels, so a flagged key passes if the video module of either one hears it.
    std::set<u32> setHeard;
    for (int i = 0; i < 2; ++i) {
        for (size_t r = 0; r < nRows; ++r) {
            // A key without a map row is not set here; it can enter the heard set only when the
            // change of another key sends its notice.
            if (!(pRows[r].nFlags & SENSOR_KEY_FLAG_MAP_ROW)) continue;
            captureStdout([&] { channels[i].setParameter(static_cast<int>(pRows[r].nKey), 1, false); });
        }
        for (const auto& n : videos[i].notices()) setHeard.insert(static_cast<u32>(n.key));
    }
    // The mirror notice that a beaway change sends is the mirror key's own.
    std::set<u32> setFlagged;
    for (const SensorKeyInfo* p : rowsWith(SENSOR_KEY_FLAG_TO_VIDEO)) setFlagged.insert(p->nKey);
    // Equality works both ways: a flagged key that stays silent fails, and so does a notice from a
    // key without the flag.
    EXPECT_EQ(setFlagged, setHeard);
}

TEST_F(KeyFlagBehaviourTest, StoredOnlyKeysAreKeptAndNeverSent)
{
    const auto vecStored = rowsWith(SENSOR_KEY_FLAG_STORED_ONLY);
    ASSERT_FALSE(vecStored.empty());
    for (const SensorKeyInfo* p : vecStored) {
        SCOPED_TRACE(p->szName);
        EXPECT_EQ(0u, p->nIspCmd);
        EXPECT_TRUE(p->nFlags & SENSOR_KEY_FLAG_MAP_ROW);
        captureStdout([&] { EXPECT_EQ(0, channels[0].setParameter(static_cast<int>(p->nKey), 3, true)); });
    }
    // Checked once after the loop, so a single call or notice from any of the stored-only keys
    // fails the test.
    EXPECT_TRUE(sim::ispCalls().empty());
    EXPECT_TRUE(videos[0].notices().empty());
    // Those the scheme holds (the window keys always) keep the value.
    std::string strAll;
    captureStdout([&] { EXPECT_TRUE(channels[0].getAllParameters(strAll)); });
    size_t nKept = 0;
    for (const SensorKeyInfo* p : vecStored) {
        // The parenthesis and the comma make the search exact: for key 34 the text "(34," is not
        // found inside "(2334," or "(340,".
        const std::string strGroup = "(" + std::to_string(p->nKey) + ",";
        const size_t nPos = strAll.find(strGroup);
        if (std::string::npos == nPos) continue;
        // Takes two characters more than the prefix, the value and its closing parenthesis. For
        // key 34 that is six characters, "(34,3)"; a value of 30 would give "(34,30" and fail.
        EXPECT_EQ(strGroup + "3)", strAll.substr(nPos, strGroup.size() + 2)) << p->szName;
        ++nKept;
    }
    // Keys absent from the scheme are skipped above, so without this minimum the loop could pass
    // without comparing anything.
    EXPECT_LE(4u, nKept);
}

TEST_F(KeyFlagBehaviourTest, LensLockedKeysAreDroppedWhileZoomAndFocusAreLocked)
{
    SensorZoomFocusParam objLock;
    objLock.setLockZoomFocusEnable(true);
    channels[0].setSensorZoomFocusParam(objLock);
    const auto vecLocked = rowsWith(SENSOR_KEY_FLAG_LENS_LOCKED);
    ASSERT_FALSE(vecLocked.empty());
    for (const SensorKeyInfo* p : vecLocked) {
        captureStdout([&] { channels[0].setParameter(static_cast<int>(p->nKey), 1, false); });
        // Searches by the command number of the row, since a key need not have the same number as
        // its ISP command.
        EXPECT_TRUE(callsOf(static_cast<int>(p->nIspCmd)).empty()) << p->szName;
    }
    // Unlocked, a plain ISP key of the same range goes out.
    SensorZoomFocusParam objFree;
    // A default parameter object lifts the lock again.
    channels[0].setSensorZoomFocusParam(objFree);
    captureStdout([&] { channels[0].setParameter(static_cast<int>(KEY_DIGITAL_ZOOM), 2, false); });
    // The counterpart to the locked part: it shows that the silence came from the lock and not
    // from a channel that sends nothing. The call log is not cleared in between, so exactly one
    // call also means that this key was not sent earlier in the test.
    EXPECT_EQ(1u, callsOf(static_cast<int>(KEY_DIGITAL_ZOOM), IA_CMD_OPT_SET).size());
}

}  // namespace
