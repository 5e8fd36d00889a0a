// The payloads of the debugger commands that produce a reply: each handler
// reads its request items and appends its reply items.  Counts that a
// request gives are cut to the items the request still holds, so a short or
// corrupt request never makes a reply larger than the request allows.

#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Debug/Debug_Views.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Javascript/JS_Exception.h"
#include "Platform/MemoryManager.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"

namespace {

// The most rows one array reply carries. When no first row is asked for, an array with more than
// this many rows sends none of its rows.
constexpr int kArrayRowsShown = 10;
// The bytes per block that Debug_CmdBuffers shows, and the step between the offsets of its blocks.
constexpr int32_t kBufferBlock = 1024;
// The instruction word written over the word before each string fix-up's operand. Whatever
// instruction was there before is replaced.
constexpr uint32_t kPushDebugString = 0xC0070000u;
// The result text for a watch whose request was unusable or whose run failed.
const char kUnableToEvaluate[] = "Unable to evaluate";

// Made on first need by Debug_EvaluateWatch and deleted by Debug_FreeWatchInstance. It stands in
// as self or other when there is no current run, or when the run has no such instance.
CInstance* g_watchInstance = nullptr;

// Reads the 4-byte word at byte `at` with no bounds check, so callers test WordInside first.
inline uint32_t LoadWord(const std::vector<uint8_t>& code, uint32_t at) { return VM_Load<uint32_t>(code.data() + at); }
// Copies with memcpy, so an offset that is not a multiple of 4 still works.
inline void StoreWord(std::vector<uint8_t>& code, uint32_t at, uint32_t w) { memcpy(code.data() + at, &w, 4); }
// A whole word at byte `at` lies inside the code.
inline bool WordInside(const std::vector<uint8_t>& code, int64_t at) { return at >= 0 && at + 4 <= int64_t(code.size()); }

// --- Watches ---------------------------------------------------------------------------------------

// One watch as the debugger sends it: its code with the fix-ups applied and
// its string table.
struct Watch {
    // Echoed in the reply ahead of the watch's value.
    uint32_t id = 0;
    // A copy of the request's bytes, patched in place by the fix-ups.
    std::vector<uint8_t> code;
    // Position in this vector is the index that string fix-up operands refer to.
    std::vector<std::string> strings;
    // Also cleared when the request ran short. Debug_CmdWatches then never runs the code and
    // reports kUnableToEvaluate.
    bool usable = true;  // every fix-up lay inside the code
};

// Reads one watch in a fixed order: id, text, code, variable fix-ups, function fix-ups, string
// table, string fix-ups. A bad offset skips only that patch, and every remaining field is still
// read, so the request stays in step for the next watch.
void ReadWatch(DebugRequest& request, Watch* w)
{
    w->id = request.U32();
    // Read only to move past it; the text is not kept.
    request.CountedBytes();  // the expression's text
    const std::string code = request.CountedBytes();
    w->code.assign(code.begin(), code.end());

    // Variable fix-ups: the low 28 bits of the variable word after each
    // offset become the variable's id (its top 4 bits stay).
    for (int32_t n = request.Count(8); n > 0; --n) {
        const std::string name = request.Counted();
        const int id = Code_Variable_Find(name.c_str());
        // Only the id bits survive the mask, so a large id cannot spill into the word's top 4
        // bits.
        const uint32_t patch = uint32_t(id) & VM_VARREF_ID_MASK;
        for (int32_t k = request.Count(4); k > 0; --k) {
            // Done in 64 bits so the +4 cannot wrap. For example, offset 0xFFFFFFFE gives
            // 0x100000002, which lies outside the code, where uint32 arithmetic would give 2.
            const int64_t at = int64_t(request.U32()) + 4;
            // Keeps reading the remaining offsets after a bad one, so the request is not left
            // mid-list.
            if (!WordInside(w->code, at)) {
                w->usable = false;
                continue;
            }
            // Read-modify-write: the old top bits are kept and only the id field changes.
            StoreWord(w->code, uint32_t(at), (LoadWord(w->code, uint32_t(at)) & ~VM_VARREF_ID_MASK) | patch);
        }
    }
    // Function fix-ups: the whole word after each offset becomes the id.
    for (int32_t n = request.Count(8); n > 0; --n) {
        const std::string name = request.Counted();
        // -1 is what gets stored unless Code_Function_Find writes an id.
        int id = -1;
        Code_Function_Find(name.c_str(), &id);
        for (int32_t k = request.Count(4); k > 0; --k) {
            const int64_t at = int64_t(request.U32()) + 4;
            if (!WordInside(w->code, at)) {
                w->usable = false;
                continue;
            }
            // Replaces the whole word; no bits of the old word are kept.
            StoreWord(w->code, uint32_t(at), uint32_t(id));
        }
    }
    // Strings are appended in request order, giving each its table index.
    for (int32_t n = request.Count(4); n > 0; --n) w->strings.push_back(request.Counted());
    // String fix-ups: the word before each offset pushes a string of this
    // watch's table (the operand at the offset is its index).
    for (int32_t n = request.Count(4); n > 0; --n) {
        // Unlike the other fix-ups, this offset is the operand itself, not the word before the
        // patch.
        const int64_t operand = int64_t(request.U32());
        // Both the operand and the word before it must lie inside the code. For example, operand 2
        // fails because operand - 4 is -2.
        if (!WordInside(w->code, operand - 4) || !WordInside(w->code, operand)) {
            w->usable = false;
            continue;
        }
        // The operand word is left as it is, so it still holds the string's index.
        StoreWord(w->code, uint32_t(operand - 4), kPushDebugString);
    }
    // Any field read after the request ran out is unreliable, so the whole watch is marked
    // unusable.
    if (request.Short()) w->usable = false;
}

}  // namespace

