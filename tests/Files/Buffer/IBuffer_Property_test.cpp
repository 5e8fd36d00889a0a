// Random sequences of buffer operations with random (often hostile)
// offsets, sizes, counts, kinds and values.  Half of the buffers live over
// caller memory of exactly their size, so that AddressSanitizer sees any byte
// touched outside them; the others come from the memory manager, whose
// alignment slack around the data must stay zero.  Invariants are checked
// after every operation.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Buffer/BufferTestUtil.h"

using namespace buffertest;

namespace {

// Members are destroyed in reverse order, which would free callerMemory before buffer; the
// destructor resets the buffer first so it never outlives the memory it points into.
struct Subject {
    std::unique_ptr<IBuffer> buffer;
    std::unique_ptr<uint8_t[]> callerMemory;  // exact size; outlives the buffer
    ~Subject() { buffer.reset(); }
};

// All randomness comes from one mt19937 seeded here, so a seed replays the same operations and a
// failure can be reported by seed and step.
class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : rng(seed) {}

    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    // True for the given number of the 100 values 0 to 99.
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Mostly small numbers around the buffer, sometimes the extremes.
    int32_t Offset(int32_t size)
    {
        // One draw in ten each gives INT32_MIN, INT32_MAX or any int32, one in ten lands within 3
        // of the size, and the other six lie between -8 and size + 16.
        switch (Int(0, 9)) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return Int(INT32_MIN, INT32_MAX);
        case 3: return size + Int(-3, 3);
        default: return Int(-8, size + 16);
        }
    }
    // Positions for Seek: never a far position that a grow buffer could
    // legally grow to (that would allocate gigabytes); the limits themselves
    // are covered by the unit tests.
    int32_t Position(int32_t size)
    {
        switch (Int(0, 9)) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        default: return Int(-8, size + 16);
        }
    }
    // Size -1 and INT32_MAX each come one time in ten, other negatives one in ten, and the rest
    // lie between 0 and three times the size plus 4.
    int32_t Size(int32_t size)
    {
        switch (Int(0, 9)) {
        case 0: return -1;
        case 1: return INT32_MAX;
        case 2: return Int(INT32_MIN, -2);
        default: return Int(0, size * 3 + 4);
        }
    }
    std::string Text(int maxLength)
    {
        // Besides the base64 letters and '=', the space, newline and '!' lie outside the alphabet,
        // so decodes also meet padding and early stops.
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n!";
        std::string s;
        int n = Int(0, maxLength);
        // sizeof - 2 is the index of the last character, leaving out the terminating zero.
        for (int i = 0; i < n; ++i) s += alphabet[Int(0, int(sizeof alphabet) - 2)];
        return s;
    }
    Value AnyValue()
    {
        switch (Int(0, 6)) {
        case 0: return Value(Text(300).c_str());
        // Two 32-bit draws make one 64-bit value.
        case 1: return Value::Int64(int64_t(rng()) << 32 | rng());
        case 2: return Value(double(Int(INT32_MIN, INT32_MAX)) * 3.0);
        case 3: return Value(1e300);
        case 4: return Value();  // undefined
        default: return Value(double(Int(-300, 300)));
        }
    }

    std::mt19937 rng;
};

