// The external library built-ins: external_define and its numbered forms,
// external_call and its numbered forms, and external_free, over the external
// function table (Files/Extension/Extension_External.h).

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Misc.h"


using namespace BuiltinArgs;

namespace {

// Type code of a text argument or result.
constexpr int32_t kTypeText = 1;
// external_define's fixed arguments before the argument types.
constexpr int kDefineFixed = 5;

// Every failure path in this file reports without stopping and leaves -1, the same value as a
// failed definition.
void Fail(RValue* result, const char* message)
{
    Error_Report(message, false);
    RValue_SetReal(result, -1.0);
}

// Defines the function; the id, or -1 after "Error defining an external
// function.".
void Define(RValue* result, const RValue* a, int32_t convention, int32_t count, const int32_t* types,
            int32_t resultType)
{
    // The array has one slot beyond the maximum and is zeroed, so slots past count stay 0. A type
    // code becomes flag 1 only when it equals kTypeText, and any other code gives 0.
    int32_t flags[EXTERNAL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < count; ++i) flags[i] = types[i] == kTypeText ? 1 : 0;
    int id = ExternalDefine(Argument_GetString(a, 0), Argument_GetString(a, 1), convention, count, flags,
                            resultType == kTypeText ? 1 : 0);
    // ExternalDefine signals failure with -1; any other value is the id handed back to the script.
    if (id == -1) {
        Fail(result, "Error defining an external function.");
        return;
    }
    RValue_SetReal(result, id);
}

}  // namespace

// external_define (library, function, call type, result type, n, type 1 ... type n).
BUILTIN(F_ExternalDefine)
{
    // This check comes before index 4 is read, since with fewer than five arguments that index
    // would not be among those passed.
    if (argc < kDefineFixed) {
        Fail(result, "Wrong number of arguments to external_define()");
        return;
    }
    int32_t n = Argument_GetInt32(argv, 4);
    // For example, external_define(lib, fn, 0, 0, 2, 0, 1) has argc 7 and n 2, and 7 - 5 = 2
    // passes. Since argc is at least 5 here, a negative n can never match.
    if (argc - kDefineFixed != n) {
        Fail(result, "Wrong number of arguments to external_define()");
        return;
    }
    if (n > EXTERNAL_MAX_ARGUMENTS) {
        Fail(result, "DLL functions can have at most 16 arguments");
        return;
    }
    int32_t types[EXTERNAL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < n; ++i) types[i] = Argument_GetInt32(argv, kDefineFixed + i);
    // Above EXTERNAL_MAX_MIXED_ARGUMENTS every type code must be 0, so any non-zero code is
    // refused, not only the text code.
    if (n > EXTERNAL_MAX_MIXED_ARGUMENTS)
        for (int32_t i = 0; i < n; ++i)
            if (types[i] != 0) {
                Fail(result, "DLL functions with more than 4 arguments cannot have string arguments");
                return;
            }
    // Index 2 is the call type, passed as the convention, and index 3 is the result type.
    Define(result, argv, Argument_GetInt32(argv, 2), n, types, Argument_GetInt32(argv, 3));
}

// external_define0 ... external_define4: library, function, one type per
// argument, result type.
template <int N>
void DefineMixed(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // GameArgs<N + 3> covers the library, the function, the N types and the result type; the
    // calling convention is fixed at 0.
    GameArgs<N + 3> a(argc, argv);
    // The array has at least one element, since a zero-length array is not standard C++; with N 0
    // it is never read.
    int32_t types[N > 0 ? N : 1] = {};
    for (int i = 0; i < N; ++i) types[i] = Argument_GetInt32(a, 2 + i);
    Define(result, a, 0, N, types, Argument_GetInt32(a, 2 + N));
}

// external_define5 ... external_define8: library, function, result type;
// every argument a real.
template <int N>
void DefineReal(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> a(argc, argv);
    // All types stay zero, which Define turns into real-valued flags.
    int32_t types[N] = {};
    Define(result, a, 0, N, types, Argument_GetInt32(a, 2));
}

// external_call (id, arguments...): -1 for a negative id; more than 16
// arguments never match a definition.
BUILTIN(F_ExternalCall)
{
    GameArgs<1> a(argc, argv);
    int32_t id = Argument_GetInt32(a, 0);
    if (id < 0) {
        RValue_SetReal(result, -1.0);
        return;
    }
    // An argc of 0 gives a count of 0 rather than -1.
    int count = argc - 1;
    if (count < 0) count = 0;
    // Too many arguments give 0, unlike the -1 returned for a negative id.
    if (count > EXTERNAL_MAX_ARGUMENTS) {
        RValue_SetReal(result, 0.0);
        return;
    }
    ExternalCall(id, count, argv + 1, result);
}

template <int N>
void CallFixed(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // Exactly N arguments after the id are passed whatever argc is, all read through GameArgs<N +
    // 1>.
    GameArgs<N + 1> a(argc, argv);
    const RValue* args = a;
    ExternalCall(Argument_GetInt32(args, 0), N, args + 1, result);
}

BUILTIN(F_ExternalFree)
{
    GameArgs<1> a(argc, argv);
    const char* library = Argument_GetString(a, 0);
    // A null string skips the call.
    if (library) External_Free(library);
}

void Misc_RegisterExternalFunctions()
{
    // The two forms that check argc themselves are registered with -1. The numbered forms have
    // fixed counts: external_define2 takes 5 (library, function, two types, result type) and
    // external_call2 takes 3 (the id plus two arguments).
    Code_Function_Add("external_define", F_ExternalDefine, -1);
    Code_Function_Add("external_call", F_ExternalCall, -1);
    Code_Function_Add("external_free", F_ExternalFree, 1);
    Code_Function_Add("external_define0", DefineMixed<0>, 3);
    Code_Function_Add("external_call0", CallFixed<0>, 1);
    Code_Function_Add("external_define1", DefineMixed<1>, 4);
    Code_Function_Add("external_call1", CallFixed<1>, 2);
    Code_Function_Add("external_define2", DefineMixed<2>, 5);
    Code_Function_Add("external_call2", CallFixed<2>, 3);
    Code_Function_Add("external_define3", DefineMixed<3>, 6);
    Code_Function_Add("external_call3", CallFixed<3>, 4);
    Code_Function_Add("external_define4", DefineMixed<4>, 7);
    Code_Function_Add("external_call4", CallFixed<4>, 5);
    Code_Function_Add("external_define5", DefineReal<5>, 3);
    Code_Function_Add("external_call5", CallFixed<5>, 6);
    Code_Function_Add("external_define6", DefineReal<6>, 3);
    Code_Function_Add("external_call6", CallFixed<6>, 7);
    Code_Function_Add("external_define7", DefineReal<7>, 3);
    Code_Function_Add("external_call7", CallFixed<7>, 8);
    Code_Function_Add("external_define8", DefineReal<8>, 3);
    Code_Function_Add("external_call8", CallFixed<8>, 9);
}
