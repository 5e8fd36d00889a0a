#pragma once
// What the routines of the resource, misc and action groups share: the
// built-in signature with every parameter optional to use, and short
// argument readers and result writers.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// A built-in routine of the one signature; a routine need not use all of it.
#define BUILTIN(Name)                                                                                       \
    static void Name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self,                    \
                     [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* argv)

namespace BuiltinArgs {

inline int32_t I(const RValue* a, int i) { return Argument_GetInt32(a, i); }
inline float F(const RValue* a, int i) { return Argument_GetFloat(a, i); }
inline bool B(const RValue* a, int i) { return Argument_GetBool(a, i); }
// A flag read as an integer: true above 0.
inline bool Positive(const RValue* a, int i) { return Argument_GetInt32(a, i) > 0; }
inline const char* S(const RValue* a, int i) { return Argument_GetString(a, i); }

inline void SetReal(RValue* result, double v) { RValue_SetReal(result, v); }
inline void SetBool(RValue* result, bool b) { RValue_SetReal(result, b ? 1.0 : 0.0); }

}  // namespace BuiltinArgs

// One entry of a group's registration table, and the table registered in
// its order.
struct BuiltinRegistration {
    const char* name;
    BuiltinRoutine routine;
    int argc;
};
template <size_t N>
void Builtin_RegisterAll(const BuiltinRegistration (&table)[N])
{
    for (const BuiltinRegistration& r : table) Code_Function_Add(r.name, r.routine, r.argc);
}