// Sizes include 0 and odd lengths; alignment is a power of two from 1 to 16 four times in five,
// else any number from -4 to 1100, so the constructors also meet invalid alignments.
void MakeSubject(Fuzz& f, Subject& s)
{
    static const int32_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 13, 64, 130, 257};
    int32_t size = sizes[f.Int(0, int(sizeof sizes / sizeof sizes[0]) - 1)];
    int32_t kind = f.Int(0, 4);
    int32_t alignment = f.Chance(20) ? f.Int(-4, 1100) : (1 << f.Int(0, 4));
    s.buffer.reset();
    s.callerMemory.reset();
    if (f.Chance(50)) {
        // A size-0 subject still gets one byte of caller memory, and the 0x5A filling makes it
        // non-zero from the start.
        s.callerMemory.reset(new uint8_t[size > 0 ? size : 1]);
        memset(s.callerMemory.get(), 0x5A, size_t(size > 0 ? size : 1));
        if (kind == eBuffer_Fast)
            s.buffer.reset(new Buffer_Fast(s.callerMemory.get(), size, kind, alignment, false));
        else
            s.buffer.reset(new Buffer_Standard(s.callerMemory.get(), size, kind, alignment, false));
    } else if (kind == eBuffer_Fast) {
        s.buffer.reset(new Buffer_Fast(size, kind, alignment));
    } else {
        s.buffer.reset(new Buffer_Standard(size, kind, alignment));
    }
}

// ASSERTs here return only from this function, so callers learn of a failure through
// HasFatalFailure; the checks keep size, used size, position and alignment in range and the wrap
// phase below the alignment.
void CheckInvariants(const IBuffer& b, const char* op)
{
    SCOPED_TRACE(op);
    ASSERT_GE(b.m_Size, 0);
    ASSERT_LE(b.m_Size, BUFFER_MAX_SIZE);
    ASSERT_GE(b.m_UsedSize, 0);
    ASSERT_LE(b.m_UsedSize, b.m_Size);
    ASSERT_GE(b.m_Position, 0);
    ASSERT_GE(b.m_Alignment, 1);
    ASSERT_LE(b.m_Alignment, BUFFER_MAX_ALIGNMENT);
    // A power of two has one set bit, so clearing the lowest one with x & (x - 1) leaves 0.
    ASSERT_EQ(b.m_Alignment & (b.m_Alignment - 1), 0);
    ASSERT_GE(b.m_WrapPhase, 0);
    ASSERT_LT(b.m_WrapPhase, b.m_Alignment);
    if (b.m_Size > 0) {
        ASSERT_NE(b.m_pData, nullptr);
    }
    if (b.m_OwnsMemory && b.m_pRawBlock) {
        // A block of the memory manager: aligned data inside it, and the
        // slack before and after the data never written.
        const uint8_t* raw = static_cast<const uint8_t*>(b.m_pRawBlock);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % uintptr_t(b.m_Alignment), 0u);
        ASSERT_GE(b.m_pData, raw);
        ASSERT_LE(b.m_pData + b.m_Size, raw + b.m_BlockSize);
        for (const uint8_t* p = raw; p < b.m_pData; ++p) ASSERT_EQ(*p, 0) << "slack before the data";
        for (const uint8_t* p = b.m_pData + b.m_Size; p < raw + b.m_BlockSize; ++p)
            ASSERT_EQ(*p, 0) << "slack after the data";
    }
}

