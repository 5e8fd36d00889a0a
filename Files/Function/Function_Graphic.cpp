// The graphics group's registrar and its first row: the display, window,
// screen and pixel built-ins, the drawing state and the colour arithmetic.

#include "Files/Function/Function_Graphic.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Colour.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_GraphicArgs.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// Calls the graphics registrars in a fixed order, which fixes the order of registration.
// InitDisplayFunctions, defined below, registers this file's built-ins.
void InitGraphicFunctions()
{
    InitDisplayFunctions();
    InitPrimitiveFunctions();
    InitTextDrawFunctions();
    InitSpriteDrawFunctions();
    InitTileFunctions();
    InitSurfaceFunctions();
    InitSkeletonFunctions();
    InitTextureFunctions();
}

int32_t Draw_MakeColour(int32_t red, int32_t green, int32_t blue)
{
    // Red goes in the low byte, green in the next and blue in the third. The parts are added
    // unmasked in unsigned arithmetic, so a value above 255 spills into the next channel. Example:
    // (255, 128, 1) gives 255 + 32768 + 65536 = 98559.
    return int32_t(uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u);
}

// Defined outside the anonymous namespace, so other code can set the blend mode without a script
// call.
void Draw_SetBlendMode(int32_t mode) { GR_SetBlendMode(mode); }

namespace {

// Declares a built-in with self, other and the argument count unnamed. Bodies use only result and
// args, and cast them to void when unused.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int, RValue* args)

// Shorthand for storing a number as the script's result.
void Real(RValue* result, double v) { RValue_SetReal(result, v); }
using GraphicArgs::B;
using GraphicArgs::F;
using GraphicArgs::I;

// Reads the w x h rectangle at (x, y) of the screen and writes it as a PNG
// with every pixel opaque; nothing when the read fails.
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Width and height are passed by pointer to the read. The alpha loop and the PNG use whatever
    // values the read leaves there.
    int32_t width = w, height = h;
    uint8_t* pixels = GR_Screen_ReadPixels(GetScreenWidth(), GetScreenHeight(), x, y, &width, &height);
    if (!pixels) return;
    // Four bytes per pixel with alpha last. Setting that byte to 0xFF makes the file opaque
    // whatever the buffer held, and the size_t product keeps large sizes from overflowing int.
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) pixels[4 * i + 3] = 0xFF;
    write_png_file(name, pixels, width, height);
    // The pixel block is released through the memory manager only after the PNG has been written.
    MEM_FREE(pixels);
}

// --- Display -----------------------------------------------------------------------------------------

BUILTIN(F_DisplayGetWidth) { (void)args, Real(result, GR_Display_GetWidth()); }
BUILTIN(F_DisplayGetHeight) { (void)args, Real(result, GR_Display_GetHeight()); }
BUILTIN(F_DisplayGetColourDepth) { (void)args, Real(result, GR_Display_GetColourDepth()); }
BUILTIN(F_DisplayGetFrequency) { (void)args, Real(result, GR_Display_GetFrequency()); }
// The orientation comes straight from the platform call.
BUILTIN(F_DisplayGetOrientation) { (void)args, Real(result, Mac_GetDisplayOrientation()); }

