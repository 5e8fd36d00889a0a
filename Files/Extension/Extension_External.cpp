/*
 * Keeps a growable table of native functions found in dynamic libraries and calls them with script
 * values. ExternalDefine resolves a library path, reuses or opens a handle, finds the symbol and
 * appends an ExternalFunction record; the record's position is the index the caller keeps.
 * ExternalCall copies each argument into both a double slot and a text slot of a Marshalled block.
 * It then picks a call shape from the argument count and text mask, so the entry point is called
 * through a pointer of the matching type. External_Free nulls handles so later calls are refused;
 * g_functions, g_used and g_capacity are shared by every function here.
 */
#include "Files/Extension/Extension_External.h"

#include <dlfcn.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

using EntryPoint = void (*)();

constexpr size_t kPathSize = 1024;

struct ExternalFunction {
    char* path;
    void* handle;  // null once the library has been freed
    char* symbol;
    EntryPoint entry;
    int32_t convention;
    int32_t argc;
    // Non-zero for each argument passed as text; entries past argc are never read.
    int32_t textFlags[EXTERNAL_MAX_ARGUMENTS + 1];
    int32_t resultIsText;
};

// Owned records in definition order; an entry's position is the index ExternalDefine returned, and
// no entry is removed before External_FreeAll.
ExternalFunction** g_functions = nullptr;
int g_used = 0;
int g_capacity = 0;

// --- Call shapes ---------------------------------------------------------------------------------

// The native arguments of one call: argument i is reals[i] or texts[i].
struct Marshalled {
    double reals[EXTERNAL_MAX_ARGUMENTS];
    const char* texts[EXTERNAL_MAX_ARGUMENTS + 1];
};

struct NativeResult {
    double real;
    const char* text;
};

// Argument K of a mixed shape is a text pointer when bit K of Mask is set, else a double.
template <size_t K, unsigned Mask>
using MixedArg = std::conditional_t<((Mask >> K) & 1u) != 0, const char*, double>;

template <size_t K, unsigned Mask>
MixedArg<K, Mask> Pick(const Marshalled& m)
{
    if constexpr (((Mask >> K) & 1u) != 0)
        return m.texts[K];
    else
        return m.reals[K];
}

// The function type is built from the mask at compile time, so each argument is passed as its
// declared type rather than through a variadic call.
template <class R, unsigned Mask, size_t... K>
R CallMixed(EntryPoint entry, const Marshalled& m, std::index_sequence<K...>)
{
    using Fn = R (*)(MixedArg<K, Mask>...);
    return reinterpret_cast<Fn>(entry)(Pick<K, Mask>(m)...);
}

template <size_t K>
using RealArg = double;

template <class R, size_t... K>
R CallReals(EntryPoint entry, const Marshalled& m, std::index_sequence<K...>)
{
    using Fn = R (*)(RealArg<K>...);
    return reinterpret_cast<Fn>(entry)(m.reals[K]...);
}

template <class R>
void Store(NativeResult* out, R value)
{
    if constexpr (std::is_same_v<R, double>)
        out->real = value;
    else
        out->text = value;
}

using CallShape = void (*)(EntryPoint, const Marshalled&, NativeResult*);

// Mixed shapes: shape I stands for the argument count n and text mask m with
// I + 1 = 2^n + m (bit k of m set: argument k is a text), so 0 to 4
// arguments give the 31 shapes 0 .. 30.
template <size_t I, class R>
void MixedShape(EntryPoint entry, const Marshalled& m, NativeResult* out)
{
    // Example: I = 5 gives I + 1 = 6 and bit_width 3, so n = 2 and mask = 6 - 4 = 2: two
    // arguments, the second a text.
    constexpr unsigned n = unsigned(std::bit_width(unsigned(I + 1))) - 1;
    constexpr unsigned mask = unsigned(I + 1) - (1u << n);
    Store<R>(out, CallMixed<R, mask>(entry, m, std::make_index_sequence<n>{}));
}

// Real shapes: shape I takes I + 5 reals.
template <size_t I, class R>
void RealShape(EntryPoint entry, const Marshalled& m, NativeResult* out)
{
    // Shape 0 takes 5 reals and shape 11 takes 16.
    Store<R>(out, CallReals<R>(entry, m, std::make_index_sequence<I + EXTERNAL_MAX_MIXED_ARGUMENTS + 1>{}));
}