void Step(Fuzz& f, Subject* subjects, int count, const char** opName)
{
    // A random subject is picked each step, and the type runs from -1 to 14 to include invalid
    // codes.
    Subject& s = subjects[f.Int(0, count - 1)];
    IBuffer& b = *s.buffer;
    // Offsets and sizes for this step are drawn around the size the buffer has before the
    // operation.
    const int32_t size = b.m_Size;
    int32_t type = f.Int(-1, 14);
    // Cases 0 to 20 plus the default make 22 outcomes, so Recreate comes once in 22 steps.
    switch (f.Int(0, 21)) {
    case 0: {
        *opName = "Write";
        Value v = f.AnyValue();
        b.Write(type, v.p());
        break;
    }
    case 1: {
        *opName = "Read";
        Value r;
        int rc = b.Read(type, r.p());
        // A read never returns a positive code, whatever the type or position.
        ASSERT_LE(rc, 0);
        break;
    }
    case 2: {
        *opName = "Peek";
        Value r;
        b.Peek(f.Offset(size), type, r.p());
        break;
    }
    case 3: {
        *opName = "Poke";
        Value v = f.AnyValue();
        b.Poke(f.Offset(size), type, v.p());
        break;
    }
    case 4:
        *opName = "Seek";
        b.Seek(f.Int(-1, 3), f.Position(size));
        break;
    case 5: {
        *opName = "WriteRaw";
        std::vector<uint8_t> src(size_t(f.Int(0, 300)));
        for (auto& x : src) x = uint8_t(f.rng());
        if (f.Chance(10)) {
            // Products past the largest buffer are refused before any byte
            // of the (small) source is read.
            static const int32_t bad[][2] = {{65536, 65536}, {INT32_MAX, 2}, {-3, -3}, {65537, 65537}};
            auto& c = bad[f.Int(0, 3)];
            ASSERT_EQ(b.WriteRaw(src.data(), c[0], c[1]), 0);
        } else if (!src.empty()) {
            // Item size times count stays within src, so the write never needs bytes past the
            // source.
            int32_t item = f.Int(1, int32_t(src.size()));
            int32_t n = f.Int(0, int32_t(src.size()) / item);
            ASSERT_LE(b.WriteRaw(src.data(), item, n), item * n);
        }
        break;
    }
    case 6: {
        *opName = "ReadRaw";
        int32_t item = f.Int(1, 16), n = f.Int(0, 20);
        // One spare byte keeps the allocation non-empty when n is 0.
        std::unique_ptr<uint8_t[]> dest(new uint8_t[size_t(item * n) + 1]);
        ASSERT_LE(b.ReadRaw(dest.get(), item, n), item * n);
        if (f.Chance(10)) {
            // 65536 × 65536 exceeds int32, and dest holds at most 16 × 20 + 1 = 321 bytes, so any
            // byte read into it would land outside.
            ASSERT_EQ(b.ReadRaw(dest.get(), 65536, 65536), 0);
        }
        break;
    }
    case 7: {
        *opName = "WriteString";
        std::string t = f.Text(40);
        b.WriteString(f.Chance(10) ? nullptr : t.c_str());
        break;
    }
    case 8: {
        *opName = "ReadString";
        char* t = b.ReadString();
        if (t) MEM_FREE(t);
        break;
    }
    case 9: {
        *opName = "Resize";
        static const int32_t refused[] = {INT32_MIN, -1, BUFFER_MAX_SIZE + 1, INT32_MAX};
        // Fifteen percent of resizes ask for sizes outside 0 to BUFFER_MAX_SIZE; the rest run from
        // -4 to 300.
        int32_t n = f.Chance(15) ? refused[f.Int(0, 3)] : f.Int(-4, 300);
        b.Resize(n);
        break;
    }
    case 10: {
        *opName = "Fill";
        Value v = f.AnyValue();
        int32_t stride = f.Chance(50) ? 0 : f.Int(-2, 40);
        // The remainder keeps sizes below 4096 in magnitude and keeps -1: INT32_MAX % 4096 is
        // 4095, and -1 % 4096 stays -1 because C++ division truncates.
        b.Fill(f.Offset(size), f.Size(size) % 4096, type, v.p(), stride, f.Chance(50));
        break;
    }
    case 11: {
        *opName = "Copy";
        Subject& d = subjects[f.Int(0, count - 1)];
        // The destination may be the source itself, and the offset modulo 8192 bounds how far a
        // grow destination can grow.
        b.Copy(f.Offset(size), f.Size(size) % 4096, d.buffer.get(), f.Offset(d.buffer->m_Size) % 8192);
        // The check at the end of Step covers only the source, so the destination is checked here.
        CheckInvariants(*d.buffer, "Copy (destination)");
        break;
    }
    case 12: {
        *opName = "CopyMemoryToMemory";
        int32_t destSize = f.Int(1, 40);
        std::unique_ptr<uint8_t[]> dest(new uint8_t[size_t(destSize)]);
        // The buffer's own bytes are the source, read round the end only when it is a wrap buffer.
        IBuffer::CopyMemoryToMemory(dest.get(), destSize, b.m_pData, b.m_Size, f.Offset(size), f.Size(size) % 4096,
                                    f.Offset(destSize), f.Chance(50), b.m_Kind == eBuffer_Wrap);
        break;
    }
    case 13: {
        *opName = "CopyMemoryToBuffer";
        std::vector<uint8_t> src(size_t(f.Int(1, 64)), 0x77);
        IBuffer::CopyMemoryToBuffer(&b, src.data(), int32_t(src.size()), f.Offset(int32_t(src.size())),
                                    f.Size(int32_t(src.size())) % 4096, f.Offset(size) % 8192, b.CanGrow(),
                                    b.m_Kind == eBuffer_Wrap, f.Chance(50));
        break;
    }
    case 14: {
        *opName = "Base64Decode";
        std::string text = f.Text(80);
        b.Base64Decode(text.c_str(), f.Offset(size) % 8192, f.Size(size) % 4096);
        break;
    }
    case 15: {
        *opName = "Base64Encode";
        Value r;
        b.Base64Encode(r.p(), f.Offset(size), f.Size(size));
        break;
    }
    case 16: {
        *opName = "MD5";
        Value r;
        b.MD5(r.p(), f.Offset(size), f.Size(size) % 100000);
        if (r.Kind() == VALUE_STRING) {
            ASSERT_EQ(r.Text().size(), 32u);
        }
        break;
    }
    case 17: {
        *opName = "SHA1";
        Value r;
        b.SHA1(r.p(), f.Offset(size), f.Size(size) % 100000);
        if (r.Kind() == VALUE_STRING) {
            ASSERT_EQ(r.Text().size(), 40u);
        }
        break;
    }
    case 18: {
        *opName = "CopyPixelRows";
        int32_t w = f.Int(-1, 4), h = f.Int(-1, 4);
        // Widths and heights run from -1 to 4; pixels are allocated only when both are positive,
        // else a single byte.
        std::vector<uint8_t> pixels(size_t(w > 0 && h > 0 ? 4 * w * h : 1), 0x33);
        b.CopyPixelRows(pixels.data(), w, h, f.Offset(size), f.Int(-40, 40));
        break;
    }
    case 19:
        *opName = "Surface";
        b.GetSurface(f.Int(-1, 3), 0, f.Offset(size), f.Int(-4, 4));
        b.SetSurface(f.Int(-1, 3), f.Offset(size), f.Int(-4, 4));
        break;
    case 20: {
        *opName = "Fill whole";
        Value v(double(f.Int(0, 255)));
        // Fills the whole buffer with each type from 1 to 13 and a number from 0 to 255.
        b.Fill(0, -1, f.Int(1, 13), v.p(), 0, true);
        break;
    }
    default: {
        *opName = "Recreate";
        MakeSubject(f, s);
        break;
    }
    }
    CheckInvariants(*s.buffer, *opName);  // `b` is gone after a recreate
}

TEST(BufferProperty, RandomOperationsStayInsideTheBuffers)
{
    // Conversion errors of odd values are caught quietly, as a debugger
    // evaluation would; they must not end the run.
    g_ErrorSilent = true;
    // 300 seeds of 500 steps each, on three subjects per seed.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Fuzz f(seed);
        Subject subjects[3];
        for (auto& s : subjects) MakeSubject(f, s);
        const char* op = "";
        for (int i = 0; i < 500; ++i) {
            Step(f, subjects, 3, &op);
            // A failed ASSERT in Step or CheckInvariants returns only from that function, so the
            // loop checks here and stops at the first failure, naming seed, step and operation.
            if (testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << ", step " << i << ", " << op;
                // Resets the flag before leaving, so later tests see errors as usual.
                g_ErrorSilent = false;
                return;
            }
        }
    }
    g_ErrorSilent = false;
}

}  // namespace
