// The buffer table and the buffer built-ins: ids, messages, limits and the
// registration order.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Buffer/BufferTestUtil.h"
#include "tests/Files/Function/builtin_test_support.h"

using namespace buffertest;

namespace {

// Runs the buffer built-ins headless, with errors printed rather than aborting. Each test starts
// with an empty buffer table and a fresh temporary directory as both save and load root.
class BufferBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ShowErrors = true;
        g_ErrorsAbort = false;
        g_ErrorEnding = false;
        g_ErrorSilent = false;
        Buffer_DeleteAll();
        // mkdtemp replaces the XXXXXX with a unique name. The trailing slash means bare file names
        // such as "h.bin" are read and written inside that directory.
        char tmpl[] = "/tmp/buffer_builtins_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::string save = root + "/";
        LoadSave_SetPaths(save.c_str(), save.c_str());
    }
    void TearDown() override
    {
        // The registry is freed as well as the buffers, because some tests register the built-ins.
        // Removing the directory must succeed or the test fails.
        Buffer_DeleteAll();
        Code_Function_Free();
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    // Calls a routine with the given arguments; the result starts undefined
    // as the call bridge leaves it.  The console output is kept in `output`.
    Value Call(BuiltinRoutine routine, std::vector<Value> args) { return CallRoutine(routine, args, &output); }
    // A result of any other kind fails the test, but its val field is still returned.
    double CallReal(BuiltinRoutine routine, std::vector<Value> args)
    {
        Value r = Call(routine, std::move(args));
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
        return r.v.val;
    }
    // Counts occurrences of needle in the latest output. Searching on from at + 1 also counts
    // overlapping ones.
    int Count(const std::string& needle) const
    {
        int n = 0;
        for (size_t at = output.find(needle); at != std::string::npos; at = output.find(needle, at + 1)) ++n;
        return n;
    }

    std::string root;
    std::string output;
};

// Builds one Value per argument, in order, so doubles and string literals can be mixed in one
// call.
template <class... T>
std::vector<Value> Args(T... values)
{
    std::vector<Value> out;
    (out.emplace_back(values), ...);
    return out;
}

TEST_F(BufferBuiltins, RegisteredInOrderWithTheirCounts)
{
    InitBufferFunctions();
    const std::vector<std::pair<std::string, int>> expected = {
        {"buffer_create", 3},
        {"buffer_delete", 1},
        {"buffer_write", 3},
        {"buffer_read", 2},
        {"buffer_poke", 4},
        {"buffer_peek", 3},
        {"buffer_seek", 3},
        {"buffer_save", 2},
        {"buffer_save_ext", 4},
        {"buffer_load", 1},
        {"buffer_load_ext", 3},
        {"buffer_load_partial", 5},
        {"buffer_save_async", 4},
        {"buffer_load_async", 4},
        {"buffer_async_group_begin", 1},
        {"buffer_async_group_end", 0},
        {"buffer_async_group_option", 2},
        {"buffer_copy", 5},
        {"buffer_exists", 1},
        {"buffer_fill", 5},
        {"buffer_get_size", 1},
        {"buffer_tell", 1},
        {"buffer_resize", 2},
        {"buffer_md5", 3},
        {"buffer_sha1", 3},
        {"buffer_base64_encode", 3},
        {"buffer_base64_decode", 1},
        {"buffer_base64_decode_ext", 3},
        {"buffer_sizeof", 1},
        {"buffer_get_address", 1},
        {"buffer_get_surface", 5},
        {"buffer_set_surface", 5},
        {"buffer_create_from_vertex_buffer", 3},
        {"buffer_create_from_vertex_buffer_ext", 5},
        {"buffer_copy_from_vertex_buffer", 5},
    };
    ExpectRegistered(expected);
}

