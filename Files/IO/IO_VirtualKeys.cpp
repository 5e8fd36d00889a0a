#include "Files/IO/IO_VirtualKeys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/IO/IO_Input.h"
#include "Platform/MemoryManager.h"

TouchRecord IO_TouchRecords[IO_TOUCH_RECORD_COUNT] = {};

namespace {

VirtualKey* g_keys = nullptr;  // IO_VIRTUAL_KEY_COUNT records, or null
int32_t g_count = 0;           // records every walk visits
uint32_t g_previousHits = 0;   // bit i: record i was hit at the previous step
char* g_texture = nullptr;     // options.ini's TEXTURE
int32_t g_clickOnTap = 1;

void Write(IBuffer* b, int32_t type, int32_t n) { BufferRecord_Write(b, type, double(n)); }

bool Read(IBuffer* b, int32_t type, int32_t* out) { return BufferRecord_ReadInt32(b, type, out); }

// The value of a built-in constant truncated to an integer and then to its
// low 8 bits; 0 when there is no such constant.
int32_t ConstantLowByte(const char* name)
{
    const RValue* value = Code_Constant_Find(name);
    return value ? int32_t(uint8_t(RValue_ToInt32(value))) : 0;
}

// The KEY text of a button section: "MB_..." names a mouse button (no key),
// "VK_..." a key constant, a blank first character no key, anything else the
// code of its first byte ("A" 65, "a" 97).
int32_t KeyOfText(const char* text)
{
    if (!text) return 0;
    if (strncmp(text, "MB_", 3) == 0) return 0;
    if (strncmp(text, "VK_", 3) == 0) return ConstantLowByte(text);
    if (isspace(static_cast<unsigned char>(text[0]))) return 0;
    return static_cast<unsigned char>(text[0]);
}

int32_t ButtonOfText(const char* text)
{
    if (!text || strncmp(text, "MB_", 3) != 0) return 0;
    return ConstantLowByte(text);
}

// Adds one button's flags of this step to the current state: pressed on the
// step it is first hit, down while it stays hit, released on the step it is
// no longer hit.
void FeedFlags(uint8_t* pressed, uint8_t* down, uint8_t* released, bool now, bool changed)
{
    *pressed |= uint8_t(changed && now);
    *down |= uint8_t(now && !changed);
    *released |= uint8_t(changed && !now);
}

}  // namespace

// --- The table ----------------------------------------------------------------------------------------

void IO_AllocateVirtualKeys()
{
    if (g_keys) return;
    g_keys = static_cast<VirtualKey*>(MEM_ALLOC(sizeof(VirtualKey) * IO_VIRTUAL_KEY_COUNT, true));
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i) g_keys[i].index = int16_t(i);
    g_count = IO_VIRTUAL_KEY_COUNT;
    g_previousHits = 0;
}

void IO_FreeVirtualKeys()
{
    if (g_keys) MEM_FREE(g_keys);
    g_keys = nullptr;
    g_count = 0;
    g_previousHits = 0;
    if (g_texture) MEM_FREE(g_texture);
    g_texture = nullptr;
    g_clickOnTap = 1;
}

VirtualKey* IO_GetVirtualKeys() { return g_keys; }
int32_t IO_GetVirtualKeyCount() { return g_keys ? g_count : 0; }

VirtualKey* IO_FindFreeVirtualKey()
{
    if (!g_keys) return nullptr;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_keys[i].flags == 0) return &g_keys[i];
    return nullptr;
}

void IO_DeleteVirtualKey(int32_t index)
{
    if (g_keys && index >= 0 && index < g_count) g_keys[index].flags = 0;
}

void IO_ClearVirtualKeys()
{
    if (!g_keys) return;
    for (int32_t i = 0; i < g_count; ++i) g_keys[i].flags = 0;
}

const char* IO_GetVirtualButtonTexture() { return g_texture; }
int32_t IO_GetClickOnTap() { return g_clickOnTap; }

void IO_ReadTapOption(IniFile* ini)
{
    if (ini) g_clickOnTap = ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0);
}

// --- options.ini --------------------------------------------------------------------------------------