// The display setters answer the platform's yes and reset the graphics at
// once.
BUILTIN(F_DisplaySetSize)
{
    // The answer is taken from the platform call, and then the device is reset whether or not the
    // call succeeded.
    Real(result, GR_Display_SetSize(I(args, 0), I(args, 1)) ? 1.0 : 0.0);
    GR_D3D_Reset();
}
BUILTIN(F_DisplaySetColourDepth)
{
    Real(result, GR_Display_SetColourDepth(I(args, 0)) ? 1.0 : 0.0);
    GR_D3D_Reset();
}
BUILTIN(F_DisplaySetFrequency)
{
    Real(result, GR_Display_SetFrequency(I(args, 0)) ? 1.0 : 0.0);
    GR_D3D_Reset();
}
BUILTIN(F_DisplaySetAll)
{
    // The arguments are read into locals before the call because the order in which function
    // arguments are evaluated is unspecified; the same pattern recurs below.
    const int32_t w = I(args, 0), h = I(args, 1), f = I(args, 2), d = I(args, 3);
    Real(result, GR_Display_SetAll(w, h, f, d) ? 1.0 : 0.0);
    GR_D3D_Reset();
}
BUILTIN(F_DisplayTestAll)
{
    const int32_t w = I(args, 0), h = I(args, 1), f = I(args, 2), d = I(args, 3);
    // Only tests the mode, so no device reset follows, unlike the setters above.
    Real(result, GR_Display_TestAll(w, h, f, d) ? 1.0 : 0.0);
}
// Registered with one argument but reads two: a missing one reads as 0.
void F_DisplayReset(RValue*, CInstance*, CInstance*, int argc, RValue* given)
{
    GameArgs<2> args(argc, given);
    // Only the low byte of the antialias value is kept, so 256 becomes 0 and 260 becomes 4.
    GR_Display_SetAntialias(Argument_GetInt32(args, 0) & 0xFF);
    GR_Display_SetVSync(Argument_GetBool(args, 1));
    // The display reset is deferred: the countdown is set to 1, and the reset is left to whatever
    // code counts it down.
    g_DisplayResetCountdown = 1;
}
BUILTIN(F_DisplayMouseGetX) { (void)args, Real(result, GR_Display_GetMouseX()); }
BUILTIN(F_DisplayMouseGetY) { (void)args, Real(result, GR_Display_GetMouseY()); }
BUILTIN(F_DisplayMouseSet)
{
    (void)result;
    // No result is written, so the script gets whatever result held on entry.
    const int32_t x = I(args, 0), y = I(args, 1);
    GR_Display_SetMouse(x, y);
}
// Switches of other platforms: the getters answer 0, the setters do nothing
// and answer 0.
BUILTIN(F_Zero) { (void)args, Real(result, 0.0); }
// Setters of other platforms' window options: nothing, no result.
BUILTIN(F_Nothing) { (void)result, (void)args; }

// --- Window ------------------------------------------------------------------------------------------

BUILTIN(F_WindowGetVisible) { (void)args, Real(result, GR_Window_IsVisible() ? 1.0 : 0.0); }
// Requests full screen; window_get_fullscreen reports the outcome separately.
BUILTIN(F_WindowSetFullscreen) { (void)result, GR_Window_SetFullscreen(B(args, 0)); }
// What the window is, not the wish: a game shows the player whether the
// window went full screen (a window system may refuse it).
BUILTIN(F_WindowGetFullscreen) { (void)args, Real(result, GR_Window_IsFullscreen() ? 1.0 : 0.0); }
BUILTIN(F_WindowSetCaption) { (void)result, GR_Window_SetCaption(Argument_GetString(args, 0)); }
BUILTIN(F_WindowGetCaption) { (void)args, RValue_SetString(result, GR_Window_GetCaption()); }
BUILTIN(F_WindowSetCursor) { (void)result, GR_Window_SetCursor(I(args, 0)); }
BUILTIN(F_WindowGetCursor) { (void)args, Real(result, GR_Window_GetCursor()); }
// The script value is converted to unsigned, so a negative number keeps its bit pattern.
BUILTIN(F_WindowSetColour) { (void)result, SetWindowColour(uint32_t(I(args, 0))); }
// Only the low 24 bits, the three colour bytes, are returned, dropping any byte stored above them.
BUILTIN(F_WindowGetColour) { (void)args, Real(result, double(GetWindowColour() & 0xFFFFFFu)); }
BUILTIN(F_WindowSetMinWidth) { (void)result, Window_SetMinWidth(I(args, 0)); }
BUILTIN(F_WindowSetMaxWidth) { (void)result, Window_SetMaxWidth(I(args, 0)); }
BUILTIN(F_WindowSetMinHeight) { (void)result, Window_SetMinHeight(I(args, 0)); }
BUILTIN(F_WindowSetMaxHeight) { (void)result, Window_SetMaxHeight(I(args, 0)); }
BUILTIN(F_WindowSetPosition)
{
    (void)result;
    const int32_t x = I(args, 0), y = I(args, 1);
    GR_Window_SetPosition(x, y);
}
BUILTIN(F_WindowSetSize)
{
    (void)result;
    const int32_t w = I(args, 0), h = I(args, 1);
    GR_Window_SetSize(w, h);
}
// Moves and resizes the window.
BUILTIN(F_WindowSetRectangle)
{
    (void)result;
    const int32_t x = I(args, 0), y = I(args, 1), w = I(args, 2), h = I(args, 3);
    // Two separate window calls: the move is made before the resize.
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(w, h);
}
BUILTIN(F_WindowCenter) { (void)result, (void)args, GR_Window_Center(); }
BUILTIN(F_WindowGetX) { (void)args, Real(result, GR_Window_GetX()); }
BUILTIN(F_WindowGetY) { (void)args, Real(result, GR_Window_GetY()); }
BUILTIN(F_WindowGetWidth) { (void)args, Real(result, GR_Window_GetWidth()); }
BUILTIN(F_WindowGetHeight) { (void)args, Real(result, GR_Window_GetHeight()); }
BUILTIN(F_WindowGetVisibleRects)
{
    // The bounds are read as doubles and passed on without integer conversion.
    const double x1 = Argument_GetReal(args, 0), y1 = Argument_GetReal(args, 1);
    const double x2 = Argument_GetReal(args, 2), y2 = Argument_GetReal(args, 3);
    double* rects = nullptr;
    // The call allocates a block of reals through rects and returns a screen count; each screen
    // accounts for eight reals.
    const int32_t screens = GR_Window_GetVisibleRects(x1, y1, x2, y2, &rects);
    // With no block or no screens the length is 0, so the result gets an empty array instead of
    // reading through a null pointer.
    make_real_array_result(result, rects && screens > 0 ? 8 * screens : 0, rects);
    // Freed only after make_real_array_result has finished with the block.
    MEM_FREE(rects);
}
BUILTIN(F_WindowMouseGetX) { (void)args, Real(result, Window_MouseGetX()); }
BUILTIN(F_WindowMouseGetY) { (void)args, Real(result, Window_MouseGetY()); }
BUILTIN(F_WindowMouseSet)
{
    (void)result;
    const int32_t x = I(args, 0), y = I(args, 1);
    GR_Window_SetMousePos(x, y);
}
// Takes the view index from the script, while the two views_ getters below always use view 0.
BUILTIN(F_WindowViewMouseGetX) { Real(result, Window_ViewMouseGetX(I(args, 0))); }
BUILTIN(F_WindowViewMouseGetY) { Real(result, Window_ViewMouseGetY(I(args, 0))); }
BUILTIN(F_WindowViewsMouseGetX) { (void)args, Real(result, View_GetMouseRoomX(0)); }
BUILTIN(F_WindowViewsMouseGetY) { (void)args, Real(result, View_GetMouseRoomY(0)); }