// Runs a watch's code quietly: an error ends the run without a report and
// the result becomes "Unable to evaluate".
void Debug_EvaluateWatch(const uint8_t* code, int32_t size, const char* const* strings, int count, RValue* result)
{
    // Made lazily at the origin and reused by every later evaluation.
    if (!g_watchInstance) g_watchInstance = new CInstance(0.0f, 0.0f, 0, 0, false);
    // Releases whatever the caller's value held before it is overwritten.
    RValue_Release(result);
    result->kind = VALUE_UNSET;

    // Saved so the watch leaves the stopped code's error state exactly as it found it.
    const bool savedSilent = g_ErrorSilent, savedShow = g_ShowErrors, savedFailed = g_RunFailed;
    // Recorded first, so that only a throw started by this watch is cleared below.
    const bool unwinding = JS_Unwinding();
    g_ErrorSilent = true;
    g_ShowErrors = false;
    g_RunFailed = false;

    // Null when the watch is evaluated outside any run.
    VMExec* run = g_pVMCurrentRun;
    CInstance* self = run && run->pSelf ? run->pSelf : g_watchInstance;
    CInstance* other = run && run->pOther ? run->pOther : g_watchInstance;
    QKObjectBase* locals = run ? run->pLocals : nullptr;  // none: the engine makes and frees one

    // Wraps the watch's code for one execution and is deleted right after it.
    VMBuffer* buffer = VMBuffer::CreateOwned(code, size, 0, 0);
    // Set only around this one execution. The pointers refer to the caller's strings, so the table
    // is cleared again before they can go stale.
    VM_SetDebugStringTable(strings, count);
    VM_ExecuteBuffer(buffer, nullptr, nullptr, "watch", self, other, result, locals, 0, nullptr, true);
    VM_SetDebugStringTable(nullptr, 0);
    delete buffer;

    bool failed = g_RunFailed;
    // A throw that nothing in the watch caught ends the watch, not the code
    // the debugger stopped in.
    if (JS_Unwinding() && !unwinding) {
        JS_ClearPendingThrow();
        failed = true;
    }
    g_ErrorSilent = savedSilent;
    g_ShowErrors = savedShow;
    g_RunFailed = savedFailed;
    // Overrides any partial result the run left in `result`.
    if (failed) RValue_SetString(result, kUnableToEvaluate);
}

// The scratch instance of watches evaluated outside any run (tests).
void Debug_FreeWatchInstance()
{
    delete g_watchInstance;
    // Reset so the next evaluation makes a fresh instance rather than using a deleted one.
    g_watchInstance = nullptr;
}

