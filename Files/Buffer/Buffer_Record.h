#pragma once
// Records of typed values in a buffer (saved games, saved rooms and
// instances, serialised values).  Every value goes through the buffer's own
// typed write or read at its position, so the buffer's alignment applies;
// numbers travel as reals converted by the buffer type.

#include <cstdint>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Platform/MemoryManager.h"

inline void BufferRecord_Write(IBuffer* b, int32_t type, double d)
{
    RValue v = RValue_MakeReal(d);
    b->Write(type, &v);
}

inline void BufferRecord_WriteS32(IBuffer* b, int32_t n) { BufferRecord_Write(b, eBuffer_S32, double(n)); }

// The next value of an integer buffer type as an int32; false (nothing
// stored) when the buffer has none left.
inline bool BufferRecord_ReadInt32(IBuffer* b, int32_t type, int32_t* out)
{
    RValue v = RValue_MakeReal(0.0);
    if (b->Read(type, &v) != 0) return false;
    *out = Real_TruncInt32(v.val);
    return true;
}

inline bool BufferRecord_ReadS32(IBuffer* b, int32_t* out) { return BufferRecord_ReadInt32(b, eBuffer_S32, out); }

struct BufferRecordWriter {
    IBuffer* b;

    void S32(int32_t n) { BufferRecord_WriteS32(b, n); }
    void U32(uint32_t n) { BufferRecord_Write(b, eBuffer_U32, double(n)); }
    void F32(float f) { BufferRecord_Write(b, eBuffer_F32, double(f)); }
    void F64(double d) { BufferRecord_Write(b, eBuffer_F64, d); }
    void Bool(bool f) { S32(f ? 1 : 0); }
    // A null text is written as an empty one.
    void Text(const char* text) { b->WriteString(text ? text : ""); }
};

// Typed reads that remember a failure: once a read fails nothing more is
// read, every later value reads as 0 (a text as null) and the record is
// refused at its end.
struct BufferRecordReader {
    IBuffer* b;
    bool ok = true;

    double Read(int32_t type)
    {
        RValue v = RValue_MakeReal(0.0);
        if (!ok || b->Read(type, &v) != 0) {
            ok = false;
            return 0.0;
        }
        return v.val;
    }
    int32_t S32() { return Real_TruncInt32(Read(eBuffer_S32)); }
    uint32_t U32() { return uint32_t(Real_TruncInt64(Read(eBuffer_U32))); }
    float F32() { return float(Read(eBuffer_F32)); }
    double F64() { return Read(eBuffer_F64); }
    bool Bool() { return S32() != 0; }
    // An owned copy of the next text (a memory-manager block).
    char* Text()
    {
        if (!ok) return nullptr;
        char* text = b->ReadString();
        if (!text) ok = false;
        return text;
    }
    // The same, but null for an empty text.
    char* TextOrNull()
    {
        char* text = Text();
        if (text && !*text) {
            MEM_FREE(text);
            return nullptr;
        }
        return text;
    }
    // A count of records of at least `recordBytes` each that the bytes left
    // can hold.
    bool Count(int32_t* out, int64_t recordBytes)
    {
        int32_t n = S32();
        if (!ok) return false;
        int64_t left = int64_t(b->m_Size) - b->m_Position;
        if (n < 0 || int64_t(n) * recordBytes > left) {
            ok = false;
            return false;
        }
        *out = n;
        return true;
    }
};
