/*
 * Vertex buffers as script built-ins: a growable table of VertexBuffer records, writers that
 * encode one vertex element per call, and submission that draws the finished vertices through the
 * vertex batch or a frozen GPU copy. A buffer passes through vertex_begin, which sets the building
 * format and resets the counters, then the writers, then vertex_end, which turns the building
 * format into the contents format; submit and freeze read only the contents format. Each writer
 * kind is a template over WriterKind, instantiated once as a validating routine and once as a fast
 * one. VertexBuilder_SelectAccessors swaps the installed set by name. Two creators also fill a new
 * vertex buffer from a binary buffer.
 */
#include "Files/Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBuffer.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"
#include "Platform/MemoryManager.h"

int32_t g_VertexBufferCount = 0;
VertexBuffer** g_ppVertexBuffers = nullptr;

namespace {

// Table size at the first creation; each later growth doubles the current size.
constexpr int32_t kFirstTableSize = 32;
// Mirrors the installed writer set so that VertexBuilder_IsValidating can report it;
// InitVertexFunctions sets it back to true.
bool g_validating = true;

void Fatal(const char* message) { Error_Report(message, true); }

// --- Table ------------------------------------------------------------------------------------------

int32_t FreeSlot()
{
    // Lowest empty slot first, so a deleted id is handed out again before the table grows.
    for (int32_t i = 0; i < g_VertexBufferCount; ++i)
        if (!g_ppVertexBuffers[i]) return i;
    // The table is full: the first new slot is the old count, e.g. with 32 slots full the table
    // becomes 64 and id 32 is returned.
    const int32_t first = g_VertexBufferCount;
    const int32_t size = g_VertexBufferCount == 0 ? kFirstTableSize : g_VertexBufferCount * 2;
    MEM_RESIZE(&g_ppVertexBuffers, size_t(size) * sizeof(VertexBuffer*));
    // The new slots must read as empty, or the next scan and VertexBuffer_Get would take garbage
    // for buffers.
    for (int32_t i = first; i < size; ++i) g_ppVertexBuffers[i] = nullptr;
    g_VertexBufferCount = size;
    return first;
}

// A slot's buffer that is not frozen: what the builder and most built-ins
// accept.
VertexBuffer* Usable(int32_t id)
{
    // Frozen buffers hold no bytes (m_pData is null), so refusing them here keeps the writers and
    // vertex_begin from writing through a null block.
    VertexBuffer* vb = VertexBuffer_Get(id);
    return vb && !vb->m_Frozen ? vb : nullptr;
}

VertexFormat* BuildingFormat(const VertexBuffer* vb)
{
    // Format 0 means no vertex_begin is in effect; any other id is looked up again on each call.
    return vb->m_BuildingFormat ? GR_VertexFormat_Get(vb->m_BuildingFormat) : nullptr;
}

// The capacity of a buffer that needs room for `need` bytes: grown by half
// plus a stride at a time, as far as the largest capacity.  False (nothing
// changed) when it cannot hold them.
bool Reserve(VertexBuffer* vb, uint64_t need, int32_t stride)
{
    // Growth steps, e.g. capacity 256, stride 24, need 300: 256 + 128 + 24 = 408, which is at
    // least 300, so the loop stops there.
    if (need <= vb->m_Capacity) return true;
    // A need above the largest capacity is refused before any growth, so the clamp below never
    // leaves a capacity smaller than `need`.
    if (need > VERTEX_BUFFER_MAX_CAPACITY) return false;
    uint64_t capacity = vb->m_Capacity;
    while (capacity < need) capacity += capacity / 2 + uint64_t(stride > 0 ? stride : 1);
    if (capacity > VERTEX_BUFFER_MAX_CAPACITY) capacity = VERTEX_BUFFER_MAX_CAPACITY;
    // The memory manager zeroes the bytes beyond the old block.
    MEM_RESIZE(&vb->m_pData, size_t(capacity));
    // The cast cannot lose bits: capacity was clamped to VERTEX_BUFFER_MAX_CAPACITY.
    vb->m_Capacity = uint32_t(capacity);
    return true;
}

// --- Writers ----------------------------------------------------------------------------------------

// What each writer takes and writes.  usage 0 matches any usage.
enum WriterKind {
    // Order must match kWriters: each kind is used as an index into that table.
    W_POSITION,
    W_POSITION_3D,
    W_COLOUR,
    W_ARGB,
    W_TEXCOORD,
    W_NORMAL,
    W_FLOAT1,
    W_FLOAT2,
    W_FLOAT3,
    W_FLOAT4,
    W_UBYTE4,
};

struct WriterSpec {
    // Script name under which the routine is registered and replaced.
    const char* name;
    // Argument count including the buffer id in argument 0.
    int argc;
    // Element usage a format element must have; 0 lets any usage match.
    int32_t usage;
    // Element type a format element must have.
    int32_t type;
};

// One entry per WriterKind, in enum order.
constexpr WriterSpec kWriters[] = {
    {"vertex_position", 3, VFU_POSITION, VFT_FLOAT2},
    {"vertex_position_3d", 4, VFU_POSITION, VFT_FLOAT3},
    {"vertex_colour", 3, VFU_COLOUR, VFT_COLOUR},
    {"vertex_argb", 2, VFU_COLOUR, VFT_COLOUR},
    {"vertex_texcoord", 3, VFU_TEXCOORD, VFT_FLOAT2},
    {"vertex_normal", 4, VFU_NORMAL, VFT_FLOAT3},
    {"vertex_float1", 2, 0, VFT_FLOAT1},
    {"vertex_float2", 3, 0, VFT_FLOAT2},
    {"vertex_float3", 4, 0, VFT_FLOAT3},
    {"vertex_float4", 5, 0, VFT_FLOAT4},
    {"vertex_ubyte4", 5, 0, VFT_UBYTE4},
};

// The element's bytes from the arguments after the id; their count.
template <int K>
int32_t Encode(RValue* args, uint8_t* out)
{
    // K is a template constant, so each instance keeps only its own case.
    uint32_t word;
    switch (K) {
    case W_COLOUR: {
        // Alpha argument 0..1 scaled to 0..255, e.g. 0.5 gives 127.5, truncated to 127.
        const float a = Argument_GetFloat(args, 2) * 255.0f;
        // NaN and values below 0 give 0; truncated, at most 255.
        const uint32_t alpha = a > 0.0f ? (a >= 255.0f ? 255u : uint32_t(a)) : 0u;
        // The colour's low 24 bits are kept and the alpha goes in the top byte.
        word = (Argument_GetUint32(args, 1) & 0xFFFFFFu) | alpha << 24;
        memcpy(out, &word, 4);
        return 4;
    }
    case W_ARGB: {
        const uint32_t v = Argument_GetUint32(args, 1);
        // The red and blue bytes swap: 0xAARRGGBB becomes 0xAABBGGRR, with alpha and green in
        // place.
        word = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
        memcpy(out, &word, 4);
        return 4;
    }
    case W_UBYTE4:
        // Each of the four arguments is truncated to its low byte.
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(Argument_GetUint32(args, 1 + i));
        return 4;
    default: {
        // Float count per kind: 2 for position, texcoord and float2; 1 for float1; 4 for float4; 3
        // for position_3d, normal and float3.
        const int n = K == W_POSITION || K == W_TEXCOORD || K == W_FLOAT2 ? 2
                      : K == W_FLOAT1                                       ? 1
                      : K == W_FLOAT4                                       ? 4
                                                                            : 3;
        for (int i = 0; i < n; ++i) {
            const float f = Argument_GetFloat(args, 1 + i);
            memcpy(out + 4 * i, &f, 4);
        }
        return 4 * n;
    }
    }
}

template <int K>
void ValidatingWriter(RValue* /*result*/, CInstance*, CInstance*, int argc, RValue* args)
{
    // K indexes kWriters, so the spec belongs to the same kind that Encode<K> writes.
    const WriterSpec& spec = kWriters[K];
    if (argc != spec.argc) return Fatal("VERTEX BUILDER: Illegal argument count");
    // Frozen or missing buffers are refused by Usable.
    VertexBuffer* vb = Usable(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    const VertexFormat* format = BuildingFormat(vb);
    if (!format) return Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    // Room for the whole vertex before its first element goes in.
    if (!Reserve(vb, uint64_t(vb->m_WriteOffset) + uint64_t(format->stride), format->stride))
        return Fatal("VERTEX BUILDER: vertex buffer is full");

    // The first format element of the right type and usage that the current vertex has not yet
    // written receives the value, so a format with two float2 elements fills them in format order.
    const VertexFormatElement* element = nullptr;
    bool hasKind = false;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[i];
        if (e.type != spec.type || (spec.usage != 0 && e.usage != spec.usage)) continue;
        hasKind = true;
        if ((vb->m_WrittenMask & uint32_t(e.bit)) == 0) {
            element = &e;
            break;
        }
    }
    // No element of this kind exists in the format at all.
    if (!hasKind) return Fatal("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    // Every element of this kind in the format is already written for this vertex.
    if (!element) return Fatal("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");

    uint8_t bytes[16];
    const int32_t n = Encode<K>(args, bytes);
    // The element lands at its offset inside the current vertex, so elements may come in any
    // order.
    memcpy(vb->m_pData + vb->m_WriteOffset + uint32_t(element->offset), bytes, size_t(n));
    vb->m_WrittenMask |= uint32_t(element->bit);
    // All element bits set: the vertex is complete, the offset moves one stride on and the mask
    // clears for the next vertex.
    if (vb->m_WrittenMask == format->elementBits) {
        vb->m_WrittenMask = 0;
        vb->m_WriteOffset += uint32_t(format->stride);
        ++vb->m_VertexCount;
    }
}

// No checks beyond what keeps memory safe: a call outside the contract
// (no buffer in the slot, a frozen one) is ignored.
template <int K>
void FastWriter(RValue* /*result*/, CInstance*, CInstance*, int argc, RValue* args)
{
    // Extra arguments are accepted; too few are ignored.
    if (argc < kWriters[K].argc) return;
    VertexBuffer* vb = Usable(Argument_GetInt32(args, 0));
    if (!vb) return;
    uint8_t bytes[16];
    const int32_t n = Encode<K>(args, bytes);
    // Only the element's own bytes are reserved; the growth step is the building format's stride
    // when one is set, else the element size.
    if (uint64_t(vb->m_WriteOffset) + uint64_t(n) > vb->m_Capacity) {
        const VertexFormat* format = BuildingFormat(vb);
        if (!Reserve(vb, uint64_t(vb->m_WriteOffset) + uint64_t(n), format ? format->stride : n)) return;
    }
    // Appended at the write offset without looking at the format, so the elements must come in the
    // format's order.
    memcpy(vb->m_pData + vb->m_WriteOffset, bytes, size_t(n));
    vb->m_WriteOffset += uint32_t(n);
    // A vertex is counted after m_ElementsPerVertex elements, the count vertex_begin copied from
    // the format.
    if (++vb->m_ElementCounter >= vb->m_ElementsPerVertex) {
        vb->m_ElementCounter = 0;
        ++vb->m_VertexCount;
    }
}

// --- Submission -----------------------------------------------------------------------------------

// The texture argument: a texture id the table knows, -1 for none, or the
// address of a live texture-page entry; anything else draws untextured.
GLTexture* TextureArgument(RValue* args, int index)
{
    // Argument 2 may hold either an integer id or a pointer value, so both readings are tried.
    const intptr_t value = Argument_GetPtrOrInt(args, index);
    // A value in int32 range that names an existing texture is taken as a texture id before it is
    // tried as an address.
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int(value)))
        return GR_Texture_GetGLTexture(int(value));
    if (value == -1) return nullptr;
    const void* entry = reinterpret_cast<const void*>(value);
    // The address is used only if the texture-page table reports it as a live entry.
    if (!GR_TPageEntry_IsLive(entry)) return nullptr;
    return GR_Texture_GetGLTexture(static_cast<const QKTPageEntry*>(entry)->texture);
}

