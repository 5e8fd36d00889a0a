// Value copy and release, and array reads and writes: the operations that
// every variable access and every line of compiled game code performs.

#include <benchmark/benchmark.h>

#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/RValue_Operators.h"

namespace {

// Takes `src` by value and releases it at the end, so the caller passes ownership of any string or
// array it made. Each iteration copies into `dst` and releases it, timing one copy plus one
// release.
void CopyRelease(benchmark::State& state, RValue src)
{
    RValue dst;
    for (auto _ : state) {
        RValue_Copy(&dst, &src);
        benchmark::DoNotOptimize(dst);
        RValue_Release(&dst);
    }
    RValue_Release(&src);
}

void BM_CopyReleaseReal(benchmark::State& state) { CopyRelease(state, RValue_MakeReal(3.5)); }
BENCHMARK(BM_CopyReleaseReal);

// `s` goes to CopyRelease, which releases it.
void BM_CopyReleaseString(benchmark::State& state)
{
    RValue s = RValue_MakeUndefined();
    RValue_SetString(&s, "a string value");
    CopyRelease(state, s);
}
BENCHMARK(BM_CopyReleaseString);

// Writing index 9 into an undefined value gives an array value; the loop times copying and
// releasing that array value.
void BM_CopyReleaseArray(benchmark::State& state)
{
    RValue a = RValue_MakeUndefined();
    RValue one = RValue_MakeReal(1);
    RValue_SetWithIndex(&a, &one, 9);
    RValue dst;
    for (auto _ : state) {
        RValue_Copy(&dst, &a);
        benchmark::DoNotOptimize(dst);
        RValue_Release(&dst);
    }
    RValue_Release(&a);
}
BENCHMARK(BM_CopyReleaseArray);

// A variable write: release the old content, copy the new one in.
void BM_AssignAlternatingStrings(benchmark::State& state)
{
    RValue a = RValue_MakeUndefined(), b = RValue_MakeUndefined(), slot = RValue_MakeUndefined();
    RValue_SetString(&a, "first");
    RValue_SetString(&b, "second");
    bool flip = false;
    for (auto _ : state) {
        RValue_Assign(&slot, flip ? &a : &b);
        flip = !flip;
        benchmark::DoNotOptimize(slot);
    }
    RValue_Release(&a);
    RValue_Release(&b);
    RValue_Release(&slot);
}
BENCHMARK(BM_AssignAlternatingStrings);

// Each iteration sets `v` to a string again, replacing the one it held.
void BM_SetStringNew(benchmark::State& state)
{
    RValue v = RValue_MakeUndefined();
    for (auto _ : state) {
        RValue_SetString(&v, "made each time");
        benchmark::DoNotOptimize(v);
    }
    RValue_Release(&v);
}
BENCHMARK(BM_SetStringNew);

// Builds an array whose element i holds the real i. Writing indexes in order from 0 grows it by
// one element per write, from an undefined start. The caller owns the result.
RValue MakeArray(int n)
{
    RValue a = RValue_MakeUndefined();
    for (int i = 0; i < n; ++i) {
        RValue x = RValue_MakeReal(i);
        RValue_SetWithIndex(&a, &x, i);
    }
    return a;
}

// Compiled-code element read: a[i] for i over the array.
void BM_ArrayRead(benchmark::State& state)
{
    RValue a = MakeArray(1000);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RValue_ToReal(RValue_ArrayElement(&a, i)));
        if (++i == 1000) i = 0;
    }
    RValue_Release(&a);
}
BENCHMARK(BM_ArrayRead);

// Compiled-code element write: a[i] = x, in place (the writer owns the array).
void BM_ArrayWrite(benchmark::State& state)
{
    RValue a = MakeArray(1000);
    RValue x = RValue_MakeReal(7);
    int i = 0;
    for (auto _ : state) {
        RValue_Assign(RValue_ArrayElementForWrite(&a, i), &x);
        if (++i == 1000) i = 0;
    }
    benchmark::DoNotOptimize(a);
    RValue_Release(&a);
}
BENCHMARK(BM_ArrayWrite);

// Variable-storage element read and write (the slot accessors).
void BM_SlotGetWithIndex(benchmark::State& state)
{
    RValue a = MakeArray(1000);
    RValue out = RValue_MakeUndefined();
    int i = 0;
    for (auto _ : state) {
        RValue_GetWithIndex(&out, &a, i);
        benchmark::DoNotOptimize(out);
        if (++i == 1000) i = 0;
    }
    RValue_Release(&out);
    RValue_Release(&a);
}
BENCHMARK(BM_SlotGetWithIndex);

void BM_SlotSetWithIndex(benchmark::State& state)
{
    RValue a = MakeArray(1000);
    RValue x = RValue_MakeReal(7);
    int i = 0;
    for (auto _ : state) {
        RValue_SetWithIndex(&a, &x, i);
        if (++i == 1000) i = 0;
    }
    benchmark::DoNotOptimize(a);
    RValue_Release(&a);
}
BENCHMARK(BM_SlotSetWithIndex);

// Building an array element by element from nothing (growth).
void BM_ArrayAppend1000(benchmark::State& state)
{
    for (auto _ : state) {
        RValue a = MakeArray(1000);
        benchmark::DoNotOptimize(a);
        RValue_Release(&a);
    }
}
BENCHMARK(BM_ArrayAppend1000);

// The first write through a holder that shares the array copies it.
void BM_CopyOnWrite100(benchmark::State& state)
{
    RValue a = MakeArray(100);
    RValue x = RValue_MakeReal(1);
    for (auto _ : state) {
        RValue b;
        RValue_Copy(&b, &a);
        RValue_Assign(RValue_ArrayElementForWrite(&b, 0), &x);
        RValue_Release(&b);
    }
    RValue_Release(&a);
}
BENCHMARK(BM_CopyOnWrite100);

void BM_AddValues(benchmark::State& state)
{
    // A real plus an int32, so the addition works on mixed kinds.
    RValue a = RValue_MakeReal(1.5), b = RValue_MakeInt32(2);
    for (auto _ : state) {
        RValue r = a + b;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AddValues);

void BM_CompareEq(benchmark::State& state)
{
    // The two reals differ only around the thirteenth decimal place.
    RValue a = RValue_MakeReal(1.5), b = RValue_MakeReal(1.5000000000001);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_Compare(&a, &b, COMPARE_EQ));
}
BENCHMARK(BM_CompareEq);

void BM_TextBuilderNumbers(benchmark::State& state)
{
    // Resetting `length` each iteration rebuilds the same text in the existing buffer; the buffer
    // is freed once at the end.
    TextBuilder b = {nullptr, 0, 0};
    RValue n = RValue_MakeReal(1234), f = RValue_MakeReal(2.5);
    for (auto _ : state) {
        b.length = 0;
        TextBuilder_AppendString(&b, "score: ");
        TextBuilder_AppendValue(&b, &n);
        TextBuilder_AppendString(&b, " x ");
        TextBuilder_AppendValue(&b, &f);
        benchmark::DoNotOptimize(b.data);
    }
    TextBuilder_Free(&b);
}
BENCHMARK(BM_TextBuilderNumbers);

}  // namespace

BENCHMARK_MAIN();