// No routine reads an argument that was not passed.
TEST_F(BufferBuiltins, MissingArgumentsAreReportedNotRead)
{
    // Every registered routine that takes arguments is called with none and a null argument array.
    // Each must print its wrong-number message exactly once, which means it reports before reading
    // any argument. Buffer 0 must survive all these calls.
    InitBufferFunctions();
    Buffer_Create(4, eBuffer_Fixed, 1);
    for (int i = 0; i < Code_Function_Count(); ++i) {
        const char* name;
        BuiltinRoutine routine;
        int argc;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        if (argc <= 0) continue;
        Value result;
        testing::internal::CaptureStdout();
        routine(result.p(), nullptr, nullptr, 0, nullptr);
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Count(std::string(name) + "() - wrong number of arguments"), 1) << name;
    }
    EXPECT_NE(Buffer_Get(0), nullptr);
}

TEST_F(BufferBuiltins, CreateChecksSizeAndAlignment)
{
    struct {
        double size, kind, alignment;
        const char* message;
    } bad[] = {
        {0, 0, 1, "buffer_create: Illegal size"},
        {-8, 1, 1, "buffer_create: Illegal size"},
        {double(BUFFER_MAX_SIZE) + 1, 1, 1, "buffer_create: Illegal size"},
        {2147483647.0, 1, 1, "buffer_create: Illegal size"},
        {8, 0, 0, "buffer_create: Illegal alignment size"},
        {8, 0, 2000, "buffer_create: Illegal alignment size"},
        {8, 0, -1, "buffer_create: Illegal alignment size"},
    };
    for (auto& c : bad) {
        EXPECT_EQ(CallReal(F_BUFFER_Create, Args(c.size, c.kind, c.alignment)), -1.0) << c.message;
        EXPECT_EQ(Count(c.message), 1) << c.size << " " << c.alignment;
    }
    EXPECT_EQ(g_BufferCount, 0) << "nothing was created";

    // Kind 1 is eBuffer_Grow, and an alignment of 3 is stored as 4. Kind 3 makes a Buffer_Fast and
    // kind 4 a Buffer_Standard.
    EXPECT_EQ(CallReal(F_BUFFER_Create, Args(8.0, 1.0, 3.0)), 0.0);
    EXPECT_EQ(output, "");
    ASSERT_NE(Buffer_Get(0), nullptr);
    EXPECT_EQ(Buffer_Get(0)->m_Alignment, 4);
    EXPECT_EQ(Buffer_Get(0)->m_Kind, eBuffer_Grow);
    EXPECT_EQ(CallReal(F_BUFFER_Create, Args(2.0, 3.0, 1.0)), 1.0);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(1)), nullptr);
    EXPECT_EQ(CallReal(F_BUFFER_Create, Args(2.0, 4.0, 1.0)), 2.0);
    EXPECT_NE(dynamic_cast<Buffer_Standard*>(Buffer_Get(2)), nullptr);
}

TEST_F(BufferBuiltins, UnknownKindIsFatal)
{
    auto createKind5 = [] {
        Value result;
        RValue args[3] = {RValue_MakeReal(8), RValue_MakeReal(5), RValue_MakeReal(1)};
        F_BUFFER_Create(result.p(), nullptr, nullptr, 3, args);
    };
    // Kind 5 is fatal and exits with code 1. dup2 points stdout at stderr so EXPECT_EXIT sees the
    // printed message.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            createKind5();
        },
        testing::ExitedWithCode(1),
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");

    // When errors are caught the game goes on with -1 and no buffer.
    g_ErrorSilent = true;
    EXPECT_EQ(CallReal(F_BUFFER_Create, Args(8.0, 5.0, 1.0)), -1.0);
    EXPECT_EQ(Buffer_Get(0), nullptr);
    g_ErrorSilent = false;
}

