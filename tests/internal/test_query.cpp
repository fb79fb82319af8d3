// Reading parameters back: single values, id lists, the whole scheme as text, and the sensor check.
#include "SensorKeyVal.h"
#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Checks how ISensorController answers reads, with a simulated ISP that records each call. The
// earlier tests put a small row into the store with ScopedStore, so they need no bring-up; most of
// the AllParametersTest cases run bringUp first and compare the full text listing with the row in
// memory or the saved scheme file. The maximum shutter in the merged style picks the source: below
// 200 the row, from 200 on, or with no value to be had, the file. Tests script the ISP before the
// read and look at the recorded calls after it.
const char* const kMergedStyle = "/tmp/merge_style_ch1.xml";

std::vector<KeyVal> smallRow()
{
    // Key 34, brightness, holds 50 and key 2337 holds 64; the texts expected below, such as
    // (34,50)(2337,64), come from these two records.
    return row({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 20}, {8004, 0}, {KEY_BRIGHTNESS, 50}, {2337, 64}});
}

class QueryTest : public ::testing::Test {
protected:
    FlashRoot root;
};

TEST_F(QueryTest, RequestTextParsesOnlyOneParenthesisedGroup)
{
    // A lone comma yields two empty fields, while an empty pair of brackets is refused, so it is
    // the separator that makes fields and not their content. Text before or after the group
    // refuses the whole request.
    const struct {
        const char* text;
        bool ok;
        std::vector<std::string> fields;
    } cases[] = {
        {"(34)", true, {"34"}},  {"(34,2337,768)", true, {"34", "2337", "768"}},
        {"(,)", true, {"", ""}}, {"()", false, {}},
        {"(34", false, {}},      {"x(34)", false, {}},
        {"(34)x", false, {}},    {"(34)(35)", false, {}},
        {"34)", false, {}},      {"", false, {}},
    };
    ISensorController c;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        std::vector<std::string> fields;
        EXPECT_EQ(tc.ok, c.parseSensorParameter(tc.text, fields));
        // A refused text must leave the field list empty, with no partly parsed fields in it.
        EXPECT_EQ(tc.ok ? tc.fields : std::vector<std::string>{}, fields);
    }
}

TEST_F(QueryTest, GetParameterReadsTheCacheBeforeTheIsp)
{
    ISensorController c;
    ScopedStore store(c, smallRow(), 4);
    // Neither 777 nor 778 is in the row, so both reads fall through to the ISP; one answers 42,
    // the other fails.
    sim::ispSetValue(0, 777, 42);
    sim::ispFail(0, 778, IA_CMD_OPT_GET, -1);

    int v = 0;
    EXPECT_TRUE(c.getParameter(KEY_BRIGHTNESS, v));
    EXPECT_EQ(50, v);
    EXPECT_TRUE(sim::ispCalls().empty());

    EXPECT_TRUE(c.getParameter(777, v));
    EXPECT_EQ(42, v);
    EXPECT_EQ(1u, callsOf(777, IA_CMD_OPT_GET).size());

    // A value other than any answer, so that a failed read which still wrote to the caller's int
    // would show.
    v = 5;
    const std::string out = captureStdout([&] { EXPECT_FALSE(c.getParameter(778, v)); });
    EXPECT_NE(std::string::npos, out.find("get key(778) val from 2a err"));
    EXPECT_EQ(5, v);
}

TEST_F(QueryTest, GetParameterOfARecordCommandAnswersItsFirstWord)
{
    ISensorController c;
    ScopedStore store(c, smallRow(), 4);
    // The camera version is a 50-byte text record; the answer must not overrun the caller's int.
    sim::ispSetText(0, IA_CMD_CAMERA_VERSION, "V2.1.0-build-20261222-release-candidate-7");
    int v = 0;
    EXPECT_TRUE(c.getParameter(IA_CMD_CAMERA_VERSION, v));
    // Comparing bytes instead of a number keeps the check independent of byte order: the int holds
    // the first four characters of the text.
    EXPECT_EQ(0, memcmp(&v, "V2.1", 4));
    // The same path with a numeric record: its first word, 31, is the answer as it stands.
    sim::ispSetValue(0, IA_CMD_SENSOR_CHECK, 31);
    EXPECT_TRUE(c.getParameter(IA_CMD_SENSOR_CHECK, v));
    EXPECT_EQ(31, v);
}

