#pragma once
// The plain loop's view of a prepared code buffer: one record per instruction
// (plus one for the end of the code) saying which path the loop takes for it.
//
// Most instructions go the general way: the loop hands the prepared handler
// the word, the stack pointer, the operand and the run, exactly as the
// handler tables say.  The commonest ones (constant pushes, pushes and stores
// of local, self and global variables, add, subtract, multiply and compare on
// reals and int32s, the branches, a comparison followed by its branch) get a
// path of their own inside the loop, worked out once here from what the
// preparation found: their operands decoded, their branch targets resolved to
// instruction numbers.  Each such path checks at run time only what the
// bytecode cannot settle (the kinds of the values it meets, the space left on
// the stack) and, whenever the case is not the plain one it handles, takes
// the general way instead, so every result, message and error stays the
// handler's.

#include <cstdint>

#include "Files/Code/VM_Buffer.h"

enum VMFastOp : uint8_t {
    VMF_HANDLER,   // the prepared handler
    VMF_END,       // the record past the last instruction

    VMF_PUSH_CONST,  // an 8-byte item: `k`
    VMF_PUSH_LOC,    // DoPushLoc: local slot `a`
    VMF_PUSH_GLB,    // DoPushGlb: global slot `a`
    VMF_PUSH_LOCAL,  // DoPush of a local, self or global variable, slot `a`
    VMF_PUSH_SELF,
    VMF_PUSH_GLOBAL,
    VMF_POP_LOC,     // DoPopLocal of a whole slot `a`
    VMF_POP_LOCAL,   // DoPop of a value of type `t` into a local, self or global slot `a`
    VMF_POP_SELF,
    VMF_POP_GLOBAL,
    VMF_POPZ,        // DoPopNull of an 8-byte item
    VMF_POPZ_VAR,    // DoPopNull of a value
    VMF_DUP,         // DoDup of the top 8-byte item
    VMF_CONV_I_V,    // DoConvInt32ToVar

    VMF_B,   // branches to `target`
    VMF_BT,
    VMF_BF,

    // Arithmetic and comparison by operand pair (left, right): V a value
    // holding a real, D a real item, I an int32 item.
    VMF_ADD_VV, VMF_ADD_VI, VMF_ADD_VD, VMF_ADD_DD, VMF_ADD_II,
    VMF_SUB_VV, VMF_SUB_VI, VMF_SUB_VD, VMF_SUB_DD, VMF_SUB_II,
    VMF_MUL_VV, VMF_MUL_VI, VMF_MUL_VD, VMF_MUL_DD, VMF_MUL_II,
    // A comparison: its bool is pushed.
    VMF_SET_VV, VMF_SET_VI, VMF_SET_VD, VMF_SET_DD, VMF_SET_II,
    // A comparison followed by DoBT or DoBF: goes to `target` when the
    // branch would be taken (`mask` says when), else past the branch, with
    // nothing pushed.
    VMF_SETB_VV, VMF_SETB_VI, VMF_SETB_VD, VMF_SETB_DD, VMF_SETB_II,

    VMF_COUNT
};

struct VMFastInstr {
    uint8_t op;     // VMFastOp
    uint8_t mask;   // comparisons: bit (ge * 2 + gt) is the result for those two tests
    uint8_t t;      // stores: the value's type code
    uint8_t pad;
    int32_t pc;     // the instruction's offset (the end record: the end of the code)
    union {
        int64_t k;                   // a constant's stack slot
        int32_t a;                   // a slot number
        const VMFastInstr* target;   // where a branch goes
    };
};
static_assert(sizeof(VMFastInstr) == 16, "one record per instruction, 16 bytes");

// Builds the buffer's records (called by VM_PrepareBuffer once the handler
// and index tables exist).
void VM_BuildFastTable(VMBuffer* buffer);