TEST_F(BufferBuiltins, IdsReuseTheFirstFreeSlotAndTheTableDoubles)
{
    // New ids take the lowest free slot. The table starts at 32, and the 33rd live buffer doubles
    // it to 64 with the new slots empty. After deleting 5 and then 3, creates return 3, then 5,
    // then 33.
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 0);
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 1);
    EXPECT_EQ(g_BufferCount, 32);
    Call(F_BUFFER_Delete, Args(0.0));
    EXPECT_EQ(Buffer_Create(4, eBuffer_Fixed, 1), 0);
    for (int i = 2; i < 32; ++i) ASSERT_EQ(Buffer_Create(1, eBuffer_Fixed, 1), i);
    EXPECT_EQ(g_BufferCount, 32);
    EXPECT_EQ(Buffer_Create(1, eBuffer_Fixed, 1), 32) << "the 33rd live buffer";
    EXPECT_EQ(g_BufferCount, 64);
    for (int i = 33; i < 64; ++i) EXPECT_EQ(g_ppBuffers[i], nullptr);
    Buffer_Delete(5);
    Buffer_Delete(3);
    EXPECT_EQ(Buffer_Create(1, eBuffer_Fixed, 1), 3);
    EXPECT_EQ(Buffer_Create(1, eBuffer_Fixed, 1), 5);
    EXPECT_EQ(Buffer_Create(1, eBuffer_Fixed, 1), 33);

    // Ids outside the table are nothing, for the C entry points too.
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(64), nullptr);
    Buffer_Delete(-1);
    Buffer_Delete(1000);
}

TEST_F(BufferBuiltins, CreateFromMemoryWrapsCallerBytes)
{
    uint8_t* bytes = static_cast<uint8_t*>(MEM_ALLOC(3, false));
    bytes[0] = 'x';
    // Passing true hands the allocation to the buffer, so deleting the buffer frees it. The
    // wrapped buffer is fixed, alignment 1, with all 3 bytes counted as used.
    int32_t id = Buffer_CreateFromMemory(bytes, 3, true);
    IBuffer* b = Buffer_Get(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_pData, bytes);
    EXPECT_EQ(b->m_Kind, eBuffer_Fixed);
    EXPECT_EQ(b->m_Alignment, 1);
    EXPECT_EQ(b->m_UsedSize, 3);
    Buffer_Delete(id);  // frees the bytes

    uint8_t mine[2] = {1, 2};
    // Passing false wraps the caller's array. Bytes 1, 2 read back as U16 0x0201, low byte first.
    // Deleting the buffer leaves the array intact.
    id = Buffer_CreateFromMemory(mine, 2, false);
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(double(id), double(eBuffer_U16))), 0x0201);
    Buffer_Delete(id);
    EXPECT_EQ(mine[0], 1);
}

TEST_F(BufferBuiltins, ReadPastTheEndReportsOnceButFastBuffersStaySilent)
{
    double fixed = Buffer_Create(4, eBuffer_Fixed, 1);
    // The U32 write fills the 4-byte buffer, so the read starts at its end and gives 0 with one
    // report. The next write fails with -2 and prints nothing.
    EXPECT_EQ(CallReal(F_BUFFER_Write, Args(fixed, double(eBuffer_U32), 7.0)), 0.0);
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(fixed, double(eBuffer_U32))), 0.0);
    EXPECT_EQ(Count("Attempting to read from outside the buffer, returning 0"), 1);
    EXPECT_EQ(CallReal(F_BUFFER_Write, Args(fixed, double(eBuffer_U32), 7.0)), -2.0);
    EXPECT_EQ(output, "") << "a failed write is only a return code";

    // A fast buffer reads past its end as 0 without a report, and a write that does not fit
    // returns -4.
    double fast = Buffer_Create(1, eBuffer_Fast, 1);
    Call(F_BUFFER_Seek, Args(fast, 0.0, 1.0));
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(fast, double(eBuffer_U8))), 0.0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(CallReal(F_BUFFER_Write, Args(fast, double(eBuffer_U16), 1.0)), -4.0);

    // An unsupported type gives 0 silently; a stored -3.0 is a value.
    Call(F_BUFFER_Seek, Args(fixed, 0.0, 0.0));
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(fixed, double(eBuffer_F16))), 0.0);
    EXPECT_EQ(output, "");
    double f64 = Buffer_Create(8, eBuffer_Fixed, 1);
    Call(F_BUFFER_Write, Args(f64, double(eBuffer_F64), -3.0));
    Call(F_BUFFER_Seek, Args(f64, 0.0, 0.0));
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(f64, double(eBuffer_F64))), -3.0);
    EXPECT_EQ(output, "");
}