namespace {

// Writes, in order: the paused flag, the echoed word, the average frame rate, a memory figure, a
// 64-bit zero, the captured output and the profiler capture. Flag bit 0 turns profiling on; bit 1
// turns frame pacing off.
void Debug_CmdFrameUpdate(DebugRequest& request, IBuffer* reply)
{
    const uint32_t echo = request.U32();
    const int32_t flags = request.S32();
    Debug_PutU32(reply, g_Paused ? 1 : 0);
    Debug_PutU32(reply, echo);
    Debug_PutS32(reply, Debug_TakeAverageFrameRate());
    Debug_PutU32(reply, Debug_MemoryFigure(reply));
    Debug_PutU64(reply, 0);
    Debug_WriteCapturedOutput(reply);
    // A profiler that no start-up step made is made in capture mode when
    // the debugger switches profiling on.
    if ((flags & 1) && !g_pProfiler->Initialised()) g_pProfiler->Init(nullptr, 0);
    g_pProfiler->SetEnabled((flags & 1) != 0);
    // For example, flags 3 enables profiling and disables pacing, while flags 0 disables profiling
    // and enables pacing.
    g_FramePacing = (flags & 2) == 0;
    g_pProfiler->WriteCapture(reply);
}

// For each id the request holds, writes the id and a found flag, followed by the instance's
// builtins only when the instance was found. Negative ids are never looked up.
void Debug_CmdInstances(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(4);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = request.S32();
        Debug_PutU32(reply, uint32_t(id));
        CInstance* inst = id >= 0 ? InstanceIdMap.Find(id) : nullptr;
        Debug_PutU32(reply, inst ? 1 : 0);
        if (inst) Debug_WriteInstanceBuiltins(reply, inst);
    }
}

// Like Debug_CmdInstances but keyed by 64-bit handles. Handle 0 is written as not found without
// being resolved.
void Debug_CmdObjects(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(8);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t handle = request.U64();
        Debug_PutU64(reply, handle);
        QKObjectBase* object = handle ? Debug_ResolveObject(handle) : nullptr;
        Debug_PutU32(reply, object ? 1 : 0);
        if (object) Debug_WriteObjectProperties(reply, object, true);
    }
}

// Each reply item is the watch id followed by its value. Unusable watches are never executed.
void Debug_CmdWatches(DebugRequest& request, IBuffer* reply)
{
    // A watch takes at least its id, the two counted blocks and four counts.
    const int32_t n = request.Count(28);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        Watch w;
        ReadWatch(request, &w);
        RValue result = RValue_MakeUndefined();
        if (w.usable) {
            // These pointers stay valid only while `w` lives, which covers the evaluation.
            std::vector<const char*> texts;
            for (const std::string& s : w.strings) texts.push_back(s.c_str());
            Debug_EvaluateWatch(w.code.data(), int32_t(w.code.size()), texts.data(), int(texts.size()), &result);
        } else
            RValue_SetString(&result, kUnableToEvaluate);
        Debug_PutU32(reply, w.id);
        Debug_WriteValue(&result, reply);
        RValue_Release(&result);
    }
}

void Debug_CmdStatus(DebugRequest& request, IBuffer* reply)
{
    const int32_t flags = request.S32();
    // While running, only global state follows the flag. While paused, a memory figure, a 64-bit
    // zero and the status follow it.
    Debug_PutU32(reply, g_Paused ? 1 : 0);
    if (!g_Paused) {
        Debug_WriteGlobalState(reply, flags);
        return;
    }
    Debug_PutU32(reply, Debug_MemoryFigure(reply));
    Debug_PutU64(reply, 0);
    Debug_WriteStatus(reply, flags);
}