// Copies vertices [first, first + n) into the batch: bytes the buffer does
// not hold (its write offset ends earlier) are zero.
void CopyToBatch(const VertexBuffer* vb, int type, GLTexture* texture, const VertexFormat* format, int32_t first,
                 int32_t n)
{
    // Null from the batch means no room was given; the vertices are then not drawn.
    uint8_t* to = static_cast<uint8_t*>(GR_Batch_AllocVerts(type, texture, format->id, n));
    if (!to) return;
    const uint64_t stride = uint64_t(format->stride);
    const uint64_t from = uint64_t(first) * stride, bytes = uint64_t(n) * stride;
    // Bytes past the capacity are never read, even if the write offset claims them.
    const uint64_t held = std::min<uint64_t>(vb->m_WriteOffset, vb->m_Capacity);
    // Example: stride 12, first 0, n 4 gives 48 bytes; with a write offset of 36, 36 are copied
    // and the last 12 are zeroed.
    const uint64_t copy = from >= held ? 0 : std::min(bytes, held - from);
    if (copy > 0) memcpy(to, vb->m_pData + from, size_t(copy));
    if (copy < bytes) memset(to + copy, 0, size_t(bytes - copy));
}

void ReleaseGPU(VertexBuffer* vb)
{
    if (!vb->m_pGPU) return;
    // Release, delete, then clear the pointer, so calling it again on the same buffer does
    // nothing.
    vb->m_pGPU->Release();
    delete vb->m_pGPU;
    vb->m_pGPU = nullptr;
}

