#include "game/support/Game_Support.h"

#include "Files/Function/Function_Maths.h"
#include "Files/Support/DS_Values.h"

namespace {

// Where a failed access writes, so that a game that goes on after the error
// (errors ignored) touches no real variable.  Emptied before it is handed out.
RValue* Scratch()
{
    static RValue s_scratch = RValue_MakeUndefined();
    RValue_Release(&s_scratch);
    return &s_scratch;
}

const char* NameOf(const LinkNameRecord& var) { return var.name ? var.name : "<unnamed>"; }

// The instance that self, other or global stand for; null for any other target.
CInstance* Direct(const CGameCode& code, int32_t target)
{
    switch (target) {
    case TARGET_SELF:
        return code.self;
    case TARGET_OTHER:
        return code.other;
    case TARGET_GLOBAL:
        return g_pGlobal;
    default:
        return nullptr;
    }
}

bool IsDirect(int32_t target) { return target == TARGET_SELF || target == TARGET_OTHER || target == TARGET_GLOBAL; }

}  // namespace

RValue* Game_NotGameVariable(const LinkNameRecord& var)
{
    ScriptError("Variable %s is not a game variable (id %d)", NameOf(var), var.id);
    return Scratch();
}

RValue* Game_NoInstance(const LinkNameRecord& var)
{
    ScriptError("Variable %s read or written without an instance", NameOf(var));
    return Scratch();
}

RValue* Game_MissingArgument() { return Scratch(); }

int32_t Game_Target(const RValue& v) { return RValue_ToInt32(&v); }

int Game_Compare(const RValue& a, const RValue& b) { return CompareValues(&a, &b, Math_GetEpsilon()); }

CValue CGameCode::Var(int32_t target, const LinkNameRecord& var) const
{
    if (IsDirect(target)) return CValue(Slot(Direct(*this, target), var));
    CValue out;
    int32_t slot = var.id - VARIABLE_ID_USER;
    if (slot < 0) {
        Game_NotGameVariable(var);
        return out;
    }
    // No instance: the result stays undefined (it reads as 0).
    Variable_GetSlotById(target, slot, ARRAY_INDEX_NONE, out.Get());
    return out;
}

void CGameCode::SetVar(int32_t target, const LinkNameRecord& var, const CValue& value) const
{
    if (IsDirect(target)) {
        Slot(Direct(*this, target), var) = value;
        return;
    }
    int32_t slot = var.id - VARIABLE_ID_USER;
    if (slot < 0) {
        Game_NotGameVariable(var);
        return;
    }
    // No instance: nothing is written.
    Variable_SetSlotById(target, slot, ARRAY_INDEX_NONE, const_cast<RValue*>(value.Get()));
}

CValue CGameCode::BuiltinOf(int32_t target, const LinkNameRecord& var, int32_t index) const
{
    CValue out;
    if (IsDirect(target)) {
        // Global built-ins read alike from any instance.
        CInstance* instance = target == TARGET_OTHER ? other : self;
        if (instance) Variable_GetValue(instance, var.id, index, out.Get());
        return out;
    }
    Access_ClearFlags();
    Variable_GetValueById(target, var.id, index, out.Get());
    return out;
}

void CGameCode::SetBuiltinOf(int32_t target, const LinkNameRecord& var, const CValue& value, int32_t index) const
{
    RValue* v = const_cast<RValue*>(value.Get());
    if (IsDirect(target)) {
        CInstance* instance = target == TARGET_OTHER ? other : self;
        if (instance) Variable_SetValue(instance, var.id, index, v);
        return;
    }
    Variable_SetValueById(target, var.id, index, v);
}
