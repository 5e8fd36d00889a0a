#include "Files/IO/IO_VirtualKeys.h"

#include <cstring>
#include <initializer_list>

#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"

TouchRecord IO_TouchRecords[IO_TOUCH_RECORD_COUNT] = {};

// Stand-in until the on-screen buttons land (see the header).
namespace {

struct Table {
    VirtualKey keys[IO_VIRTUAL_KEY_COUNT];
    int32_t count;
    Table() { Reset(); }
    void Reset()
    {
        memset(keys, 0, sizeof keys);
        for (int32_t i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i) keys[i].index = int16_t(i);
        count = IO_VIRTUAL_KEY_COUNT;
    }
};
Table g_table;

void Write(IBuffer* b, int32_t type, int32_t n) { BufferRecord_Write(b, type, double(n)); }

bool Read(IBuffer* b, int32_t type, int32_t* out) { return BufferRecord_ReadInt32(b, type, out); }

}  // namespace

VirtualKey* IO_GetVirtualKeys() { return g_table.keys; }
int32_t IO_GetVirtualKeyCount() { return g_table.count; }

void IO_ClearVirtualKeys()
{
    for (int32_t i = 0; i < g_table.count; ++i) g_table.keys[i].flags = 0;
}

void IO_SaveVirtualKeys(IBuffer* b)
{
    Write(b, eBuffer_S32, IO_VIRTUAL_KEY_MARKER);
    Write(b, eBuffer_S32, g_table.count);
    for (int32_t i = 0; i < g_table.count; ++i) {
        const VirtualKey& k = g_table.keys[i];
        Write(b, eBuffer_S16, k.flags);
        Write(b, eBuffer_S16, k.index);
        for (int32_t n : {k.left, k.top, k.right, k.bottom, k.width, k.height, k.u, k.v, k.key, k.button})
            Write(b, eBuffer_S32, n);
    }
}

bool IO_ParseVirtualKeys(IBuffer* b, VirtualKeyBlock* out)
{
    int32_t marker = 0, count = 0;
    if (!Read(b, eBuffer_S32, &marker) || marker != IO_VIRTUAL_KEY_MARKER) return false;
    if (!Read(b, eBuffer_S32, &count)) return false;
    // A count beyond the table is refused rather than read past its end.
    if (count > IO_VIRTUAL_KEY_COUNT) return false;
    if (count < 0) count = 0;
    out->count = count;
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = out->keys[i];
        int32_t flags = 0, index = 0;
        if (!Read(b, eBuffer_S16, &flags) || !Read(b, eBuffer_S16, &index)) return false;
        k.flags = int16_t(flags);
        k.index = int16_t(index);
        for (int32_t* field : {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.u, &k.v, &k.key,
                               &k.button})
            if (!Read(b, eBuffer_S32, field)) return false;
    }
    return true;
}

void IO_CommitVirtualKeys(const VirtualKeyBlock& block)
{
    for (int32_t i = 0; i < block.count; ++i) g_table.keys[i] = block.keys[i];
    g_table.count = block.count;
}

bool IO_LoadVirtualKeys(IBuffer* b)
{
    VirtualKeyBlock block;
    if (!IO_ParseVirtualKeys(b, &block)) return false;
    IO_CommitVirtualKeys(block);
    return true;
}

void IO_DrawVirtualButtons() {}
