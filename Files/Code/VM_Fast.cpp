#include "Files/Code/VM_Fast.h"

#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Operators.h"
#include "Files/Code/VM_Variables.h"
#include "Platform/MemoryManager.h"

namespace {

// The comparison kinds 1 to 6 as a table over (d >= -e, d > e) for reals and
// (l >= r, l > r) for integers, indexed ge * 2 + gt: every kind is a function
// of those two tests, NaN making both false.
constexpr uint8_t kCompareMask[7] = {
    0x0,  // 0: no comparison, the result is 0
    0x3,  // <   !ge
    0x5,  // <=  !gt
    0x4,  // ==  ge and not gt
    0xB,  // !=  not (ge and not gt)
    0xC,  // >=  ge
    0xA,  // >   gt
};

// The operand pair (left, right) of an operator: 0 VV, 1 VI, 2 VD, 3 DD,
// 4 II; -1 for the others.
int PairIndex(uint32_t word)
{
    switch ((word >> 16) & 0xFF) {
    case 0x55:
        return 0;
    case 0x52:
        return 1;
    case 0x50:
        return 2;
    case 0x00:
        return 3;
    case 0x22:
        return 4;
    default:
        return -1;
    }
}

// The instruction number a branch at `offset` lands on when that is an
// instruction start before the end, else -1 (the handler reports a bad
// target, and a branch to the end goes the general way).
int32_t BranchTarget(const VMBuffer* b, int32_t offset, uint32_t word)
{
    int64_t target = int64_t(offset) + 4 * int64_t(VM_BranchOffset(word));
    if (target < 0 || target >= b->m_runSize) return -1;
    int32_t index = b->m_pIndexes[target / 4];
    if (target > 0 && index == 0) return -1;  // inside an operand
    return index;
}

// The slot of a user variable id (ids below the first user id have none).
inline bool UserSlot(uint32_t ref, int32_t* slot)
{
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    if (id < VARIABLE_ID_USER) return false;
    *slot = id - VARIABLE_ID_USER;
    return true;
}

// A variable reference that names the whole value of a variable by an
// immediate target: no array index, no target on the stack, no instance id.
inline bool PlainReference(uint32_t ref)
{
    return (ref & (VM_VARREF_NO_INDEX | VM_VARREF_IMMEDIATE_TARGET | VM_VARREF_INSTANCE_ID)) ==
           (VM_VARREF_NO_INDEX | VM_VARREF_IMMEDIATE_TARGET);
}

// The record of one instruction, the path of its own or VMF_HANDLER.
void Choose(const VMBuffer* b, const VMFastInstr* table, int32_t index, int32_t offset, VMFastInstr& r)
{
    const uint8_t* at = b->m_pCode + offset;
    const uint32_t w = VM_ReadWord(at);
    const uint8_t* operand = at + 4;
    const bool hasOperand = (w & VM_OPERAND_FLAG) != 0;
    const VMHandler handler = b->m_pHandlers[index];
    const uint32_t t1 = VM_T1(w), t2 = VM_T2(w);
    uint32_t ref = 0;
    if (hasOperand) ref = VM_ReadWord(operand);
    int32_t slot = 0;

    if (VM_IsBreakWord(w)) return;
    switch (VM_Opcode(w)) {
    case VMOP_PUSH:
        if (handler != DoPush) return;
        switch (t1) {
        case VMT_REAL:
        case VMT_INT64:
            if (!hasOperand) return;
            r.k = VM_Load<int64_t>(operand);
            r.op = VMF_PUSH_CONST;
            return;
        case VMT_FLOAT:
        case VMT_INT32:
        case VMT_BOOL:
            if (!hasOperand) return;
            r.k = int64_t(uint64_t(VM_Load<uint32_t>(operand)));
            r.op = VMF_PUSH_CONST;
            return;
        case VMT_INT16:
            r.k = int64_t(uint64_t(uint32_t(VM_Immediate(w))));
            r.op = VMF_PUSH_CONST;
            return;
        case VMT_VAR:
            if (!hasOperand || !PlainReference(ref) || !UserSlot(ref, &slot)) return;
            r.a = slot;
            switch (VM_Immediate(w)) {
            case VM_TARGET_LOCAL:
                r.op = VMF_PUSH_LOCAL;
                return;
            case VM_TARGET_SELF:
                r.op = VMF_PUSH_SELF;
                return;
            case VM_TARGET_GLOBAL:
                r.op = VMF_PUSH_GLOBAL;
                return;
            default:
                return;
            }
        default:
            return;
        }
    case VMOP_PUSHLOC:
    case VMOP_PUSHGLB:
        if (!hasOperand || !UserSlot(ref, &slot)) return;
        if (handler != (VM_Opcode(w) == VMOP_PUSHLOC ? DoPushLoc : DoPushGlb)) return;
        r.a = slot;
        r.op = VM_Opcode(w) == VMOP_PUSHLOC ? VMF_PUSH_LOC : VMF_PUSH_GLB;
        return;
    case VMOP_PUSHI:
        if (handler != DoPushI) return;
        r.k = int64_t(uint64_t(uint32_t(VM_Immediate(w))));
        r.op = VMF_PUSH_CONST;
        return;
    case VMOP_POP:
        if (!hasOperand || !PlainReference(ref) || !UserSlot(ref, &slot)) return;
        r.a = slot;
        if (handler == DoPopLocal) {
            r.op = VMF_POP_LOC;
            return;
        }
        if (handler != DoPop || (t1 != VMT_INT32 && t1 != VMT_VAR)) return;
        if (t2 != VMT_REAL && t2 != VMT_INT32 && t2 != VMT_VAR) return;
        if (ref & VM_VARREF_CLEAR_CONFIGURABLE) return;
        r.t = uint8_t(t2);
        switch (VM_Immediate(w)) {
        case VM_TARGET_LOCAL:
            r.op = VMF_POP_LOCAL;
            return;
        case VM_TARGET_SELF:
            r.op = VMF_POP_SELF;
            return;
        case VM_TARGET_GLOBAL:
            r.op = VMF_POP_GLOBAL;
            return;
        default:
            return;
        }
    case VMOP_DUP:
        // One item of 8 bytes from the top: the count and depth fields are 0.
        if (handler == DoDup && ((w >> 16) & 0xFF) <= VMT_BOOL && (w & 0xFFFF) == 0) r.op = VMF_DUP;
        return;
    case VMOP_CONV:
        if (handler == DoConvInt32ToVar) r.op = VMF_CONV_I_V;
        return;
    case VMOP_POPNULL:
    case VMOP_POPNULL_BREAK:
        if (handler != DoPopNull) return;
        if (t1 <= VMT_BOOL) r.op = VMF_POPZ;
        if (t1 == VMT_VAR) r.op = VMF_POPZ_VAR;
        return;
    case VMOP_B:
    case VMOP_BT:
    case VMOP_BF: {
        VMHandler expect = VM_Opcode(w) == VMOP_B ? DoB : VM_Opcode(w) == VMOP_BT ? DoBT : DoBF;
        int32_t target = BranchTarget(b, offset, w);
        if (handler != expect || target < 0) return;
        r.target = table + target;
        r.op = uint8_t(VM_Opcode(w) == VMOP_B ? VMF_B : VM_Opcode(w) == VMOP_BT ? VMF_BT : VMF_BF);
        return;
    }
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_MUL: {
        // The native path only: addition's modes 1 and 2 and the others'
        // mode 1 follow the script object model.
        uint32_t mode = VM_Kind(w);
        if (mode == 1 || (VM_Opcode(w) == VMOP_ADD && mode == 2)) return;
        int pair = PairIndex(w);
        VMHandler expect = VM_Opcode(w) == VMOP_ADD ? DoAdd : VM_Opcode(w) == VMOP_SUB ? DoSub : DoMul;
        if (pair < 0 || handler != expect) return;
        int first = VM_Opcode(w) == VMOP_ADD ? VMF_ADD_VV : VM_Opcode(w) == VMOP_SUB ? VMF_SUB_VV : VMF_MUL_VV;
        r.op = uint8_t(first + pair);
        return;
    }
    case VMOP_SET: {
        uint32_t kind = VM_Kind(w);
        int pair = PairIndex(w);
        if (kind > 6 || pair < 0 || handler != DoSet) return;
        r.mask = kCompareMask[kind];
        r.op = uint8_t(VMF_SET_VV + pair);
        // Followed by its branch: the two run as one.
        if (index + 1 < b->m_instructionCount) {
            int32_t next = offset + VM_InstructionSize(w);
            uint32_t nw = VM_ReadWord(b->m_pCode + next);
            VMHandler nh = b->m_pHandlers[index + 1];
            int32_t target = BranchTarget(b, next, nw);
            bool bt = VM_Opcode(nw) == VMOP_BT && nh == DoBT;
            bool bf = VM_Opcode(nw) == VMOP_BF && nh == DoBF;
            if (!VM_IsBreakWord(nw) && (bt || bf) && target >= 0) {
                // The mask says "branch": the result itself, or its negation.
                r.target = table + target;
                if (bf) r.mask = uint8_t(~r.mask & 0xF);
                r.op = uint8_t(VMF_SETB_VV + pair);
            }
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace

void VM_BuildFastTable(VMBuffer* b)
{
    const int32_t count = b->m_instructionCount;
    VMFastInstr* table = static_cast<VMFastInstr*>(MEM_ALLOC(sizeof(VMFastInstr) * (size_t(count) + 1), true));
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        VMFastInstr& r = table[i];
        r.op = VMF_HANDLER;
        r.pc = offset;
        Choose(b, table, i, offset, r);
        offset += VM_InstructionSize(VM_ReadWord(b->m_pCode + offset));
    }
    table[count].op = VMF_END;
    table[count].pc = b->m_runSize;
    b->m_pFast = table;
}
