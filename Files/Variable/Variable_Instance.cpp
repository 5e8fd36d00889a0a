#include "Files/Variable/Variable_Instance.h"

// Stand-in until the instance built-in variables land: every getter gives the
// real 0 and every setter accepts the value and keeps nothing.  Each accessor
// already has its own name, so the registry's order and the shared pairs stay
// as they are when the real ones replace these.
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

VARIABLE_BUILTIN_INSTANCE_LIST(STAND_IN_RW, STAND_IN_RO)
