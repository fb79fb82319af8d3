// Dynamic style: ISP defaults and item lists written into the style, the shutter/focus value rule, the
// removals by flag, and the bounds of the ISP's records.
#include <cstdlib>
#include <cstring>

#include "SensorFile.h"
#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

// Feeds small XML styles to getDnaStyle and parses the result again to see what became of single
// elements. The simulated ISP supplies the command list (command 4112, option 1) and then a range
// per listed command (option 2); from these the style's values are set and items the ISP does not
// list are removed. Flags drop further elements whether or not the ISP lists anything. Tests
// prepare the ISP, call the fixture's dna(), then inspect the returned text, the captured stdout
// or the recorded calls. The last test calls the element functions directly, without the ISP.
const char* const kStyle =
    "<style>"
    "<tab key=\"image\">"
    "<param id=\"34\" value=\"60\"/>"
    "<param id=\"2384\" value=\"1\"><item index=\"0\" l=\"a\"/><item index=\"1\" l=\"b\"/>"
    "<item index=\"2\" l=\"c\"/><item index=\"3\" l=\"d\"/></param>"
    "<param id=\"10\" value=\"0\"/><param id=\"11\" value=\"0\"/>"
    "</tab>"
    "<tab key=\"exposure\">"
    "<param id=\"49\" value=\"6\"><item index=\"1\"/><item index=\"2\"/><item index=\"6\"/><item index=\"8\"/>"
    "<item index=\"9\"/></param>"
    "</tab>"
    "<tab key=\"enhance\">"
    "<group><param id=\"2368\" value=\"0\"/><param id=\"2369\" value=\"50\"/></group>"
    "<param id=\"2048\" value=\"0\"/><param id=\"2064\" value=\"50\"/>"
    "<param id=\"112\" value=\"0\"/><param id=\"128\" value=\"0\"/>"
    "</tab>"
    "</style>";

// Holds copies, because the attribute pointers belong to a document that is gone once elemOf
// returns. The present flag separates a missing element from one with an empty value.
struct Elem {
    bool present = false;
    std::string value;
    std::vector<std::string> items;  // "index" of each child, in order
};

Elem elemOf(const std::string& p_strStyle, int p_nId)
{
    TiXmlDocument doc;
    loadXmlText(doc, p_strStyle.c_str());
    // Must start as null, since a null pointer after the search is what marks the command as not
    // found.
    TiXmlElement* node = nullptr;
    getNodebyCmdId(doc.RootElement(), p_nId, node);
    Elem e;
    if (!node) return e;
    e.present = true;
    e.value = node->Attribute("value") ? node->Attribute("value") : "";
    for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement())
        e.items.push_back(c->Attribute("index") ? c->Attribute("index") : "?");
    return e;
}

class DnaStyleTest : public ::testing::Test {
protected:
    FlashRoot root;
    std::string out;  // stdout of the last call
    // Initialised when the fixture is constructed, before SetUp overwrites the global, so TearDown
    // can hand the old value on to later tests.
    bool beaway = g_bShoWBeawayFalg;
    void SetUp() override { g_bShoWBeawayFalg = false; }
    void TearDown() override { g_bShoWBeawayFalg = beaway; }

    // The channel is 1-based here while the simulated ISP counts from 0, so the default 1 goes
    // with channel 0 in the ispSet calls. Both flags default to true, which keeps the WDR and LDC
    // elements.
    std::string dna(const std::string& p_strStyle = kStyle, bool p_bWdr = true, bool p_bLdc = true, int p_nCh = 1)
    {
        std::string s;
        out = captureStdout([&] { EXPECT_EQ(0, getDnaStyle(p_nCh, p_strStyle.c_str(), s, p_bWdr, p_bLdc)); });
        return s;
    }
};

