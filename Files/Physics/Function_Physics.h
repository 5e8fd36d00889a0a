#pragma once
// What the physics built-ins (rigid-body and soft-body particle ones) share:
// their result setter, argument readers and conversion constants.

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue.h"

namespace PhysicsBuiltin {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
inline const char* const kNoWorld = "The current room does not have a physics world representation";

inline void SetReal(RValue* result, double value)
{
    result->kind = VALUE_REAL;
    result->val = value;
}
inline float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }
inline int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }
inline uint32_t U(const RValue* args, int i) { return Argument_GetUint32(args, i); }
inline bool B(const RValue* args, int i) { return Argument_GetBool(args, i); }

}  // namespace PhysicsBuiltin
