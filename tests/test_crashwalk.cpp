// Power cut at every operation that changes the flash during a scripted life of one channel: first bring-up,
// a save, a flush of every scheme, a version write, a restart (merge and version check), another save and a
// factory reset. After each cut a new bring-up must find every scheme file whole, holding what it held
// before the interrupted step or what that step wrote, and no step may have reported a write that the flash
// did not keep.
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "SensorFile.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;
using sim::FileOp;

namespace {

const char* const kMergedStyle = "/tmp/merge_style_ch1.xml";
const char* const kSchemeDir = "/mnt/mtd/code/config_file";
const int kSchemes = 4;  // max_scheme of the plain detail

struct Channel {
    sim::VideoModule video;
    std::unique_ptr<ISensorController> c;

    bool up()
    {
        c.reset(new ISensorController);
        c->setChannelID(1);
        c->setVideoStreamModule(&video);
        const bool bUp = c->init(module(3, kPlainDetail));
        c->setParamMode(0);  // the schedule must not switch schemes between the steps
        return bUp;
    }
    void down()
    {
        if (c) c->uinit();
        c.reset();
    }
};

// One step of the script; its result is 0 on success. A step that tells reports whether its write reached
// the flash; the others (bring-up, restart, factory reset) answer success by contract.
struct Step {
    const char* name;
    bool tells;
    std::function<int(Channel&)> run;
};

int saveValue(Channel& ch, int key, int value)
{
    const int nSet = ch.c->setParameter(key, value, true);
    const int nFlush = ch.c->flush();
    return 0 != nSet ? nSet : nFlush;
}

std::vector<Step> script()
{
    std::vector<Step> steps = {
        {"first bring-up", false, [](Channel& ch) { return ch.up() ? 0 : -1; }},
        {"save", true, [](Channel& ch) { return saveValue(ch, KEY_BRIGHTNESS, 61); }},
    };
    for (int s = 0; s < kSchemes; ++s) {
        steps.push_back({"flush of a scheme", true, [s](Channel& ch) {
                             if (!ch.c->setParamScheme(s)) return -1;
                             return saveValue(ch, KEY_SATURATION, 20 + s);
                         }});
    }
    steps.push_back({"version write", true, [](Channel&) { return setVersion(99); }});
    steps.push_back({"restart: merge and version check", false, [](Channel& ch) {
                         ch.down();
                         return ch.up() ? 0 : -1;
                     }});
    steps.push_back({"save after the restart", true, [](Channel& ch) { return saveValue(ch, KEY_BRIGHTNESS, 62); }});
    steps.push_back({"factory reset", false, [](Channel& ch) { return ch.c->resetParameters() ? 0 : -1; }});
    return steps;
}

std::vector<std::string> watchedFiles()
{
    std::vector<std::string> files;
    for (int b = 0; b < kSchemes; ++b) files.push_back(schemeFile(1, b));
    files.push_back(kVersionFile);
    files.push_back(kMergedStyle);
    return files;
}

using Snapshot = std::map<std::string, std::string>;
const char* const kAbsent = "<absent>";

Snapshot snapshot(const FlashRoot& root)
{
    Snapshot out;
    for (const std::string& f : watchedFiles()) out[f] = root.exists(f) ? root.read(f) : kAbsent;
    return out;
}

size_t tempFiles(const FlashRoot& root)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root.path(kSchemeDir)))
        if (std::string::npos != entry.path().filename().string().find(".tmp")) ++n;
    return n;
}

// The script without faults: the files after each step and the count of changing operations by then.
struct Reference {
    std::vector<Snapshot> after;
    std::vector<int> changes;
    std::vector<int> results;
};

Reference referenceRun()
{
    FlashRoot root("plain");
    setDebugFile(root, -1);
    sim::faultsArm();
    Reference ref;
    Channel ch;
    for (const Step& step : script()) {
        ref.results.push_back(step.run(ch));
        ref.after.push_back(snapshot(root));
        ref.changes.push_back(sim::faultCount(FileOp::Change));
    }
    ch.down();
    sim::faultsReset();
    return ref;
}