// --- Screen and pixels -------------------------------------------------------------------------------

BUILTIN(F_ScreenSave)
{
    (void)result;
    // The whole screen, from origin 0,0 at full screen size.
    SaveScreen(Argument_GetString(args, 0), 0, 0, GetScreenWidth(), GetScreenHeight());
}

BUILTIN(F_ScreenSavePart)
{
    (void)result;
    const char* name = Argument_GetString(args, 0);
    // Built from the four arguments starting at index 1, with the screen size as bounds. When
    // Empty() holds, no file is written.
    const GraphicArgs::ClippedRect r(args, 1, GetScreenWidth(), GetScreenHeight());
    if (!r.Empty()) SaveScreen(name, r.x, r.y, r.width, r.height);
}

// The window pixel under a room point of the view being drawn.
uint32_t PixelAt(RValue* args)
{
    // The room point is mapped through g_CurrentViewIndex, so the same point can give different
    // pixels depending on which view is being drawn.
    const float x = F(args, 0), y = F(args, 1);
    int wx = 0, wy = 0;
    View_RoomToScreen(g_CurrentViewIndex, x, y, &wx, &wy);
    return GR_Screen_GetPixel(wx, wy);
}
// Keeps only the low 24 colour bits. draw_getpixel_ext returns the full 32-bit value.
BUILTIN(F_DrawGetPixel) { Real(result, double(PixelAt(args) & 0xFFFFFFu)); }
BUILTIN(F_DrawGetPixelExt) { Real(result, double(PixelAt(args))); }

// --- Drawing state -----------------------------------------------------------------------------------

