// A native library for the extension tests.  Every exported function is a
// plain C function; the recording ones store their arguments in one state
// record (ExtensionTestLib_State.h) and return a fixed answer:
//   shape_<r>[_<args>]  up to 4 arguments, each d (double) or t (text);
//                       r d returns 100 + argc, r t the text "shape"
//   reals<N>, realstext<N>  N = 5..16 doubles; 100 + N, or "reals"
// and a few with a purpose of their own (tl_add, tl_concat, ...).

#include <cstdio>
#include <cstring>

#include "ExtensionTestLib_State.h"

namespace {

// The one record every recording function writes and tl_state exposes; tl_reset zeroes it, so
// counters restart at 0 and every callback slot becomes null.
ExtensionTestLibState g_state;

// Opens a recorded call: bumps the call count and overwrites argc and the symbol, which snprintf
// cuts to 63 characters. It never clears kinds, reals or texts, so only the first argc slots
// describe the last call.
void Begin(int argc, const char* symbol)
{
    ++g_state.calls;
    g_state.argc = argc;
    snprintf(g_state.symbol, sizeof g_state.symbol, "%s", symbol);
}

// The index must stay below 16, the size of the per-argument arrays; reals16 reaches index 15 at
// most.
void Record(int i, double v)
{
    g_state.kinds[i] = 'd';
    g_state.reals[i] = v;
}

// A null text is marked 'n' and stored as the empty text; any other text is cut to 63 characters.
void Record(int i, const char* t)
{
    g_state.kinds[i] = t ? 't' : 'n';
    snprintf(g_state.texts[i], sizeof g_state.texts[i], "%s", t ? t : "");
}

using PostMap = int (*)(int, int);
using CreateMap = int (*)(int, ...);
using AddReal = bool (*)(int, const char*, double);
using AddString = bool (*)(int, const char*, const char*);

// Not counted in calls and not a Begin call: each call overwrites all four slots and only raises
// registerCalls.
void Register(void* a, void* b, void* c, void* d)
{
    ++g_state.registerCalls;
    g_state.callbacks[0] = a;
    g_state.callbacks[1] = b;
    g_state.callbacks[2] = c;
    g_state.callbacks[3] = d;
}

}  // namespace

#define T_d double
#define T_t const char*
#define REC(i) Record(i, a##i);
// Returns 100 plus the argument count Begin just stored, so shape_d_dt returns 102.0.
#define RET_d return 100.0 + g_state.argc;
// A string literal, so the pointer stays valid after return.
#define RET_t return "shape";