TEST_F(BufferBuiltins, InvalidIdsGetTheirMessagesAndDefaults)
{
    // The table is empty, so id 3 is invalid. Count sees only the latest call's output, so each 1
    // means that call reported once. Seek, tell and get-size answer -1, save answers 0, and MD5
    // answers undefined.
    EXPECT_EQ(CallReal(F_BUFFER_Write, Args(3.0, 1.0, 1.0)), -1.0);
    EXPECT_EQ(Count("Illegal Buffer Index"), 1);
    EXPECT_EQ(CallReal(F_BUFFER_Read, Args(3.0, 1.0)), 0.0);
    EXPECT_EQ(Count("Illegal Buffer Index"), 1);
    EXPECT_EQ(CallReal(F_BUFFER_Peek, Args(-1.0, 0.0, 1.0)), 0.0);
    EXPECT_EQ(Count("Illegal Buffer Index"), 1);
    EXPECT_EQ(CallReal(F_BUFFER_Seek, Args(3.0, 0.0, 1.0)), -1.0);
    EXPECT_EQ(CallReal(F_BUFFER_Tell, Args(3.0)), -1.0);
    EXPECT_EQ(CallReal(F_BUFFER_Get_Size, Args(3.0)), -1.0);
    EXPECT_EQ(CallReal(F_BUFFER_Save, Args(3.0, "x.bin")), 0.0);
    EXPECT_EQ(Call(F_BUFFER_MD5, Args(3.0, 0.0, -1.0)).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Count("Illegal Buffer Index"), 1);
    Call(F_BUFFER_Get_Address, Args(3.0));
    EXPECT_EQ(Count("buffer_get_address: Illegal Buffer Index"), 1);
    Call(F_BUFFER_Get_Surface, Args(3.0, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(Count("Error in buffer_get_surface(): Illegal Buffer Index"), 1);
    Call(F_BUFFER_Set_Surface, Args(3.0, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(Count("Error in buffer_set_surface(): Illegal Buffer Index"), 1);

    // Deleting and asking about a bad id are silent.
    Call(F_BUFFER_Delete, Args(3.0));
    EXPECT_EQ(output, "");
    Value exists = Call(F_BUFFER_Exists, Args(-1.0));
    EXPECT_EQ(exists.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(exists.v.val, 0.0);
    EXPECT_EQ(output, "");

    // The compiled-code twin of buffer_write.
    RValue v = RValue_MakeReal(1);
    // Buffer_Write is called directly rather than through Call, so stdout is captured by hand.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Buffer_Write(3, eBuffer_U8, &v), -1);
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count("Illegal Buffer Index"), 1);
}

TEST_F(BufferBuiltins, DeleteRefusesABufferInUse)
{
    double id = Buffer_Create(4, eBuffer_Fixed, 1);
    // A non-zero m_InUseCount blocks deletion with a message and leaves the buffer in place; at 0
    // the delete goes through silently.
    Buffer_Get(int32_t(id))->m_InUseCount = 1;
    Call(F_BUFFER_Delete, Args(id));
    EXPECT_EQ(Count("Cannot delete buffer, it's in use"), 1);
    ASSERT_NE(Buffer_Get(int32_t(id)), nullptr);
    EXPECT_TRUE(Call(F_BUFFER_Exists, Args(id)).v.val);
    Buffer_Get(int32_t(id))->m_InUseCount = 0;
    Call(F_BUFFER_Delete, Args(id));
    EXPECT_EQ(output, "");
    EXPECT_EQ(Buffer_Get(int32_t(id)), nullptr);
    EXPECT_FALSE(Call(F_BUFFER_Exists, Args(id)).v.val) << "a deleted id";
}

TEST_F(BufferBuiltins, SizeofAndQueries)
{
    const double sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    // Byte sizes for types 0 to 14; any type outside the table, such as -1, gives 0.
    for (int t = 0; t < 15; ++t) EXPECT_EQ(CallReal(F_BUFFER_Sizeof, Args(double(t))), sizes[t]) << t;
    EXPECT_EQ(CallReal(F_BUFFER_Sizeof, Args(-1.0)), 0.0);

    double id = Buffer_Create(10, eBuffer_Fixed, 1);
    EXPECT_EQ(CallReal(F_BUFFER_Get_Size, Args(id)), 10.0);
    // Base 2 counts from the end: 10 − 3 = 7.
    EXPECT_EQ(CallReal(F_BUFFER_Seek, Args(id, 2.0, 3.0)), 7.0);
    EXPECT_EQ(CallReal(F_BUFFER_Tell, Args(id)), 7.0);
    Value address = Call(F_BUFFER_Get_Address, Args(id));
    EXPECT_EQ(address.Kind(), uint32_t(VALUE_PTR));
    EXPECT_EQ(address.v.ptr, Buffer_Get(int32_t(id))->m_pData);

    // A negative size is refused; other sizes are taken.
    Call(F_BUFFER_Resize, Args(id, -5.0));
    EXPECT_EQ(CallReal(F_BUFFER_Get_Size, Args(id)), 10.0);
    Call(F_BUFFER_Resize, Args(id, 3.0));
    EXPECT_EQ(CallReal(F_BUFFER_Get_Size, Args(id)), 3.0);
    EXPECT_EQ(CallReal(F_BUFFER_Tell, Args(id)), 0.0);
}

TEST_F(BufferBuiltins, TypedValuesThroughTheBuiltins)
{
    double id = Buffer_Create(16, eBuffer_Grow, 1);
    // INT64_MIN + 3 does not fit a double, yet it comes back as an INT64 value with every bit
    // kept. The string is written after the 8 bytes.
    Value big = Value::Int64(INT64_MIN + 3);
    std::vector<Value> args = Args(id, double(eBuffer_U64));
    args.push_back(std::move(big));
    EXPECT_EQ(CallReal(F_BUFFER_Write, std::move(args)), 0.0);
    EXPECT_EQ(CallReal(F_BUFFER_Write, Args(id, double(eBuffer_String), "hey")), 0.0);
    Call(F_BUFFER_Seek, Args(id, 0.0, 0.0));
    Value u64 = Call(F_BUFFER_Read, Args(id, double(eBuffer_U64)));
    EXPECT_EQ(u64.Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(u64.v.v64, INT64_MIN + 3);
    EXPECT_EQ(Call(F_BUFFER_Read, Args(id, double(eBuffer_String))).Text(), "hey");

    // 4000000000 is above INT32_MAX, yet it comes back exactly as a real. Peeking text at offset 8
    // finds the string written after the U64.
    Call(F_BUFFER_Poke, Args(id, 1.0, double(eBuffer_U32), 4000000000.0));
    EXPECT_EQ(CallReal(F_BUFFER_Peek, Args(id, 1.0, double(eBuffer_U32))), 4000000000.0);
    EXPECT_EQ(Call(F_BUFFER_Peek, Args(id, 8.0, double(eBuffer_Text))).Text(), "hey");

    // The fill covers bytes 0 to 3 only. Byte 4 keeps the top byte of the U32 poked at offset 1.
    Call(F_BUFFER_Fill, Args(id, 0.0, double(eBuffer_U8), 9.0, 4.0));
    EXPECT_EQ(Bytes(*Buffer_Get(int32_t(id)), 0, 5), (std::vector<uint8_t>{9, 9, 9, 9, 0xEE}));
}

TEST_F(BufferBuiltins, CopyChecksItsIds)
{
    double a = Buffer_Create(4, eBuffer_Fixed, 1);
    double b = Buffer_Create(4, eBuffer_Fixed, 1);
    IBuffer* A = Buffer_Get(int32_t(a));
    memcpy(A->m_pData, "wxyz", 4);

    // Copying a buffer onto itself is refused and leaves its bytes unchanged. A bad destination id
    // is reported with the source's message.
    EXPECT_EQ(CallReal(F_BUFFER_Copy, Args(a, 0.0, 4.0, a, 1.0)), 0.0);
    EXPECT_EQ(Count("Source and Destination buffers can't be the same"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(A->m_pData), 4), "wxyz");
    EXPECT_EQ(CallReal(F_BUFFER_Copy, Args(9.0, 0.0, 4.0, b, 0.0)), 0.0);
    EXPECT_EQ(Count("Illegal Source Buffer Index"), 1);
    EXPECT_EQ(CallReal(F_BUFFER_Copy, Args(a, 0.0, 4.0, 9.0, 0.0)), 0.0);
    EXPECT_EQ(Count("Illegal Source Buffer Index"), 1) << "the destination is reported with the same text";

    // Bytes 1 and 2 of a go to offset 1 of b; the rest of b keeps its zeros.
    EXPECT_EQ(CallReal(F_BUFFER_Copy, Args(a, 1.0, 2.0, b, 1.0)), 0.0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(Bytes(*Buffer_Get(int32_t(b))), (std::vector<uint8_t>{0, 'x', 'y', 0}));
}

TEST_F(BufferBuiltins, SaveLoadAndBase64)
{
    double id = Buffer_Create(5, eBuffer_Fixed, 1);
    memcpy(Buffer_Get(int32_t(id))->m_pData, "hello", 5);
    EXPECT_EQ(CallReal(F_BUFFER_Save, Args(id, "h.bin")), 0.0);
    // Saving 9 bytes from offset 3 of a 5-byte buffer writes only the last 2.
    Call(F_BUFFER_Save_Ext, Args(id, "lo.bin", 3.0, 9.0));

    double loaded = CallReal(F_BUFFER_Load, Args("h.bin"));
    ASSERT_GE(loaded, 0.0);
    IBuffer* L = Buffer_Get(int32_t(loaded));
    EXPECT_EQ(L->m_Kind, eBuffer_Grow);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(L->m_pData), size_t(L->m_Size)), "hello");

    // Loading those 2 bytes at offset 4 grows the buffer to 6. The partial load then reads 2 bytes
    // from file offset 1 into offset 0.
    Call(F_BUFFER_Load_Ext, Args(loaded, "lo.bin", 4.0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(L->m_pData), size_t(L->m_Size)), "helllo");
    Call(F_BUFFER_Load_Partial, Args(loaded, "h.bin", 1.0, 2.0, 0.0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(L->m_pData), size_t(L->m_Size)), "ellllo");

    // A missing file leaves no buffer behind.
    int32_t before = 0;
    for (int i = 0; i < g_BufferCount; ++i) before += g_ppBuffers[i] != nullptr;
    EXPECT_EQ(CallReal(F_BUFFER_Load, Args("nope.bin")), -1.0);
    EXPECT_EQ(Count("Cannot load buffer file"), 1);
    int32_t after = 0;
    for (int i = 0; i < g_BufferCount; ++i) after += g_ppBuffers[i] != nullptr;
    EXPECT_EQ(after, before);

    // Base64 covers the first 3 bytes. A size of -1 hashes the whole buffer.
    EXPECT_EQ(Call(F_BUFFER_Base64_Encode, Args(id, 0.0, 3.0)).Text(), "aGVs");
    EXPECT_EQ(Call(F_BUFFER_MD5, Args(id, 0.0, -1.0)).Text(), "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(Call(F_BUFFER_SHA1, Args(id, 0.0, -1.0)).Text(), "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");

    double decoded = CallReal(F_BUFFER_Base64_Decode, Args("aGVs"));
    ASSERT_GE(decoded, 0.0);
    EXPECT_EQ(Bytes(*Buffer_Get(int32_t(decoded))), (std::vector<uint8_t>{'h', 'e', 'l', 0, 0, 0, 0}));
    // Decoding at offset 3 writes 'h' and 'e' into the last two bytes; the fixed 5-byte buffer has
    // no room for the rest.
    Call(F_BUFFER_Base64_Decode_Ext, Args(id, "aGVs", 3.0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(int32_t(id))->m_pData), 5), "helhe");
}

TEST_F(BufferBuiltins, SurfacesDoNotExistYet)
{
    double id = Buffer_Create(64, eBuffer_Fixed, 1);
    // No surface has been created, so id 0 names none, and both calls report it.
    Call(F_BUFFER_Get_Surface, Args(id, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(Count("Error in buffer_get_surface(): surface does not exist"), 1);
    Call(F_BUFFER_Set_Surface, Args(id, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(Count("Error in buffer_set_surface(): surface does not exist"), 1);
}

}  // namespace