TEST_F(QueryTest, InfraredKeysMissingFromTheRowReadMinusOneWithoutTheIsp)
{
    ISensorController c;
    std::vector<KeyVal> r = smallRow();
    // Only the medium strength is put in the row, so the four keys in the loop are absent and this
    // one shows that a present infrared key still reads normally.
    r.push_back(KeyVal{KEY_IR_MANUAL_STRG_MEDIUM, 30});
    ScopedStore store(c, r, 4);
    for (u32 key : {KEY_IR_SWITCH, KEY_IR_MODE, KEY_IR_MANUAL_STRG_NEAR, KEY_IR_MANUAL_STRG_FAR}) {
        SCOPED_TRACE(key);
        int v = 0;
        // An absent infrared key counts as a successful read of -1, unlike key 777 above, which
        // goes to the ISP when the row lacks it.
        EXPECT_TRUE(c.getParameter(static_cast<int>(key), v));
        EXPECT_EQ(-1, v);
    }
    int v = 0;
    EXPECT_TRUE(c.getParameter(KEY_IR_MANUAL_STRG_MEDIUM, v));
    EXPECT_EQ(30, v);
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(QueryTest, GetParametersAnswersTheReadableIdsInOrder)
{
    ISensorController c;
    ScopedStore store(c, smallRow(), 4);
    // Key 9999 is neither in the row nor readable from the ISP. It is dropped from the answer, and
    // the request as a whole still succeeds.
    sim::ispFail(0, 9999, IA_CMD_OPT_GET, -1);

    // The old text is replaced on success and, in the second half, kept when the request cannot be
    // parsed.
    std::string out = "old";
    std::string printed = captureStdout([&] { EXPECT_TRUE(c.getParameters("(34,9999,2337)", out)); });
    EXPECT_EQ("(34,50)(2337,64)", out);
    EXPECT_NE(std::string::npos, printed.find("@@ out_Parameters = (34,50)(2337,64) @@\n"));

    out = "old";
    printed = captureStdout([&] { EXPECT_FALSE(c.getParameters("(34", out)); });
    EXPECT_EQ("old", out);
    EXPECT_NE(std::string::npos, printed.find("getParameters fail p_strIds = (34 \n"));
}

TEST_F(QueryTest, ALockedLensReadRepeatsThePreviousValue)
{
    ISensorController c;
    ScopedStore store(c, smallRow(), 4);
    SensorZoomFocusParam objLocked;
    objLocked.setLockZoomFocusEnable(true);
    c.setSensorZoomFocusParam(objLocked);
    // If the lock were ignored, 11 or 12 would turn up in the answer.
    sim::ispSetValue(0, KEY_MF_POSITION, 11);
    sim::ispSetValue(0, KEY_MZ_POSITION, 12);
    std::string out;
    captureStdout([&] { EXPECT_TRUE(c.getParameters("(1552,34,1568)", out)); });
    // Nothing has been read before 1552, so it answers 0; 1568 follows brightness and so repeats
    // its 50.
    EXPECT_EQ("(1552,0)(34,50)(1568,50)", out);
    EXPECT_TRUE(sim::ispCalls().empty());
}

TEST_F(QueryTest, SensorCheckReadsOrSetsThroughTheIsp)
{
    ISensorController c;
    // The reply is four words, and the last one, 123, is what the caller gets back as text.
    const int answer[4] = {0, 0, 0, 123};
    sim::ispSetRawText(0, IA_CMD_SENSOR_CHECK,
                       std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(answer),
                                                  reinterpret_cast<const unsigned char*>(answer) + sizeof(answer)));

    // The second field chooses the direction: 2 reads from the ISP and 3, further down, sets.
    std::string text = "(5,2,7)";
    EXPECT_EQ(0, c.SensorCheck(text));
    EXPECT_EQ("123", text);
    auto calls = callsOf(IA_CMD_SENSOR_CHECK);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(IA_CMD_OPT_GET, calls[0].opt);
    // Four ints travel to the ISP: the three request fields in order and a fourth word, where the
    // reply is found.
    ASSERT_EQ(16u, calls[0].arg.size());
    int sent[4];
    memcpy(sent, calls[0].arg.data(), sizeof(sent));
    EXPECT_EQ(5, sent[0]);
    EXPECT_EQ(2, sent[1]);
    EXPECT_EQ(7, sent[2]);

    sim::clearIspCalls();
    sim::ispFail(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, -3);
    text = "(5,3,7)";
    EXPECT_EQ(-3, c.SensorCheck(text));
    // After a failed set the ISP's code is passed on and the request text stays as the caller
    // wrote it.
    EXPECT_EQ("(5,3,7)", text);
    calls = callsOf(IA_CMD_SENSOR_CHECK);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(IA_CMD_OPT_SET, calls[0].opt);

    // Too few fields take the malformed-request path: no ISP call, the text kept.
    for (const char* bad : {"(5,2)", "5,2,7", "()"}) {
        SCOPED_TRACE(bad);
        sim::clearIspCalls();
        text = bad;
        // A malformed request also returns 0, so the result alone does not tell it from a good
        // one; the printed line does.
        const std::string printed = captureStdout([&] { EXPECT_EQ(0, c.SensorCheck(text)); });
        EXPECT_EQ(bad, text);
        EXPECT_TRUE(sim::ispCalls().empty());
        EXPECT_NE(std::string::npos, printed.find(std::string("getParameters fail p_strIds = ") + bad + " \n"));
    }
}