// --- Built-ins --------------------------------------------------------------------------------------

#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

BUILTIN(F_VertexCreateBuffer)
{
    (void)args;
    // -1 stays the result when the argument count is refused.
    RValue_SetReal(result, -1.0);
    if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
    RValue_SetReal(result, VertexBuffer_Create(VERTEX_BUFFER_DEFAULT_CAPACITY));
}

BUILTIN(F_VertexCreateBufferExt)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) return Fatal("vertex_create_buffer_ext: Illegal argument count");
    // Requests below the least capacity are raised to it; a request above the largest makes
    // VertexBuffer_Create return -1.
    RValue_SetReal(result, VertexBuffer_Create(std::max(Argument_GetUint32(args, 0), VERTEX_BUFFER_MIN_CAPACITY)));
}

BUILTIN(F_VertexDeleteBuffer)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
    const uint32_t id = Argument_GetUint32(args, 0);
    // Ids above INT32_MAX are refused before the cast, which would otherwise turn them negative.
    if (id > uint32_t(INT32_MAX) || !VertexBuffer_Delete(int32_t(id)))
        Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

BUILTIN(F_VertexBegin)
{
    RValue_SetReal(result, 0.0);
    if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
    // Frozen buffers cannot be rebuilt: Usable refuses them.
    VertexBuffer* vb = Usable(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("vertex_begin: Illegal vertex buffer specified.");
    const VertexFormat* format = GR_VertexFormat_Get(Argument_GetInt32(args, 1));
    if (!format) return Fatal("vertex_create_buffer: Illegal vertex format specified");
    // Only the building format changes; the contents format from an earlier vertex_end stays until
    // the next vertex_end.
    vb->m_BuildingFormat = format->id;
    vb->m_ElementsPerVertex = format->elementCount;
    vb->m_WrittenMask = 0;
    // Writing restarts at offset 0; the old bytes stay in the block and are overwritten as new
    // vertices come in.
    vb->m_WriteOffset = 0;
    vb->m_VertexCount = 0;
    vb->m_ElementCounter = 0;
}

BUILTIN(F_VertexEnd)
{
    RValue_SetReal(result, 0.0);
    if (argc != 1) return Fatal("vertex_end: Illegal argument count");
    VertexBuffer* vb = Usable(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("vertex_end: Illegal vertex buffer specified.");
    // A half-written vertex, shown by a non-zero mask, blocks the end; the fast writers never set
    // the mask, so this check does not apply to them.
    if (vb->m_WrittenMask != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
    vb->m_ContentsFormat = vb->m_BuildingFormat;
    // With no building format the validating writers refuse until the next vertex_begin.
    vb->m_BuildingFormat = 0;
}

BUILTIN(F_VertexSubmit)
{
    RValue_SetReal(result, -1.0);
    if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
    // VertexBuffer_Get, not Usable: frozen buffers are drawn too.
    VertexBuffer* vb = VertexBuffer_Get(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("vertex_submit: Illegal vertex buffer specified.");
    if (!VertexBuffer_ContentsFormat(vb)) return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
    const int32_t type = Argument_GetInt32(args, 1);
    // The highest primitive type accepted depends on whether the buffer is frozen.
    if (type < PR_POINTLIST || type > (vb->m_Frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN))
        return Fatal("vertex_submit: Primitive type error.");
    VertexBuffer_Submit(vb, type, TextureArgument(args, 2));
}

BUILTIN(F_VertexSubmitFast)
{
    RValue_SetReal(result, -1.0);
    if (argc < 3) return;
    VertexBuffer* vb = VertexBuffer_Get(Argument_GetInt32(args, 0));
    // Type and texture go to VertexBuffer_Submit without the checks of F_VertexSubmit.
    if (vb) VertexBuffer_Submit(vb, Argument_GetInt32(args, 1), TextureArgument(args, 2));
}

BUILTIN(F_VertexFreeze)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
    VertexBuffer* vb = Usable(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
    // A buffer still being built cannot be frozen.
    if (vb->m_BuildingFormat) return Fatal("vertex_freeze: must end the vertex builder first");
    // A buffer that never went through vertex_end has nothing to freeze.
    if (!VertexBuffer_ContentsFormat(vb)) return Fatal("vertex_freeze: Must finish with vertex_end() before freezing.");
    VertexBuffer_Freeze(vb);
}

BUILTIN(F_VertexFreezeFast)
{
    RValue_SetReal(result, -1.0);
    if (argc < 1) return;
    // Frozen or missing buffers are skipped without a report.
    if (VertexBuffer* vb = Usable(Argument_GetInt32(args, 0))) VertexBuffer_Freeze(vb);
}

BUILTIN(F_VertexGetNumber)
{
    RValue_SetReal(result, 0.0);
    if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
    const VertexBuffer* vb = VertexBuffer_Get(Argument_GetInt32(args, 0));
    if (!vb) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
    // For the fast writers this counts complete groups of m_ElementsPerVertex elements.
    RValue_SetReal(result, vb->m_VertexCount);
}

BUILTIN(F_VertexGetBufferSize)
{
    RValue_SetReal(result, -1.0);
    const VertexBuffer* vb = argc >= 1 ? VertexBuffer_Get(Argument_GetInt32(args, 0)) : nullptr;
    // Reported through ScriptError instead of Fatal.
    if (!vb) return ScriptError("Vertex Buffer index is out of range");
    // A frozen buffer keeps its capacity figure although its bytes were freed.
    RValue_SetReal(result, double(vb->m_Capacity));
}

// --- Vertex buffers from binary buffers -------------------------------------------------------------

// The vertex buffer of a binary-buffer exchange: `bytes` capacity, the
// format's contents and `count` vertices ending at count x stride.  Null
// after `couldNot` when it cannot be made.
VertexBuffer* MakeFilled(uint64_t bytes, const VertexFormat* format, int32_t count, const char* couldNot,
                         RValue* result)
{
    // Too large for a vertex buffer: -1 makes VertexBuffer_Get return null, so the same report
    // covers both failures.
    const int32_t id = bytes > VERTEX_BUFFER_MAX_CAPACITY ? -1 : VertexBuffer_Create(uint32_t(bytes));
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (!vb) {
        Fatal(couldNot);
        return nullptr;
    }
    vb->m_ContentsFormat = format->id;
    vb->m_ElementsPerVertex = format->elementCount;
    vb->m_VertexCount = count;
    // Freeze and submit read whole vertices: the write offset ends at the
    // last complete one.
    vb->m_WriteOffset = uint32_t(uint64_t(count) * uint64_t(format->stride));
    // The id is stored as the result only once the buffer exists; failures leave the -1 set by the
    // caller.
    RValue_SetReal(result, id);
    return vb;
}

// The creators' checks: the argument count, the binary buffer of argument 0
// and the vertex format of argument 1; false after the fatal report.
bool SourceAndFormat(const char* name, int argc, int need, RValue* args, IBuffer** buffer,
                     const VertexFormat** format)
{
    // Long enough for the fixed messages and either creator's name.
    char message[128];
    if (argc != need) {
        snprintf(message, sizeof message, "%s: Illegal argument count", name);
        Fatal(message);
        return false;
    }
    *buffer = Buffer_Get(Argument_GetInt32(args, 0));
    if (!*buffer) {
        snprintf(message, sizeof message, "%s: specified buffer doesn't exists", name);
        Fatal(message);
        return false;
    }
    *format = GR_VertexFormat_Get(Argument_GetInt32(args, 1));
    // A non-positive stride is refused here because both creators divide or multiply by it.
    if (!*format || (*format)->stride <= 0) {
        snprintf(message, sizeof message, "%s: specified vertex format doesn't exist", name);
        Fatal(message);
        return false;
    }
    return true;
}

BUILTIN(F_VertexCreateBufferFromBuffer)
{
    RValue_SetReal(result, -1.0);
    IBuffer* buffer = nullptr;
    const VertexFormat* format = nullptr;
    if (!SourceAndFormat("vertex_create_buffer_from_buffer", argc, 2, args, &buffer, &format)) return;
    // A negative used size counts as empty.
    const uint32_t used = buffer->m_UsedSize > 0 ? uint32_t(buffer->m_UsedSize) : 0u;
    // The capacity is the source's used size, but at least the least capacity; the count is the
    // number of whole vertices in those bytes.
    VertexBuffer* vb = MakeFilled(std::max(used, VERTEX_BUFFER_MIN_CAPACITY), format,
                                  int32_t(used / uint32_t(format->stride)),
                                  "vertex_create_buffer_from_buffer: could not create vertex buffer", result);
    // The whole used size is copied, including any trailing partial vertex beyond the write
    // offset.
    if (vb && used > 0 && buffer->m_pData) memcpy(vb->m_pData, buffer->m_pData, used);
}

BUILTIN(F_VertexCreateBufferFromBufferExt)
{
    RValue_SetReal(result, -1.0);
    IBuffer* buffer = nullptr;
    const VertexFormat* format = nullptr;
    if (!SourceAndFormat("vertex_create_buffer_from_buffer_ext", argc, 4, args, &buffer, &format)) return;
    const int32_t offset = Argument_GetInt32(args, 2);
    const int32_t count = Argument_GetInt32(args, 3);
    // A negative count, or one whose bytes no vertex buffer can hold, makes
    // no buffer.
    const uint64_t bytes = count < 0 ? UINT64_MAX : uint64_t(count) * uint64_t(format->stride);
    VertexBuffer* vb = MakeFilled(bytes, format, count,
                                  "vertex_create_buffer_from_buffer_ext: could not create vertex buffer", result);
    // A count of 0 makes a buffer of no vertices and copies nothing.
    if (!vb || bytes == 0 || bytes > uint64_t(BUFFER_MAX_SIZE)) return;
    // Copies from the source starting at `offset`, with wrapping when the source is a wrap buffer.
    IBuffer::CopyMemoryToMemory(vb->m_pData, int32_t(bytes), buffer->m_pData, buffer->m_Size, offset,
                                int32_t(bytes), 0, false, buffer->m_Kind == eBuffer_Wrap);
}

}  // namespace

// --- Table ------------------------------------------------------------------------------------------

int32_t VertexBuffer_Create(uint32_t capacity)
{
    // The check comes before any allocation, so a refused request leaves the table untouched.
    if (capacity > VERTEX_BUFFER_MAX_CAPACITY) return -1;
    // At least one byte, so that the block exists even for capacity 0.
    auto* data = static_cast<uint8_t*>(MEM_ALLOC(std::max<size_t>(capacity, 1), true));
    if (!data) return -1;
    auto* vb = static_cast<VertexBuffer*>(MEM_ALLOC(sizeof(VertexBuffer), true));
    *vb = VertexBuffer{data, capacity, 0, 0, 0, 0, 0, false, 0, 0, nullptr};
    // FreeSlot may grow the table, so the slot is taken only after both blocks exist.
    const int32_t id = FreeSlot();
    g_ppVertexBuffers[id] = vb;
    return id;
}

VertexBuffer* VertexBuffer_Get(int32_t id)
{
    return id >= 0 && id < g_VertexBufferCount ? g_ppVertexBuffers[id] : nullptr;
}

bool VertexBuffer_Delete(int32_t id)
{
    VertexBuffer* vb = VertexBuffer_Get(id);
    if (!vb) return false;
    // The GPU copy goes first; a frozen buffer's m_pData is already null at this point.
    ReleaseGPU(vb);
    MEM_FREE(vb->m_pData);
    MEM_FREE(vb);
    g_ppVertexBuffers[id] = nullptr;
    return true;
}

void VertexBuffer_DeleteAll()
{
    // Empty slots make VertexBuffer_Delete return false and are passed over.
    for (int32_t i = 0; i < g_VertexBufferCount; ++i) VertexBuffer_Delete(i);
    MEM_FREE(g_ppVertexBuffers);
    g_ppVertexBuffers = nullptr;
    // Leaves the table as at start, so the next creation builds 32 slots again.
    g_VertexBufferCount = 0;
}

VertexFormat* VertexBuffer_ContentsFormat(const VertexBuffer* vb)
{
    // A format deleted after vertex_end is not found here, so the buffer then draws and freezes
    // nothing.
    return vb && vb->m_ContentsFormat ? GR_VertexFormat_Get(vb->m_ContentsFormat) : nullptr;
}

// --- Freezing and drawing -----------------------------------------------------------------------------

void VertexBuffer_Freeze(VertexBuffer* vb)
{
    if (!vb || vb->m_Frozen) return;
    const VertexFormat* format = VertexBuffer_ContentsFormat(vb);
    if (!format) return;
    // Only the written bytes go to the GPU, never more than the block holds.
    const uint32_t bytes = std::min(vb->m_WriteOffset, vb->m_Capacity);
    auto* gpu = new GLVertexBuffer;
    if (!gpu->Init(format->id, int32_t(bytes), 0)) {
        // A failed init leaves the buffer unfrozen with its bytes still in place.
        gpu->Release();
        delete gpu;
        return;
    }
    gpu->SetData(vb->m_pData, int32_t(bytes));
    vb->m_pGPU = gpu;
    vb->m_Frozen = true;
    // From here m_pData is null; Usable keeps the writers off this buffer.
    MEM_FREE(vb->m_pData);
    vb->m_pData = nullptr;
}

void VertexBuffer_FreeAllFrozen()
{
    // Buffers stay marked frozen with no bytes; a later submit makes an empty GPU copy for them.
    for (int32_t i = 0; i < g_VertexBufferCount; ++i)
        if (g_ppVertexBuffers[i]) ReleaseGPU(g_ppVertexBuffers[i]);
}

int32_t VertexBuffer_ChunkVertices(int type, int32_t stride)
{
    if (stride <= 0) return 0;
    // Vertices are limited by the batch's vertex count and its byte room: for a 16384-vertex,
    // 589824-byte batch and stride 36 this is 16384, and a triangle list is cut to 16383.
    int32_t n = std::min(GR_Batch_GetMaxVerts(), GR_Batch_GetMaxBytes() / stride);
    switch (type) {
    case PR_POINTLIST: return n;
    // Cut to whole primitives so that no line or triangle is split across two chunks.
    case PR_LINELIST: return n - n % 2;
    case PR_TRIANGLELIST: return n - n % 3;
    // Strips, fans and unknown types return 0, and VertexBuffer_Submit then draws nothing for a
    // large buffer of them.
    default: return 0;
    }
}

void VertexBuffer_Submit(VertexBuffer* vb, int type, GLTexture* texture)
{
    const VertexFormat* format = VertexBuffer_ContentsFormat(vb);
    if (!format || format->stride <= 0) return;
    if (vb->m_Frozen) {
        if (!GR_SupportsVertexBufferObjects()) return;
        // A copy that is no longer ready is dropped and made again below.
        if (vb->m_pGPU && !vb->m_pGPU->IsReady()) ReleaseGPU(vb);
        if (!vb->m_pGPU) {
            // The bytes went with the first copy: a copy made again holds no
            // vertices and draws nothing.
            vb->m_pGPU = new GLVertexBuffer;
            if (vb->m_pGPU->Init(format->id, 0, 0)) vb->m_pGPU->SetData(nullptr, 0);
        }
        GR_DrawVertexBuffer(type, vb->m_VertexCount, 0, format->id, texture, vb->m_pGPU);
        return;
    }
    const int32_t count = vb->m_VertexCount;
    if (count <= 0) return;
    // Below both batch limits the vertices go in one piece, for any primitive type.
    if (count < GR_Batch_GetMaxVerts() && int64_t(count) * format->stride < GR_Batch_GetMaxBytes()) {
        CopyToBatch(vb, type, texture, format, 0, count);
        return;
    }
    const int32_t chunk = VertexBuffer_ChunkVertices(type, format->stride);
    if (chunk <= 0) return;
    // Each chunk is one batch allocation; the last one takes the remaining vertices.
    for (int32_t first = 0; first < count; first += chunk)
        CopyToBatch(vb, type, texture, format, first, std::min(chunk, count - first));
}

// --- Registration -----------------------------------------------------------------------------------

namespace {

struct WriterPair {
    const char* name;
    BuiltinRoutine validating;
    BuiltinRoutine fast;
};

// Builds one name/validating/fast entry for each kind K, in kWriters order.
template <int... K>
constexpr auto MakeWriterTable(std::integer_sequence<int, K...>)
{
    return std::array<WriterPair, sizeof...(K)>{
        WriterPair{kWriters[K].name, ValidatingWriter<K>, FastWriter<K>}...};
}

// The sequence 0..W_UBYTE4 covers every entry of kWriters.
const auto kWriterRoutines = MakeWriterTable(std::make_integer_sequence<int, W_UBYTE4 + 1>());

}  // namespace

void VertexBuilder_SelectAccessors(bool validate)
{
    g_validating = validate;
    // Replaces the routines already registered under these names, so InitVertexFunctions must run
    // first.
    for (const WriterPair& w : kWriterRoutines) Code_Function_Replace(w.name, validate ? w.validating : w.fast);
    Code_Function_Replace("vertex_submit", validate ? F_VertexSubmit : F_VertexSubmitFast);
    Code_Function_Replace("vertex_freeze", validate ? F_VertexFreeze : F_VertexFreezeFast);
}

bool VertexBuilder_IsValidating() { return g_validating; }

void InitVertexFunctions()
{
    // Matches the set registered below, the validating writers, submit and freeze.
    g_validating = true;
    Code_Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0);
    Code_Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1);
    Code_Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1);
    Code_Function_Add("vertex_begin", F_VertexBegin, 2);
    Code_Function_Add("vertex_end", F_VertexEnd, 1);
    for (size_t k = 0; k < kWriterRoutines.size(); ++k)
        Code_Function_Add(kWriterRoutines[k].name, kWriterRoutines[k].validating, kWriters[k].argc);
    Code_Function_Add("vertex_submit", F_VertexSubmit, 3);
    Code_Function_Add("vertex_freeze", F_VertexFreeze, 1);
    Code_Function_Add("vertex_get_number", F_VertexGetNumber, 1);
    Code_Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1);
    Code_Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2);
    Code_Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4);
}