void IO_LoadVirtualButtons(IniFile* ini)
{
    if (!ini) return;
    // The buttons are read when the game is loaded, before the input
    // start-up: the table is made here so that they are not lost.
    IO_AllocateVirtualKeys();
    const int32_t n = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    if (const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr)) {
        if (g_texture) MEM_FREE(g_texture);
        const size_t size = strlen(texture) + 1;
        g_texture = static_cast<char*>(MEM_ALLOC(size, false));
        memcpy(g_texture, texture, size);
    }
    for (int32_t i = 0; i < n; ++i) {
        VirtualKey* k = IO_FindFreeVirtualKey();
        // Nothing frees a record meanwhile: once the table is full, the
        // remaining sections cannot be placed either.
        if (!k) break;
        char section[32];
        snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        k->left = ini->ReadInt(section, "X", 0);
        k->top = ini->ReadInt(section, "Y", 0);
        k->width = ini->ReadInt(section, "W", 0);
        k->height = ini->ReadInt(section, "H", 0);
        k->u = ini->ReadInt(section, "U", 0);
        k->v = ini->ReadInt(section, "V", 0);
        k->right = AddWrap32(k->left, k->width);
        k->bottom = AddWrap32(k->top, k->height);
        k->key = KeyOfText(ini->ReadString(section, "KEY", nullptr));
        k->button = ButtonOfText(ini->ReadString(section, "BUTTON", nullptr));
        k->flags = VIRTUAL_KEY_ACTIVE;
    }
    IO_ReadTapOption(ini);
}

// --- Hit tests --------------------------------------------------------------------------------------------

void IO_ProcessVirtualButtons()
{
    if (!g_keys) return;
    // Records from 32 on have no bit in the mask and are never hit.
    const int32_t hittable = g_count < IO_VIRTUAL_KEY_HIT_LIMIT ? g_count : IO_VIRTUAL_KEY_HIT_LIMIT;
    const float* m = g_GuiInverse.m;
    uint32_t hits = 0;
    // Most steps nothing is pressed: one pass that reads only the states
    // tells, and the per-record work is left out.
    int32_t anyPressed = 0;
#pragma GCC unroll 16
    for (const TouchRecord& record : IO_TouchRecords) anyPressed |= record.state;
    if (anyPressed < 0) {
        for (TouchRecord& record : IO_TouchRecords) {
            if (record.state >= 0) continue;
            const float x = float(record.x), y = float(record.y);
            const int32_t gx = Real_TruncInt32(m[0] * x + m[4] * y + m[12]);
            const int32_t gy = Real_TruncInt32(m[1] * x + m[5] * y + m[13]);
            for (int32_t i = 0; i < hittable; ++i) {
                const VirtualKey& k = g_keys[i];
                if ((k.flags & VIRTUAL_KEY_ACTIVE) && gx >= k.left && gx < k.right && gy >= k.top && gy < k.bottom)
                    hits |= 1u << i;
            }
            record.state = 0;
        }
    }
    // Nothing hit now or the step before: nothing to feed.
    if (hits == 0 && g_previousHits == 0) return;
    const uint32_t changes = hits ^ g_previousHits;
    for (int32_t i = 0; i < hittable; ++i) {
        const VirtualKey& k = g_keys[i];
        if (!(k.flags & VIRTUAL_KEY_ACTIVE)) continue;
        const bool now = (hits >> i) & 1, changed = (changes >> i) & 1;
        // A key or button outside the state's range (a script's or a
        // save's) feeds nothing.
        if (k.key != 0) {
            if (uint32_t(k.key) < uint32_t(IO_KEY_COUNT))
                FeedFlags(&IO_KeyState.pressed[k.key], &IO_KeyState.down[k.key], &IO_KeyState.released[k.key], now,
                          changed);
        } else if (k.button >= 1 && k.button <= IO_MOUSE_BUTTONS) {
            const int slot = k.button - 1;  // device 0
            FeedFlags(&IO_MouseState.pressed[slot], &IO_MouseState.down[slot], &IO_MouseState.released[slot], now,
                      changed);
        }
    }
    g_previousHits = hits;
}

// --- The game save block -------------------------------------------------------------------------------------

void IO_SaveVirtualKeys(IBuffer* b)
{
    const int32_t count = IO_GetVirtualKeyCount();
    Write(b, eBuffer_S32, IO_VIRTUAL_KEY_MARKER);
    Write(b, eBuffer_S32, count);
    for (int32_t i = 0; i < count; ++i) {
        const VirtualKey& k = g_keys[i];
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
    // The table has 128 records: a count beyond it, or below zero, is a
    // damaged save and refused before anything of it is kept.
    if (count < 0 || count > IO_VIRTUAL_KEY_COUNT) return false;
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
    IO_AllocateVirtualKeys();
    for (int32_t i = 0; i < block.count; ++i) g_keys[i] = block.keys[i];
    g_count = block.count;
}

bool IO_LoadVirtualKeys(IBuffer* b)
{
    VirtualKeyBlock block;
    if (!IO_ParseVirtualKeys(b, &block)) return false;
    IO_CommitVirtualKeys(block);
    return true;
}