// Each entry sends the handle, the row count, the first row and the number of rows shown, then
// each shown row's length and values. With 25 rows: first row 20 gives rows 20 to 24, first row 12
// gives 10 rows from 12, first row 30 gives none, and a negative first row gives none. With 8
// rows, a negative first row gives all 8.
void Debug_CmdArrays(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(12);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t handle = request.U64();
        const int32_t firstRow = request.S32();
        // A handle this connection never gave out, or whose array is gone,
        // reads as an array without rows.
        const RefArray* a = Debug_ResolveArray(handle);
        // A null array or missing row storage gives 0 rows. Count is then 0, so the loop below
        // never reads through `a`.
        const int32_t rows = a && a->m_rows ? a->m_rowCount : 0;
        Debug_PutU64(reply, handle);
        Debug_PutU32(reply, uint32_t(rows));
        int32_t first = 0, count;
        if (firstRow < 0) {
            count = rows <= kArrayRowsShown ? rows : 0;
        } else {
            first = firstRow;
            count = rows - first;
            if (count < 0) count = 0;
            if (count > kArrayRowsShown) count = kArrayRowsShown;
        }
        Debug_PutU32(reply, uint32_t(first));
        Debug_PutU32(reply, uint32_t(count));
        for (int32_t r = first; r < first + count; ++r) {
            const RefArrayRow& row = a->m_rows[r];
            Debug_PutU32(reply, uint32_t(row.length));
            for (int32_t c = 0; c < row.length; ++c) Debug_WriteValue(&row.items[c], reply);
        }
    }
}

void Debug_CmdDataStructures(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(12);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t kind = request.U32();
        const int32_t id = request.S32();
        const int32_t first = request.S32();
        Debug_PutU32(reply, kind);
        Debug_PutU32(reply, uint32_t(id));
        // A negative first index is reported as 0 but is passed unchanged to the writer.
        Debug_PutU32(reply, uint32_t(first < 0 ? 0 : first));
        // Kinds 0 to 5 select list, map, stack, queue, priority and grid. Any other kind gets only
        // the three header words.
        switch (kind) {
        case 0:
            Debug_WriteDsList(reply, id, first);
            break;
        case 1:
            Debug_WriteDsMap(reply, id, first);
            break;
        case 2:
            Debug_WriteDsStack(reply, id, first);
            break;
        case 3:
            Debug_WriteDsQueue(reply, id, first);
            break;
        case 4:
            Debug_WriteDsPriority(reply, id, first);
            break;
        case 5:
            Debug_WriteDsGrid(reply, id, first);
            break;
        default:
            break;
        }
    }
}

// A missing buffer gets its id and 0xFFFFFFFF, with nothing else. Otherwise the reply holds size,
// kind, alignment, position, offset, length and the bytes. With size 2500: block 1 gives offset
// 1024 and length 1024, and block 5 gives offset 2048 and length 452.
void Debug_CmdBuffers(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(8);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = request.S32();
        const int32_t block = request.S32();
        Debug_PutU32(reply, uint32_t(id));
        // The request itself is read in place, never through the buffer
        // table, so no id names it.
        IBuffer* b = Buffer_Get(id);
        if (!b) {
            Debug_PutU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int32_t size = b->m_Size;
        Debug_PutU32(reply, uint32_t(size));
        Debug_PutU32(reply, uint32_t(b->m_Kind));
        Debug_PutU32(reply, uint32_t(b->m_Alignment));
        Debug_PutU32(reply, uint32_t(b->m_Position));
        int64_t offset = 0, length = 0;
        // A negative block shows no bytes; a block past the end shows the
        // last one.
        if (block >= 0) {
            offset = int64_t(block) * kBufferBlock;
            // Moves to the start of the last block. An empty buffer gives offset 0, so the length
            // becomes 0.
            if (offset >= size) offset = int64_t(size > 0 ? (size - 1) / kBufferBlock : 0) * kBufferBlock;
            length = size - offset;
            if (length < 0) length = 0;
            if (length > kBufferBlock) length = kBufferBlock;
        }
        Debug_PutU32(reply, uint32_t(offset));
        Debug_PutU32(reply, uint32_t(length));
        // Bytes are sent only when there is a length and data to copy.
        if (length > 0 && b->m_pData) Debug_PutBytes(reply, b->m_pData + offset, int32_t(length));
    }
}