TEST_F(DnaStyleTest, IspDefaultAndItemsReplaceTheStyles)
{
    sim::ispSetDynamic(0, 34, 50, {0, 50, 100});
    // The ISP's order 3, 0, 2 is deliberately not the document's. The item with index 1 is not
    // listed and goes, and the style's value 1 gives way to the default 2.
    sim::ispSetDynamic(0, 2384, 2, {3, 0, 2});
    std::string s = dna();
    EXPECT_EQ("50", elemOf(s, 34).value);  // not one of the six: the ISP default wins
    Elem mirror = elemOf(s, 2384);
    EXPECT_EQ("2", mirror.value);
    EXPECT_EQ((std::vector<std::string>{"0", "2", "3"}), mirror.items);  // document order stays
    // A surviving item keeps its other attributes; the space before the slash comes from TinyXML's
    // printing.
    EXPECT_NE(nullptr, strstr(s.c_str(), "<item index=\"2\" l=\"c\" />"));
    // Commands outside the dynamic list keep value and items.
    Elem shutter = elemOf(s, 49);
    EXPECT_EQ("6", shutter.value);
    EXPECT_EQ(5u, shutter.items.size());
    // Queries only, on the 0-based channel.
    for (const auto& call : sim::ispCalls()) {
        EXPECT_EQ(0, call.channel);
        EXPECT_TRUE(1 == call.opt || 2 == call.opt) << call.cmd;
    }
    // The command list is requested once per call, and the range of a listed command once as well.
    EXPECT_EQ(1u, callsOf(4112, 1).size());
    EXPECT_EQ(1u, callsOf(34, 2).size());

    // Every item goes when the ISP lists none.
    sim::ispReset();
    // Channel 1 here matches the 2 passed to dna() below.
    sim::ispSetDynamic(1, 2384, 0, {});
    EXPECT_TRUE(elemOf(dna(kStyle, true, true, 2), 2384).items.empty());
}

