// The hot paths of a running channel against their floors: one set and one get against a bare ISP call and a
// hash lookup, rows of records, scheme switches, the text forms against their encoder and decoder.
#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <thread>
#include <unordered_map>

#include "BenchSupport.h"
#include "KeyCmdMap.h"
#include "SensorDiag.h"
#include "SensorKeyVal.h"
#include "ia_ioctrl.h"

namespace {

// A running plain camera; the sensor thread paces at one pass per second and stays out of the way.
struct Running {
    Running() : cam("plain")
    {
        sim::setTimeScale(1.0);
        cam.video().setNoticeCapacity(4096);
    }
    ISensorController& c() { return cam.channel(0); }
    bench::Camera cam;
};

// ---------------------------------------------------------------- floors

void Floor_IspCall(benchmark::State& state)
{
    Running r;
    int v = 0;
    for (auto _ : state) {
        ++v;
        benchmark::DoNotOptimize(ia_ioctrl_v2(0, static_cast<ia_cmd_e>(KEY_BRIGHTNESS), IA_CMD_OPT_SET, &v));
    }
}
BENCHMARK(Floor_IspCall);

void Floor_HashLookup(benchmark::State& state)
{
    std::unordered_map<u32, u32> map;
    for (u32 i = 0; i < g_nKeyCmdTableRows; ++i) map[g_astKeyCmdTable[i].key] = i;
    const u32 nKey = KEY_BRIGHTNESS;
    for (auto _ : state) {
        auto it = map.find(nKey);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(Floor_HashLookup);

// ---------------------------------------------------------------- one value

void BM_SetParameter(benchmark::State& state, bool changed, bool debugFile)
{
    Running r;
    unsigned long nReads = 0;
    if (debugFile) {
        sensortest::setDebugFile(r.cam.root(), 1);
        // The watcher may still be reading the events of that write: they are not the run's.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        nReads = sim::fileHeadReads();
    }
    // 50 is the profile's own brightness and 100 - 50 is 50 again: a changed set alternates two other values.
    int v = changed ? 61 : 50;
    for (auto _ : state) {
        if (changed) v = 100 - v;
        benchmark::DoNotOptimize(r.c().setParameter(KEY_BRIGHTNESS, v, true));
    }
    bench::pairWith(state, "Floor_IspCall");
    if (debugFile) state.counters["debug_file_reads"] = static_cast<double>(sim::fileHeadReads() - nReads);
}
BENCHMARK_CAPTURE(BM_SetParameter, changed, true, false);
BENCHMARK_CAPTURE(BM_SetParameter, unchanged, false, false);
BENCHMARK_CAPTURE(BM_SetParameter, changed_debug_file_present, true, true);

void BM_GetParameter(benchmark::State& state, bool cached)
{
    Running r;
    // A key that no row holds is asked of the ISP.
    const int nKey = cached ? static_cast<int>(KEY_BRIGHTNESS) : 3999;
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(r.c().getParameter(nKey, v));
    bench::pairWith(state, "Floor_IspCall");
}
BENCHMARK_CAPTURE(BM_GetParameter, cached, true);
BENCHMARK_CAPTURE(BM_GetParameter, uncached, false);

// From the write of the debug file to the first report that uses the new level, with a channel running (its
// watcher pushes the level). The levels alternate between two that an emptied file never gives.
void BM_DebugLevelChange(benchmark::State& state)
{
    Running r;
    const std::string strFile = r.cam.root().path("/tmp/Debug.sign");
    int nLevel = 6;
    long nSlowest = 0;
    for (auto _ : state) {
        nLevel = 13 - nLevel;
        auto t0 = std::chrono::steady_clock::now();
        std::ofstream(strFile, std::ios::trunc) << nLevel << "\n";
        do {
            updateDebugLevel();
        } while (nLevel != g_nDebugLevel.load(std::memory_order_relaxed));
        const auto span = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(std::chrono::duration<double>(span).count());
        nSlowest = std::max<long>(nSlowest, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    }
    state.counters["slowest_us"] = static_cast<double>(nSlowest);
}
BENCHMARK(BM_DebugLevelChange)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- rows

// The platform work of a pass (its ISP calls with their arguments, its notices to the video module), kept to be
// replayed as the floor of that pass: what the apply loop cannot do without.
class PlatformTraffic {
public:
    PlatformTraffic(sim::VideoModule& video, const std::function<void()>& pass) : m_objVideo(video)
    {
        sim::clearIspCalls();
        video.clearNotices();
        pass();
        for (const sim::IspCall& call : sim::ispCalls()) {
            m_vecCalls.push_back(call);
            // Room for the largest record, so that a get writes only into its own buffer.
            m_vecCalls.back().arg.resize(std::max<size_t>(call.arg.size(), 512));
        }
        m_vecNotices = video.notices();
        video.clearNotices();
    }
    void replay()
    {
        for (sim::IspCall& call : m_vecCalls)
            benchmark::DoNotOptimize(
                ia_ioctrl_v2(call.channel, static_cast<ia_cmd_e>(call.cmd), call.opt, call.arg.data()));
        for (const sim::VideoModule::Notice& n : m_vecNotices)
            benchmark::DoNotOptimize(m_objVideo.notifySensorParam(n.channel, n.key, n.value));
    }
    size_t calls() const { return m_vecCalls.size(); }
    size_t notices() const { return m_vecNotices.size(); }

private:
    sim::VideoModule& m_objVideo;
    std::vector<sim::IspCall> m_vecCalls;
    std::vector<sim::VideoModule::Notice> m_vecNotices;
};

// A store of N keys from the key-command table with the map built, as the apply loop of a running channel sees
// a row (the channel would hold the debug file's watcher).
struct Row {
    sensortest::FlashRoot root;
    sim::VideoModule video;
    ISensorController c;
    std::vector<KeyVal> list;
    u32 v = 1;

    explicit Row(u32 n)
    {
        sim::setTimeScale(1.0);
        video.setNoticeCapacity(4096);
        sensordiag::holdDebugFileWatch();
        for (u32 i = 0; i < n && i < g_nKeyCmdTableRows; ++i) list.push_back(KeyVal{g_astKeyCmdTable[i].key, 1});
        c.setVideoStreamModule(&video);
        sensortest::buildStore(c, list, 4);
        c.buildKeyCmdMap();
    }
    ~Row()
    {
        c.releaseKeyCmdMap();
        c.releaseSchemeStore();
        sensordiag::releaseDebugFileWatch();
    }
    int pass(bool changed)
    {
        if (changed) {
            v = 3 - v;
            for (KeyVal& r : list) r.value = v;
        }
        return c.setParameters(list.data(), static_cast<u32>(list.size()), true);
    }
};

// A row whose every value changes is against the replay of its platform work; a row that changes nothing
// makes none, and is against one hash lookup of each of its keys.
void BM_Row(benchmark::State& state, bool changed)
{
    Row b(static_cast<u32>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(b.pass(changed));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(b.list.size()));
    bench::pairWith(state, (changed ? "Floor_RowTraffic/" : "Floor_RowLookups/") + std::to_string(state.range(0)));
    state.counters["records"] = static_cast<double>(b.list.size());
}
BENCHMARK_CAPTURE(BM_Row, all_changed, true)->Arg(20)->Arg(80)->Arg(165);
BENCHMARK_CAPTURE(BM_Row, none_changed, false)->Arg(20)->Arg(80)->Arg(165);

void Floor_RowTraffic(benchmark::State& state)
{
    Row b(static_cast<u32>(state.range(0)));
    b.pass(true);
    PlatformTraffic traffic(b.video, [&] { b.pass(true); });
    for (auto _ : state) traffic.replay();
    state.counters["isp_calls"] = static_cast<double>(traffic.calls());
    state.counters["notices"] = static_cast<double>(traffic.notices());
}
BENCHMARK(Floor_RowTraffic)->Arg(20)->Arg(80)->Arg(165);

void Floor_RowLookups(benchmark::State& state)
{
    Row b(static_cast<u32>(state.range(0)));
    std::unordered_map<u32, u32> map;
    for (u32 i = 0; i < b.list.size(); ++i) map[b.list[i].key] = b.list[i].value;
    for (auto _ : state) {
        for (const KeyVal& r : b.list) {
            auto it = map.find(r.key);
            benchmark::DoNotOptimize(it);
        }
    }
}
BENCHMARK(Floor_RowLookups)->Arg(20)->Arg(80)->Arg(165);

// Switching between two rows that differ in every value (full sends the whole row, difference only what
// differs from the row in force), against the replay of a switch's platform work.
struct Switching {
    Running r;
    int nScheme = 0;
    Switching()
    {
        ISensorController& c = r.c();
        const u32 nSum = TA::keyValSum(c);
        for (u32 i = 0; i < nSum; ++i) TA::store(c)[1][i].value = TA::store(c)[0][i].value + 1;
    }
    int pass(bool full)
    {
        nScheme = 1 - nScheme;
        return r.c().switch_to(nScheme, full);
    }
};

void BM_Switch(benchmark::State& state, bool full)
{
    Switching sw;
    for (auto _ : state) benchmark::DoNotOptimize(sw.pass(full));
    const u32 nSum = TA::keyValSum(sw.r.c());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nSum));
    state.counters["records"] = nSum;
    bench::pairWith(state, std::string("Floor_SwitchTraffic/") + (full ? "full" : "difference"));
}
BENCHMARK_CAPTURE(BM_Switch, full, true);
BENCHMARK_CAPTURE(BM_Switch, difference, false);

void Floor_SwitchTraffic(benchmark::State& state, bool full)
{
    Switching sw;
    sw.pass(full);
    PlatformTraffic traffic(sw.r.cam.video(), [&] { sw.pass(full); });
    for (auto _ : state) traffic.replay();
    state.counters["isp_calls"] = static_cast<double>(traffic.calls());
    state.counters["notices"] = static_cast<double>(traffic.notices());
}
BENCHMARK_CAPTURE(Floor_SwitchTraffic, full, true);
BENCHMARK_CAPTURE(Floor_SwitchTraffic, difference, false);

// ---------------------------------------------------------------- text forms

std::string rowText(ISensorController& c)
{
    std::string text;
    keyval_st2str(text, TA::store(c)[0], TA::keyValSum(c));
    return text;
}

void Floor_KeyvalToText(benchmark::State& state)
{
    Running r;
    const u32 nSum = TA::keyValSum(r.c());
    std::vector<KeyVal> row(TA::store(r.c())[0], TA::store(r.c())[0] + nSum);
    for (auto _ : state) {
        std::string text;
        keyval_st2str(text, row.data(), nSum);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(Floor_KeyvalToText);

void Floor_TextToKeyval(benchmark::State& state)
{
    Running r;
    const std::string text = rowText(r.c());
    std::vector<KeyVal> row(200);
    for (auto _ : state) {
        u32 n = 0;
        keyval_str2st(text, row.data(), &n, static_cast<u32>(row.size()));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(Floor_TextToKeyval);

void BM_SetParametersText(benchmark::State& state)
{
    Running r;
    const std::string text = rowText(r.c());
    for (auto _ : state) benchmark::DoNotOptimize(r.c().setParameters(text, true));
    bench::pairWith(state, "Floor_TextToKeyval");
}
BENCHMARK(BM_SetParametersText);

void BM_GetParametersText(benchmark::State& state)
{
    Running r;
    std::string ids = "(";
    const u32 nSum = TA::keyValSum(r.c());
    for (u32 i = 0; i < nSum; ++i) ids += (i ? "," : "") + std::to_string(TA::store(r.c())[0][i].key);
    ids += ")";
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(r.c().getParameters(ids, out));
    }
    bench::pairWith(state, "Floor_KeyvalToText");
}
BENCHMARK(BM_GetParametersText);

void BM_GetAllParameters(benchmark::State& state)
{
    Running r;
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(r.c().getAllParameters(out));
    }
    bench::pairWith(state, "Floor_KeyvalToText");
}
BENCHMARK(BM_GetAllParameters);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runMain(argc, argv);
}