template <class R, size_t... I>
constexpr std::array<CallShape, sizeof...(I)> MixedShapes(std::index_sequence<I...>)
{
    return {&MixedShape<I, R>...};
}

template <class R, size_t... I>
constexpr std::array<CallShape, sizeof...(I)> RealShapes(std::index_sequence<I...>)
{
    return {&RealShape<I, R>...};
}

// That is 31 mixed shapes for 0 to 4 arguments (1 + 2 + 4 + 8 + 16 masks) and 12 real shapes for 5
// to 16 arguments.
constexpr size_t kMixedShapes = (size_t(1) << (EXTERNAL_MAX_MIXED_ARGUMENTS + 1)) - 1;
constexpr size_t kRealShapes = EXTERNAL_MAX_ARGUMENTS - EXTERNAL_MAX_MIXED_ARGUMENTS;
// [result is text][shape]
constexpr std::array<CallShape, kMixedShapes> kMixed[2] = {
    MixedShapes<double>(std::make_index_sequence<kMixedShapes>{}),
    MixedShapes<const char*>(std::make_index_sequence<kMixedShapes>{})};
constexpr std::array<CallShape, kRealShapes> kReals[2] = {
    RealShapes<double>(std::make_index_sequence<kRealShapes>{}),
    RealShapes<const char*>(std::make_index_sequence<kRealShapes>{})};

// --- Libraries -----------------------------------------------------------------------------------

// Where a library name is looked for: the save area, the bundle, else the
// executable's folder; the handle of an entry already opened under the same
// path is used again.
void* LoadLibrary(const char* name, char path[kPathSize])
{
    if (LoadSave_SaveFileExists(name))
        LoadSave_MapToSaveArea(path, kPathSize, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_MapToBundle(path, kPathSize, name);
    else
        snprintf(path, kPathSize, "%s/%s", Mac_GetExecutableDirectory(), name);

    // Newest entries come first, so the latest definition under this path decides. A live handle
    // is shared and the library is opened once per path; a freed one stops the search so dlopen
    // runs again.
    for (int i = g_used - 1; i >= 0; --i) {
        if (strcmp(g_functions[i]->path, path) != 0) continue;
        if (g_functions[i]->handle) return g_functions[i]->handle;
        break;
    }
    void* handle = dlopen(path, RTLD_LAZY);
    if (!handle) {
        const char* reason = dlerror();
        gMainConsole->Output("error trying to load %s - %s\n", path, reason ? reason : "");
    }
    return handle;
}

using PostMapCallback = int (*)(int, int);
using CreateMapCallback = int (*)(int, ...);
using AddRealCallback = bool (*)(int, const char*, double);
using AddStringCallback = bool (*)(int, const char*, const char*);
using RegisterCallbacksFn = void (*)(PostMapCallback, CreateMapCallback, AddRealCallback, AddStringCallback);

}  // namespace