TEST_F(DnaStyleTest, ValueRuleOfMaxShutter)
{
    const std::string style9 = kStyle;
    struct Case {
        const char* name;
        const char* styleValue;
        std::vector<int> ispItems;
        const char* value;
        std::vector<std::string> items;
        bool printsItems;
    };
    // The ISP default is 3 throughout, so a 3 means that the style's value was not taken. With 203
    // the ISP's items 1 and 2 are replaced by the element's own five, which is why 9 survives only
    // there; 203 itself is not among them, so the value still becomes 3.
    const Case cases[] = {
        {"style value listed", "6", {1, 2, 6, 8}, "6", {"1", "2", "6", "8"}, true},
        {"style value not listed", "6", {1, 2, 8}, "3", {"1", "2", "8"}, true},
        {"100 leaves the ISP default", "100", {1, 2, 6, 8}, "3", {"1", "2", "6", "8"}, false},
        {"203 selects the style's own items", "203", {1, 2}, "3", {"1", "2", "6", "8", "9"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ispReset();
        sim::ispSetDynamic(0, 49, 3, c.ispItems);
        std::string style = style9;
        size_t at = style.find("id=\"49\" value=\"6\"");
        // Relies on kStyle spelling this attribute pair exactly so: if the search found nothing,
        // replace would throw std::out_of_range.
        style.replace(at, strlen("id=\"49\" value=\"6\""), std::string("id=\"49\" value=\"") + c.styleValue + "\"");
        Elem e = elemOf(dna(style), 49);
        EXPECT_EQ(c.value, e.value);
        EXPECT_EQ(c.items, e.items);
        // The item lines are printed only when the style's value is looked up among the items, so
        // their absence shows that 100 skips that lookup.
        EXPECT_EQ(c.printsItems, std::string::npos != out.find("dnaCmdList.cmd_list[0] = dnaParamList.items_cnt("))
            << out;
        EXPECT_EQ(c.printsItems, std::string::npos != out.find(" dnaParamList.item[0] = ")) << out;
    }
    // The printed lines are there at every debug level.
    setDebugFile(root, -1);
    sim::ispReset();
    sim::ispSetDynamic(0, 49, 3, {1, 6});
    dna();
    EXPECT_NE(std::string::npos, out.find("dnaCmdList.cmd_list[0] = dnaParamList.items_cnt(2)\n"));
    // nVal is the style's value, not the ISP's, and a line is printed for item 1 as well although
    // it does not match.
    EXPECT_NE(std::string::npos, out.find(" dnaParamList.item[0] = 1 nVal = 6 \n"));
    EXPECT_NE(std::string::npos, out.find(" dnaParamList.item[1] = 6 nVal = 6 \n"));
}

TEST_F(DnaStyleTest, ValueRuleCoversTheShutterAndFocusCommandsOnly)
{
    // ISP default 3, items 1 2 6; the style says 6. Own items (200 and above) belong to 49 alone.
    struct Case {
        int cmd;
        const char* styleValue;
        const char* value;
        size_t items;
    };
    // Index 9 is never in the ISP's items, so three of the four items remain in each row. For 34
    // the listed 6 is still replaced by the default 3, and 50 with 203 loses its own item 9,
    // unlike command 49.
    const Case cases[] = {
        {50, "6", "6", 3},   {51, "6", "6", 3}, {55, "6", "6", 3},   {56, "6", "6", 3},
        {1537, "6", "6", 3}, {34, "6", "3", 3}, {50, "203", "3", 3}, {2384, "100", "3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cmd << " " << c.styleValue);
        sim::ispReset();
        sim::ispSetDynamic(0, c.cmd, 3, {1, 2, 6});
        // The element names are arbitrary: elements are found by their id attribute, not by their
        // tag.
        const std::string style = "<s><p id=\"" + std::to_string(c.cmd) + "\" value=\"" + c.styleValue +
                                  "\"><i index=\"1\"/><i index=\"2\"/><i index=\"6\"/><i index=\"9\"/></p></s>";
        Elem e = elemOf(dna(style), c.cmd);
        EXPECT_EQ(c.value, e.value);
        EXPECT_EQ(c.items, e.items.size());
    }
}

TEST_F(DnaStyleTest, RemovalsByFlag)
{
    struct Case {
        bool wdr, ldc, beaway;
        std::vector<int> absent, present;
    };
    // Element 10 goes in each row, while 11 goes only with the beaway flag set. A false wdr
    // removes 2368 and 2369, a false ldc removes 2048 and 2064, and neither touches the other's
    // pair.
    const Case cases[] = {
        {true, true, false, {10}, {11, 2368, 2369, 2048, 2064}},
        {false, true, false, {10, 2368, 2369}, {11, 2048, 2064}},
        {true, false, false, {10, 2048, 2064}, {11, 2368, 2369}},
        {true, true, true, {10, 11}, {2368, 2369, 2048, 2064}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wdr << c.ldc << c.beaway);
        g_bShoWBeawayFalg = c.beaway;
        std::string s = dna(kStyle, c.wdr, c.ldc);
        for (int id : c.absent) EXPECT_FALSE(elemOf(s, id).present) << id;
        for (int id : c.present) EXPECT_TRUE(elemOf(s, id).present) << id;
    }
    // Without dynamic commands the output is the style less its removals.
    g_bShoWBeawayFalg = false;
    // The expected text is built by parsing the style, removing 10 and printing it the same way,
    // so differences in TinyXML's formatting cannot cause a mismatch.
    TiXmlDocument doc;
    loadXmlText(doc, kStyle);
    TiXmlElement* node = nullptr;
    getNodebyCmdId(doc.RootElement(), 10, node);
    DeleteNode(doc.RootElement(), node);
    EXPECT_EQ(xmlText(doc), dna());
    EXPECT_EQ("", out);

    // Of two WDR elements only the later one goes.
    std::string twice =
        std::string(kStyle).insert(strlen("<style>"), "<tab key=\"w\"><param id=\"2368\" value=\"7\"/></tab>");
    std::string s = dna(twice, false, true);
    Elem w = elemOf(s, 2368);
    ASSERT_TRUE(w.present);
    // The value tells the two apart: 7 belongs to the inserted element, 0 to the one inside the
    // group.
    EXPECT_EQ("7", w.value);
}

TEST_F(DnaStyleTest, IspCountsBeyondTheRecordsAreBounded)
{
    // 20 commands reported, room for 16: the first 16 are read, the count is reported.
    for (int cmd = 3000; cmd < 3016; ++cmd) sim::ispSetDynamic(0, cmd, 1, {1});
    // Only the reported count changes; sixteen commands are really stored.
    sim::ispSetDynamicCount(0, 20);
    dna();
    EXPECT_NE(std::string::npos, out.find("dnaCmdList.cmd_cnt <= IA_DYNAMIC_CMD_MAX   ~~~Assertion failed."));
    int ranges = 0;
    for (const auto& call : sim::ispCalls()) ranges += 2 == call.opt;
    EXPECT_EQ(16, ranges);

    struct Case {
        int itemsCnt;
        size_t itemsLeft;
    };
    // A count of 100 is cut to the room in the record and the four stored items still match, so
    // all stay. A count of -3 works like an empty list, so all four go. Both counts are reported.
    for (const Case& c : {Case{100, 4}, Case{-3, 0}}) {
        SCOPED_TRACE(c.itemsCnt);
        sim::ispReset();
        sim::ispSetDynamic(0, 2384, 1, {0, 1, 2, 3});
        sim::ispSetItemsCount(0, 2384, c.itemsCnt);
        Elem e = elemOf(dna(), 2384);
        EXPECT_EQ(c.itemsLeft, e.items.size());
        EXPECT_NE(std::string::npos, out.find("cmd(2384) items_cnt(" + std::to_string(c.itemsCnt) + ")"));
    }
}

TEST_F(DnaStyleTest, FailedRangeQuery)
{
    // The first command has no earlier answer: it is skipped. A later one reuses the previous answer.
    sim::ispSetDynamic(0, 34, 50, {50});
    sim::ispSetDynamic(0, 2384, 2, {2});
    // Option 2 is the range query, so 34 is still in the command list but gets no answer and keeps
    // the style's 60.
    sim::ispFail(0, 34, 2, -1);
    std::string s = dna();
    EXPECT_EQ("60", elemOf(s, 34).value);
    EXPECT_EQ("2", elemOf(s, 2384).value);

    sim::ispReset();
    // The order of these calls matters: 2384 is queried first, so when 34 fails it takes over the
    // answer with default 2 and not its own 50.
    sim::ispSetDynamic(0, 2384, 2, {2, 3});
    sim::ispSetDynamic(0, 34, 50, {50});
    sim::ispFail(0, 34, 2, -1);
    s = dna();
    EXPECT_EQ("2", elemOf(s, 34).value);
    EXPECT_NE(std::string::npos, out.find("Assertion failed."));

    // The command list itself failing: nothing adjusted, the removals still made.
    sim::ispReset();
    sim::ispSetDynamic(0, 34, 50, {50});
    // This fails the list request itself, so no range is known for any command; element 10 is
    // removed all the same.
    sim::ispFail(0, 4112, 1, -1);
    s = dna();
    EXPECT_EQ("60", elemOf(s, 34).value);
    EXPECT_FALSE(elemOf(s, 10).present);
}

TEST_F(DnaStyleTest, ComboItemWithoutIndexStopsTheCommand)
{
    const char* style =
        "<s><p id=\"2384\" value=\"0\"><item index=\"0\"/><item index=\"5\"/><item/><item index=\"6\"/></p>"
        "<p id=\"2384\" value=\"0\"><item index=\"7\"/></p></s>";
    sim::ispSetDynamic(0, 2384, 1, {0});
    std::string s = dna(style);
    TiXmlDocument doc;
    loadXmlText(doc, s.c_str());
    // The elements are reached by position because both carry the same id.
    const TiXmlElement* first = doc.RootElement()->FirstChildElement();
    const TiXmlElement* second = first->NextSiblingElement();
    // The default is written before the items are walked, so the value is already 1 when the item
    // without an index stops the work.
    EXPECT_STREQ("1", first->Attribute("value"));
    int items = 0;
    for (const TiXmlElement* c = first->FirstChildElement(); c; c = c->NextSiblingElement()) ++items;
    EXPECT_EQ(3, items);                            // 5 removed; the item without index and the one after it stay
    EXPECT_STREQ("0", second->Attribute("value"));  // later elements are not reached
    EXPECT_NE(std::string::npos, out.find("0 == doDnaStyle(pRoot, c, &dnaParamList)   ~~~Assertion failed."));
}

TEST_F(DnaStyleTest, ElementFunctions)
{
    TiXmlDocument doc;
    loadXmlText(doc,
                "<s><g><p id=\"112\" value=\"1\"/><p id=\"128\" value=\"2\"/></g>"
                "<p id=\"112\" value=\"3\"><p id=\"112\" value=\"9\"/></p><p id=\"49\"/></s>");
    TiXmlElement* rootEl = doc.RootElement();

    // A value that occurs nowhere in the document, so an unchanged variable can be told from one
    // that was read.
    int v = -5;
    getDnaValbyCmdId(rootEl, 112, v);
    EXPECT_EQ(3, v);  // last match; the nested one under a match is not searched
    v = -5;
    getDnaValbyCmdId(rootEl, 49, v);
    // The element exists but has no value attribute, which leaves the variable alone just as an
    // unknown id does.
    EXPECT_EQ(-5, v);
    getDnaValbyCmdId(rootEl, 4242, v);
    EXPECT_EQ(-5, v);
    // A null root is not an error here, whereas DeleteNode answers -1 to it.
    EXPECT_EQ(0, getDnaValbyCmdId(nullptr, 112, v));

    // Commands 112 and 128 each get an enable_list naming the other, on all matches except one
    // nested under another match. Command 49 has no such partner and stays unchanged.
    ModifyNodebyCmdId(rootEl, 112);
    ModifyNodebyCmdId(rootEl, 128);
    ModifyNodebyCmdId(rootEl, 49);
    std::string s = xmlText(doc);
    EXPECT_NE(nullptr, strstr(s.c_str(), "<p id=\"112\" value=\"1\" enable_list=\"128\" />"));
    EXPECT_NE(nullptr, strstr(s.c_str(), "<p id=\"128\" value=\"2\" enable_list=\"112\" />"));
    EXPECT_NE(nullptr, strstr(s.c_str(), "<p id=\"112\" value=\"3\" enable_list=\"128\">"));
    EXPECT_NE(nullptr, strstr(s.c_str(), "<p id=\"112\" value=\"9\" />"));
    EXPECT_NE(nullptr, strstr(s.c_str(), "<p id=\"49\" />"));

    EXPECT_EQ(-1, DeleteNode(nullptr, rootEl));
    EXPECT_EQ(-1, DeleteNode(rootEl, nullptr));
    // A result of 0 therefore does not prove that something was removed; the root element is still
    // there afterwards.
    EXPECT_EQ(0, DeleteNode(rootEl, rootEl));  // directly under the document: stays
    ASSERT_NE(nullptr, doc.RootElement());

    // Own items of 49, bounded to the record.
    std::string many = "<s><p id=\"49\" value=\"201\">";
    // Gives indexes 10 to 79, followed by one item without an index. The record takes the first
    // 64, so the largest kept is 10 + 63 = 73.
    for (int i = 0; i < 70; ++i) many += "<i index=\"" + std::to_string(i + 10) + "\"/>";
    many += "<i/></p></s>";
    TiXmlDocument big;
    loadXmlText(big, many.c_str());
    ia_dynamic_params_attr_st rec;
    memset(&rec, 0, sizeof(rec));
    std::string o = captureStdout([&] { doCustomizeStyle(big.RootElement(), 49, &rec); });
    EXPECT_EQ(64, rec.items_cnt);
    EXPECT_EQ(10, rec.min_value);
    EXPECT_EQ(73, rec.max_value);
    // The report gives the number found, 70, not the 64 stored; the item without an index is not
    // counted.
    EXPECT_NE(std::string::npos, o.find("cmd(49) items(70)"));
}

}  // namespace
