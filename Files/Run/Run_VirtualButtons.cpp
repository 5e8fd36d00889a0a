#include "Files/Run/Run_VirtualButtons.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Room/Room_Main.h"

static_assert(offsetof(VirtualKey, flags) == 0 && sizeof(VirtualKey::flags) == 2 &&
                  offsetof(VirtualKey, index) == 2 && std::endian::native == std::endian::little,
              "a record's first four bytes hold its flags in their low half");

void Run_DrawVirtualButtons()
{
    const VirtualKey* keys = IO_GetVirtualKeys();
    const int32_t count = IO_GetVirtualKeyCount();
    if (!keys) return;
    // Most games show no button: one pass that gathers the flags of every
    // record tells, and only then are the visible ones counted.
    // Each record's first four bytes are its flags and then its index, so
    // the flags are the low half of their OR.  (The empty asm keeps the pass
    // scalar: gathering the scattered words into vectors costs more.)
    uint32_t anyFlags = 0;
#pragma GCC unroll 16
    for (int32_t i = 0; i < count; ++i) {
        uint32_t word;
        memcpy(&word, &keys[i], sizeof word);
        anyFlags |= word;
        asm("" : "+r"(anyFlags));
    }
    if (!(anyFlags & uint16_t(VIRTUAL_KEY_VISIBLE))) return;
    int visible = 0;
    for (int32_t i = 0; i < count; ++i)
        if (keys[i].flags & VIRTUAL_KEY_VISIBLE) ++visible;

    GR_BeginWindowSpace();
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_TEXTURED, 6 * visible));
    if (v) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Application_GetPosition(&x1, &y1, &x2, &y2);
        const float dw = float(GR_Window_GetWidth()), dh = float(GR_Window_GetHeight());
        // GUI units: display_set_gui_size's, or the window's pixels (also
        // for a size of 0, which would divide by zero).
        const float gw = g_GuiWidth > 0 ? float(g_GuiWidth) : dw;
        const float gh = g_GuiHeight > 0 ? float(g_GuiHeight) : dh;
        const float sx = (dw - 2.0f * float(x1)) / gw, sy = (dh - 2.0f * float(y1)) / gh;
        for (int32_t i = 0; i < count; ++i) {
            const VirtualKey& k = keys[i];
            if (!(k.flags & VIRTUAL_KEY_VISIBLE)) continue;
            const float l = float(k.left) * sx + float(x1), r = float(k.right) * sx + float(x1);
            const float t = float(k.top) * sy + float(y1), b = float(k.bottom) * sy + float(y1);
            const uint32_t white = 0xFFFFFFFFu;
            v[0] = {l, t, 0.5f, white, 0.0f, 0.0f};
            v[1] = {r, t, 0.5f, white, 0.0f, 0.0f};
            v[2] = {r, b, 0.5f, white, 0.0f, 0.0f};
            v[3] = {r, b, 0.5f, white, 0.0f, 0.0f};
            v[4] = {l, b, 0.5f, white, 0.0f, 0.0f};
            v[5] = {l, t, 0.5f, white, 0.0f, 0.0f};
            v += 6;
        }
    }
    GR_EndWindowSpace();
}
