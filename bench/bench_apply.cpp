// The apply loop over a realistic row (unchanged and changed values) and the value cache lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#include "KeyCmdMap.h"
#include "InternalSupport.h"

namespace {

const u32 kRowSize = 150;

// A controller with a store of kRowSize keys taken from the key-command table, and the map built.
struct Bench {
    sensortest::FlashRoot root;
    sim::VideoModule video;
    ISensorController c;
    std::vector<KeyVal> list;

    Bench()
    {
        for (u32 i = 0; i < kRowSize && i < g_nKeyCmdTableRows; ++i) list.push_back(KeyVal{g_astKeyCmdTable[i].key, 1});
        c.setVideoStreamModule(&video);
        sensortest::buildStore(c, list, 4);
        c.buildKeyCmdMap();
    }
    ~Bench()
    {
        c.releaseKeyCmdMap();
        c.releaseSchemeStore();
    }
};

void BM_ApplyUnchanged(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.c.setParameters(b.list.data(), static_cast<u32>(b.list.size()), true));
    state.SetItemsProcessed(state.iterations() * b.list.size());
}
BENCHMARK(BM_ApplyUnchanged);

void BM_ApplyChanged(benchmark::State& state)
{
    Bench b;
    u32 v = 1;
    for (auto _ : state) {
        ++v;
        for (KeyVal& r : b.list) r.value = v;
        benchmark::DoNotOptimize(b.c.setParameters(b.list.data(), static_cast<u32>(b.list.size()), true));
        // The simulation logs every call; keep its logs from growing over the run.
        sim::clearIspCalls();
        b.video.clearNotices();
    }
    state.SetItemsProcessed(state.iterations() * b.list.size());
}
BENCHMARK(BM_ApplyChanged);

void BM_CacheLookup(benchmark::State& state)
{
    Bench b;
    const u32 nLastKey = b.list.back().key;
    u32 v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(b.c.getKeyValFromCache(0, nLastKey, v));
}
BENCHMARK(BM_CacheLookup);

}  // namespace

// The loop ends every call with a line feed on stdout: silence stdout and report on stderr.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (nullptr == freopen("/dev/null", "w", stdout)) return 1;
    benchmark::ConsoleReporter objReporter(benchmark::ConsoleReporter::OO_None);
    objReporter.SetOutputStream(&std::cerr);
    objReporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&objReporter);
    benchmark::Shutdown();
    return 0;
}