class CrashWalkTest : public ::testing::Test {
protected:
    ~CrashWalkTest() override { sim::faultsReset(); }
};

TEST_F(CrashWalkTest, ThePlainScriptIsRepeatableAndEveryTellingStepSucceeds)
{
    const Reference a = referenceRun();
    const Reference b = referenceRun();
    EXPECT_EQ(a.changes, b.changes);
    EXPECT_EQ(a.after, b.after);
    const std::vector<Step> steps = script();
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].name);
        EXPECT_EQ(0, a.results[k]);
        if (k > 0) {
            EXPECT_GT(a.changes[k], a.changes[k - 1]);
        }
    }
    // Every scheme file was written by the flushes, and the factory reset brought the factory row back.
    for (int s = 0; s < kSchemes; ++s) {
        EXPECT_NE(a.after[2 + s].at(schemeFile(1, s)), a.after[0].at(schemeFile(1, s))) << s;
    }
    EXPECT_EQ(a.after.front(), a.after.back());
}

TEST_F(CrashWalkTest, APowerCutAtAnyChangeLeavesEverySchemeWholeOldOrWholeNewAndNoSaveLies)
{
    const Reference ref = referenceRun();
    const std::vector<Step> steps = script();
    const int nOps = ref.changes.back();
    ASSERT_GT(nOps, 0);
    int nCuts = 0, nLost = 0, nTorn = 0, nLies = 0;
    size_t nLitter = 0;
    for (long keep : {sim::kDropUnsynced, 12L}) {
        for (int n = 1; n <= nOps; ++n) {
            size_t nStep = 0;
            while (ref.changes[nStep] < n) ++nStep;
            SCOPED_TRACE("cut at change " + std::to_string(n) + " keeping " + std::to_string(keep) + ", in step " +
                         steps[nStep].name);
            FlashRoot root("plain");
            setDebugFile(root, -1);
            sim::faultsArm();
            sim::faultPowerCutAt(FileOp::Change, n, keep);
            Channel ch;
            std::vector<int> results;
            for (const Step& step : steps) results.push_back(step.run(ch));
            ch.down();
            ASSERT_TRUE(sim::powerLost());
            ++nCuts;

            // A step at or after the cut that answered success must have its files on the flash as written.
            const Snapshot atCut = snapshot(root);
            for (size_t k = nStep; k < steps.size(); ++k) {
                if (!steps[k].tells || 0 != results[k]) continue;
                for (const std::string& f : watchedFiles()) {
                    const std::string& before = ref.after[k > 0 ? k - 1 : 0].at(f);
                    if (ref.after[k].at(f) == before || atCut.at(f) == ref.after[k].at(f)) continue;
                    ++nLies;
                    ADD_FAILURE() << steps[k].name << " answered 0 but " << f << " does not hold what it wrote";
                }
            }

            sim::faultsReset();
            Channel again;
            EXPECT_TRUE(again.up());
            again.down();
            const Snapshot after = snapshot(root);
            const Snapshot& oldFiles = ref.after[nStep > 0 ? nStep - 1 : 0];
            const Snapshot& newFiles = ref.after[nStep];
            for (int b = 0; b < kSchemes; ++b) {
                const std::string f = schemeFile(1, b);
                if (after.at(f) == oldFiles.at(f) || after.at(f) == newFiles.at(f)) continue;
                ++nLost;
                if (after.at(f).size() != newFiles.at(f).size()) ++nTorn;
                ADD_FAILURE() << f << " is neither what it held before the step nor what the step wrote ("
                              << after.at(f).size() << " bytes)";
            }
            nLitter += tempFiles(root);
        }
    }
    std::cout << "crash walk: " << nOps << " changing operations walked, " << nCuts << " power cuts, " << nLost
              << " scheme files lost (" << nTorn << " torn), " << nLies << " false successes, " << nLitter
              << " temporaries left after the next bring-up\n";
}

}  // namespace