class AllParametersTest : public ProfileTest {
protected:
    void writeStyle(const std::string& maxShutterElement)
    {
        // Wraps one element in the exposure tab, so each test decides only which id and value the
        // style carries.
        root.write(kMergedStyle, "<style><tab key=\"exposure\">" + maxShutterElement + "</tab></style>\n");
    }
};

std::string textOf(std::vector<KeyVal> recs)
{
    // The list was taken by value, so the caller's records stay untouched whatever the conversion
    // does with the array.
    std::string out;
    keyval_st2str(out, recs.data(), static_cast<u32>(recs.size()));
    return out;
}

TEST_F(AllParametersTest, BelowTwoHundredTheCorrectedCachedRowIsListed)
{
    ISensorController c;
    bringUp(c);
    ASSERT_LT(valueOf(rowOf(c, 0), KEY_MAX_SHUTTER), 200);  // the plain style's own value
    // Written straight into the store, which leaves the ISP untold. The listing then has to turn
    // this 55 into 40, in the row as well as in the text.
    for (u32 i = 0; i < TA::keyValSum(c); ++i)
        if (KEY_BRIGHTNESS == TA::store(c)[0][i].key) TA::store(c)[0][i].value = 55;
    sim::ispSetDynamic(0, KEY_BRIGHTNESS, 50, {0, 40, 80});

    std::string out = "prefix";
    EXPECT_TRUE(c.getAllParameters(out));
    EXPECT_EQ(40, valueOf(rowOf(c, 0), KEY_BRIGHTNESS));
    // The row is read after the call because the call itself corrects it. The prefix shows that
    // the listing is appended.
    EXPECT_EQ("prefix" + textOf(rowOf(c, 0)), out);
    EXPECT_NE(std::string::npos, out.find("(34,40)"));
    c.uinit();
}

