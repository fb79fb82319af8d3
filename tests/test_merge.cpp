// Style merge: which variant blocks apply, what Modify/AddAfter/Delete do to the tabs, and the result file.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "SensorFile.h"
#include "SensorTestSupport.h"

using namespace sensortest;

namespace {

// Two tabs share the key "light" and differ in v, so a test can tell which of them an operation
// hit. The image tab has a child, which shows whether content is kept or replaced, and the lens
// tab is empty.
const char* const kBase =
    "<style>"
    "<tab key=\"image\" v=\"0\"><param id=\"34\" value=\"50\"/></tab>"
    "<tab key=\"light\" v=\"0\"><param id=\"160\" value=\"1\"/></tab>"
    "<tab key=\"lens\" v=\"0\"/>"
    "<tab key=\"light\" v=\"1\"/>"
    "</style>";

// Tabs of the merged text as "key:v".
std::vector<std::string> tabsOf(const char* p_szStyle)
{
    TiXmlDocument doc;
    loadXmlText(doc, p_szStyle);
    std::vector<std::string> out;
    // Text without a root element gives an empty list, not a failure.
    if (!doc.RootElement()) return out;
    for (const TiXmlElement* t = doc.RootElement()->FirstChildElement(); t; t = t->NextSiblingElement()) {
        const char* k = t->Attribute("key");
        const char* v = t->Attribute("v");
        // A missing attribute becomes "?", because a std::string must not be built from a null
        // pointer. A light tab with v 1 reads "light:1".
        out.push_back(std::string(k ? k : "?") + ":" + (v ? v : "?"));
    }
    return out;
}

// Runs mergeStyle on a fresh copy of a base text and keeps its printed output and resulting style
// for the checks. The fixture owns the style buffer. mergeStyle receives the address of the
// pointer and may put another buffer there, so the memory comes from strdup and is released with
// free.
class MergeTest : public ::testing::Test {
protected:
    FlashRoot root;
    std::string out;  // stdout of the last merge
    char* style = nullptr;
    ~MergeTest() override { free(style); }

    std::vector<std::string> merge(const char* p_szDetail, const std::string& p_strDiv, int p_nChannel = 1,
                                   const char* p_szBase = kBase)
    {
        // Drops the result of the previous merge, so a test may call this repeatedly, but a
        // pointer into style does not outlive the next call. On the first call style is null,
        // which free accepts.
        free(style);
        style = strdup(p_szBase);
        ModuleConfig cfg;
        memset(&cfg, 0, sizeof(cfg));
        // The struct was zeroed and one byte is held back, so a detail text that is too long is
        // cut and still terminated.
        strncpy(cfg.szDetail, p_szDetail, sizeof(cfg.szDetail) - 1);
        // mergeStyle takes the variant text as a writable buffer, so it gets a private copy with
        // its own terminator. An empty variant becomes a buffer holding just the terminator, not a
        // null pointer.
        std::vector<char> div(p_strDiv.begin(), p_strDiv.end());
        div.push_back('\0');
        // Starts at -1 so that the check for 0 can pass only on a value that mergeStyle returned.
        // Zero is expected even when no block applies or the result cannot be saved.
        int ret = -1;
        out = captureStdout([&] { ret = mergeStyle(p_nChannel, &cfg, &style, div.data()); });
        EXPECT_EQ(0, ret);
        return tabsOf(style);
    }
};

// The tabs of kBase in document order, expected wherever a merge must change nothing.
const std::vector<std::string> kUnchanged = {"image:0", "light:0", "lens:0", "light:1"};

TEST_F(MergeTest, BlockAppliesWhenAConditionMatches)
{
    // Begins with the ">" that closes the start tag of the block, so a case spells out only the
    // block's name and its conditions.
    const std::string addAfterImage = "><AddAfter tab_key=\"image\"><tab key=\"new\" v=\"9\"/></AddAfter></b>";
    struct Case {
        const char* detail;
        std::string block;
        bool applies;
    };
    // The detail text holds the values of the module and the block lists the accepted ones,
    // separated by commas. "imx32Z" matches "imx327" because both begin with "imx32", while "imx3"
    // ends after four characters and so differs. A condition whose name is missing from the detail
    // does not match.
    const Case cases[] = {
        {"(lensId=5)", "<b lensId=\"2,5\"" + addAfterImage, true},
        {"(lensId=2)(isInfrared=1)", "<b lensId=\"2,5\"" + addAfterImage, true},
        {"(lensId=3)", "<b lensId=\"2,5\"" + addAfterImage, false},
        {"(isInfrared=1)", "<b lensId=\"2,5\"" + addAfterImage, false},
        // Five characters decide: the rest of a longer item is not compared.
        {"(sensor=imx32Z)", "<b sensor=\"imx327,os08\"" + addAfterImage, true},
        {"(sensor=imx3)", "<b sensor=\"imx327\"" + addAfterImage, false},
        {"(sensor=ab)", "<b sensor=\"ab\"" + addAfterImage, true},
        {"(sensor=abc)", "<b sensor=\"ab\"" + addAfterImage, false},
        // Values longer than nVal holds still compare on their first five characters.
        {"(sensor=abcdefghijklmn)", "<b sensor=\"abcdeXYZ\"" + addAfterImage, true},
        // The whole list text is the last resort.
        {"(lensId=2,5)", "<b lensId=\"2,5\"" + addAfterImage, true},
        {"(isInfrared=17)", "<b isInfrared=\"1\"" + addAfterImage, false},
        // Either attribute may match; the operations still run once.
        {"(lensId=5)(isInfrared=1)", "<b lensId=\"5\" isInfrared=\"1\"" + addAfterImage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.detail) + " " + c.block);
        std::vector<std::string> tabs = merge(c.detail, c.block);
        std::vector<std::string> expect = kUnchanged;
        // Position 1 is directly behind "image:0". The whole list is compared, so an operation
        // that ran twice would show up as a second "new:9".
        if (c.applies) expect.insert(expect.begin() + 1, "new:9");
        EXPECT_EQ(expect, tabs);
    }
}

