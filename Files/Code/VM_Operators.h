#pragma once
// The operators of the bytecode engine: arithmetic, bitwise, shift, unary,
// conversion and comparison handlers.  Each combines the top items of the
// value stack by the type codes of its instruction word (t1 the top item, the
// right-hand operand; t2 the item below it, the left-hand operand) and leaves
// its result in their place: a 16-byte value when either operand is a
// variable, otherwise an item of the result's type.  A non-zero mode in bits
// 8-11 selects the script object model's rules instead.
//
// Native errors go through VMError with messages naming the handler and the
// operand (":1:" the top item, ":2:" the one below); the run then stops with
// the operands released.  Script-object errors are thrown as script
// exceptions.

#include <cstdint>

#include "Files/Code/VM_Buffer.h"

uint8_t* DoMul(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoDiv(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoRem(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);  // integer division
uint8_t* DoMod(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);  // remainder
uint8_t* DoAdd(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoSub(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);

uint8_t* DoAnd(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoOr(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoXor(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoShl(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoShr(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);  // bit 15: unsigned
uint8_t* DoNeg(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoNot(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);

// Converts the top item from t1 to t2.
uint8_t* DoConv(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
// The pre-resolved form of an int32 to a variable (a real value).
uint8_t* DoConvInt32ToVar(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);

// Compares the two top items by the kind in bits 8-11 and pushes a bool.
uint8_t* DoSet(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);

// The longest string that repetition (DoMul of a count and a string) makes.
constexpr int64_t VM_STRING_REPEAT_LIMIT = 64ll * 1024 * 1024;
