// Texts TinyXML must never see raw: reproducers of over-reads, UTF-8 cut by the end, nesting deeper than any
// style, and texts that do not parse, reported with their file and place.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SensorFile.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

// Gives the XML loader, the style merge, the controller's bring-up and the module parser texts
// that are cut, broken or nested too deeply, and checks both the result and the printed report.
// The first tests call loadXmlText and mergeStyle directly with texts in memory. The later ones
// write a file through FlashRoot and reach the loader through a controller or
// ModuleConfigureParser. A refused style is reported while init still succeeds, whereas a refused
// module file makes the parse fail.
const char* const kDiversityFile = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
const char* const kMergedFile = "/tmp/merge_style_ch1.xml";

// Opens p_nDepth tabs inside one another and closes them all, so the text is well-formed at any
// depth. Each opening tag is 13 characters long.
std::string nested(size_t p_nDepth)
{
    std::string s;
    for (size_t i = 0; i < p_nDepth; ++i) s += "<tab key=\"t\">";
    for (size_t i = 0; i < p_nDepth; ++i) s += "</tab>";
    return s;
}

std::string reproducer(const std::string& p_strName)
{
    // Binary mode keeps the bytes as they are, including the NULs that parts() splits at. A file
    // that cannot be opened gives an empty text, which the test using it stops at.
    std::ifstream in(std::string(SENSOR_SOURCE_DIR) + "/tests/data/repro/" + p_strName, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The NUL-separated parts of a merge reproducer: detail, base style, variant text.
std::vector<std::string> parts(const std::string& p_strInput)
{
    // Gives three parts whatever the input holds: a, NUL, b becomes "a", "b" and "".
    std::vector<std::string> out;
    size_t nFrom = 0;
    for (int i = 0; i < 3; ++i) {
        size_t nEnd = p_strInput.find('\0', nFrom);
        if (std::string::npos == nEnd) nEnd = p_strInput.size();
        // After the last part nFrom lies one past the size, where substr would throw; the test in
        // front turns that into an empty part.
        out.push_back(nFrom < p_strInput.size() ? p_strInput.substr(nFrom, nEnd - nFrom) : "");
        nFrom = nEnd + 1;
    }
    return out;
}

class XmlSafetyTest : public ProfileTest {};

TEST_F(XmlSafetyTest, ReproducersMergeWithoutReadingPastTheirTexts)
{
    // Every text sits in a block of exactly its size, so that AddressSanitizer sees any step past its end.
    struct Case {
        const char* file;
        const char* reported;  // a check the merge raises
    };
    const Case cases[] = {
        {"fuzz_merge-heap-overread.bin", "file(ui_style) ends inside a UTF-8 sequence"},
        {"style-overread.bin", "file(ui_style) ends inside a UTF-8 sequence"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const std::vector<std::string> vecParts = parts(reproducer(k.file));
        ASSERT_FALSE(vecParts[1].empty());
        ModuleConfig stModule;
        // Zeroing first and copying one byte less than the field keeps the detail terminated,
        // however long the first part is.
        memset(&stModule, 0, sizeof(stModule));
        strncpy(stModule.szDetail, vecParts[0].c_str(), sizeof(stModule.szDetail) - 1);
        // strdup allocates just the text and its terminator. The style goes in by address, so the
        // merge can put another block in its place; the test frees whichever block it finds there
        // afterwards.
        char* szStyle = strdup(vecParts[1].c_str());
        char* szDiv = strdup(vecParts[2].c_str());
        const std::string out = captureStdout([&] { EXPECT_EQ(0, mergeStyle(1, &stModule, &szStyle, szDiv)); });
        EXPECT_NE(std::string::npos, out.find(k.reported)) << out;
        ASSERT_NE(nullptr, szStyle);
        free(szStyle);
        free(szDiv);
    }
}

TEST_F(XmlSafetyTest, WhatAParseRefusesAndWhatItTakes)
{
    const std::string deep64 = nested(64);
    const std::string deep65 = nested(65);
    // No tag is closed, so the depth must be refused on the way in, without waiting for an end
    // tag.
    std::string unclosed;
    for (int i = 0; i < 100000; ++i) unclosed += "<a b=\"1\">";
    // Markup inside comments, CDATA and quoted values does not nest.
    const std::string deep64Decorated =
        "<?xml version=\"1.0\"?><!-- <a><a><a> -->" + nested(64).insert(13, "<![CDATA[<a><a>]]><x v=\"a>b\"/>");
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        const char* reported;
    };
    // D0 opens a two-byte sequence and F0 a four-byte one, so both texts stop in the middle of a
    // character. E2 82 AC is complete, and is accepted even as the last bytes. In the broken
    // markup the third row closes style while tab is still open.
    const Case cases[] = {
        {"a lead byte cut by the end", "<s a=\"\xD0", false, "ends inside a UTF-8 sequence"},
        {"a four-byte sequence cut after two", "<s>\xF0\x9F", false, "ends inside a UTF-8 sequence"},
        {"a whole sequence at the end", "<s>\xE2\x82\xAC</s>\xE2\x82\xAC", true, ""},
        {"64 levels", deep64, true, ""},
        {"64 levels with comments, CDATA and quoted markup", deep64Decorated, true, ""},
        {"65 levels", deep65, false, "nests deeper than 64 levels"},
        {"100000 levels never closed", unclosed, false, "nests deeper than 64 levels"},
        {"broken markup", "<style>\n  <tab key=\"a\">\n</style>", false, "row(3) col(1) error(Error reading end tag.)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TiXmlDocument doc;
        // Starts as the opposite of what is expected, so the check fails if the load never sets
        // it.
        bool ok = !k.parses;
        const std::string out = captureStdout([&] { ok = loadXmlText(doc, k.text.c_str()); });
        EXPECT_EQ(k.parses, ok);
        if (k.parses)
            EXPECT_EQ("", out);
        else
            EXPECT_NE(std::string::npos, out.find(std::string("file((text in memory)) ") + k.reported)) << out;
    }
}

TEST_F(XmlSafetyTest, ARefusedTextLeavesNothingOfThePreviousTreeInTheDocument)
{
    const std::string deep65 = nested(65);
    struct Case {
        const char* name;
        const char* text;
        const char* reported;
    };
    const Case cases[] = {
        {"no text", nullptr, "file((text in memory)) no text"},
        {"cut UTF-8", "<s a=\"\xD0", "ends inside a UTF-8 sequence"},
        {"too deep", deep65.c_str(), "nests deeper than 64 levels"},
        {"broken markup", "<style><tab>", "error("},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TiXmlDocument doc;
        // Fills the document with a tree whose key, before, occurs in none of the refused texts.
        // Finding it in the printout later means the old tree survived.
        ASSERT_TRUE(loadXmlText(doc, "<style><tab key=\"before\"/></style>"));
        bool ok = true;
        const std::string out = captureStdout([&] { ok = loadXmlText(doc, k.text); });
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string::npos, out.find(k.reported)) << out;
        // What TinyXML read of a broken text before its error may stay; nothing of the text before may.
        TiXmlPrinter printer;
        doc.Accept(&printer);
        EXPECT_EQ(std::string::npos, std::string(printer.CStr()).find("before")) << printer.CStr();
    }
}

TEST_F(XmlSafetyTest, StyleThatDoesNotParseIsReportedWithItsFileRowAndColumn)
{
    struct Case {
        const char* file;
        const char* condition;  // the merge's own check, kept
    };
    // Each file has its own check in the merge, and its text must still be printed beside the new
    // report of file, row and column.
    const Case cases[] = {
        {kStyleFile, "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)"},
        {kDiversityFile, "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        FlashRoot fresh("plain");
        // The second < stands in column 22 of row 3: four spaces, the 16 characters of the tag so
        // far and one more space come before it.
        fresh.write(k.file, "<?xml version=\"1.0\"?>\n<style>\n    <tab key=\"image\" <param/>\n</style>\n");
        ISensorController c;
        const std::string out = captureStdout([&] { bringUp(c); });
        EXPECT_NE(std::string::npos,
                  out.find(std::string("file(") + k.file + ") row(3) col(22) error(Error reading Attributes.)"))
            << out;
        EXPECT_NE(std::string::npos, out.find(std::string(k.condition) + "   ~~~Assertion failed.")) << out;
        c.uinit();
    }
}

// init on a host thread of the given stack size; true when it returned.
bool initOnThread(ISensorController& c, size_t p_nStack)
{
    // Carries the arguments in and the result out, as a thread body takes a single pointer. It
    // lives on the caller's stack, so the caller must join before returning.
    struct Job {
        ISensorController* c;
        bool done;
    } job = {&c, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, p_nStack);
    pthread_t thread;
    // Captures nothing, since only such a lambda converts to the plain function pointer that
    // pthread_create takes.
    auto body = [](void* p) -> void* {
        Job* j = static_cast<Job*>(p);
        j->c->setChannelID(1);
        // Stores what init returned, so the function gives true only if init also succeeded.
        j->done = j->c->init(module(3, kPlainDetail));
        return nullptr;
    };
    // Without a thread there is nothing to join, and the caller sees false as for a failed init.
    if (0 != pthread_create(&thread, &attr, body, &job)) return false;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.done;
}

TEST_F(XmlSafetyTest, DeepStylesAreRefusedBeforeAnyRecursion)
{
    // 100000 levels overflow any stack; 2000 already overflow a 256 KiB host thread.
    struct Case {
        const char* file;
        size_t depth;
        size_t stack;
    };
    // The stacks are 8 MiB and 256 KiB. The small one shows that the depth is checked without
    // using stack for each level.
    const Case cases[] = {
        {kStyleFile, 100000, 8u << 20},
        {kDiversityFile, 100000, 8u << 20},
        {kStyleFile, 2000, 256u << 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + std::to_string(k.depth));
        FlashRoot fresh("plain");
        // Compares the text, not the pointers, to choose the root element that fits the file.
        if (kStyleFile == std::string(k.file))
            fresh.write(k.file, "<style>" + nested(k.depth) + "</style>");
        else
            fresh.write(k.file, "<d>" + nested(k.depth) + "</d>");
        ISensorController c;
        std::string out = captureStdout([&] { EXPECT_TRUE(initOnThread(c, k.stack)); });
        EXPECT_NE(std::string::npos, out.find(std::string("file(") + k.file + ") nests deeper than 64 levels")) << out;
        // What the host asks of the style afterwards walks no deep document either.
        captureStdout([&] { (void)c.getUIStyleFile(); });
        c.uinit();
    }
}

TEST_F(XmlSafetyTest, DeepMergedStyleFileIsRefusedByTheListing)
{
    ISensorController c;
    // Bring-up comes first, with good files, so that the deep text written next is met by the
    // listing and not by init.
    captureStdout([&] { bringUp(c); });
    // The merged style lives in world-writable /tmp: anyone may plant a file there.
    root.write(kMergedFile, "<style>" + nested(100000) + "</style>");
    std::string all;
    // The listing still succeeds; the refused file shows only in the report.
    const std::string out = captureStdout([&] { EXPECT_TRUE(c.getAllParameters(all)); });
    EXPECT_NE(std::string::npos, out.find(std::string("file(") + kMergedFile + ") nests deeper than 64 levels")) << out;
    c.uinit();
}

TEST_F(XmlSafetyTest, DeepModuleConfigurationIsRefusedByTheHostParser)
{
    // Shared by all the parses below, so it also shows whether a refused file added any modules.
    std::vector<ModuleConfigure> vecModules;
    root.write(kModuleFile, "<moduleConfig>" + nested(100000) + "</moduleConfig>");
    EXPECT_FALSE(ModuleConfigureParser::parse(kModuleFile, "Hi3516AV200", "IPC-A1", vecModules));
    EXPECT_TRUE(vecModules.empty());

    // A real file still parses, and one cut inside a UTF-8 sequence is read without a fault.
    root.write(kModuleFile,
               "<moduleConfig><module hardwareModel=\"M\" hardwareCode=\"C\" id=\"3\" detail=\"(a=1)\" "
               "parameters=\"\"/></moduleConfig>");
    // M and C match the hardwareModel and hardwareCode of the one module in the file.
    EXPECT_TRUE(ModuleConfigureParser::parse(kModuleFile, "M", "C", vecModules));
    ASSERT_EQ(1u, vecModules.size());
    EXPECT_EQ(3, vecModules[0].getModuleId());
    root.write(kModuleFile, "<moduleConfig><module a=\"\xD0");
    // Drops the module found by the parse before, so the last parse starts with an empty list.
    vecModules.clear();
    EXPECT_FALSE(ModuleConfigureParser::parse(kModuleFile, "M", "C", vecModules));
}

}  // namespace