#define SHAPE0(R)                            \
    extern "C" T_##R shape_##R()             \
    {                                        \
        Begin(0, "shape_" #R);               \
        RET_##R                              \
    }
#define SHAPE1(R, A)                                   \
    extern "C" T_##R shape_##R##_##A(T_##A a0)         \
    {                                                  \
        Begin(1, "shape_" #R "_" #A);                  \
        REC(0) RET_##R                                 \
    }
// For example, SHAPE2(d, d, t) defines double shape_d_dt(double a0, const char* a1) and records
// the symbol "shape_d_dt".
#define SHAPE2(R, A, B)                                          \
    extern "C" T_##R shape_##R##_##A##B(T_##A a0, T_##B a1)      \
    {                                                            \
        Begin(2, "shape_" #R "_" #A #B);                         \
        REC(0) REC(1) RET_##R                                    \
    }
#define SHAPE3(R, A, B, C)                                                 \
    extern "C" T_##R shape_##R##_##A##B##C(T_##A a0, T_##B a1, T_##C a2)   \
    {                                                                      \
        Begin(3, "shape_" #R "_" #A #B #C);                                \
        REC(0) REC(1) REC(2) RET_##R                                       \
    }
#define SHAPE4(R, A, B, C, D)                                                            \
    extern "C" T_##R shape_##R##_##A##B##C##D(T_##A a0, T_##B a1, T_##C a2, T_##D a3)    \
    {                                                                                    \
        Begin(4, "shape_" #R "_" #A #B #C #D);                                           \
        REC(0) REC(1) REC(2) REC(3) RET_##R                                              \
    }

// Every combination of d and t for 0 to 4 arguments, 1 + 2 + 4 + 8 + 16 = 31 functions for each
// return type.
#define ALL_SHAPES(R)                                                                                       \
    SHAPE0(R)                                                                                               \
    SHAPE1(R, d) SHAPE1(R, t)                                                                               \
    SHAPE2(R, d, d) SHAPE2(R, d, t) SHAPE2(R, t, d) SHAPE2(R, t, t)                                         \
    SHAPE3(R, d, d, d) SHAPE3(R, d, d, t) SHAPE3(R, d, t, d) SHAPE3(R, d, t, t)                             \
    SHAPE3(R, t, d, d) SHAPE3(R, t, d, t) SHAPE3(R, t, t, d) SHAPE3(R, t, t, t)                             \
    SHAPE4(R, d, d, d, d) SHAPE4(R, d, d, d, t) SHAPE4(R, d, d, t, d) SHAPE4(R, d, d, t, t)                 \
    SHAPE4(R, d, t, d, d) SHAPE4(R, d, t, d, t) SHAPE4(R, d, t, t, d) SHAPE4(R, d, t, t, t)                 \
    SHAPE4(R, t, d, d, d) SHAPE4(R, t, d, d, t) SHAPE4(R, t, d, t, d) SHAPE4(R, t, d, t, t)                 \
    SHAPE4(R, t, t, d, d) SHAPE4(R, t, t, d, t) SHAPE4(R, t, t, t, d) SHAPE4(R, t, t, t, t)

// 62 exported functions: 31 returning a real, 31 returning text.
ALL_SHAPES(d)
ALL_SHAPES(t)

#define DP_1 double a0
#define DP_2 DP_1, double a1
#define DP_3 DP_2, double a2
#define DP_4 DP_3, double a3
#define DP_5 DP_4, double a4
#define DP_6 DP_5, double a5
#define DP_7 DP_6, double a6
#define DP_8 DP_7, double a7
#define DP_9 DP_8, double a8
#define DP_10 DP_9, double a9
#define DP_11 DP_10, double a10
#define DP_12 DP_11, double a11
#define DP_13 DP_12, double a12
#define DP_14 DP_13, double a13
#define DP_15 DP_14, double a14
#define DP_16 DP_15, double a15
#define DR_1 REC(0)
#define DR_2 DR_1 REC(1)
#define DR_3 DR_2 REC(2)
#define DR_4 DR_3 REC(3)
#define DR_5 DR_4 REC(4)
#define DR_6 DR_5 REC(5)
#define DR_7 DR_6 REC(6)
#define DR_8 DR_7 REC(7)
#define DR_9 DR_8 REC(8)
#define DR_10 DR_9 REC(9)
#define DR_11 DR_10 REC(10)
#define DR_12 DR_11 REC(11)
#define DR_13 DR_12 REC(12)
#define DR_14 DR_13 REC(13)
#define DR_15 DR_14 REC(14)
#define DR_16 DR_15 REC(15)

#define REALS(N)                                   \
    extern "C" double reals##N(DP_##N)             \
    {                                              \
        Begin(N, "reals" #N);                      \
        DR_##N return 100.0 + N;                   \
    }                                              \
    extern "C" const char* realstext##N(DP_##N)    \
    {                                              \
        Begin(N, "realstext" #N);                  \
        DR_##N return "reals";                     \
    }

REALS(5) REALS(6) REALS(7) REALS(8) REALS(9) REALS(10) REALS(11) REALS(12) REALS(13) REALS(14) REALS(15) REALS(16)

extern "C" {

// Returns a pointer to the live record, so a caller sees later calls without asking again.
ExtensionTestLibState* tl_state() { return &g_state; }
void tl_reset() { memset(&g_state, 0, sizeof g_state); }

// Records nothing, unlike tl_times10, so it leaves calls and argc unchanged.
double tl_add(double a, double b) { return a + b; }
double tl_minus_one()
{
    Begin(0, "tl_minus_one");
    return -1.0;
}
// Records its argument as a real in slot 0; tl_times10(2.5) returns 25.0.
double tl_times10(double a)
{
    Begin(1, "tl_times10");
    Record(0, a);
    return a * 10.0;
}

const char* tl_concat(const char* a, const char* b)
{
    // One static buffer: each call overwrites the text the previous call returned, and a result is
    // cut to 255 characters.
    static char text[256];
    // A null argument becomes the text <null>, so tl_concat(null, "x") gives "<null>x".
    snprintf(text, sizeof text, "%s%s", a ? a : "<null>", b ? b : "<null>");
    return text;
}
// Tells a null text (-1) from an empty one (0).
double tl_length(const char* a) { return a ? double(strlen(a)) : -1.0; }
const char* tl_null_text() { return nullptr; }

// Returns the count after the increment, so the first call after tl_reset returns 1.
double tl_init() { return ++g_state.initCalls; }
double tl_init_one(double) { return ++g_state.initCalls; }
double tl_final() { return ++g_state.finalCalls; }

// Receives the four callbacks: a poster of maps, a map maker and the two
// adders.
void tl_RegisterCallbacks(void* a, void* b, void* c, void* d) { Register(a, b, c, d); }
// Stores the callbacks exactly as tl_RegisterCallbacks does.
void myRegisterCallbacksToo(void* a, void* b, void* c, void* d) { Register(a, b, c, d); }

// Posts a map {"kind": "test", "value": v, "extra": "added"} as an
// asynchronous event of the subtype; the request id.
double tl_post_map(double v, double subtype)
{
    // Only the poster slot is checked; after tl_reset it is null until a register call, so the
    // result is -1.
    if (!g_state.callbacks[0]) return -1.0;
    // The map maker receives a leading 2, then the keys and values as variadic arguments, and a
    // null text pointer that ends the list.
    int map = reinterpret_cast<CreateMap>(g_state.callbacks[1])(2, "kind", 0.0, "test", "value", v,
                                                                 static_cast<const char*>(nullptr));
    reinterpret_cast<AddString>(g_state.callbacks[3])(map, "extra", "added");
    // The stored real is half of v, so v = 3 adds half = 1.5.
    reinterpret_cast<AddReal>(g_state.callbacks[2])(map, "half", v / 2.0);
    // The subtype is truncated to int, so 2.9 posts as subtype 2; the poster's result is returned
    // as a real.
    return reinterpret_cast<PostMap>(g_state.callbacks[0])(map, int(subtype));
}

}  // extern "C"