// Type 1 reads a string value and any other type reads a double. The y field is used only for
// grids. The reply is 1 when the setter reported success and 0 otherwise.
void Debug_CmdSetDsValue(DebugRequest& request, IBuffer* reply)
{
    const uint32_t kind = request.U32();
    const int32_t id = request.S32();
    const int32_t index = request.S32();
    const int32_t y = request.S32();
    const uint32_t type = request.U32();
    RValue value = RValue_MakeReal(0.0);
    if (type == 1)
        RValue_SetString(&value, request.Counted().c_str());
    else
        value = RValue_MakeReal(request.F64());
    bool done = false;
    switch (kind) {
    case 0:
        done = Debug_SetDsListValue(id, index, &value);
        break;
    case 1:
        done = Debug_SetDsMapValue(id, index, &value);
        break;
    case 2:
        done = Debug_SetDsStackValue(id, index, &value);
        break;
    case 3:
        done = Debug_SetDsQueueValue(id, index, &value);
        break;
    case 4:
        done = Debug_SetDsPriorityValue(id, index, &value);
        break;
    case 5:
        done = Debug_SetDsGridValue(id, index, y, &value);
        break;
    default:
        break;
    }
    RValue_Release(&value);
    Debug_PutU32(reply, done ? 1 : 0);
}

// Each entry is an id and a flag saying whether it names a texture or a surface. A surface is
// mapped to its texture first. The reply is a lone -1 when there is no texture, the device is not
// ready or readback fails.
void Debug_CmdSurfaces(DebugRequest& request, IBuffer* reply)
{
    const int32_t n = request.Count(8);
    Debug_PutU32(reply, uint32_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = request.S32();
        const bool isTexture = request.U32() != 0;
        int32_t textureId = id, surfaceId = -1;
        bool known = true;
        if (!isTexture) {
            const GRSurface* surface = GR_Surface_Get(id);
            known = surface != nullptr;
            textureId = surface ? surface->textureId : -1;
            surfaceId = id;
        }
        GLTexture* texture = known && g_Device.ready ? GR_Texture_GetGLTexture(textureId) : nullptr;
        if (!texture) {
            Debug_PutS32(reply, -1);
            continue;
        }
        // Flushes batched drawing before the read, so the pixels include it.
        GR_Batch_Flush();
        const int width = texture->Width(), height = texture->Height();
        uint8_t* pixels = isTexture ? GR_Texture_ReadPixels(texture, 0, 0, width, height)
                                    : GR_Surface_ReadPixels(texture, 0, 0, width, height);
        if (!pixels) {
            Debug_PutS32(reply, -1);
            continue;
        }
        // 4 bytes per pixel; for example, 256 x 128 gives 131072 bytes.
        const int32_t bytes = width * height * 4;
        Debug_PutS32(reply, textureId);
        Debug_PutS32(reply, surfaceId);
        Debug_PutU32(reply, uint32_t(width));
        Debug_PutU32(reply, uint32_t(height));
        Debug_PutU32(reply, uint32_t(bytes));
        Debug_PutBytes(reply, pixels, bytes);
        // Freed once the pixels have been copied into the reply.
        MEM_FREE(pixels);
    }
}

}  // namespace

// Sends each command to its handler. An unknown command is logged to the console and appends
// nothing to the reply.
void Debug_ReadCommand(int command, IBuffer* reply, DebugRequest& request)
{
    switch (command) {
    case DEBUG_CMD_FRAME_UPDATE:
        return Debug_CmdFrameUpdate(request, reply);
    case DEBUG_CMD_INSTANCE_BUILTINS:
        return Debug_CmdInstances(request, reply);
    case DEBUG_CMD_OBJECT_PROPERTIES:
        return Debug_CmdObjects(request, reply);
    case DEBUG_CMD_WATCHES:
        return Debug_CmdWatches(request, reply);
    case DEBUG_CMD_STATUS:
        return Debug_CmdStatus(request, reply);
    case DEBUG_CMD_ARRAYS:
        return Debug_CmdArrays(request, reply);
    case DEBUG_CMD_DATA_STRUCTURES:
        return Debug_CmdDataStructures(request, reply);
    case DEBUG_CMD_BUFFERS:
        return Debug_CmdBuffers(request, reply);
    case DEBUG_CMD_SET_DS_VALUE:
        return Debug_CmdSetDsValue(request, reply);
    case DEBUG_CMD_SURFACES:
        return Debug_CmdSurfaces(request, reply);
    default:
        gMainConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
        return;
    }
}