int ExternalDefine(const char* library, const char* symbol, int convention, int argc, const int32_t* textFlags,
                   int resultIsText)
{
    // Text arguments are only allowed up to 4 arguments because only the mixed shapes have text
    // slots.
    if (argc > EXTERNAL_MAX_ARGUMENTS) return -1;
    if (argc > EXTERNAL_MAX_MIXED_ARGUMENTS && textFlags)
        for (int i = 0; i < argc; ++i)
            if (textFlags[i]) return -1;
    // A definition without a library or symbol name has nothing to open.
    if (!library || !symbol) return -1;

    char path[kPathSize];
    void* handle = LoadLibrary(library, path);
    if (!handle) {
        // Fallback names: for "foo.dll" the base is "foo", tried as "foo.so" and then "libfoo.so";
        // for "a.b.c" the base is "a.b".
        const char* dot = strrchr(library, '.');
        if (!dot) return -1;
        char base[kPathSize];
        snprintf(base, sizeof base, "%.*s", int(dot - library), library);
        for (const char* pattern : {"%s.so", "lib%s.so"}) {
            // The extra room holds the "lib" prefix and the ".so" suffix around the base.
            char name[kPathSize + 8];
            snprintf(name, sizeof name, pattern, base);
            handle = LoadLibrary(name, path);
            if (handle) break;
        }
        if (!handle) return -1;
    }

    void* address = dlsym(handle, symbol);
    if (!address) return -1;

    // Whenever the table is full, it grows to five slots past the current count.
    if (g_used >= g_capacity) {
        g_capacity = g_used + 5;
        MEM_RESIZE(&g_functions, size_t(g_capacity) * sizeof(ExternalFunction*));
    }
    auto* f = static_cast<ExternalFunction*>(MEM_ALLOC(sizeof(ExternalFunction), true));
    f->path = String_Duplicate(path);
    f->handle = handle;
    f->symbol = String_Duplicate(symbol);
    f->entry = reinterpret_cast<EntryPoint>(address);
    // The index is taken only after every lookup has succeeded, so a failed definition uses up no
    // index.
    int index = g_used++;
    g_functions[index] = f;
    f->convention = convention;
    f->argc = argc;
    for (int i = 0; i < argc && textFlags; ++i) f->textFlags[i] = textFlags[i];
    f->resultIsText = resultIsText;

    // Any symbol whose name merely contains this text is treated as the registration hook, and it
    // is called on every such definition.
    if (strstr(symbol, "RegisterCallbacks"))
        reinterpret_cast<RegisterCallbacksFn>(f->entry)(AsyncEvent_PostMap, DsMap_CreateFromEntries,
                                                        DsMap_AddKeyReal, DsMap_AddKeyString);
    return index;
}

void ExternalCall(int index, int argc, const RValue* args, RValue* result)
{
    // Set first so every early return leaves real 0.
    RValue_SetReal(result, 0.0);
    if (index < 0 || index >= g_used || argc < 0) return;
    const ExternalFunction* f = g_functions[index];
    if (argc != f->argc || !f->handle) return;

    // Only the first argc places are read by the call shape.
    Marshalled m;
    unsigned mask = 0;
    for (int i = 0; i < argc; ++i) {
        const RValue& a = args[i];
        // The raw 8 payload bytes become the real argument whatever the value's kind; the text
        // slot is filled separately, so a shape can take either one.
        memcpy(&m.reals[i], &a.v64, sizeof(double));
        if (a.kind == VALUE_PTR)
            m.texts[i] = static_cast<const char*>(a.ptr);
        else if ((a.kind & KIND_MASK) == VALUE_STRING)
            m.texts[i] = a.pRefString ? a.pRefString->m_pString : nullptr;
        else
            m.texts[i] = nullptr;
        if (f->textFlags[i]) mask |= 1u << i;
    }
    // Marshalling happens before this check, but with external calls switched off nothing native
    // runs and the result stays real 0.
    if (g_ExternalCallsOff) return;

    NativeResult native{0.0, nullptr};
    const int text = f->resultIsText ? 1 : 0;
    // Example: argc 2 with mask 2 selects mixed shape 3 + 2 = 5; argc 7 selects real shape 2.
    if (argc <= EXTERNAL_MAX_MIXED_ARGUMENTS)
        kMixed[text][(1u << argc) - 1 + mask](f->entry, m, &native);
    else
        kReals[text][size_t(argc - EXTERNAL_MAX_MIXED_ARGUMENTS - 1)](f->entry, m, &native);

    if (text)
        RValue_SetString(result, native.text);
    else
        result->val = native.real;
}

void External_Free(const char* path)
{
    if (!path) return;
    bool closed = false;
    for (int i = 0; i < g_used; ++i) {
        ExternalFunction* f = g_functions[i];
        if (!f->handle || strcmp(f->path, path) != 0) continue;
        // Entries defined under one path share the handle LoadLibrary returned, so it is closed
        // only once. Every matching entry is then nulled, so ExternalCall refuses it and
        // LoadLibrary opens the library anew.
        if (!closed) dlclose(f->handle);
        closed = true;
        f->handle = nullptr;
    }
}

int External_GetCount() { return g_used; }

const char* External_GetPath(int index) { return index >= 0 && index < g_used ? g_functions[index]->path : nullptr; }

void External_FreeAll()
{
    for (int i = 0; i < g_used; ++i) {
        Memory_Free(g_functions[i]->path);
        Memory_Free(g_functions[i]->symbol);
        MEM_FREE(g_functions[i]);
    }
    MEM_FREE(g_functions);
    g_functions = nullptr;
    g_used = g_capacity = 0;
}
