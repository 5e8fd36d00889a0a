#include "Files/Function/Function_Kesh.h"

// Stand-in until the platform services land: no platform constants yet.
void Kesh_Functions_Constants() {}

// Stand-in until the platform services land: the six variables are
// registered in their order (their ids are fixed) with getters that give the
// real 0.
namespace {
bool StandInGet(RValue* out)
{
    out->kind = VALUE_REAL;
    out->flags = 0;
    out->val = 0.0;
    return true;
}
}  // namespace

#define STAND_IN_RO(name, Fn) \
    bool GV_##Fn(CInstance*, int32_t, RValue* out) { return StandInGet(out); }
#define STAND_IN_RW(name, Fn)
VARIABLE_BUILTIN_PLATFORM_LIST(STAND_IN_RW, STAND_IN_RO)

#define REGISTER_RO(name, Fn) Variable_BuiltIn_Add(name, GV_##Fn, nullptr);
void Kesh_Functions_Variables() { VARIABLE_BUILTIN_PLATFORM_LIST(STAND_IN_RW, REGISTER_RO) }

// Stand-in until the platform services land.
void Kesh_Functions_Tick() {}
