// Maps, the container pools and JSON decoding.
//
// SmallMapFind: the common game path, a lookup of a string key in a map of
// five (async_load, a settings map); SmallMapFindReal with real keys;
// SmallMapsFind spread over a thousand such maps.  SmallMapLife: a result map made,
// filled with five entries, read and destroyed.
// MapAdd/N, MapFind/N, MapDelete/N: N real keys added to a new map, each
// looked up, each removed.  Their cost per key should not grow with N.
// PoolChurn/N: N live maps; one of the low ids destroyed and a map created
// (which takes that id) again and again.  Its cost should not grow with N.
// JsonObjects/N: json_decode of an array of N empty objects; peak_MB is the
// growth of the resident set while it decodes (the old code's 64 KiB a map
// takes 6.4 GB at 100,000: run only the small sizes against it).
// JsonKeys/N: json_decode of one object of N members.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Json_Convert.h"

namespace {

RValue Text(const char* s)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, s);
    return v;
}

int64_t StatusKB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n));
    return 0;
}

const char* const kFive[] = {"id", "status", "result", "http_status", "url"};

void SmallMapFind(benchmark::State& state)
{
    CDS_Map map;
    for (const char* k : kFive) map.AddEntry(k, 1.0, nullptr);
    std::vector<RValue> keys;
    for (const char* k : kFive) keys.push_back(Text(k));
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
    state.SetItemsProcessed(state.iterations() * 5);
    for (RValue& k : keys) RValue_Release(&k);
}
BENCHMARK(SmallMapFind);

// The same with five real keys (no text compared).
void SmallMapFindReal(benchmark::State& state)
{
    CDS_Map map;
    std::vector<RValue> keys;
    for (int i = 0; i < 5; ++i) keys.push_back(RValue_MakeReal(i * 3 + 1));
    for (const RValue& k : keys) map.Add(&k, &k);
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(SmallMapFindReal);

// Lookups spread over a thousand maps of five string keys, as a game's many
// instance and settings maps are: what each lookup touches is seldom in the
// cache.
void SmallMapsFind(benchmark::State& state)
{
    std::vector<CDS_Map*> maps;
    for (int m = 0; m < 1000; ++m) {
        maps.push_back(new CDS_Map());
        for (const char* k : kFive) maps.back()->AddEntry(k, double(m), nullptr);
    }
    std::vector<RValue> keys;
    for (const char* k : kFive) keys.push_back(Text(k));
    size_t m = 0;
    for (auto _ : state) {
        for (const RValue& k : keys) benchmark::DoNotOptimize(maps[m]->Find(&k));
        m = (m + 617) % maps.size();
    }
    state.SetItemsProcessed(state.iterations() * 5);
    for (RValue& k : keys) RValue_Release(&k);
    for (CDS_Map* map : maps) delete map;
}
BENCHMARK(SmallMapsFind);

void SmallMapLife(benchmark::State& state)
{
    const DsMapEntry entries[] = {
        {"id", 3, nullptr}, {"status", 0, nullptr}, {"result", 0, "text"}, {"http_status", 200, nullptr},
        {"url", 0, "http://127.0.0.1/"}};
    for (auto _ : state) {
        int id = DsMap_CreateFromEntryArray(5, entries);
        benchmark::DoNotOptimize(DsMap_Get(id)->FindText("status"));
        DsMap_Destroy(id);
    }
    Ds_FreeAll();
}
BENCHMARK(SmallMapLife);

std::vector<RValue> Reals(int n)
{
    std::vector<RValue> keys;
    for (int i = 0; i < n; ++i) keys.push_back(RValue_MakeReal(i * 0.5));
    return keys;
}

void MapAdd(benchmark::State& state)
{
    const std::vector<RValue> keys = Reals(int(state.range(0)));
    const RValue value = RValue_MakeReal(1);
    for (auto _ : state) {
        CDS_Map map;
        for (const RValue& k : keys) map.Add(&k, &value);
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapAdd)->Arg(1000)->Arg(10000)->Arg(100000);

void MapFind(benchmark::State& state)
{
    const std::vector<RValue> keys = Reals(int(state.range(0)));
    const RValue value = RValue_MakeReal(1);
    CDS_Map map;
    for (const RValue& k : keys) map.Add(&k, &value);
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapFind)->Arg(1000)->Arg(10000)->Arg(100000);

void MapDelete(benchmark::State& state)
{
    const std::vector<RValue> keys = Reals(int(state.range(0)));
    const RValue value = RValue_MakeReal(1);
    for (auto _ : state) {
        state.PauseTiming();
        CDS_Map* map = new CDS_Map();
        for (const RValue& k : keys) map->Add(&k, &value);
        state.ResumeTiming();
        for (const RValue& k : keys) map->Delete(&k);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapDelete)->Arg(1000)->Arg(10000)->Arg(100000);

void PoolChurn(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) DsMap_Create();
    int low = 0;
    for (auto _ : state) {
        DsMap_Destroy(low);
        benchmark::DoNotOptimize(DsMap_Create());
        // A second map after it takes a new slot at the end, which it then
        // gives back: the allocation past every live slot.
        int end = DsMap_Create();
        DsMap_Destroy(end);
        low = (low + 7) % 64;
    }
    state.SetItemsProcessed(state.iterations());
    Ds_FreeAll();
}
BENCHMARK(PoolChurn)->Arg(1000)->Arg(10000)->Arg(100000);

// Times json_decode of the text and counts the resident memory it took at
// its peak above what was resident before (peak_MB).
void DecodeTimed(benchmark::State& state, const std::string& text)
{
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const int64_t resident = StatusKB("VmRSS:");
        state.ResumeTiming();
        int id = Json_Decode(text.c_str());
        state.PauseTiming();
        peak = std::max(peak, StatusKB("VmHWM:") - resident);
        DsMap_Destroy(id);
        Ds_FreeAll();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
}

void JsonObjects(benchmark::State& state)
{
    std::string text = "[";
    for (int64_t i = 0; i < state.range(0); ++i) text += "{},";
    text += "{}]";
    DecodeTimed(state, text);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(JsonObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// JsonKeys/N: json_decode of one object of N members ("k0":0, ...).
void JsonKeys(benchmark::State& state)
{
    std::string text = "{";
    for (int64_t i = 0; i < state.range(0); ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"end\":0}";
    DecodeTimed(state, text);
    state.counters["text_MB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(JsonKeys)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