BUILTIN(F_DrawSetColour) { (void)result, GR_Draw_SetColour(uint32_t(I(args, 0))); }
BUILTIN(F_DrawSetAlpha) { (void)result, GR_Draw_SetAlpha(F(args, 0)); }
BUILTIN(F_DrawGetColour) { (void)args, Real(result, double(GR_Draw_GetColour() & 0xFFFFFFu)); }
// Scales the alpha byte by about 1/255: 255 gives 1.0 and 128 gives about 0.502.
BUILTIN(F_DrawGetAlpha) { (void)args, Real(result, float(GR_Draw_GetAlphaByte()) * 0.003921569f); }
BUILTIN(F_DrawSetBlendMode) { (void)result, GR_SetBlendMode(I(args, 0)); }
BUILTIN(F_DrawSetBlendModeExt)
{
    (void)result;
    const int32_t source = I(args, 0), destination = I(args, 1);
    GR_SetBlendModeExt(uint32_t(source), uint32_t(destination));
}
BUILTIN(F_DrawSetColourWriteEnable)
{
    (void)result;
    const bool r = B(args, 0), g = B(args, 1), b = B(args, 2), a = B(args, 3);
    GR_SetColourWriteEnable(r, g, b, a);
}
BUILTIN(F_DrawSetAlphaTest) { (void)result, GR_SetAlphaTest(B(args, 0)); }
BUILTIN(F_DrawGetAlphaTest) { (void)args, Real(result, GR_GetAlphaTest() ? 1.0 : 0.0); }
BUILTIN(F_DrawSetAlphaTestRef) { (void)result, GR_SetAlphaTestRef(uint32_t(I(args, 0))); }
BUILTIN(F_DrawGetAlphaTestRef) { (void)args, Real(result, double(GR_GetAlphaTestRef())); }
// The alpha byte is forced to 0xFF, so draw_clear always clears to opaque. draw_clear_alpha takes
// its alpha separately.
BUILTIN(F_DrawClear) { (void)result, GR_Draw_Clear(uint32_t(I(args, 0)) | 0xFF000000u); }
BUILTIN(F_DrawClearAlpha)
{
    (void)result;
    // The colour is converted to unsigned unchanged, and the alpha is read as the second argument.
    const uint32_t colour = uint32_t(I(args, 0));
    GR_Draw_ClearAlpha(colour, F(args, 1));
}
// Stores the switch in a global that the draw loop reads; there is no getter.
BUILTIN(F_DrawEnableDrawEvent) { (void)result, g_DrawEnabled = B(args, 0); }
BUILTIN(F_DrawEnableSWFAA) { (void)result, g_SWFAntiAlias = B(args, 0); }
BUILTIN(F_DrawSetSWFAALevel)
{
    (void)result;
    // Clamped into 0..1: -0.5 stores 0 and 2 stores 1.
    float level = F(args, 0);
    if (level < 0.0f) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    g_SWFAntiAliasLevel = level;
}
BUILTIN(F_DrawGetSWFAALevel) { (void)args, Real(result, g_SWFAntiAliasLevel); }
// Sets a global flag and writes no result.
BUILTIN(F_ShaderEnableCornerId) { (void)result, GR_CornerIdsEnabled = B(args, 0); }

// --- Colours ---------------------------------------------------------------------------------------

BUILTIN(F_MakeColourRGB)
{
    const int32_t r = I(args, 0), g = I(args, 1), b = I(args, 2);
    // make_colour_rgb(255, 0, 0) gives 255, and (0, 0, 255) gives 16711680.
    Real(result, Draw_MakeColour(r, g, b));
}
BUILTIN(F_MakeColourHSV)
{
    const int32_t h = I(args, 0), s = I(args, 1), v = I(args, 2);
    // The colour goes through uint32_t before becoming a double, so a value with the top bit set
    // is reported as a large positive number.
    Real(result, double(uint32_t(HSV_ToColour(HSV_Make(h, s, v)))));
}
// For 98559, red is 98559 % 256 = 255, green is 98559 / 256 % 256 = 128 and blue is 98559 / 65536
// % 256 = 1, undoing Draw_MakeColour.
BUILTIN(F_ColourGetRed) { Real(result, I(args, 0) % 256); }
BUILTIN(F_ColourGetGreen) { Real(result, I(args, 0) / 256 % 256); }
BUILTIN(F_ColourGetBlue) { Real(result, I(args, 0) / 65536 % 256); }
// Each HSV getter converts the whole colour and keeps one field, so asking for all three means
// three conversions.
BUILTIN(F_ColourGetHue) { Real(result, Colour_ToHSV(I(args, 0)).hue); }
BUILTIN(F_ColourGetSaturation) { Real(result, Colour_ToHSV(I(args, 0)).saturation); }
BUILTIN(F_ColourGetValue) { Real(result, Colour_ToHSV(I(args, 0)).value); }
BUILTIN(F_MergeColour)
{
    const int32_t a = I(args, 0), b = I(args, 1);
    // The two colours are read into locals first, and the third argument is read inline.
    Real(result, Colour_Merge(a, b, F(args, 2)));
}

}  // namespace

