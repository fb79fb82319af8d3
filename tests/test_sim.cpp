// The simulated camera's own contract: ISP model, flash root, host services, thread, clock and video module.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "GThread.h"
#include "HostSystem.h"
#include "MachineInfo.h"
#include "ModuleConfigure.h"
#include "QVFile.h"
#include "QVLogger.h"
#include "QuorvelTime.h"
#include "RefCount.h"
#include "ProcessUsage.h"
#include "SensorTestSupport.h"
#include "StringHandler.h"
#include "function.h"
#include "ia_ioctrl.h"
#include "sim/Sim.h"

using sensortest::FlashRoot;
namespace fs = std::filesystem;

namespace {

// Takes the command as a plain int, so that tables can hold bare numbers such as 34 or 99999
// beside the named commands. The buffer pointer and the result pass through unchanged: 0 means
// success, and a code planted with ispFail comes back as it was planted.
int isp(int channel, int cmd, int opt, void* arg)
{
    return ia_ioctrl_v2(channel, static_cast<ia_cmd_e>(cmd), opt, arg);
}

// A buffer larger than any record, filled with a marker, to see exactly how many bytes a call writes.
struct Guarded {
    // A byte written with this same value cannot be told from one never written, so data expected
    // at the edge of a record must differ from it.
    static constexpr unsigned char kMark = 0xA5;
    unsigned char bytes[512];
    Guarded() { memset(bytes, kMark, sizeof(bytes)); }
    // Gives the index of the first changed byte at or after pos, or 512 when there is none.
    // Comparing the result with sizeof(bytes) therefore says that nothing was written from pos on.
    // After a 4-byte write, untouchedFrom(4) is 512, while untouchedFrom(0) is 0 unless the
    // written bytes match the marker.
    size_t untouchedFrom(size_t pos) const
    {
        for (size_t i = pos; i < sizeof(bytes); ++i)
            if (kMark != bytes[i]) return i;
        return sizeof(bytes);
    }
    bool allUntouched() const { return sizeof(bytes) == untouchedFrom(0); }
};

// The index counts ints, not bytes: word(p, 16) reads bytes 64 to 67, the end of a 68-byte record.
// memcpy is used because a byte buffer carries no promise of int alignment. The caller must keep
// the index inside the buffer, as there is no bounds check.
int word(const unsigned char* p, size_t index)
{
    int v;
    memcpy(&v, p + index * sizeof(int), sizeof(v));
    return v;
}

// ---------------------------------------------------------------- ISP model

TEST(SimIsp, SetThenGetPerChannelAndCommand)
{
    FlashRoot root;
    int v = 77;
    ASSERT_EQ(0, isp(0, 34, IA_CMD_OPT_SET, &v));
    v = 5;
    ASSERT_EQ(0, isp(1, 34, IA_CMD_OPT_SET, &v));

    int got = -1;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(77, got);
    EXPECT_EQ(0, isp(1, 34, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(5, got);
    EXPECT_EQ(0, isp(0, 35, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(0, got) << "nothing stored, nothing dynamic";
    EXPECT_EQ(77, sim::ispValue(0, 34));

    // The arguments after the command are the default and then the listed items. The get that
    // follows shows the default answering as long as no value has been stored for this channel and
    // command.
    sim::ispSetDynamic(0, 36, 9, {1, 9});
    EXPECT_EQ(0, isp(0, 36, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(9, got) << "dynamic default";
    sim::ispSetValue(0, 36, 1);
    EXPECT_EQ(0, isp(0, 36, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(1, got) << "a stored value wins over the default";

    sim::ispReset();
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(0, got);
    // The single entry is the get made just after the reset. Everything logged earlier in the test
    // is gone.
    EXPECT_EQ(1u, sim::ispCalls().size()) << "the reset clears the log too";
}

// Each row fixes how many bytes the call takes from the caller's buffer, which depends on the
// command and the option together: command 145 moves 12 bytes on a set but 276 on a range query.
// Command 99999 shows that an unlisted command moves one 4-byte word.
TEST(SimIsp, RecordsTravelWithTheirSizes)
{
    struct Case {
        int cmd;
        int opt;
        size_t size;
    } cases[] = {
        {145, IA_CMD_OPT_SET, 12},
        {146, IA_CMD_OPT_SET, 12},
        {154, IA_CMD_OPT_SET, 12},
        {149, IA_CMD_OPT_SET, 16},
        {152, IA_CMD_OPT_SET, 16},
        {2816, IA_CMD_OPT_SET, 16},
        {2496, IA_CMD_OPT_SET, 50},
        {2384, IA_CMD_OPT_SET, 4},
        {99999, IA_CMD_OPT_SET, 4},
        {34, IA_CMD_OPT_GET_PARAM_RNAGE, 276},
        {145, IA_CMD_OPT_GET_PARAM_RNAGE, 276},
        {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, 68},
    };
    for (const Case& c : cases) {
        // A new root for each row, because the check below expects exactly one logged call and so
        // needs a log that starts empty.
        FlashRoot root;
        Guarded in;
        // Neighbouring bytes differ, so a shifted or shortened copy shows up. In the 276-byte rows
        // the value wraps: index 254 holds 255, index 255 holds 0 and index 256 holds 1.
        for (size_t i = 0; i < c.size; ++i) in.bytes[i] = static_cast<unsigned char>(i + 1);
        std::vector<unsigned char> passed(in.bytes, in.bytes + c.size);  // gets overwrite the buffer
        ASSERT_EQ(0, isp(2, c.cmd, c.opt, in.bytes)) << c.cmd;
        auto calls = sim::ispCalls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(2, calls[0].channel);
        EXPECT_EQ(c.cmd, calls[0].cmd);
        EXPECT_EQ(c.opt, calls[0].opt);
        EXPECT_EQ(passed, calls[0].arg) << c.cmd << "/" << c.opt;
        // value() is the first int of the logged argument, whatever the length of the record, so
        // it also has a meaning for the 50-byte one.
        EXPECT_EQ(word(passed.data(), 0), calls[0].value());
        // Only a set leaves a record to read back. After a get, in.bytes holds the answer and no
        // longer the pattern, so it could not serve as the expected value.
        if (IA_CMD_OPT_SET != c.opt) continue;

        // The whole record comes back, and nothing beyond it is written.
        Guarded out;
        ASSERT_EQ(0, isp(2, c.cmd, IA_CMD_OPT_GET, out.bytes));
        EXPECT_EQ(0, memcmp(in.bytes, out.bytes, c.size)) << c.cmd;
        EXPECT_EQ(sizeof(out.bytes), out.untouchedFrom(c.size)) << c.cmd;
    }
}

// Runs through option numbers 0 to 4 with no buffer. Refused calls still enter the log, with an
// empty argument, and value() then answers 0 instead of reading bytes that are not there.
TEST(SimIsp, NullArgumentIsRefusedAndLogged)
{
    FlashRoot root;
    for (int opt = 0; opt <= 4; ++opt) EXPECT_NE(0, isp(0, 34, opt, nullptr));
    auto calls = sim::ispCalls();
    ASSERT_EQ(5u, calls.size());
    EXPECT_TRUE(calls[0].arg.empty());
    EXPECT_EQ(0, calls[0].value());
}

TEST(SimIsp, InjectedFailureWritesNothingUntilReset)
{
    FlashRoot root;
    sim::ispSetValue(0, 34, 12);
    // A planted failure is bound to channel, command and option together. The calls further down
    // rely on this: the same command still works on channel 1, and on channel 0 with another
    // option.
    sim::ispFail(0, 34, IA_CMD_OPT_GET, -7);
    sim::ispFail(0, 40, IA_CMD_OPT_SET, 3);

    Guarded out;
    EXPECT_EQ(-7, isp(0, 34, IA_CMD_OPT_GET, out.bytes));
    // A failing get must leave the caller's buffer alone, so a caller that ignores the result sees
    // its own old bytes and not the stored 12.
    EXPECT_TRUE(out.allUntouched());
    EXPECT_EQ(-7, isp(0, 34, IA_CMD_OPT_GET, out.bytes)) << "stays until reset";
    int v = 1;
    EXPECT_EQ(3, isp(0, 40, IA_CMD_OPT_SET, &v));
    EXPECT_EQ(0, sim::ispValue(0, 40)) << "a failed set stores nothing";

    // Only that exact call fails.
    int got = 0;
    EXPECT_EQ(0, isp(1, 34, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET_EXEC_STATUS, &got));
    EXPECT_EQ(0, got);
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_SET, &v));

    auto calls = sim::ispCalls();
    // The six entries are the six isp calls above. ispSetValue, ispFail and ispValue work on the
    // model directly and are not logged, so index 2 is the refused set, whose argument 1 was
    // recorded although nothing was stored.
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ(-7, calls[0].result);
    EXPECT_EQ(3, calls[2].result);
    EXPECT_EQ(1, calls[2].value());

    sim::ispReset();
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, out.bytes));
}

TEST(SimIsp, ClearingOneFailureKeepsValuesAndOtherFailures)
{
    FlashRoot root;
    sim::ispSetValue(0, 34, 12);
    sim::ispFail(0, 34, IA_CMD_OPT_GET, -7);
    sim::ispFail(0, 34, IA_CMD_OPT_SET, -8);

    sim::ispClearFail(0, 34, IA_CMD_OPT_GET);
    int got = 0;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, &got));
    EXPECT_EQ(12, got) << "the stored value survives";
    int v = 5;
    EXPECT_EQ(-8, isp(0, 34, IA_CMD_OPT_SET, &v)) << "the other option still fails";
    // No failure was planted on channel 1, so this also shows that clearing an entry that does not
    // exist does nothing.
    sim::ispClearFail(1, 34, IA_CMD_OPT_SET);
    EXPECT_EQ(-8, isp(0, 34, IA_CMD_OPT_SET, &v)) << "another channel's clear leaves it";
}

TEST(SimIsp, CorrectionSnapsToNearestItemLowerOnTie)
{
    FlashRoot root;
    // The items are out of order on purpose, since the nearest one must be found whatever their
    // order. 15 lies 5 from both 10 and 20 and goes to 10; 30 lies 10 from both 20 and 40 and goes
    // to 20. Values past either end, -5 and 1000, go to the lowest and highest item.
    sim::ispSetDynamic(0, 49, 20, {40, 10, 20});
    struct Case {
        int in;
        int out;
    } cases[] = {{10, 10}, {14, 10}, {15, 10}, {16, 20}, {30, 20}, {31, 40}, {1000, 40}, {-5, 10}};
    for (const Case& c : cases) {
        int v = c.in;
        EXPECT_EQ(0, isp(0, 49, IA_CMD_OPT_CORRECT_PARAM, &v));
        EXPECT_EQ(c.out, v) << c.in;
    }
    // 15 would become 10 under the list of command 49, so an unchanged 15 proves that neither
    // another command nor another channel borrows that list.
    int v = 15;
    EXPECT_EQ(0, isp(0, 50, IA_CMD_OPT_CORRECT_PARAM, &v));
    EXPECT_EQ(15, v) << "unlisted command";
    EXPECT_EQ(0, isp(1, 49, IA_CMD_OPT_CORRECT_PARAM, &v));
    EXPECT_EQ(15, v) << "listed on another channel only";
}

TEST(SimIsp, DynamicListRecord)
{
    FlashRoot root;
    sim::ispSetDynamic(0, 51, 1, {1});
    sim::ispSetDynamic(0, 49, 2, {2});
    sim::ispSetDynamic(1, 82, 3, {3});
    sim::ispSetDynamic(0, 51, 4, {4});  // redefined: keeps its place

    Guarded out;
    ASSERT_EQ(0, isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, out.bytes));
    // The record is 17 words, 68 bytes: a count and then 16 command slots. Here it reads 2, 51,
    // 49, 0 and so on: commands come in the order they were first defined, unused slots are zero,
    // and 82 is missing because it belongs to channel 1.
    EXPECT_EQ(2, word(out.bytes, 0));
    EXPECT_EQ(51, word(out.bytes, 1));
    EXPECT_EQ(49, word(out.bytes, 2));
    EXPECT_EQ(0, word(out.bytes, 3));
    EXPECT_EQ(sizeof(out.bytes), out.untouchedFrom(68));

    // More commands than the record holds, and a reported count beyond them.
    for (int cmd = 100; cmd < 120; ++cmd) sim::ispSetDynamic(2, cmd, 0, {0});
    // Overrides only the count word. Commands 100 to 119 are twenty, of which the first sixteen
    // fit, so the last slot holds 115 while the count claims 1000. Code that walks the list by
    // this count has to stop at 16 itself.
    sim::ispSetDynamicCount(2, 1000);
    Guarded big;
    ASSERT_EQ(0, isp(2, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, big.bytes));
    EXPECT_EQ(1000, word(big.bytes, 0));
    EXPECT_EQ(100, word(big.bytes, 1));
    EXPECT_EQ(115, word(big.bytes, 16));
    EXPECT_EQ(sizeof(big.bytes), big.untouchedFrom(68));
}

TEST(SimIsp, RangeRecord)
{
    FlashRoot root;
    // The last argument is the type that comes back as param_type. The default 8 is kept apart
    // from the items, so it is neither the first nor the last of them.
    sim::ispSetDynamic(0, 49, 8, {1, 2, 4, 8, 15}, 0);
    Guarded out;
    ASSERT_EQ(0, isp(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, out.bytes));
    ia_dynamic_params_attr_st a;
    // Copied into the struct because the byte buffer need not be aligned for it. Five leading
    // words and 64 items make 69 words, which is the 276 bytes checked below.
    memcpy(&a, out.bytes, sizeof(a));
    EXPECT_EQ(0, a.param_type);
    EXPECT_EQ(8, a.default_value);
    EXPECT_EQ(1, a.min_value);
    EXPECT_EQ(15, a.max_value);
    EXPECT_EQ(5, a.items_cnt);
    EXPECT_EQ(4, a.item[2]);
    // Slots past the last item are zeroed rather than left with the caller's bytes, so index 5 of
    // a five-item list reads 0.
    EXPECT_EQ(0, a.item[5]);
    EXPECT_EQ(sizeof(out.bytes), out.untouchedFrom(276));

    // 70 items: 64 written; the reported count is what was set, even beyond the record or negative.
    std::vector<int> items;
    // The items are 0, 3, 6 up to 207. The 64th, at index 63, is 189 and is the last one copied,
    // yet max_value is 207 because it is taken from the whole list and not from what fits.
    for (int i = 0; i < 70; ++i) items.push_back(i * 3);
    sim::ispSetDynamic(0, 50, 0, items, 1);
    struct Case {
        bool bOverride;
        int nCount;
        int nExpected;
    } cases[] = {{false, 0, 70}, {true, 500, 500}, {true, -1, -1}};
    for (const Case& c : cases) {
        // An override stays in force for the later cases, so the case that expects the true count
        // of 70 has to come first.
        if (c.bOverride) sim::ispSetItemsCount(0, 50, c.nCount);
        Guarded many;
        ASSERT_EQ(0, isp(0, 50, IA_CMD_OPT_GET_PARAM_RNAGE, many.bytes));
        memcpy(&a, many.bytes, sizeof(a));
        EXPECT_EQ(1, a.param_type);
        EXPECT_EQ(c.nExpected, a.items_cnt);
        EXPECT_EQ(207, a.max_value) << "the last listed item";
        EXPECT_EQ(63 * 3, a.item[63]);
        EXPECT_EQ(sizeof(many.bytes), many.untouchedFrom(276));
    }
}

TEST(SimIsp, TextRecords)
{
    FlashRoot root;
    std::string strLong(80, 'v');
    struct Case {
        std::string text;
        size_t nCopied;
    } cases[] = {{"CAM-1.2.3", 9}, {strLong, 49}};
    for (const Case& c : cases) {
        // Text is cut so that its terminator still fits the 50-byte record: 80 characters give 49
        // and a zero at index 49, while the 9 characters of the short text are followed by a zero
        // at index 9.
        sim::ispSetText(0, 2496, c.text);
        Guarded out;
        ASSERT_EQ(0, isp(0, 2496, IA_CMD_OPT_GET, out.bytes));
        EXPECT_EQ(0, memcmp(c.text.data(), out.bytes, c.nCopied));
        EXPECT_EQ(0, out.bytes[c.nCopied]) << "terminated";
        EXPECT_EQ(sizeof(out.bytes), out.untouchedFrom(50));
    }

    // Raw bytes: written as given, no terminator, cut at the record.
    sim::ispSetRawText(0, 2496, std::vector<unsigned char>(60, 'x'));
    Guarded raw;
    ASSERT_EQ(0, isp(0, 2496, IA_CMD_OPT_GET, raw.bytes));
    EXPECT_EQ('x', raw.bytes[49]);
    EXPECT_EQ(sizeof(raw.bytes), raw.untouchedFrom(50));
    // A raw text shorter than the record is not padded: two bytes are written and the third keeps
    // the caller's marker. Code that reads such a record as a string must therefore supply the
    // terminator itself.
    sim::ispSetRawText(0, 2496, {'a', 'b'});
    Guarded shortRaw;
    ASSERT_EQ(0, isp(0, 2496, IA_CMD_OPT_GET, shortRaw.bytes));
    EXPECT_EQ('b', shortRaw.bytes[1]);
    EXPECT_EQ(sizeof(shortRaw.bytes), shortRaw.untouchedFrom(2));
    // The call succeeds although it writes nothing, so a result of 0 does not mean that the buffer
    // was filled.
    sim::ispSetRawText(0, 2496, {});
    Guarded emptyRaw;
    ASSERT_EQ(0, isp(0, 2496, IA_CMD_OPT_GET, emptyRaw.bytes));
    EXPECT_EQ(sizeof(emptyRaw.bytes), emptyRaw.untouchedFrom(0));
}

TEST(SimIsp, CallLogIsARingThatGivesItsMemoryBackOnClear)
{
    FlashRoot root;
    // The capacity belongs to the whole process and not to this test, so the destructor puts the
    // default back however the test ends. The check just below relies on other tests leaving the
    // default in place too.
    struct Restore {
        ~Restore() { sim::setIspCallCapacity(sim::kDefaultLogCapacity); }
    } restore;
    EXPECT_EQ(sim::kDefaultLogCapacity, sim::ispCallCapacity());
    auto cmds = [] {
        std::vector<int> out;
        for (const auto& call : sim::ispCalls()) out.push_back(call.cmd);
        return out;
    };
    int v = 0;
    sim::setIspCallCapacity(3);
    // Five calls into three places: 1 and 2 are pushed out and 3, 4, 5 stay, so the dropped count
    // is 2 and the made count is 5. The made count covers both groups.
    for (int cmd = 1; cmd <= 5; ++cmd) EXPECT_EQ(0, isp(0, cmd, IA_CMD_OPT_SET, &v));
    EXPECT_EQ(std::vector<int>({3, 4, 5}), cmds()) << "the last calls, in order";
    EXPECT_EQ(2u, sim::ispCallsDropped());
    EXPECT_EQ(5u, sim::ispCallsMade()) << "those kept and those let go";
    sim::setIspCallCapacity(1);
    EXPECT_EQ(std::vector<int>({5}), cmds()) << "a smaller capacity keeps the newest";
    // With no capacity, nothing is logged, but calls are still carried out and answered. Tests
    // that do not look at the log can run this way without it growing.
    sim::setIspCallCapacity(0);
    EXPECT_EQ(0, isp(0, 6, IA_CMD_OPT_GET, &v));
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(0, sim::ispValue(0, 6)) << "the model still answers";
    sim::clearIspCalls();
    EXPECT_EQ(0u, sim::ispCallsDropped());
    EXPECT_EQ(0u, sim::ispCallsMade());

    sim::setIspCallCapacity(sim::kDefaultLogCapacity);
    const size_t nBefore = sensortest::heapInUse();
    for (int i = 0; i < 200000; ++i) isp(0, 34, IA_CMD_OPT_SET, &v);
    const size_t nFull = sensortest::heapInUse();
    // A kept entry holds at least the 4 bytes of its argument, so 200000 logged sets must add more
    // than 800000 bytes to the heap. Without this check the one after the clear could pass with
    // nothing ever stored.
    EXPECT_GT(nFull, nBefore + 200000 * sizeof(int));
    sim::clearIspCalls();
    // Less than a tenth of the growth may remain. A clear that only emptied the container and kept
    // its allocated storage, as std::vector::clear does, would not meet this.
    EXPECT_LT(sensortest::heapInUse(), nBefore + (nFull - nBefore) / 10) << "clear keeps the log's memory";
}

TEST(SimIsp, ConcurrentCallersAreAllLogged)
{
    FlashRoot root;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                // Each call gets its own local word, so the threads share only the model and its
                // log. The option alternates between 0 and 1, and 4 threads with 500 calls each
                // must leave 2000 entries, which the default capacity has to hold.
                int v = i;
                isp(t, 34, i % 2, &v);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(2000u, sim::ispCalls().size());
}

// ---------------------------------------------------------------- flash root and host commands

TEST(SimRoot, PathsResolveUnderTheRoot)
{
    FlashRoot root;
    EXPECT_EQ(root.dir() + "/mnt/mtd/x", sim::resolve("/mnt/mtd/x"));
    // Only absolute paths are placed under the root; a relative one is returned as given.
    EXPECT_EQ("rel/x", sim::resolve("rel/x"));

    QVFile f;
    ASSERT_TRUE(f.open("/mnt/mtd/log/a.txt", QVFile::modeWrite | QVFile::modeTruncate));
    char text[] = "abc";
    EXPECT_EQ(3, f.write(text, 3));
    f.close();
    EXPECT_EQ("abc", root.read("/mnt/mtd/log/a.txt"));
    EXPECT_TRUE(hostFileExists("/mnt/mtd/log/a.txt"));
    EXPECT_FALSE(hostFileExists("/mnt/mtd/log/b.txt"));
    EXPECT_FALSE(f.open("/no/such/dir/a.txt", QVFile::modeWrite | QVFile::modeTruncate));
    EXPECT_FALSE(root.exists("/no/such/dir")) << "directories are never created";

    EXPECT_EQ(0, hostRename("/mnt/mtd/log/a.txt", "/mnt/mtd/log/b.txt"));
    EXPECT_TRUE(root.exists("/mnt/mtd/log/b.txt"));
    EXPECT_EQ(0, hostSyncDir("/mnt/mtd/log"));
    EXPECT_EQ(0, hostRemove("/mnt/mtd/log/b.txt"));
    EXPECT_FALSE(root.exists("/mnt/mtd/log/b.txt"));
    EXPECT_NE(0, hostRemove("/mnt/mtd/log/b.txt"));

    // Comes last, because with an empty root an absolute path is the host's own, and a file
    // operation after this point would act on the machine that runs the tests.
    sim::setRoot("");
    EXPECT_EQ("/mnt/mtd/x", sim::resolve("/mnt/mtd/x"));
}

TEST(SimRoot, CommandGlobDeletesInsideTheRootOnly)
{
    FlashRoot outside;  // a second tree with the same files, standing for everything beyond the root
    // Declared second so that this tree is the active root when the commands run. The read, write
    // and exists helpers go by their own object's directory, which is why the outside tree can
    // still be filled and inspected.
    FlashRoot root;
    const char* files[] = {"sensor1_0.cfg", "sensor1_3.cfg", "sensor1_4.cfg", "sensor2_0.cfg"};
    for (const FlashRoot* r : {&outside, &root})
        for (const char* name : files) r->write(std::string("/mnt/mtd/code/config_file/") + name, "x");

    // Globs in both the directory and the file name. [0-3] takes sensor1_0 and sensor1_3 but not
    // sensor1_4, and the fixed prefix leaves sensor2_0 alone.
    const char* szCmd = "rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg";
    EXPECT_EQ(0, sy_system(szCmd, 30));
    EXPECT_EQ(std::vector<std::string>{szCmd}, sim::commands());
    EXPECT_FALSE(root.exists("/mnt/mtd/code/config_file/sensor1_0.cfg"));
    EXPECT_FALSE(root.exists("/mnt/mtd/code/config_file/sensor1_3.cfg"));
    EXPECT_TRUE(root.exists("/mnt/mtd/code/config_file/sensor1_4.cfg"));
    EXPECT_TRUE(root.exists("/mnt/mtd/code/config_file/sensor2_0.cfg"));
    for (const char* name : files) EXPECT_TRUE(outside.exists(std::string("/mnt/mtd/code/config_file/") + name));

    // Words that could step out of the root are not run at all.
    std::string strSibling = fs::path(outside.dir()).filename().string();
    // Putting the root in front of this path without looking at the dots would lead to the
    // neighbouring tree and a file that really exists there. The case has meaning only while both
    // trees share a parent directory.
    std::string strEscape = "rm -f /../" + strSibling + "/mnt/mtd/code/config_file/sensor2_0.cfg";
    EXPECT_NE(0, sy_system(strEscape.c_str(), 30));
    EXPECT_NE(0, sy_system("cd /mnt && rm -f ../../../../../../tmp/none", 30));
    EXPECT_NE(0, sy_system("rm -f $HOME/none", 30));
    EXPECT_TRUE(outside.exists("/mnt/mtd/code/config_file/sensor2_0.cfg"));
    // One command that ran and three refused ones. The log records what was asked for, so an entry
    // is no proof that a command was executed.
    EXPECT_EQ(4u, sim::commands().size()) << "refused commands are still recorded";

    // Nor are commands whose paths reach a link planted in the root, however the word names it.
    fs::remove_all(root.path("/mnt/mtd/code/config_file"));
    // The directory had to be removed first, since a link cannot take a name that is in use. From
    // here on every path through config_file leads into the other tree.
    fs::create_symlink(outside.path("/mnt/mtd/code/config_file"), root.path("/mnt/mtd/code/config_file"));
    for (const char* szLinked : {szCmd, "rm -f /mnt/mtd/code/config_file/sensor1_4.cfg", "rm -rf /mnt/mtd/code/config_file",
                                 "touch /mnt/mtd/code/config_file/new.cfg"})
        EXPECT_NE(0, sy_system(szLinked, 30)) << szLinked;
    for (const char* name : files) EXPECT_TRUE(outside.exists(std::string("/mnt/mtd/code/config_file/") + name));
    EXPECT_FALSE(outside.exists("/mnt/mtd/code/config_file/new.cfg"));
    sim::clearCommands();
    EXPECT_TRUE(sim::commands().empty());
}

TEST(SimRoot, WhatTheCameraWritesIsNeverReachedThroughALinkOutOfTheRoot)
{
    FlashRoot outside;  // the victim: files a planted link points at
    FlashRoot root;
    outside.write("/victim/Debug.sign", "keep");
    outside.write("/victim/sensor1_0.cfg", "keep");
    root.write("/tmp/own.txt", "own");
    // A link as the file itself, and a link as a directory on the way to it.
    fs::remove(root.path("/tmp/Debug.sign"));
    fs::create_symlink(outside.path("/victim/Debug.sign"), root.path("/tmp/Debug.sign"));
    fs::remove_all(root.path("/mnt/mtd/code/config_file"));
    fs::create_symlink(outside.path("/victim"), root.path("/mnt/mtd/code/config_file"));
    // The last path has no file behind it yet. Opening it through the linked directory would
    // create one in the other tree, which the directory listing further down would show.
    const char* kTruncate[] = {"/tmp/Debug.sign", "/mnt/mtd/code/config_file/sensor1_0.cfg",
                               "/mnt/mtd/code/config_file/new.cfg"};
    for (const char* szPath : kTruncate) {
        SCOPED_TRACE(szPath);
        QVFile f;
        EXPECT_FALSE(f.open(szPath, QVFile::modeWrite | QVFile::modeTruncate));
        // A temporary beside the link is inside the root; one in the linked directory is not.
        std::string strTemp;
        if (0 == strncmp(szPath, "/mnt/", 5)) {
            EXPECT_FALSE(f.openUnique(szPath, strTemp));
        }
    }
    // The source is an ordinary file inside the root and only the destination passes through the
    // link. The refusal must leave the source in place, since it is read and renamed again later.
    EXPECT_NE(0, hostRename("/tmp/own.txt", "/mnt/mtd/code/config_file/sensor1_0.cfg"));
    EXPECT_NE(0, hostRemove("/mnt/mtd/code/config_file/sensor1_0.cfg"));
    QVLogger objLog;
    // The result of init is not checked, because a logger accepts a path it cannot write to and
    // reports the failure only when a record is written.
    objLog.init("/mnt/mtd/code/config_file/log.txt", 10, 1);
    EXPECT_FALSE(objLog.writeLog("tag", "text"));
    EXPECT_EQ("keep", outside.read("/victim/Debug.sign"));
    EXPECT_EQ("keep", outside.read("/victim/sensor1_0.cfg"));
    // The whole list of names is compared, so any stray new.cfg, log.txt or temporary left in the
    // linked directory fails the test. The names are sorted because directory iteration has no
    // defined order.
    EXPECT_EQ((std::vector<std::string>{"Debug.sign", "sensor1_0.cfg"}), [&] {
        std::vector<std::string> vecNames;
        for (const auto& e : fs::directory_iterator(outside.path("/victim"))) vecNames.push_back(e.path().filename());
        std::sort(vecNames.begin(), vecNames.end());
        return vecNames;
    }());

    // The link itself is the camera's to replace or remove, and reads still follow links.
    EXPECT_EQ("own", root.read("/tmp/own.txt"));
    QVFile objRead;
    EXPECT_TRUE(objRead.open("/tmp/Debug.sign", QVFile::modeRead));
    // Acts on the link itself, not on the file behind it. With the name free, the rename that
    // follows puts an ordinary file there.
    EXPECT_EQ(0, hostRemove("/tmp/Debug.sign"));
    EXPECT_FALSE(fs::is_symlink(root.path("/tmp/Debug.sign")));
    EXPECT_EQ(0, hostRename("/tmp/own.txt", "/tmp/Debug.sign"));
    EXPECT_EQ("own", root.read("/tmp/Debug.sign"));
}

TEST(SimRoot, CommandsTakeTheRootLiterallyWhereverItsPathsStand)
{
    FlashRoot base;
    // Bait for a root that gets split. With the root "cam one" left bare, the redirection case
    // would write to this very file, and "cam;touch pwned" would end the word here and run the
    // rest as a second command.
    base.write("/cam", "keep");
    // Each of these, spliced bare, would split a word, end the command, open a quote, expand or glob.
    const char* dirs[] = {"cam one", "cam;touch pwned", "cam'q",  "cam\"q", "cam$HOME", "cam\ntouch pwned",
                          "cam*",    "cam\\",           "cam`id`"};
    // A path word bare, inside single quotes and inside double quotes, and a glob after the root.
    const struct {
        const char* cmd;
        const char* made;
    } cmds[] = {
        {"touch /tmp/bare.txt", "/tmp/bare.txt"},
        {"echo x > '/tmp/single.txt'", "/tmp/single.txt"},
        {"echo x > \"/tmp/double.txt\"", "/tmp/double.txt"},
        {"touch /tmp/g1.cfg && rm -f /tmp/g*.cfg && touch /tmp/globbed.txt", "/tmp/globbed.txt"},
    };
    for (const char* dir : dirs) {
        SCOPED_TRACE(dir);
        const std::string odd = base.dir() + "/" + dir;
        fs::create_directories(odd + "/tmp");
        sim::setRoot(odd);
        for (const auto& c : cmds) {
            EXPECT_EQ(0, sy_system(c.cmd, 30)) << c.cmd;
            EXPECT_TRUE(fs::exists(odd + c.made)) << c.cmd;
        }
        // The pattern g*.cfg in the command must still expand although the root in front of it is
        // taken literally. Quoting the whole word would leave g1.cfg behind.
        EXPECT_FALSE(fs::exists(odd + "/tmp/g1.cfg"));
        // Restored before the odd directory is deleted, so that the active root never names a
        // directory that is gone.
        sim::setRoot(base.dir());
        EXPECT_EQ("keep", base.read("/cam"));
        // Both places are checked because a spliced touch could run with either directory as its
        // working directory.
        EXPECT_FALSE(fs::exists(odd + "/pwned"));
        EXPECT_FALSE(base.exists("/pwned"));
        fs::remove_all(odd);
    }
}

TEST(SimRoot, CommandResultsAndTimeLimit)
{
    FlashRoot root;
    struct Case {
        const char* cmd;
        int result;
    } cases[] = {
        {"exit 3", 3},
        {"echo 'quoted' > /tmp/q.txt && test -s \"/tmp/q.txt\"", 0},
        {"touch rel.txt", 0},  // relative words land in the root as well
        {"rm /tmp/none 2>/dev/null || touch /tmp/quiet.txt", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, sy_system(c.cmd, 30)) << c.cmd;
    EXPECT_EQ("quoted\n", root.read("/tmp/q.txt"));
    EXPECT_TRUE(root.exists("/rel.txt"));
    EXPECT_TRUE(root.exists("/tmp/quiet.txt"));

    auto t0 = std::chrono::steady_clock::now();
    // A limit of 0 seconds runs out at once and gives -1, the same result a refused command gives.
    // The 20-second sleep lies far above the 5 seconds allowed, so a call that waited for the
    // command to end would be noticed.
    EXPECT_EQ(-1, sy_system("sleep 20; touch /tmp/late.txt", 0));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(root.exists("/tmp/late.txt"));
}

TEST(SimRoot, AFailedCommandIsKeptWithItsFirstLineAndNothingReachesTheTerminal)
{
    FlashRoot root;
    root.write("/mnt/x.cfg", "x");
    // The kept output is the first line that is not blank, without its leading spaces. It may come
    // from either standard output or standard error, and it is empty when the command printed
    // nothing.
    struct Case {
        const char* cmd;
        int result;
        const char* output;  // what lastCommandFailure keeps; nullptr: the command succeeded, nothing is kept
    } cases[] = {
        {"rm /mnt/none.cfg", 1, "rm: cannot remove '/mnt/none.cfg': No such file or directory"},
        {"echo; echo '  first words'; echo second; exit 4", 4, "first words"},
        {"exit 5", 5, ""},
        {"printf 'a\033[2Jb' >&2; exit 1", 1, "a?[2Jb"},  // a control sequence is never kept to be printed
        {"yes | tr -d '\\n' | head -c 300000; exit 2", 2, nullptr},  // talkative: bounded, and no deadlock
        {"rm -f ../x.cfg", -1, "not run: it could name a path outside the flash"},
        {"echo fine; rm /mnt/x.cfg", 0, nullptr},
    };
    // The calls' own standard output and error go to a file here, to see that the commands wrote nothing there.
    fflush(stdout);
    // Text still sitting in the stdio buffers would otherwise be flushed into the file after the
    // switch and be taken for output of the commands.
    fflush(stderr);
    const std::string strCaught = root.dir() + "/caught.txt";
    const int nCaught = open(strCaught.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(nCaught, 0);
    const int nOut = dup(STDOUT_FILENO), nErr = dup(STDERR_FILENO);
    dup2(nCaught, STDOUT_FILENO);
    dup2(nCaught, STDERR_FILENO);
    // Results are collected here and checked only after both streams are restored. A failure
    // message printed meanwhile would land in the caught file and upset the final check that it is
    // empty.
    std::vector<std::pair<int, sim::CommandFailure>> vecSeen;
    for (const Case& c : cases) {
        // Cleared before each command, so that a row that succeeds must show an empty record and
        // cannot pass or fail on what the previous row left.
        sim::clearCommandFailure();
        const int nResult = sy_system(c.cmd, 30);
        vecSeen.push_back({nResult, sim::lastCommandFailure()});
    }
    dup2(nOut, STDOUT_FILENO);
    dup2(nErr, STDERR_FILENO);
    close(nOut);
    close(nErr);
    close(nCaught);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(c.result, vecSeen[i].first);
        const sim::CommandFailure& stSeen = vecSeen[i].second;
        if (0 == c.result) {
            EXPECT_EQ(0, stSeen.status);
            EXPECT_EQ("", stSeen.command);
            continue;
        }
        EXPECT_EQ(c.result, stSeen.status);
        EXPECT_EQ(c.cmd, stSeen.command);
        if (c.output)
            EXPECT_EQ(c.output, stSeen.output);
        else
            EXPECT_EQ(512u, stSeen.output.size()) << "the kept start of a long line is bounded";
    }
    EXPECT_EQ("", root.read("/caught.txt"));
    EXPECT_FALSE(root.exists("/mnt/x.cfg"));
}

// ---------------------------------------------------------------- files and the log

TEST(SimFile, ClosedFileAnswersMinusOne)
{
    FlashRoot root;
    QVFile f;
    char buf[4] = "abc";
    EXPECT_EQ(-1, f.read(buf, 3));
    EXPECT_EQ(-1, f.write(buf, 3));
    EXPECT_EQ(-1, f.getLength());
    EXPECT_TRUE(f.ReadLines().empty());
    EXPECT_FALSE(f.sync());
    EXPECT_EQ(nullptr, f.getFileHandle());
    EXPECT_FALSE(f.open("/mnt/mtd/log/missing.txt", QVFile::modeRead));
    EXPECT_FALSE(f.open(nullptr, QVFile::modeRead));
}

TEST(SimFile, TemporaryNeverTakesANameThatIsAlreadyThere)
{
    FlashRoot root;
    const char* const szTarget = "/mnt/mtd/code/config_file/a.cfg";
    root.write("/victim.txt", "untouched");
    // What may sit at the name the draw gives next: a link out of the way, or someone's file.
    const struct {
        const char* name;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"symlink", [&](const std::string& p) { ASSERT_EQ(0, symlink(root.path("/victim.txt").c_str(), p.c_str())); }},
        {"dangling symlink",
         [&](const std::string& p) { ASSERT_EQ(0, symlink(root.path("/nowhere.txt").c_str(), p.c_str())); }},
        {"regular file", [&](const std::string& p) { root.write(p.substr(root.dir().size()), "planted"); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string strNext;
        // The same seed makes the name draw repeat itself. The probe learns which name comes first
        // after seed 7; after the second seeding that name is drawn again, is now occupied, and
        // another one has to be taken.
        sim::seedTemporaryNames(7);
        {
            QVFile probe;
            ASSERT_TRUE(probe.openUnique(szTarget, strNext));
        }
        // openUnique really creates its file, so the probe's file must go before something else
        // can be planted under that name.
        ASSERT_EQ(0, hostRemove(strNext.c_str()));
        tc.plant(root.path(strNext));
        // A link is recorded as an empty string because reading it would follow it to the target.
        // Only the regular file has contents of its own to compare afterwards.
        const std::string strPlanted = fs::is_symlink(root.path(strNext)) ? "" : root.read(strNext);

        sim::seedTemporaryNames(7);
        std::string strTaken;
        QVFile file;
        ASSERT_TRUE(file.openUnique(szTarget, strTaken));
        // The dangling link is the hard case: a test for existence that follows links would report
        // the name as free, and the write would then create /nowhere.txt.
        EXPECT_NE(strNext, strTaken);
        char szNew[] = "new";
        EXPECT_EQ(3, file.write(szNew, 3));
        file.close();
        EXPECT_EQ("new", root.read(strTaken));
        EXPECT_EQ("untouched", root.read("/victim.txt"));
        EXPECT_FALSE(root.exists("/nowhere.txt"));
        if (!strPlanted.empty()) {
            EXPECT_EQ(strPlanted, root.read(strNext));
        }
        // Removes the planted link and not its target, so /victim.txt is still there for the next
        // case.
        fs::remove(root.path(strNext));
        fs::remove(root.path(strTaken));
    }
}

TEST(SimFile, WriteTruncatesReadAndLines)
{
    FlashRoot root;
    root.write("/mnt/mtd/log/t.txt", "a much longer old content");
    QVFile f;
    ASSERT_TRUE(f.open("/mnt/mtd/log/t.txt", QVFile::modeWrite | QVFile::modeTruncate));
    char text[] = "one\r\ntwo\n\nthree";
    EXPECT_EQ(15, f.write(text, 15));
    // The old text was 25 bytes long, so a length of 15 shows that opening with modeTruncate
    // dropped it instead of overwriting its start.
    EXPECT_EQ(15, f.getLength());
    EXPECT_TRUE(f.sync());
    f.close();

    ASSERT_TRUE(f.open("/mnt/mtd/log/t.txt", QVFile::modeRead));
    EXPECT_EQ(15, f.getLength());
    char buf[8] = {};
    // Leaves the position just after "one", in front of "\r\n". The line-by-line reads below
    // depend on this.
    EXPECT_EQ(3, f.read(buf, 3));
    EXPECT_LE(f.write(buf, 3), 0) << "a read-only file takes no data";
    EXPECT_EQ(std::vector<std::string>({"one", "two", "", "three"}), f.ReadLines()) << "from the start";
    std::vector<std::string> lines;
    // The first read returns the empty rest of line one, then come "two", the blank line and
    // "three", and the fifth read meets the end. An empty string thus stands for a blank line as
    // well as for the end, and a caller cannot tell them apart from the result alone.
    for (int i = 0; i < 5; ++i) lines.push_back(f.ReadOneLine(f.getFileHandle()));
    EXPECT_EQ(std::vector<std::string>({"", "two", "", "three", ""}), lines) << "ReadLines left the position alone";
}

TEST(SimLogger, RecordsAsGiven)
{
    FlashRoot root;
    QVLogger log;
    EXPECT_FALSE(log.writeLog("[t]", "before init"));
    ASSERT_TRUE(log.init("/mnt/mtd/log/SensorError.log", 10240, 3));
    EXPECT_TRUE(log.writeLog("[sensor err]", "first"));
    EXPECT_TRUE(log.writeLog("[sensor err]", "second\n"));
    EXPECT_TRUE(log.writeLog("[x]", ""));
    // A record is the tag, a space, the text and one newline. A text that already ends in a
    // newline gets no second one, and an empty text still makes a record.
    EXPECT_EQ("[sensor err] first\n[sensor err] second\n[x] \n", root.read("/mnt/mtd/log/SensorError.log"));

    QVLogger lost;
    // init succeeds even though the directory does not exist; the trouble shows only when a record
    // is written.
    ASSERT_TRUE(lost.init("/no/dir/e.log", 1, 3));
    EXPECT_FALSE(lost.writeLog("[t]", "x"));
}

TEST(SimLogger, RotatesBySizeAndCount)
{
    FlashRoot root;
    QVLogger log;
    // The size limit is in KiB and the count includes the file being written, so 3 means e.log,
    // e.log.1 and e.log.2.
    ASSERT_TRUE(log.init("/mnt/mtd/log/e.log", 1, 3));
    std::string text(95, 'r');  // 100 bytes a record with "[t] " and "\n"
    for (int i = 0; i < 35; ++i) {
        // The number replaces three characters and does not add to them, so each record stays at
        // exactly 100 bytes. Ten make 1000, and an eleventh would pass 1024 and starts a new file.
        std::string numbered = std::to_string(100 + i) + text.substr(3);
        ASSERT_TRUE(log.writeLog("[t]", numbered.c_str()));
    }
    // 10 records fit a 1 KiB file: 35 records leave 5 in the file and 10 in each of the two kept before it.
    EXPECT_EQ(500u, root.read("/mnt/mtd/log/e.log").size());
    EXPECT_EQ(1000u, root.read("/mnt/mtd/log/e.log.1").size());
    EXPECT_EQ(1000u, root.read("/mnt/mtd/log/e.log.2").size());
    EXPECT_FALSE(root.exists("/mnt/mtd/log/e.log.3"));
    // The numbers run from 100 to 134. The current file begins at 130, the one before it at 120
    // and the oldest kept at 110, so 100 to 109 are the ones that were dropped.
    EXPECT_EQ(0u, root.read("/mnt/mtd/log/e.log").find("[t] 130"));
    EXPECT_EQ(0u, root.read("/mnt/mtd/log/e.log.1").find("[t] 120"));
    EXPECT_EQ(0u, root.read("/mnt/mtd/log/e.log.2").find("[t] 110"));

    QVLogger single;
    ASSERT_TRUE(single.init("/mnt/mtd/log/one.log", 1, 1));
    for (int i = 0; i < 15; ++i) single.writeLog("[t]", text.c_str());
    // With a count of 1 no older file is kept: the first ten records are discarded when the
    // eleventh arrives, leaving five.
    EXPECT_EQ(500u, root.read("/mnt/mtd/log/one.log").size());
    EXPECT_FALSE(root.exists("/mnt/mtd/log/one.log.1"));
}

TEST(SimLogger, ConcurrentWritersKeepRecordsWhole)
{
    FlashRoot root;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            QVLogger log;  // one object each: the lock is process-wide
            log.init("/mnt/mtd/log/c.log", 10240, 3);
            std::string text = std::string(50, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i) log.writeLog("[w]", text.c_str());
        });
    }
    for (auto& th : threads) th.join();
    QVFile f;
    ASSERT_TRUE(f.open("/mnt/mtd/log/c.log", QVFile::modeRead));
    auto lines = f.ReadLines();
    // 800 records of 55 bytes are 44000 bytes, far below the 10240 KiB limit, so no rotation can
    // move lines to another file and change this count.
    ASSERT_EQ(800u, lines.size());
    for (const auto& line : lines) {
        ASSERT_EQ(54u, line.size());
        // Characters 0 to 3 are the tag and its space, so index 4 is the writer's letter. The rest
        // must repeat that letter, and a line mixed from two threads would not.
        EXPECT_EQ(std::string(50, line[4]), line.substr(4));
    }
}

// ---------------------------------------------------------------- thread, clock, strings, counts

struct Counter {
    std::atomic<int> nRuns{0};
    // True for the 2 ms of each run, which lets the test see whether stop returned in the middle
    // of one. Both fields are atomic because the test reads them while the thread writes them.
    std::atomic<bool> bInRun{false};
    int body()
    {
        bInRun = true;
        QuorvelTime::wait(QuorvelTime(0, 2000));
        ++nRuns;
        bInRun = false;
        return 0;
    }
};

// Polls for about five seconds at most and then returns without a word, so a caller has to check
// nRuns itself to learn whether the count was reached.
void waitForRuns(const Counter& c, int n)
{
    for (int i = 0; i < 5000 && c.nRuns < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SimThread, StartStopRestart)
{
    FlashRoot root;
    sim::setTimeScale(1.0);  // the body's 2 ms wait is real, so a stop meets a run in progress
    Counter c;
    {
        GThread th(function<int>(&Counter::body, &c), "SensorThread", function<int>(&GThread::emptyFun),
                   function<int>(&GThread::emptyFun));
        EXPECT_TRUE(th.stop()) << "not running: harmless";
        EXPECT_EQ(0, c.nRuns);

        EXPECT_TRUE(th.start());
        waitForRuns(c, 3);
        EXPECT_TRUE(th.stop());
        EXPECT_FALSE(c.bInRun) << "stop returns after the current run";
        int nStopped = c.nRuns;
        EXPECT_GE(nStopped, 3);
        // 10 ms is time for several 2 ms runs, so a thread that was still alive would change the
        // count.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(nStopped, c.nRuns);
        EXPECT_TRUE(th.stop());

        // Started again and deliberately not stopped, so that the end of the block destroys the
        // object while its thread is running.
        EXPECT_TRUE(th.start());
        waitForRuns(c, nStopped + 3);
        EXPECT_GE(c.nRuns, nStopped + 3) << "a stopped thread starts again";
    }
    EXPECT_FALSE(c.bInRun) << "the destructor stops";
    int nAfter = c.nRuns;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(nAfter, c.nRuns);
}

TEST(SimThread, StopWakesTheBodyFromItsPacingWait)
{
    FlashRoot root;
    sim::setTimeScale(1.0);
    struct Paced {
        std::atomic<int> nWaits{0};
        int body()
        {
            ++nWaits;
            QuorvelTime::wait(QuorvelTime(10, 0));
            return 0;
        }
    } p;
    GThread th(function<int>(&Paced::body, &p), "Paced", function<int>(&GThread::emptyFun),
               function<int>(&GThread::emptyFun));
    ASSERT_TRUE(th.start());
    for (int i = 0; i < 5000 && 0 == p.nWaits; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The counter goes up just before the wait begins. This pause lets the body enter its
    // 10-second wait, so that stop has to interrupt it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // well inside the wait
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(th.stop());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    // Still 1: the wait that was cut short must not lead to another run before the thread ends.
    EXPECT_EQ(1, p.nWaits.load());

    // A restarted thread paces again, and a wait outside any GThread is whole.
    ASSERT_TRUE(th.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the earlier stop request were still pending, the new wait would return at once and the
    // count would climb well past 2 within these 20 ms.
    EXPECT_EQ(2, p.nWaits.load()) << "the second run still waits";
    EXPECT_TRUE(th.stop());
    sim::setTimeScale(0.03);
    t0 = std::chrono::steady_clock::now();
    QuorvelTime::wait(QuorvelTime(1, 0));
    // One second at scale 0.03 is 30 ms; the bound is 1 ms lower to leave room for rounding. It
    // also shows that stopping a thread does not shorten waits made elsewhere.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(29));
}

TEST(SimClock, SetTimeAndScale)
{
    FlashRoot root;
    sim::setTime(22, 5);
    QVDateTime t = QVDeviceTime::getCurrentTime();
    EXPECT_EQ(22, t.hour);
    EXPECT_EQ(5, t.minute);
    EXPECT_GE(t.year, 2020);

    sim::useRealTime();
    auto minuteNow = [] {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        return local.tm_hour * 60 + local.tm_min;
    };
    // The minute is read before and after the call because it may turn in between; the reported
    // time has to match one of the two.
    int nBefore = minuteNow();
    t = QVDeviceTime::getCurrentTime();
    int nAfter = minuteNow();
    int nReported = t.hour * 60 + t.minute;
    EXPECT_TRUE(nReported == nBefore || nReported == nAfter) << nReported;

    // The span is multiplied by the scale: 100 s at 0 takes no time, 20 s at 0.001 takes 20 ms,
    // and 30000 microseconds at 1.0 take 30 ms. The lower bounds sit 1 ms below that, and the
    // upper ones are wide to allow for a loaded machine.
    struct Case {
        double scale;
        QuorvelTime span;
        double minMs;
        double maxMs;
    } cases[] = {
        {0.0, QuorvelTime(100, 0), 0, 50},
        {0.001, QuorvelTime(20, 0), 19, 1000},
        {1.0, QuorvelTime(0, 30000), 29, 1000},
    };
    for (const Case& c : cases) {
        sim::setTimeScale(c.scale);
        auto t0 = std::chrono::steady_clock::now();
        QuorvelTime::wait(c.span);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_GE(ms, c.minMs) << c.scale;
        EXPECT_LT(ms, c.maxMs) << c.scale;
    }
}

TEST(SimString, Split)
{
    struct Case {
        std::string text;
        std::string sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"34,35,36", ",", {"34", "35", "36"}},
        {",a,,b,", ",", {"", "a", "", "b", ""}},
        {"", ",", {""}},
        {"a::b", "::", {"a", "b"}},
        {"a,b", "", {"a,b"}},
    };
    for (const Case& c : cases) {
        // The vector starts with an element because split appends to what it is given and does not
        // clear it. A caller that reuses a vector must empty it first.
        std::vector<std::string> out{"kept"};
        StringHandler::split(c.text, out, c.sep);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(expected, out) << "'" << c.text << "'";
    }
}

TEST(SimRefCount, OneCountPerPointerKeptAliveAfterHandBack)
{
    RefCountManager* m = RefCountManager::getInstance();
    int a = 0, b = 0;
    ref_count* ca = m->retrieveRefCount(&a, "int");
    EXPECT_EQ(&a, ca->getPointer());
    EXPECT_EQ(ca, m->retrieveRefCount(&a, "int"));
    EXPECT_NE(ca, m->retrieveRefCount(&b, "int"));
    // Each retrieve counts as a holder: two for the address of a, and this call makes three. Three
    // decrements are therefore needed to reach zero.
    EXPECT_EQ(3, ca->inc_reference());
    EXPECT_EQ(0, ca->lock());
    EXPECT_EQ(0, ca->lock()) << "recursive";
    EXPECT_EQ(0, ca->unLock());
    EXPECT_EQ(2, ca->dec_reference());
    EXPECT_EQ(1, ca->dec_reference());
    EXPECT_EQ(0, ca->dec_reference());
    EXPECT_EQ(0, ca->inc_reference()) << "a released count takes no holder";
    m->returnbackRefCount(ca, "int");
    // Pairs with the first of the two locks above; the recursive one was released earlier. A
    // holder may thus still release its lock after the count was handed back.
    EXPECT_EQ(0, ca->unLock()) << "still usable after hand-back";

    // The same address again is a new object with a fresh count.
    ref_count* again = m->retrieveRefCount(&a, "int");
    EXPECT_EQ(&a, again->getPointer());
    // A fresh count starts at 1 with its retrieval, so this gives 2. A leftover from the released
    // count would give 0, as the refused increment did.
    EXPECT_EQ(2, again->inc_reference());
    again->dec_reference();
    again->dec_reference();
    m->returnbackRefCount(again, "int");
    ref_count* cb = m->retrieveRefCount(&b, "int");
    // b was retrieved twice, once near the start and once just above, so two decrements bring it
    // to zero before it is handed back. The manager is shared by the whole process and should not
    // go on holding the address of a local.
    cb->dec_reference();
    cb->dec_reference();
    m->returnbackRefCount(cb, "int");
}

TEST(SimRefCount, FunctionCopiesAcrossThreads)
{
    std::atomic<int> nCalls{0};
    struct Obj {
        std::atomic<int>* p;
        int call() { return ++*p; }
    } obj{&nCalls};
    function<int> fn(&Obj::call, &obj);
    const function<int>* pShared = &fn;  // copies are made on each thread
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([pShared] {
            for (int i = 0; i < 200; ++i) {
                // Every round makes, calls and destroys a copy, so four threads take and release
                // the shared target at the same time. 4 times 200 calls give 800, and the original
                // must still work afterwards, giving 801.
                function<int> copy(*pShared);
                copy();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(800, nCalls);
    EXPECT_EQ(801, fn());
}

// ---------------------------------------------------------------- machine information and modules

TEST(SimMachine, MachineInfo)
{
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        bool ok;
        int type;
        const char* model;
        const char* code;
    } cases[] = {
        {"good", "[machine]\ndeviceType=13\nhardwareModel=QVC-200\nhardwareCode=IPC-A1\n", true, 13, "QVC-200",
         "IPC-A1"},
        {"comments, blanks, CRLF, spaces", "# c\n; c\r\n\r\n  deviceType = 8 \r\nhardwareModel=M\r\nother=1\r\n", true,
         8, "M", ""},
        {"missing deviceType", "hardwareModel=M\nhardwareCode=C\n", false, 0, "", ""},
        {"unreadable deviceType", "deviceType=abc\n", false, 0, "", ""},
        {"missing file", nullptr, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        // A new root for each row, so that the row without a file does not find the one written by
        // the row before.
        FlashRoot root;
        if (c.text) root.write("/mnt/mtd/code/factory_setting/machineinfo.ini", c.text);
        MachineInfo info;
        EXPECT_EQ(c.ok, SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info))
            << c.name;
        EXPECT_EQ(c.type, info.getDeviceType()) << c.name;
        // The file without deviceType does name a model, yet an empty one is expected: after a
        // failed parse none of the values read so far may show up in info.
        EXPECT_EQ(c.model, info.getHardwareModel()) << c.name;
        EXPECT_EQ(c.code, info.getHardwareCode()) << c.name;
    }
}

TEST(SimMachine, ModuleConfiguration)
{
    FlashRoot root;
    root.write(
        "/hd1/moduleConfig/modules.xml",
        "<moduleConfig>\n"
        "  <module hardwareModel=\"M1\" hardwareCode=\"C1\" id=\"3\" detail=\"(lensId=3)\" parameters=\"(fps=25)\"/>\n"
        "  <module hardwareModel=\"M1\" hardwareCode=\"C2\" id=\"4\" detail=\"other\" parameters=\"\"/>\n"
        "  <module hardwareModel=\"M2\" hardwareCode=\"C1\" id=\"5\"/>\n"
        "  <module hardwareModel=\"M1\" hardwareCode=\"C1\" id=\"7\"/>\n"
        "</moduleConfig>\n");
    // Starts with one element because parse appends. Two of the four modules match both model and
    // code, ids 3 and 7, so the size becomes 3 and the matches stand at index 1 and 2 in file
    // order.
    std::vector<ModuleConfigure> mods(1);
    ASSERT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/modules.xml", "M1", "C1", mods));
    ASSERT_EQ(3u, mods.size()) << "appended";
    EXPECT_EQ(3, mods[1].getModuleId());
    EXPECT_EQ("(lensId=3)", mods[1].getDetail());
    EXPECT_EQ("(fps=25)", mods[1].getParameters());
    EXPECT_EQ(7, mods[2].getModuleId());
    EXPECT_EQ("", mods[2].getDetail());

    std::vector<ModuleConfigure> none;
    // No match is still a success with nothing added, so a caller has to look at the vector as
    // well as at the result. Only an unreadable or malformed file gives false.
    EXPECT_TRUE(ModuleConfigureParser::parse("/hd1/moduleConfig/modules.xml", "M3", "C1", none));
    EXPECT_TRUE(none.empty());

    root.write("/hd1/moduleConfig/bad.xml", "<moduleConfig><module id=\"1\"></moduleConfig>");
    EXPECT_FALSE(ModuleConfigureParser::parse("/hd1/moduleConfig/bad.xml", "M1", "C1", none));
    EXPECT_FALSE(ModuleConfigureParser::parse("/hd1/moduleConfig/missing.xml", "M1", "C1", none));
    EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------- video module

TEST(SimVideo, NoticesFailuresStreamsWdrAndBusy)
{
    sim::VideoModule video;
    // Starts with two elements to show that the call replaces the contents, unlike the module
    // parser, which appends.
    std::vector<AVStreamParam> streams(2);
    EXPECT_EQ(0, video.getAVStreamParams(streams));
    EXPECT_TRUE(streams.empty()) << "no streams by default";
    LimitedFramesWDRModeParam wdr;
    wdr.setLimitWdr(9);
    EXPECT_EQ(0, video.getLimitedFramesWDRModeParam(0, wdr));
    EXPECT_EQ(0, wdr.getLimitWdr());
    EXPECT_EQ(0, video.isBusy());

    video.failNotify(40, -2);
    video.failNotify(41, 5);
    video.failNotify(41, 6);  // the last word counts
    EXPECT_EQ(0, video.notifySensorParam(0, 34, 50));
    // Failures are planted by key alone, so this one also applies on channel 1.
    EXPECT_EQ(-2, video.notifySensorParam(1, 40, 1));
    EXPECT_EQ(6, video.notifySensorParam(0, 41, 2));
    auto notices = video.notices();
    ASSERT_EQ(3u, notices.size()) << "failed notices are logged too";
    EXPECT_EQ(34, notices[0].key);
    EXPECT_EQ(50, notices[0].value);
    EXPECT_EQ(1, notices[1].channel);
    EXPECT_EQ(40, notices[1].key);
    video.clearNotices();
    EXPECT_TRUE(video.notices().empty());

    // The notices are a ring too.
    video.setNoticeCapacity(2);
    for (int key = 1; key <= 4; ++key) video.notifySensorParam(0, key, key * 10);
    notices = video.notices();
    // Keys 1 to 4 go into two places: 3 and 4 stay, with values 30 and 40, and two are counted as
    // dropped.
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(3, notices[0].key);
    EXPECT_EQ(40, notices[1].value);
    EXPECT_EQ(2u, video.noticesDropped());
    video.setNoticeCapacity(0);
    EXPECT_EQ(0, video.notifySensorParam(0, 5, 1));
    EXPECT_TRUE(video.notices().empty());
    video.clearNotices();
    EXPECT_EQ(0u, video.noticesDropped());

    video.setStreams({{1, 1080}, {2, 720}});
    EXPECT_EQ(0, video.getAVStreamParams(streams));
    ASSERT_EQ(2u, streams.size());
    EXPECT_EQ(2, streams[1].getVideoEncoderType());
    EXPECT_EQ(720, streams[1].getVideoHeight());

    video.setWdr(1, 2, 3, 4);
    video.getLimitedFramesWDRModeParam(0, wdr);
    EXPECT_EQ(1, wdr.getLimitFramesModeId());
    EXPECT_EQ(2, wdr.getLimitWdr());
    EXPECT_EQ(3, wdr.getLDCSupport());
    EXPECT_EQ(4, wdr.getLDCSwitch());

    video.setBusy(2);
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(video.isBusy() ? 1 : 0);
    EXPECT_EQ(std::vector<int>({1, 1, 0, 0}), answers);
    // The two busy answers are used up by the first two polls after setBusy(2). The total is 5
    // because the single poll near the start of the test counts as well as the four in the loop.
    EXPECT_EQ(5, video.busyPolls());
}

}  // namespace