TEST_F(AllParametersTest, FromTwoHundredTheSavedFileIsListed)
{
    // Exactly 200 already selects the file. So do a style without id 49 and no style at all.
    const char* styles[] = {"<param id=\"49\" value=\"200\"/>", "<param id=\"50\" value=\"4\"/>", nullptr};
    ISensorController c;
    bringUp(c);
    const std::vector<KeyVal> saved = records(root.read(schemeFile(1, 0)));
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));  // newer than the file
    for (const char* style : styles) {
        SCOPED_TRACE(style ? style : "no style file");
        if (style)
            writeStyle(style);
        else
            root.remove(kMergedStyle);
        std::string out;
        EXPECT_TRUE(c.getAllParameters(out));
        EXPECT_EQ(textOf(saved), out);
    }
    // A file shorter than the row: the records it lacks are the cached ones, not leftovers.
    std::vector<KeyVal> head = saved;
    // Three records end before brightness, so the file no longer supplies it.
    head.resize(3);
    root.write(schemeFile(1, 0), bytesOf(head));
    writeStyle("<param id=\"49\" value=\"300\"/>");
    std::string out;
    EXPECT_TRUE(c.getAllParameters(out));
    // The three records read from the file equal the row's own, so the result is the row as it
    // stands, with brightness 70 in place of the older saved value.
    std::vector<KeyVal> expected = rowOf(c, 0);
    EXPECT_EQ(textOf(expected), out);
    c.uinit();
}

TEST_F(AllParametersTest, TheListingFollowsTheStyleFileEachTimeItChanges)
{
    ISensorController c;
    bringUp(c);
    const std::vector<KeyVal> saved = records(root.read(schemeFile(1, 0)));
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));  // the row now differs from the file
    // The same length each time, so that only the value tells the texts apart.
    for (const char* value : {"100", "200", "150", "250"}) {
        SCOPED_TRACE(value);
        writeStyle(std::string("<param id=\"49\" value=\"") + value + "\"/>");
        std::string out;
        EXPECT_TRUE(c.getAllParameters(out));
        EXPECT_EQ(textOf(std::atoi(value) >= 200 ? saved : rowOf(c, 0)), out);
    }
    c.uinit();
}

TEST_F(AllParametersTest, AMergedStyleBeyondTheSizeBoundIsNotRead)
{
    ISensorController c;
    bringUp(c);
    const std::vector<KeyVal> saved = records(root.read(schemeFile(1, 0)));
    ASSERT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
    // A maximum shutter of 100 would list the row; a file that is not read lists the saved file.
    const std::string head = "<style><tab key=\"exposure\"><param id=\"49\" value=\"100\"/></tab></style>";
    const size_t nBound = 4 * 1024 * 1024;
    // One byte over the bound comes first, then exactly the bound, which is still read. Blanks
    // after the closing tag pad the file without changing its content.
    for (size_t nSize : {nBound + 1, nBound}) {
        SCOPED_TRACE(nSize);
        root.write(kMergedStyle, head + std::string(nSize - head.size(), ' '));
        std::string out;
        const std::string printed = captureStdout([&] { EXPECT_TRUE(c.getAllParameters(out)); });
        const bool bOver = nSize > nBound;
        EXPECT_EQ(bOver, std::string::npos != printed.find("length(4194305) limit(4194304)")) << printed;
        EXPECT_EQ(textOf(bOver ? saved : rowOf(c, 0)), out);
    }
    c.uinit();
}

TEST_F(AllParametersTest, WithoutARowNothingIsListed)
{
    // One style selects the file and the other the row; with no row in the store, neither source
    // may add anything.
    for (const char* style : {"<param id=\"49\" value=\"200\"/>", "<param id=\"49\" value=\"100\"/>"}) {
        SCOPED_TRACE(style);
        writeStyle(style);
        ISensorController c;
        std::string out = "kept";
        EXPECT_TRUE(c.getAllParameters(out));  // before init
        EXPECT_EQ("kept", out);
        bringUp(c);
        c.uinit();
        // Written again because a bring-up produces its own merged style at this path.
        writeStyle(style);
        EXPECT_TRUE(c.getAllParameters(out));  // after uinit
        EXPECT_EQ("kept", out);
    }
}

}  // namespace