void InitDisplayFunctions()
{
    // Pairs each script name with its wrapper and declared argument count. Spelling variants such
    // as color and colour point at the same wrapper.
    Code_Function_Add("display_get_width", F_DisplayGetWidth, 0);
    Code_Function_Add("display_get_height", F_DisplayGetHeight, 0);
    Code_Function_Add("display_get_colordepth", F_DisplayGetColourDepth, 0);
    Code_Function_Add("display_get_frequency", F_DisplayGetFrequency, 0);
    Code_Function_Add("display_get_orientation", F_DisplayGetOrientation, 0);
    Code_Function_Add("display_set_size", F_DisplaySetSize, 2);
    Code_Function_Add("display_set_colordepth", F_DisplaySetColourDepth, 1);
    Code_Function_Add("display_set_frequency", F_DisplaySetFrequency, 1);
    Code_Function_Add("display_set_all", F_DisplaySetAll, 4);
    Code_Function_Add("display_test_all", F_DisplayTestAll, 4);
    Code_Function_Add("display_reset", F_DisplayReset, 1);
    Code_Function_Add("display_mouse_get_x", F_DisplayMouseGetX, 0);
    Code_Function_Add("display_mouse_get_y", F_DisplayMouseGetY, 0);
    Code_Function_Add("display_mouse_set", F_DisplayMouseSet, 2);
    // Every platform-specific switch shares F_Zero, which answers 0 and ignores any argument.
    Code_Function_Add("display_get_windows_vertex_buffer_method", F_Zero, 0);
    Code_Function_Add("display_get_windows_alternate_sync", F_Zero, 0);
    Code_Function_Add("display_set_windows_vertex_buffer_method", F_Zero, 1);
    Code_Function_Add("display_set_windows_alternate_sync", F_Zero, 1);
    Code_Function_Add("display_set_ui_visibility", F_Zero, 1);
    // F_Nothing accepts the call and writes no result.
    Code_Function_Add("window_set_visible", F_Nothing, 1);
    Code_Function_Add("window_get_visible", F_WindowGetVisible, 0);
    Code_Function_Add("window_set_fullscreen", F_WindowSetFullscreen, 1);
    Code_Function_Add("window_get_fullscreen", F_WindowGetFullscreen, 0);
    Code_Function_Add("window_set_showborder", F_Nothing, 1);
    Code_Function_Add("window_set_showicons", F_Nothing, 1);
    Code_Function_Add("window_set_stayontop", F_Nothing, 1);
    Code_Function_Add("window_set_sizeable", F_Nothing, 1);
    Code_Function_Add("window_get_showborder", F_Zero, 0);
    Code_Function_Add("window_get_showicons", F_Zero, 0);
    Code_Function_Add("window_get_stayontop", F_Zero, 0);
    Code_Function_Add("window_get_sizeable", F_Zero, 0);
    Code_Function_Add("window_set_caption", F_WindowSetCaption, 1);
    Code_Function_Add("window_get_caption", F_WindowGetCaption, 0);
    Code_Function_Add("window_set_cursor", F_WindowSetCursor, 1);
    Code_Function_Add("window_get_cursor", F_WindowGetCursor, 0);
    Code_Function_Add("window_set_color", F_WindowSetColour, 1);
    Code_Function_Add("window_set_colour", F_WindowSetColour, 1);
    Code_Function_Add("window_get_color", F_WindowGetColour, 0);
    Code_Function_Add("window_get_colour", F_WindowGetColour, 0);
    Code_Function_Add("window_set_min_width", F_WindowSetMinWidth, 1);
    Code_Function_Add("window_set_max_width", F_WindowSetMaxWidth, 1);
    Code_Function_Add("window_set_min_height", F_WindowSetMinHeight, 1);
    Code_Function_Add("window_set_max_height", F_WindowSetMaxHeight, 1);
    Code_Function_Add("window_set_position", F_WindowSetPosition, 2);
    Code_Function_Add("window_set_size", F_WindowSetSize, 2);
    Code_Function_Add("window_set_rectangle", F_WindowSetRectangle, 4);
    Code_Function_Add("window_center", F_WindowCenter, 0);
    Code_Function_Add("window_default", F_Nothing, 0);
    Code_Function_Add("window_get_x", F_WindowGetX, 0);
    Code_Function_Add("window_get_y", F_WindowGetY, 0);
    Code_Function_Add("window_get_width", F_WindowGetWidth, 0);
    Code_Function_Add("window_get_height", F_WindowGetHeight, 0);
    Code_Function_Add("window_get_visible_rects", F_WindowGetVisibleRects, 4);
    Code_Function_Add("window_mouse_get_x", F_WindowMouseGetX, 0);
    Code_Function_Add("window_mouse_get_y", F_WindowMouseGetY, 0);
    Code_Function_Add("window_mouse_set", F_WindowMouseSet, 2);
    Code_Function_Add("window_view_mouse_get_x", F_WindowViewMouseGetX, 1);
    Code_Function_Add("window_view_mouse_get_y", F_WindowViewMouseGetY, 1);
    // Registered with three arguments but bound to F_Nothing, as window_views_mouse_set is below.
    Code_Function_Add("window_view_mouse_set", F_Nothing, 3);
    Code_Function_Add("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0);
    Code_Function_Add("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0);
    Code_Function_Add("window_views_mouse_set", F_Nothing, 2);
    Code_Function_Add("screen_save", F_ScreenSave, 1);
    // Five arguments: the file name at index 0 and the four rectangle values from index 1.
    Code_Function_Add("screen_save_part", F_ScreenSavePart, 5);
    Code_Function_Add("draw_getpixel", F_DrawGetPixel, 2);
    Code_Function_Add("draw_getpixel_ext", F_DrawGetPixelExt, 2);
    Code_Function_Add("draw_set_color", F_DrawSetColour, 1);
    Code_Function_Add("draw_set_colour", F_DrawSetColour, 1);
    Code_Function_Add("draw_set_alpha", F_DrawSetAlpha, 1);
    Code_Function_Add("draw_get_color", F_DrawGetColour, 0);
    Code_Function_Add("draw_get_colour", F_DrawGetColour, 0);
    Code_Function_Add("draw_get_alpha", F_DrawGetAlpha, 0);
    Code_Function_Add("draw_set_blend_mode", F_DrawSetBlendMode, 1);
    Code_Function_Add("draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2);
    Code_Function_Add("draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4);
    Code_Function_Add("draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4);
    Code_Function_Add("draw_set_alpha_test", F_DrawSetAlphaTest, 1);
    Code_Function_Add("draw_get_alpha_test", F_DrawGetAlphaTest, 0);
    Code_Function_Add("draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRef, 1);
    Code_Function_Add("draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRef, 0);
    Code_Function_Add("draw_clear", F_DrawClear, 1);
    Code_Function_Add("draw_clear_alpha", F_DrawClearAlpha, 2);
    Code_Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1);
    Code_Function_Add("draw_enable_swf_aa", F_DrawEnableSWFAA, 1);
    Code_Function_Add("draw_set_swf_aa_level", F_DrawSetSWFAALevel, 1);
    Code_Function_Add("draw_get_swf_aa_level", F_DrawGetSWFAALevel, 0);
    // Only sets GR_CornerIdsEnabled, and writes no result.
    Code_Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1);
    Code_Function_Add("make_color", F_MakeColourRGB, 3);
    Code_Function_Add("make_colour", F_MakeColourRGB, 3);
    Code_Function_Add("make_color_rgb", F_MakeColourRGB, 3);
    Code_Function_Add("make_colour_rgb", F_MakeColourRGB, 3);
    Code_Function_Add("make_color_hsv", F_MakeColourHSV, 3);
    Code_Function_Add("make_colour_hsv", F_MakeColourHSV, 3);
    Code_Function_Add("color_get_red", F_ColourGetRed, 1);
    Code_Function_Add("colour_get_red", F_ColourGetRed, 1);
    Code_Function_Add("color_get_green", F_ColourGetGreen, 1);
    Code_Function_Add("colour_get_green", F_ColourGetGreen, 1);
    Code_Function_Add("color_get_blue", F_ColourGetBlue, 1);
    Code_Function_Add("colour_get_blue", F_ColourGetBlue, 1);
    Code_Function_Add("color_get_hue", F_ColourGetHue, 1);
    Code_Function_Add("colour_get_hue", F_ColourGetHue, 1);
    Code_Function_Add("color_get_saturation", F_ColourGetSaturation, 1);
    Code_Function_Add("colour_get_saturation", F_ColourGetSaturation, 1);
    Code_Function_Add("color_get_value", F_ColourGetValue, 1);
    Code_Function_Add("colour_get_value", F_ColourGetValue, 1);
    Code_Function_Add("merge_color", F_MergeColour, 3);
    Code_Function_Add("merge_colour", F_MergeColour, 3);
}
