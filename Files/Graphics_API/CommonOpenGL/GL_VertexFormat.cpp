/*
 * Keeps the table of game-defined vertex formats and the built-ins that build and delete them.
 * vertex_format_begin puts a new record in the table's building slot and sets the next element bit
 * to 1, and each add appends an element and shifts that bit left. vertex_format_end moves the
 * record into the first empty table slot, growing the table by one when none is empty. It gives
 * the record the id VERTEX_FORMAT_ID_BIT | slot and derives its attribute descriptions. Only one
 * format is built at a time, and deleting or freeing formats first flushes the vertex batch.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"

#include <cstdio>
#include <utility>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

// building is non-null only between begin and end; nextBit is 0 outside that span and also once 32
// elements have shifted the bit out.
struct FormatTable {
    VertexFormat** slots = nullptr;  // memory-manager block of `count`
    int32_t count = 0;
    VertexFormat* building = nullptr;
    uint32_t nextBit = 0;
};
FormatTable g_formats;

struct TypeInfo {
    int32_t size;
    int32_t glType;
    int32_t components;
    bool normalise;
};

// Types 1-6; index 0 is unused.
const TypeInfo kTypes[7] = {
    {0, 0, 0, false},
    {4, GL_FLOAT, 1, false},
    {8, GL_FLOAT, 2, false},
    {12, GL_FLOAT, 3, false},
    {16, GL_FLOAT, 4, false},
    {4, GL_UNSIGNED_BYTE, 4, true},
    {4, GL_UNSIGNED_BYTE, 4, false},
};

bool ValidType(int32_t type) { return type >= VFT_FLOAT1 && type <= VFT_UBYTE4; }

// Frees the attributes, the elements and the record, in that order; used for table entries and for
// a record still being built.
void FreeRecord(VertexFormat* f)
{
    VertexFormat_Free(f);
    if (f->elements) MEM_FREE(f->elements);
    MEM_FREE(f);
}

void SetReal(RValue* result, double v)
{
    RValue_Release(result);
    *result = RValue_MakeReal(v);
}

// The add built-ins: a format must be under construction and have a bit
// left for the element (32 elements at most).
void AddElement(const char* name, int32_t type, int32_t usage)
{
    FormatTable& t = g_formats;
    char message[128];
    if (!t.building) {
        snprintf(message, sizeof message, "%s(): haven't started a new format.", name);
        Error_Report(message, false);
        return;
    }
    // After the 32nd element the bit 0x80000000 shifts to 0, so a 33rd add is refused here.
    if (t.nextBit == 0) {
        snprintf(message, sizeof message, "%s(): Too many elements", name);
        Error_Report(message, false);
        return;
    }
    VertexFormat_AddElement(t.building, type, usage, t.nextBit);
    t.nextBit <<= 1;
}

#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

BUILTIN(F_VertexFormatBegin)
{
    (void)args;
    // Set before any check: vertex_format_begin returns -1 on every path, success included.
    SetReal(result, -1.0);
    if (argc != 0) {
        Error_Report("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    FormatTable& t = g_formats;
    if (t.building) {
        Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    t.building = static_cast<VertexFormat*>(MEM_ALLOC(sizeof(VertexFormat), true));
    t.nextBit = 1;
}

BUILTIN(F_VertexFormatAddPosition)
{
    (void)result, (void)argc, (void)args;
    AddElement("vertex_format_add_position", VFT_FLOAT2, VFU_POSITION);
}
BUILTIN(F_VertexFormatAddPosition3D)
{
    (void)result, (void)argc, (void)args;
    AddElement("vertex_format_add_position_3d", VFT_FLOAT3, VFU_POSITION);
}
BUILTIN(F_VertexFormatAddColour)
{
    (void)result, (void)argc, (void)args;
    AddElement("vertex_format_add_colour", VFT_COLOUR, VFU_COLOUR);
}
BUILTIN(F_VertexFormatAddNormal)
{
    (void)result, (void)argc, (void)args;
    AddElement("vertex_format_add_normal", VFT_FLOAT3, VFU_NORMAL);
}
BUILTIN(F_VertexFormatAddTexcoord)
{
    (void)result, (void)argc, (void)args;
    AddElement("vertex_format_add_textcoord", VFT_FLOAT2, VFU_TEXCOORD);
}

BUILTIN(F_VertexFormatAddCustom)
{
    (void)result, (void)argc;
    int32_t type = Argument_GetInt32(args, 0);
    int32_t usage = Argument_GetInt32(args, 1);
    if (!ValidType(type)) {
        Error_Report("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < VFU_POSITION || usage > VFU_MAX_CUSTOM) {
        Error_Report("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    // Like its siblings: nothing is added without a format being built, nor
    // beyond the 32 element bits.
    AddElement("vertex_format_add_custom", type, usage);
}

BUILTIN(F_VertexFormatEnd)
{
    (void)argc, (void)args;
    FormatTable& t = g_formats;
    if (!t.building) {
        Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    int32_t slot = 0;
    while (slot < t.count && t.slots[slot]) ++slot;
    if (slot == t.count) {
        t.slots = static_cast<VertexFormat**>(MEM_REALLOC(t.slots, sizeof(VertexFormat*) * size_t(t.count + 1)));
        t.slots[t.count++] = nullptr;
    }
    // The building slot is cleared here, so a new begin is accepted once this returns.
    VertexFormat* f = std::exchange(t.building, nullptr);
    t.nextBit = 0;
    t.slots[slot] = f;
    f->id = VERTEX_FORMAT_ID_BIT | slot;
    VertexFormat_End(f);
    SetReal(result, double(f->id));
}

BUILTIN(F_VertexFormatDelete)
{
    (void)result, (void)argc;
    // Ids are compared as unsigned values; an id matching no format does nothing and does not
    // flush.
    uint32_t id = Argument_GetUint32(args, 0);
    FormatTable& t = g_formats;
    VertexFormat* found = nullptr;
    for (int32_t i = 0; i < t.count && !found; ++i)
        if (t.slots[i] && uint32_t(t.slots[i]->id) == id) found = t.slots[i];
    if (!found) return;
    // Pending batch vertices may carry this format's id as their layout key, so they are drawn
    // before the record is freed.
    GR_Batch_Flush();
    for (int32_t i = 0; i < t.count; ++i)
        if (t.slots[i] == found) t.slots[i] = nullptr;
    FreeRecord(found);
}

#undef BUILTIN

}  // namespace

int32_t VertexFormat_TypeSize(int32_t type) { return ValidType(type) ? kTypes[type].size : 0; }

void VertexFormat_AddElement(VertexFormat* f, int32_t type, int32_t usage, uint32_t bit)
{
    // Example: a 3D position (FLOAT3) then a colour give offsets 0 and 12 and a stride of 16.
    int32_t offset = f->stride;
    f->elements = static_cast<VertexFormatElement*>(
        MEM_REALLOC(f->elements, sizeof(VertexFormatElement) * size_t(f->elementCount + 1)));
    f->elements[f->elementCount++] = VertexFormatElement{offset, type, usage, int32_t(bit)};
    f->elementBits |= bit;
    f->stride = offset + VertexFormat_TypeSize(type);
}

void VertexFormat_End(VertexFormat* f)
{
    // Earlier attributes are freed first, so ending a record again replaces them; a record with no
    // elements gets none.
    VertexFormat_Free(f);
    if (f->elementCount <= 0) return;
    f->attributes =
        static_cast<VertexFormatAttribute*>(MEM_ALLOC(sizeof(VertexFormatAttribute) * size_t(f->elementCount), true));
    for (int32_t e = 0; e < f->elementCount; ++e) {
        const VertexFormatElement& el = f->elements[e];
        // An invalid type takes row 0: OpenGL type 0 with no components.
        const TypeInfo& info = kTypes[ValidType(el.type) ? el.type : 0];
        // Example: elements position, texcoord, texcoord give the two texcoords usage indices 0
        // and 1, and the position 0.
        int32_t rank = 0;
        for (int32_t j = 0; j < e; ++j)
            if (f->elements[j].usage == el.usage) ++rank;
        f->attributes[e] = VertexFormatAttribute{info.glType, info.components, info.normalise, rank};
    }
}

void VertexFormat_Free(VertexFormat* f)
{
    if (f->attributes) MEM_FREE(f->attributes);
    f->attributes = nullptr;
}

VertexFormat* GR_VertexFormat_Get(int32_t id)
{
    // Example: 0x1000002 gives index 2; ids below the bit, negative ones included, answer null,
    // and a deleted slot answers its null.
    if (id < VERTEX_FORMAT_ID_BIT) return nullptr;
    int32_t index = id & ~VERTEX_FORMAT_ID_BIT;
    return index < g_formats.count ? g_formats.slots[index] : nullptr;
}

void GR_VertexFormat_FreeAll()
{
    // Drawn first because pending vertices may use a format about to be freed.
    GR_Batch_Flush();
    FormatTable& t = g_formats;
    for (int32_t i = 0; i < t.count; ++i) {
        VertexFormat* f = t.slots[i];
        if (!f) continue;
        // A record sits in one slot only, but clear every slot naming it.
        for (int32_t j = i; j < t.count; ++j)
            if (t.slots[j] == f) t.slots[j] = nullptr;
        FreeRecord(f);
    }
    if (t.slots) MEM_FREE(t.slots);
    if (t.building) FreeRecord(t.building);
    // The table returns to its empty state, so new formats take ids from slot 0 again.
    t = FormatTable{};
}

void VertexFormat_SwapBytes(const VertexFormat* f, uint8_t* data, int32_t count, int32_t first, int32_t end, bool wrap)
{
    // Each 4-byte word of each element has its bytes reversed in place; every valid type is 4, 8,
    // 12 or 16 bytes. Vertex v starts at first + v * stride. With wrap, a byte at or past end
    // wraps modulo end, so with end 100 a word at 98 swaps bytes 98, 99, 0 and 1; without wrap the
    // whole call stops at that word.
    if (!f || !data || f->stride <= 0 || end <= 0) return;
    for (int32_t v = 0; v < count; ++v) {
        int64_t base = int64_t(first) + int64_t(v) * f->stride;
        for (int32_t e = 0; e < f->elementCount; ++e) {
            const VertexFormatElement& el = f->elements[e];
            for (int32_t word = 0; word < VertexFormat_TypeSize(el.type) / 4; ++word) {
                int64_t at = base + el.offset + 4 * word;
                int64_t p[4];
                for (int k = 0; k < 4; ++k) {
                    p[k] = at + k;
                    if (p[k] >= end) {
                        if (!wrap) return;
                        p[k] %= end;
                    }
                }
                std::swap(data[p[0]], data[p[3]]);
                std::swap(data[p[1]], data[p[2]]);
            }
        }
    }
}

void InitVertexFormatFunctions()
{
    // Both spellings of the texcoord built-in map to one function; the last number matches how
    // many arguments each built-in reads.
    Code_Function_Add("vertex_format_begin", F_VertexFormatBegin, 0);
    Code_Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0);
    Code_Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0);
    Code_Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0);
    Code_Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0);
    Code_Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0);
    Code_Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0);
    Code_Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2);
    Code_Function_Add("vertex_format_end", F_VertexFormatEnd, 0);
    Code_Function_Add("vertex_format_delete", F_VertexFormatDelete, 1);
}
