#include "Files/Variable/Variable_Global.h"

// Stand-in until the global built-in variables land: every getter gives the
// real 0 and every setter accepts the value and keeps nothing.  A name that
// shares another's accessors (RW_SHARED) defines nothing of its own.
namespace {
bool StandInGet(RValue* out)
{
    out->kind = VALUE_REAL;
    out->flags = 0;
    out->val = 0.0;
    return true;
}
}  // namespace

#define STAND_IN_RW(name, Fn)                                                          \
    bool GV_##Fn(CInstance*, int32_t, RValue* out) { return StandInGet(out); }         \
    bool SV_##Fn(CInstance*, int32_t, RValue*) { return true; }
#define STAND_IN_RO(name, Fn) \
    bool GV_##Fn(CInstance*, int32_t, RValue* out) { return StandInGet(out); }
#define STAND_IN_SHARED(name, Fn)

VARIABLE_BUILTIN_GLOBAL_LIST(STAND_IN_RW, STAND_IN_RO, STAND_IN_SHARED)
