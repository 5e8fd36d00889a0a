/*
 * Wraps RValue in a move-only Value that releases itself, calls a builtin routine as the call
 * bridge does while capturing what it prints, and reads or writes an IBuffer's raw bytes and typed
 * values. Byte helpers index m_pData directly, so callers keep from + count within m_Size.
 */
#pragma once
// Small helpers shared by the buffer tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace buffertest {

// A value that releases itself.
struct Value {
    RValue v;
    Value() : v(RValue_MakeUndefined()) {}
    explicit Value(double d) : v(RValue_MakeReal(d)) {}
    explicit Value(const char* text) : v(RValue_MakeUndefined()) { RValue_SetString(&v, text); }
    static Value Int64(int64_t i)
    {
        Value x;
        RValue_SetInt64(&x.v, i);
        return x;
    }
    // Copying is deleted because both copies would release the same value in their destructors.
    Value(const Value&) = delete;
    // The source is reset to undefined so that its destructor releases nothing a second time.
    Value(Value&& o) noexcept : v(o.v) { o.v = RValue_MakeUndefined(); }
    ~Value() { RValue_Release(&v); }
    RValue* p() { return &v; }
    // kind is masked with KIND_MASK before it is compared with the VALUE_* constants.
    uint32_t Kind() const { return v.kind & KIND_MASK; }
    std::string Text() const
    {
        if (Kind() != VALUE_STRING) return "<not a string>";
        // A string value without string data reads as empty.
        return v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
    }
};

// Calls a routine with the given arguments as the call bridge does (the
// result starts undefined); what it printed goes to *output.
inline Value CallRoutine(BuiltinRoutine routine, const std::vector<Value>& args, std::string* output)
{
    // The RValues are copied field by field into a plain array; the Values in args keep ownership
    // and release them.
    std::vector<RValue> raw;
    for (auto& a : args) raw.push_back(a.v);
    Value result;
    testing::internal::CaptureStdout();
    routine(result.p(), nullptr, nullptr, int(raw.size()), raw.data());
    *output = testing::internal::GetCapturedStdout();
    return result;
}

inline std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from = 0, int32_t count = -1)
{
    // A negative count means up to the end: from 2 in a 5-byte buffer gives 3 bytes.
    if (count < 0) count = b.m_Size - from;
    return std::vector<uint8_t>(b.m_pData + from, b.m_pData + from + count);
}

inline void SetBytes(IBuffer& b, std::initializer_list<uint8_t> bytes, int32_t at = 0)
{
    for (uint8_t x : bytes) b.m_pData[at++] = x;
}

inline int WriteReal(IBuffer& b, int32_t type, double d)
{
    RValue v = RValue_MakeReal(d);
    return b.Write(type, &v);
}

inline double ReadReal(IBuffer& b, int32_t type, int* rc = nullptr)
{
    Value r;
    int code = b.Read(type, r.p());
    if (rc) *rc = code;
    // Returns the real field whatever kind Read left; rc, if given, receives Read's return code.
    return r.v.val;
}

}  // namespace buffertest
