// The hot paths of a running channel against their floors: one set and one get against a bare ISP call and a
// hash lookup, rows of records, scheme switches, the text forms against their encoder and decoder.
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <unordered_map>

#include "BenchSupport.h"
#include "KeyCmdMap.h"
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
    int fd = -1;
    if (debugFile) {
        sensortest::setDebugFile(r.cam.root(), 1);
        r.c().setParameter(KEY_BRIGHTNESS, 1, true);  // the first report after the change reads it
        // Every open of the debug file during the run is counted.
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, r.cam.root().path("/tmp/Debug.sign").c_str(), IN_OPEN);
    }
    int v = 50;
    for (auto _ : state) {
        if (changed) v = 100 - v;
        benchmark::DoNotOptimize(r.c().setParameter(KEY_BRIGHTNESS, v, true));
    }
    bench::pairWith(state, "Floor_IspCall");
    if (fd >= 0) {
        alignas(struct inotify_event) char buf[4096];
        long nOpens = 0;
        ssize_t n;
        while ((n = read(fd, buf, sizeof(buf))) > 0) nOpens += n / static_cast<ssize_t>(sizeof(struct inotify_event));
        close(fd);
        state.counters["debug_file_opens"] = static_cast<double>(nOpens);
    }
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
    bench::pairWith(state, cached ? "Floor_HashLookup" : "Floor_IspCall");
}
BENCHMARK_CAPTURE(BM_GetParameter, cached, true);
BENCHMARK_CAPTURE(BM_GetParameter, uncached, false);

// ---------------------------------------------------------------- rows

// A store of N keys from the key-command table with the map built, as the apply loop sees a row.
struct Row {
    sensortest::FlashRoot root;
    sim::VideoModule video;
    ISensorController c;
    std::vector<KeyVal> list;

    explicit Row(u32 n)
    {
        sim::setTimeScale(1.0);
        video.setNoticeCapacity(4096);
        for (u32 i = 0; i < n && i < g_nKeyCmdTableRows; ++i) list.push_back(KeyVal{g_astKeyCmdTable[i].key, 1});
        c.setVideoStreamModule(&video);
        sensortest::buildStore(c, list, 4);
        c.buildKeyCmdMap();
    }
    ~Row()
    {
        c.releaseKeyCmdMap();
        c.releaseSchemeStore();
    }
};

// Per record: the floor is one bare ISP call per record.
void BM_Row(benchmark::State& state, bool changed)
{
    Row b(static_cast<u32>(state.range(0)));
    u32 v = 1;
    for (auto _ : state) {
        if (changed) {
            v = 3 - v;
            for (KeyVal& r : b.list) r.value = v;
        }
        benchmark::DoNotOptimize(b.c.setParameters(b.list.data(), static_cast<u32>(b.list.size()), true));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(b.list.size()));
    bench::pairWith(state, "Floor_IspCall");
    state.counters["records"] = static_cast<double>(b.list.size());
}
BENCHMARK_CAPTURE(BM_Row, all_changed, true)->Arg(20)->Arg(80)->Arg(165);
BENCHMARK_CAPTURE(BM_Row, none_changed, false)->Arg(20)->Arg(80)->Arg(165);

// Switching between two rows that differ in every value (full sends the whole row, difference only what
// differs from the row in force).
void BM_Switch(benchmark::State& state, bool full)
{
    Running r;
    ISensorController& c = r.c();
    const u32 nSum = TA::keyValSum(c);
    for (u32 i = 0; i < nSum; ++i) TA::store(c)[1][i].value = TA::store(c)[0][i].value + 1;
    int nScheme = 0;
    for (auto _ : state) {
        nScheme = 1 - nScheme;
        benchmark::DoNotOptimize(c.switch_to(nScheme, full));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nSum));
    state.counters["records"] = nSum;
    bench::pairWith(state, "Floor_IspCall");
}
BENCHMARK_CAPTURE(BM_Switch, full, true);
BENCHMARK_CAPTURE(BM_Switch, difference, false);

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
