// Bring-up cycles and factory resets, on one controller and on both channels of a two-sensor camera together:
// heap, resident memory, descriptors and threads come back to where they were. The soak stage runs it with
// many cycles under LeakSanitizer (SENSOR_SOAK_CYCLES; default 20).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "ProcessUsage.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

int soakCycles()
{
    const char* szCycles = getenv("SENSOR_SOAK_CYCLES");
    return szCycles ? atoi(szCycles) : 20;
}

// Growth allowed over the second half of the cycles: allocator and page noise, far below one cycle's
// allocations (a scheme store, a style, a thread) lost per cycle.
const size_t kHeapSlack = 16 * 1024;
const long kResidentSlackKiB = 1024;

// Under a user-mode emulator the process is the emulator: its resident memory and threads are its own (its
// translated code grows, its helper threads come and go), so only heap and descriptors are the program's.
#ifdef SENSOR_SOAK_EMULATED
const bool kProcessIsTheProgram = false;
#else
const bool kProcessIsTheProgram = true;
#endif

// Resident memory says something only when freed memory is reused: not while a sanitizer holds it in
// quarantine (the soak stage turns that off).
bool freedMemoryIsReused()
{
    if (0 == heapInUseBySanitizer()) return true;
    const char* szOptions = getenv("ASAN_OPTIONS");
    return nullptr != szOptions && nullptr != strstr(szOptions, "quarantine_size_mb=0");
}

// Runs the cycle a few times to settle caches, then the given count; what the process holds halfway and at
// the end must match.
void soak(const char* p_szWhat, const std::vector<sim::VideoModule*>& p_vecVideos,
          const std::function<void(int)>& p_fnCycle)
{
    auto cycle = [&](int i) {
        p_fnCycle(i);
        // The simulator's records of commands, ISP calls and notices are the test's, not the library's.
        sim::clearCommands();
        sim::clearIspCalls();
        for (sim::VideoModule* pVideo : p_vecVideos) pVideo->clearNotices();
    };
    // Nothing runs yet: after a cycle's last uinit the process holds what it held before the first bring-up
    // (the debug file's watcher, its thread and descriptors, gone with the last channel).
    const ProcessUsage stBefore = processUsage();
    for (int i = 0; i < 3; ++i) cycle(i);
    const int nCycles = soakCycles();
    ProcessUsage stMid = processUsage();
    for (int i = 0; i < nCycles; ++i) {
        cycle(i);
        if (i == nCycles / 2) stMid = processUsage();
    }
    const ProcessUsage stEnd = processUsage();
    EXPECT_EQ(stMid.descriptors, stEnd.descriptors);
    EXPECT_EQ(stBefore.descriptors, stEnd.descriptors) << "descriptors left after the last uinit";
    if (kProcessIsTheProgram) {
        EXPECT_EQ(stMid.threads, stEnd.threads);
        EXPECT_EQ(stBefore.threads, stEnd.threads) << "threads left after the last uinit";
    }
    EXPECT_LE(stEnd.heap, stMid.heap + kHeapSlack);
    if (kProcessIsTheProgram && freedMemoryIsReused()) {
        EXPECT_LE(stEnd.residentKiB, stMid.residentKiB + kResidentSlackKiB);
    }
    printf(
        "soak: %s, %d cycles: heap %zu -> %zu bytes, resident %ld -> %ld KiB, descriptors %d -> %d, threads %d -> %d\n",
        p_szWhat, nCycles, stMid.heap, stEnd.heap, stMid.residentKiB, stEnd.residentKiB, stMid.descriptors,
        stEnd.descriptors, stMid.threads, stEnd.threads);
}

class PlainSoakTest : public ProfileTest {
protected:
    PlainSoakTest() { setDebugFile(root, -1); }
};

TEST_F(PlainSoakTest, BringUpsAndFactoryResetsOfOneControllerHoldNothingBack)
{
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&video);
    soak("one controller", {&video}, [&](int i) {
        ASSERT_TRUE(c.init(module(3, kPlainDetail)));
        c.setParameter(KEY_BRIGHTNESS, 40 + i % 20, true);
        if (0 == i % 4) {
            ASSERT_TRUE(c.resetParameters());
        }
        c.uinit();
    });
}

class ThermalSoakTest : public ThermalPairTest {
protected:
    ThermalSoakTest() { setDebugFile(root, -1); }
};

TEST_F(ThermalSoakTest, BothChannelsBroughtUpResetAndDownTogetherHoldNothingBack)
{
    auto together = [&](const std::function<void(ISensorController&, const ModuleConfigure&)>& what) {
        std::thread t([&] { what(thermal, modules[1]); });
        what(visible, modules[0]);
        t.join();
    };
    soak("two thermal-camera channels", {&video, &thermalVideo}, [&](int i) {
        together([](ISensorController& c, const ModuleConfigure& m) { EXPECT_TRUE(c.init(m)); });
        if (0 == i % 4)
            together([](ISensorController& c, const ModuleConfigure&) { EXPECT_TRUE(c.resetParameters()); });
        together([](ISensorController& c, const ModuleConfigure&) { c.uinit(); });
    });
}

}  // namespace