TEST_F(MergeTest, OperationsOnTabs)
{
    struct Case {
        const char* name;
        const char* ops;
        std::vector<std::string> tabs;
    };
    // An operation acts on the first tab in document order that has the key at that moment.
    // Deleting "light" twice therefore removes "light:0" and then "light:1", and a Modify can
    // reach the tab that an AddAfter before it put in.
    const Case cases[] = {
        {"modify in place",
         "<Modify tab_key=\"lens\"><tab key=\"lens\" v=\"2\"/></Modify>",
         {"image:0", "light:0", "lens:2", "light:1"}},
        {"add after",
         "<AddAfter tab_key=\"light\"><tab key=\"wl\" v=\"3\"/></AddAfter>",
         {"image:0", "light:0", "wl:3", "lens:0", "light:1"}},
        {"delete first of a key", "<Delete tab_key=\"light\"/>", {"image:0", "lens:0", "light:1"}},
        {"second delete takes the next",
         "<Delete tab_key=\"light\"/><Delete tab_key=\"light\"/>",
         {"image:0", "lens:0"}},
        {"later operation sees earlier ones",
         "<AddAfter tab_key=\"image\"><tab key=\"x\" v=\"4\"/></AddAfter>"
         "<Modify tab_key=\"x\"><tab key=\"x\" v=\"5\"/></Modify>",
         {"image:0", "x:5", "light:0", "lens:0", "light:1"}},
        {"unknown key", "<Delete tab_key=\"nope\"/>", kUnchanged},
        {"unknown operation", "<Replace tab_key=\"lens\"><tab key=\"lens\" v=\"2\"/></Replace>", kUnchanged},
        {"key compared exactly", "<Delete tab_key=\"Lens\"/>", kUnchanged},
        {"no tab_key", "<Delete/>", kUnchanged},
        {"modify without a new tab keeps the tab", "<Modify tab_key=\"lens\"/>", kUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block matches in each case, so an unchanged list is due to the operation itself. The
        // merge starts from kBase again and no case sees the result of another.
        EXPECT_EQ(c.tabs, merge("(lensId=5)", std::string("<b lensId=\"5\">") + c.ops + "</b>"));
        // An operation that finds no target is skipped silently; it must not be reported as a
        // failed assertion.
        EXPECT_EQ(std::string::npos, out.find("Assertion failed")) << out;
    }
    // The copy is deep: the new tab brings its children.
    merge("(lensId=5)",
          "<b lensId=\"5\"><Modify tab_key=\"image\"><tab key=\"image\" v=\"7\"><param id=\"2321\" value=\"40\"/>"
          "</tab></Modify></b>");
    // The space before the slash comes from the XML printer; the variant text was written without
    // it.
    EXPECT_NE(nullptr, strstr(style, "<param id=\"2321\" value=\"40\" />"));
    // Modify replaces the tab as a whole: the old parameter 34 is gone and not merged with the new
    // one.
    EXPECT_EQ(nullptr, strstr(style, "id=\"34\""));
}

TEST_F(MergeTest, NothingToApplyIsReported)
{
    struct Case {
        const char* name;
        const char* div;
        const char* check;  // null: no report
    };
    // The reports quote the checked expression literally, spaces included, so rewording such a
    // check in the merge code means changing these texts too.
    const Case cases[] = {
        {"empty variant file", "", "NULL != (node_first = doc_style_div.RootElement())   ~~~Assertion failed."},
        {"block without operation", "<b lensId=\"5\"/>",
         "NULL != (node_second = node_first->FirstChildElement())   ~~~Assertion failed."},
        {"non-matching block", "<b lensId=\"4\"/>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With nothing to apply, the merge still returns 0 and leaves the tabs as they were.
        EXPECT_EQ(kUnchanged, merge("(lensId=5)", c.div));
        if (c.check)
            EXPECT_NE(std::string::npos, out.find(c.check)) << out;
        else
            EXPECT_EQ("", out);
    }
    // A base without tabs: the operation is reported and skipped.
    merge("(lensId=5)", "<b lensId=\"5\"><Delete tab_key=\"lens\"/></b>", 1, "<style/>");
    EXPECT_NE(std::string::npos,
              out.find("NULL != (tab_node = doc_style->RootElement()->FirstChildElement())   ~~~Assertion failed."));
}

TEST_F(MergeTest, ResultFileHoldsTheNewStyleText)
{
    std::vector<std::string> tabs = merge("(lensId=5)", "<b lensId=\"5\"><Delete tab_key=\"image\"/></b>", 2);
    EXPECT_EQ((std::vector<std::string>{"light:0", "lens:0", "light:1"}), tabs);
    // The channel number picks the file name, and the file must match the style in memory byte for
    // byte.
    EXPECT_EQ(std::string(style), root.read("/tmp/merge_style_ch2.xml"));
    EXPECT_FALSE(root.exists("/tmp/merge_style_ch1.xml"));
    EXPECT_FALSE(root.exists("/tmp/merge_style_ch2.xml.tmp"));

    // The base text is re-formatted by the save, its content kept.
    merge("(lensId=5)", "<b lensId=\"4\"><Delete tab_key=\"image\"/></b>", 1);
    // The block does not match here, yet the result file is written all the same.
    EXPECT_EQ(kUnchanged, tabsOf(style));
    EXPECT_EQ(std::string(style), root.read("/tmp/merge_style_ch1.xml"));
    EXPECT_NE(nullptr, strstr(style, "<param id=\"34\" value=\"50\" />"));
}

TEST_F(MergeTest, UnsavedResultKeepsTheMergedText)
{
    // A previous merge's file stays in place, and the new one cannot be written beside it.
    root.write("/tmp/merge_style_ch1.xml", "<style><tab key=\"old\" v=\"0\"/></style>");
    std::vector<std::string> tabs;
    {
        // The guard lives only in this block, so the directory is read-only just for the merge.
        ReadOnlyDir readOnly(root, "/tmp");
        tabs = merge("(lensId=5)", "<b lensId=\"5\"><Delete tab_key=\"image\"/></b>");
    }
    EXPECT_EQ((std::vector<std::string>{"light:0", "lens:0", "light:1"}), tabs);
    EXPECT_NE(std::string::npos,
              out.find("file.open(file_name, QVFile::modeWrite | QVFile::modeTruncate)   ~~~Assertion failed."));
    // The earlier file must survive whole: a failed save may neither truncate nor remove it.
    EXPECT_EQ("<style><tab key=\"old\" v=\"0\"/></style>", root.read("/tmp/merge_style_ch1.xml"));
}

TEST_F(MergeTest, UpdateStyleTabOnItsOwn)
{
    TiXmlDocument doc;
    ASSERT_TRUE(loadXmlText(doc, kBase));
    TiXmlElement tab("tab");
    tab.SetAttribute("key", "image");
    tab.SetAttribute("v", "8");
    // The tab lives on the stack and stays with the test. A TinyXML document deletes the nodes
    // linked into it, so updateStyleTab has to insert a copy.
    EXPECT_EQ(0, updateStyleTab(&doc, "Modify", "image", &tab));
    EXPECT_EQ((std::vector<std::string>{"image:8", "light:0", "lens:0", "light:1"}), tabsOf(xmlText(doc).c_str()));
    // Delete needs no new tab, so null is passed. It works on the document the first call changed,
    // which is why "image:8" is still expected.
    EXPECT_EQ(0, updateStyleTab(&doc, "Delete", "lens", nullptr));
    EXPECT_EQ((std::vector<std::string>{"image:8", "light:0", "light:1"}), tabsOf(xmlText(doc).c_str()));
}

}  // namespace
