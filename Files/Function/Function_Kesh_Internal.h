#pragma once
// Shared by the files of the platform-service module: argument readers that
// never read past the values a call was given, and the registrars of each
// file (called by Kesh_Functions_Init).

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// The built-in signature, spelled out once for the routines of the module.
#define KESH_ROUTINE(Name)                                                                              \
    void Name([[maybe_unused]] RValue* result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// A routine may be registered under a name with fewer arguments than it
// reads (a legacy alias) or be called with fewer than registered: a missing
// argument reads as 0 (or no text) instead of whatever lies beyond the
// values given.
inline int32_t Kesh_Int(int argc, RValue* args, int index)
{
    return index < argc ? Argument_GetInt32(args, index) : 0;
}
inline float Kesh_Float(int argc, RValue* args, int index)
{
    return index < argc ? Argument_GetFloat(args, index) : 0.0f;
}
inline double Kesh_Real(int argc, RValue* args, int index)
{
    return index < argc ? Argument_GetReal(args, index) : 0.0;
}
inline const char* Kesh_String(int argc, RValue* args, int index)
{
    return index < argc ? Argument_GetString(args, index) : nullptr;
}
inline bool Kesh_IsString(int argc, const RValue* args, int index)
{
    return index < argc && (args[index].kind & KIND_MASK) == VALUE_STRING;
}

// One registration: the name, its argument count (-1 any) and its routine.
struct KeshRegistration {
    const char* name;
    int argc;
    BuiltinRoutine routine;
};
template <int N>
inline void Kesh_RegisterAll(const KeshRegistration (&table)[N])
{
    for (const KeshRegistration& r : table) Code_Function_Add(r.name, r.routine, r.argc);
}

void Kesh_RegisterStubFunctions();         // Function_Kesh_Stubs.cpp
void Kesh_RegisterAchievementFunctions();  // Function_Kesh_Achievement.cpp
void Kesh_RegisterDeviceFunctions();       // Function_Kesh_Device.cpp
