// Both channels of a two-sensor camera under load: host threads call every kind of operation while the sensor
// threads switch schemes by schedule and by day/night at a fast clock and serve cross-channel sync requests,
// after the two channels were brought up and down together several times. No call may take longer than a
// bound, and afterwards a flush writes exactly the current row. Run under ThreadSanitizer by the race stage;
// SENSOR_STRESS_MS sets how long the host threads run (default 1500 ms).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "InternalSupport.h"
#include "bringup_fixture.h"

using namespace sensortest;
using namespace bringup;

namespace {

using Clock = std::chrono::steady_clock;

const auto kCallBound = std::chrono::seconds(5);  // far above any call's own work, even under a sanitizer

int stressMillis()
{
    const char* szMs = getenv("SENSOR_STRESS_MS");
    return szMs ? atoi(szMs) : 1500;
}

// One host operation; the generator picks its arguments.
struct Op {
    const char* name;
    std::function<void(ISensorController&, std::mt19937&)> call;
};

std::vector<Op> hostOps()
{
    auto pick = [](std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    return {
        {"setParameter",
         [=](ISensorController& c, std::mt19937& r) { c.setParameter(KEY_BRIGHTNESS, pick(r, 100), true); }},
        {"setParameter unsaved",
         [=](ISensorController& c, std::mt19937& r) { c.setParameter(KEY_SATURATION, pick(r, 100), false); }},
        {"getParameter",
         [](ISensorController& c, std::mt19937&) {
             int v = 0;
             c.getParameter(KEY_BRIGHTNESS, v);
         }},
        {"getParameters",
         [](ISensorController& c, std::mt19937&) {
             std::string s;
             c.getParameters("(34,2337,8000)", s);
         }},
        {"getSensorType", [](ISensorController& c, std::mt19937&) { c.getSensorType(); }},
        {"accessors",
         [](ISensorController& c, std::mt19937&) {
             int n = 0;
             bool b = false;
             c.getSensorStatus();
             c.getParamScheme(n);
             c.getParamMode(n);
             c.getShowWDRFalg(b);
             c.getShowBeawayFalg(b);
             SensorZoomFocusParam p;
             c.getSensorZoomFocusParam(p);
         }},
        {"setParamScheme", [=](ISensorController& c, std::mt19937& r) { c.setParamScheme(pick(r, 4)); }},
        {"setParamMode", [=](ISensorController& c, std::mt19937& r) { c.setParamMode(pick(r, 2)); }},
        {"flush", [](ISensorController& c, std::mt19937&) { c.flush(); }},
        {"resetToLastParameters", [](ISensorController& c, std::mt19937&) { c.resetToLastParameters(); }},
        {"getUIStyleFile", [](ISensorController& c, std::mt19937&) { c.getUIStyleFile(); }},
        {"getAllParameters",
         [](ISensorController& c, std::mt19937&) {
             std::string s;
             c.getAllParameters(s);
         }},
        {"lens",
         [=](ISensorController& c, std::mt19937& r) {
             int a = 0, b = 0;
             c.zoomIn();
             c.getZoomValue(a, b);
             c.setFocusValue(pick(r, 500));
             c.getFocusValue(a);
             c.getDNState(a);
             c.getShutterValue(a);
         }},
        {"lights",
         [=](ISensorController& c, std::mt19937& r) {
             int v = 0;
             c.setIRSwitch(pick(r, 2));
             c.getIRSwitch(v);
             c.setWhiteSwitch(pick(r, 2));
             c.getWhiteSwitch(v);
             c.getLightType(v);
         }},
    };
}

// Each operation's slowest call, in microseconds.
struct Latencies {
    explicit Latencies(size_t n) : worst(n) {}
    void note(size_t i, Clock::duration d)
    {
        const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
        long seen = worst[i].load();
        while (us > seen && !worst[i].compare_exchange_weak(seen, us)) {
        }
    }
    std::vector<std::atomic<long>> worst;
};

class StressTest : public ProfileTest {
protected:
    StressTest() : ProfileTest("thermal") { setDebugFile(root, -1); }

    // Both channels up (or down) at the same time, as a host starting its channels in parallel does.
    void together(const std::function<void(ISensorController&, const ModuleConfigure&)>& what)
    {
        std::thread t([&] { what(thermal, modules[1]); });
        what(visible, modules[0]);
        t.join();
    }

    std::vector<ModuleConfigure> modules = machineModules();
    sim::VideoModule thermalVideo;
    ISensorController visible;
    ISensorController thermal;
};

TEST_F(StressTest, HostCallsSensorPassesAndJointBringUpsStayBoundedAndLeaveTheRowOnFlash)
{
    ASSERT_EQ(2u, modules.size());
    visible.setChannelID(1);
    visible.setVideoStreamModule(&video);
    thermal.setChannelID(2);
    thermal.setVideoStreamModule(&thermalVideo);
    sim::setTimeScale(0.0005);  // a sensor pass every half millisecond

    std::atomic<bool> stop{false};
    // The clock runs through the day, the day/night state flips, and the thermal channel keeps asking the
    // visible one for a field-of-view sync.
    std::thread world([&] {
        for (int minute = 0; !stop; minute = (minute + 17) % (24 * 60)) {
            sim::setTime(minute / 60, minute % 60);
            sim::ispSetValue(0, IA_CMD_DN_STATE, minute & 1);
            sim::ispSetValue(1, IA_CMD_DN_STATE, (minute >> 1) & 1);
            ISensorController::m_nPassKeycmd = static_cast<int>(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV);
            ISensorController::m_nChanneldDosomething = 1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    for (int cycle = 0; cycle < 3; ++cycle) {
        together([](ISensorController& c, const ModuleConfigure& m) { EXPECT_TRUE(c.init(m)); });
        together([](ISensorController& c, const ModuleConfigure&) { c.uinit(); });
    }
    together([](ISensorController& c, const ModuleConfigure& m) { EXPECT_TRUE(c.init(m)); });
    // The visible channel switches by schedule, the thermal one by day/night.
    ASSERT_TRUE(visible.setParamScheme(0));
    ASSERT_TRUE(thermal.setParamScheme(0));
    visible.setParameter(KEY_SCHEME_MODE, 1, true);
    thermal.setParameter(KEY_SCHEME_MODE, 2, true);

    const std::vector<Op> ops = hostOps();
    Latencies latency(ops.size() + 1);
    const size_t kReset = ops.size();
    std::atomic<long> calls{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 6; ++t) {
        hosts.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t + 1));
            while (!stop) {
                ISensorController& c = (rng() & 1) ? visible : thermal;
                // A factory reset now and then: the longest locked operation.
                const size_t i = 0 == rng() % 200 ? kReset : rng() % ops.size();
                const Clock::time_point t0 = Clock::now();
                if (kReset == i)
                    c.resetParameters();
                else
                    ops[i].call(c, rng);
                latency.note(i, Clock::now() - t0);
                ++calls;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(stressMillis()));
    stop = true;
    for (std::thread& h : hosts) h.join();
    world.join();

    EXPECT_GT(calls.load(), 0);
    for (size_t i = 0; i <= ops.size(); ++i) {
        const char* szName = kReset == i ? "resetParameters" : ops[i].name;
        EXPECT_LT(latency.worst[i].load(), std::chrono::duration_cast<std::chrono::microseconds>(kCallBound).count())
            << szName;
        printf("stress: %-22s worst %8ld us\n", szName, latency.worst[i].load());
    }
    printf("stress: %ld host calls in %d ms\n", calls.load(), stressMillis());

    // Quiet now: each channel's flush writes its current row exactly.
    for (ISensorController* c : {&visible, &thermal}) {
        ASSERT_TRUE(c->setParamMode(0));
        ASSERT_TRUE(c->setParamScheme(0));
        ASSERT_EQ(0, c->flush());
        const std::string file = TA::thermal(*c) ? "/mnt/mtd/code/config_file/sensor-thermal0.cfg" : schemeFile(1, 0);
        EXPECT_EQ(rowOf(*c, 0), records(root.read(file)));
    }
    together([](ISensorController& c, const ModuleConfigure&) { c.uinit(); });
}

}  // namespace
