// Write and read throughput of typed sequences (u8, u32, f64, string) through
// IBuffer, the path that packets, saves and the debugger take, and of the raw
// byte copies.  Each benchmark moves 4096 values per iteration through one
// buffer; bytes per second are reported.

#include <benchmark/benchmark.h>

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kValues = 4096;

// Writes kValues values of one type into a grow buffer (grown once, before
// timing) from position 0.
void WriteSequence(benchmark::State& state, int32_t type, RValue value, int32_t valueBytes, int32_t alignment)
{
    Buffer_Standard b(16, eBuffer_Grow, alignment);
    for (int i = 0; i < kValues; ++i) b.Write(type, &value);
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) b.Write(type, &value);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * valueBytes);
    RValue_Release(&value);
}

void ReadSequence(benchmark::State& state, int32_t type, RValue value, int32_t valueBytes, int32_t alignment)
{
    Buffer_Standard b(16, eBuffer_Grow, alignment);
    for (int i = 0; i < kValues; ++i) b.Write(type, &value);
    RValue r = RValue_MakeUndefined();
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) b.Read(type, &r);
        benchmark::DoNotOptimize(r);
    }
    RValue_Release(&r);
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * valueBytes);
    RValue_Release(&value);
}

RValue Text(const char* text)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

const char kShortText[] = "player_name_01";  // 15 bytes with the zero

void BM_WriteU8(benchmark::State& s) { WriteSequence(s, eBuffer_U8, RValue_MakeReal(200), 1, 1); }
void BM_ReadU8(benchmark::State& s) { ReadSequence(s, eBuffer_U8, RValue_MakeReal(200), 1, 1); }
void BM_WriteU32(benchmark::State& s) { WriteSequence(s, eBuffer_U32, RValue_MakeReal(4000000000.0), 4, 4); }
void BM_ReadU32(benchmark::State& s) { ReadSequence(s, eBuffer_U32, RValue_MakeReal(4000000000.0), 4, 4); }
void BM_WriteF64(benchmark::State& s) { WriteSequence(s, eBuffer_F64, RValue_MakeReal(3.25), 8, 8); }
void BM_ReadF64(benchmark::State& s) { ReadSequence(s, eBuffer_F64, RValue_MakeReal(3.25), 8, 8); }
void BM_WriteString(benchmark::State& s) { WriteSequence(s, eBuffer_String, Text(kShortText), 15, 1); }
void BM_ReadString(benchmark::State& s) { ReadSequence(s, eBuffer_String, Text(kShortText), 15, 1); }

BENCHMARK(BM_WriteU8);
BENCHMARK(BM_ReadU8);
BENCHMARK(BM_WriteU32);
BENCHMARK(BM_ReadU32);
BENCHMARK(BM_WriteF64);
BENCHMARK(BM_ReadF64);
BENCHMARK(BM_WriteString);
BENCHMARK(BM_ReadString);

// WriteString / ReadString: the C-level string path of packets and saves.
void BM_WriteStringC(benchmark::State& state)
{
    Buffer_Standard b(kValues * 16, eBuffer_Grow, 1);
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) b.WriteString(kShortText);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 15);
}
BENCHMARK(BM_WriteStringC);

// Wrap buffers copy values in pieces round the end.
void BM_WriteU32Wrap(benchmark::State& state)
{
    Buffer_Standard b(1000, eBuffer_Wrap, 4);
    RValue v = RValue_MakeReal(123456);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) b.Write(eBuffer_U32, &v);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_WriteU32Wrap);

// Raw copies of packet-sized blocks.
void BM_WriteRaw1K(benchmark::State& state)
{
    Buffer_Standard b(1 << 20, eBuffer_Fixed, 1);
    static uint8_t block[1024];
    memset(block, 7, sizeof block);
    for (auto _ : state) {
        b.Seek(0, 0);
        for (int i = 0; i < 1024; ++i) b.WriteRaw(block, 1, 1024);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_WriteRaw1K);

// A fresh grow buffer filled from size 1: doubling growth included.
void BM_GrowFromEmptyU32(benchmark::State& state)
{
    RValue v = RValue_MakeReal(99);
    for (auto _ : state) {
        Buffer_Standard b(1, eBuffer_Grow, 1);
        for (int i = 0; i < kValues; ++i) b.Write(eBuffer_U32, &v);
        benchmark::DoNotOptimize(b.m_pData);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 4);
}
BENCHMARK(BM_GrowFromEmptyU32);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
