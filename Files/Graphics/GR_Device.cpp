/*
 * Brings up and drives the OpenGL graphics device: start-up checks the colour depth, makes the
 * device, resets the world matrix, texture table and render states, clears, sets viewport and view
 * area, and makes a 1x1 white texture; teardown and release undo this in set orders. Every
 * function shares g_Device, and the frame functions also bump g_frameCalls before any readiness
 * check. The view area turns a room rectangle into integer view bounds plus view and projection
 * matrices, keeping the last four built; cull bounds map those view bounds through the inverse
 * world matrix. A frame runs Start_Frame (scene begin, timing start), the drawing, then End_Frame
 * (scene end, timing end, optional present timed).
 */
#include "Files/Graphics/GR_Device.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_FixedFunction.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Support/Support_Various.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

GRDeviceState g_Device;

namespace {

// Counters only grow here; each is bumped before the ready check, so it counts calls made with or
// without a device.
GRFrameCalls g_frameCalls;

// Profiler samples of the frame bracket (engine kind, zones 25 and 26).
constexpr int kProfilerEngine = 6;
constexpr int kZoneStartFrame = 25;
constexpr int kZoneEndFrame = 26;

bool Profiling() { return Profiler_Active; }

// Copies with the terminator into memory-manager memory that the caller frees with MEM_FREE; text
// must not be null, since strlen runs on it.
char* CopyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n, false));
    memcpy(copy, text, n);
    return copy;
}

// glGetString gives null without a context or on a bad name, and callers test for that before
// printing or searching.
const char* GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

// Only ever shrinks, and only against a known (positive) display size: asking 1920x1080 on a
// 1280x800 display gives 1280x800, while a display size of 0 leaves the request as it is.
void ClampToDisplay(int* w, int* h)
{
    int dw = GR_Display_GetWidth(), dh = GR_Display_GetHeight();
    if (dw > 0 && *w > dw) *w = dw;
    if (dh > 0 && *h > dh) *h = dh;
}

}  // namespace

GRFrameCalls& GR_Frame_Calls() { return g_frameCalls; }

// --- Start-up and teardown ----------------------------------------------------------------------

bool GR_D3D_Init(int width, int height, uint32_t optionFlags)
{
    ClampToDisplay(&width, &height);
    g_Device.screenWidth = width;
    g_Device.screenHeight = height;
    int depth = GR_Display_GetColourDepth();
    // GR_Display_GetColourDepth returns 32 here, so this branch is never taken in the code shown.
    if (depth != 16 && depth != 32) {
        Mac_ShowErrorBox(
            "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your "
            "display properties and run again.");
        return false;
    }
    // The rest of start-up runs even when no context was made, so matrices, tables and view state
    // exist with drawing off.
    bool ok = GR_D3D_CreateDevice(width, height, optionFlags);
    Matrix44 identity;
    Matrix44_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_Texture_InitTable();
    g_RenderStateManager.Reset();
    GR_D3D_ApplyDefaults();
    GR_D3D_Clear(0, 1.0f, 0, 7);
    // Viewport and view area use the window size, not the clamped screen size stored above.
    int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    if (g_Device.ready) {
        GR_Batch_Flush();
        GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
        GR_D3D_ApplyViewport(0, 0, windowWidth, windowHeight);
    }
    GR_D3D_SetViewArea(0.0f, 0.0f, float(windowWidth), float(windowHeight), 0.0f);
    GR_Matrix_PostInit();
    // Made once; if creation fails the id stays -1 and blankTexture stays null.
    if (g_Device.blankTextureId < 0) {
        static const uint32_t kWhite = 0xFFFFFFFFu;
        g_Device.blankTextureId = GR_Texture_CreateFromPixels(1, 1, &kWhite, 4);
        if (g_Device.blankTextureId >= 0) g_Device.blankTexture = GR_Texture_GetGLTexture(g_Device.blankTextureId);
    }
    return ok;
}

bool GR_D3D_CreateDevice(int, int, uint32_t optionFlags)
{
    // Without a GL context (no window: -headless, tests of the frame loop)
    // the device stays not ready: the frame path runs and draws nothing.
    if (!GR_Platform_MakeContextCurrent()) return true;
    g_Device.ready = true;
    // GR_LogGLInfo runs before the built-in textures and shaders are rebuilt, so the capability
    // flags and maximum texture size are already set when they are.
    DepthStencil_Forget();
    glDepthRange(0.0, 1.0);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    GR_LogGLInfo();
    g_Device.interpolate = (optionFlags & 8) != 0;
    g_Device.keepAspect = (optionFlags & 16) != 0;
    RecreateBuiltinTextures();
    ShaderManager_RestoreAll();
    CreateFixedFunctionShaders();
    return true;
}

void GR_LogGLInfo()
{
    const char* version = GLText(GL_VERSION);
    gMainConsole->Output("OpenGL: version string %s\n", version ? version : "");
    const char* vendor = GLText(GL_VENDOR);
    gMainConsole->Output("OpenGL: vendor string %s\n", vendor ? vendor : "");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    g_Device.maxTextureSize = maxSize;

    // Frees the copy from an earlier call so running this again does not leak; glslVersion always
    // ends up non-null, "0" when GL gives no GLSL string.
    if (g_Device.glslVersion) MEM_FREE(g_Device.glslVersion);
    if (const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION)) {
        g_Device.glslVersion = CopyText(glsl);
        gMainConsole->Output("OpenGL GLSL: version string %s\n", glsl);
    } else {
        gMainConsole->Output("Error finding GLSL version, using 0\n");
        g_Device.glslVersion = CopyText("0");
    }

    // Only these two substrings change the version: "OpenGL ES 2.0" gives 2.0, "OpenGL ES-CM 1.1"
    // gives 1.1, and any other string keeps the 1.0 defaults.
    if (version && strstr(version, "OpenGL ES-CM 1.1")) g_Device.glMajor = 1, g_Device.glMinor = 1;
    if (version && strstr(version, "OpenGL ES 2.0")) g_Device.glMajor = 2, g_Device.glMinor = 0;
    // Nothing here clears a capability: with 1.0 the flags keep their header defaults. At 1.1 only
    // the VBO line is logged, and at 2.0 both lines are.
    if (g_Device.glMajor > 1 || g_Device.glMinor > 0) {
        g_Device.supportsVBO = true;
        gMainConsole->Output("OpenGL: VBOs supported\n");
        if (g_Device.glMajor >= 2) {
            g_Device.supportsNPOT = true;
            gMainConsole->Output("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    // Plain substring tests, so an extension whose name contains one of these texts also matches;
    // flags are only ever set, never cleared.
    if (const char* extensions = GLText(GL_EXTENSIONS)) {
        if (strstr(extensions, "GL_OES_depth24")) {
            g_Device.supportsDepth24 = true;
            gMainConsole->Output("OpenGL: 24bit depth supported\n");
        }
        if (strstr(extensions, "GL_OES_packed_depth_stencil")) {
            g_Device.supportsPackedDepthStencil = true;
            gMainConsole->Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
        }
        if (strstr(extensions, "GL_OES_stencil8")) {
            g_Device.supportsStencil8 = true;
            gMainConsole->Output("OpenGL: seperate 8bit stencil supported\n");
        }
    }
}

void GR_D3D_ApplyDefaults()
{
    if (!g_Device.ready) return;
    // Stage goes back to 0 first so the null texture below unbinds stage 0.
    g_Device.batchStage = 0;
    RenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    // Depth testing is on only when the hidden option is set and 3D is enabled.
    rs.SetRenderState(RS_ZENABLE, g_RenderOptions.hidden && GR_3D_IsEnabled() ? 1 : 0);
    const GRRenderOptions& o = g_RenderOptions;
    GR_SetFog(o.fogEnabled, o.fogColour, int(o.fogStart), int(o.fogEnd));
    SetTexture(g_Device.batchStage, nullptr);
    GR_Texture_SetInterpolation(g_Device.interpolate);
    GR_Batch_Flush();
    GR_Texture_SetRepeat(g_RenderOptions.repeat[0]);
    // The states set above are pushed to GL together here.
    rs.ApplyAll();
}

void GR_D3D_EndInit() {}

void GR_D3D_Shutdown()
{
    if (g_Device.blankTextureId >= 0) GR_Texture_Free(g_Device.blankTextureId);
    g_Device.blankTextureId = -1;
    g_Device.blankTexture = nullptr;
    GR_Surface_FreeAll();
    VertexBuffer_FreeAllFrozen();
    // Nulled after freeing so a later GR_LogGLInfo does not free it twice.
    if (g_Device.glslVersion) MEM_FREE(g_Device.glslVersion);
    g_Device.glslVersion = nullptr;
    // The context goes with the window after this: nothing may reach it.
    g_Device.ready = false;
    g_Device.inFrame = false;
}

void GR_D3D_ReleaseResources()
{
    ShaderManager_LoseAll();
    FreeAllTextures();
    // Everything goes, render targets included: they come back cleared.
    g_TexturesReleasingAll = true;
    GR_Texture_FlushAll();
    g_TexturesReleasingAll = false;
    FreeFixedFunctionShaders();
    // The shader resources name programs of the table that goes now.
    Shader_FreeAll();
    ShaderManager_FreeAll();
}

// --- Display --------------------------------------------------------------------------------------

bool GR_D3D_Reset()
{
    // Counted before the work, so failed resets count too; when the platform reset fails, no clear
    // or defaults follow.
    ++g_frameCalls.resets;
    GR_Surface_FreeAll();
    if (!GR_D3D_ResetDisplay()) return false;
    GR_D3D_Clear(0, 1.0f, 0, 7);
    GR_D3D_ApplyDefaults();
    return true;
}

void GR_D3D_ResetPending() { ++g_frameCalls.resetsPending; }

bool GR_D3D_ResetDisplay() { return GraphicsResetM(); }

int GR_Display_GetWidth() { return GR_Platform_DisplayWidth(); }
int GR_Display_GetHeight() { return GR_Platform_DisplayHeight(); }
// Fixed answers: frequency 60, depth 32, mouse at 0,0; every setter accepts any value and reports
// success without changing anything.
int GR_Display_GetFrequency() { return 60; }
int GR_Display_GetColourDepth() { return 32; }
bool GR_Display_TestAll(int, int, int, int) { return true; }
bool GR_Display_SetAll(int, int, int, int) { return true; }
bool GR_Display_SetSize(int, int) { return true; }
bool GR_Display_SetFrequency(int) { return true; }
bool GR_Display_SetColourDepth(int) { return true; }
int GR_Display_GetMouseX() { return 0; }
int GR_Display_GetMouseY() { return 0; }
void GR_Display_SetMouse(int, int) {}
void GR_Display_SetAntialias(int) {}
// Only records the choice; nothing in this file applies it to GL.
void GR_Display_SetVSync(bool on) { g_Device.vsync = on; }

void GR_D3D_SetScreenSize(int width, int height)
{
    ClampToDisplay(&width, &height);
    // Compared after clamping: with a 1920-wide display and 1920 current, a request for 2000
    // returns here without a flush, viewport or view area change.
    if (width == g_Device.screenWidth && height == g_Device.screenHeight) return;
    g_Device.screenWidth = width;
    g_Device.screenHeight = height;
    if (g_Device.ready) {
        GR_Batch_Flush();
        GR_D3D_SetViewport(0, 0, width, height);
        GR_D3D_ApplyViewport(0, 0, width, height);
    }
    GR_D3D_SetViewArea(0.0f, 0.0f, float(width), float(height), 0.0f);
}

void GR_D3D_GetScreenSize(int* width, int* height)
{
    *width = g_Device.screenWidth;
    *height = g_Device.screenHeight;
}

bool GR_ShadersSupported() { return true; }

// --- Viewport and view ----------------------------------------------------------------------------

void GR_D3D_SetViewport(int x, int y, int w, int h)
{
    // Unlike GR_D3D_ApplyViewport, nothing is recorded while not ready; the flush draws batched
    // vertices under the old viewport before it changes.
    if (!g_Device.ready) return;
    GR_Batch_Flush();
    g_Device.viewport[0] = x, g_Device.viewport[1] = y, g_Device.viewport[2] = w, g_Device.viewport[3] = h;
    GR_D3D_ApplyViewport(x, y, w, h);
}

void GR_D3D_ApplyViewport(int x, int y, int w, int h)
{
    int* a = g_Device.appliedViewport;
    // Recorded even while not ready, so the applied viewport stays readable headless.
    a[0] = x, a[1] = y, a[2] = w, a[3] = h;
    if (!g_Device.ready) return;
    // Flips top-left y into GL's bottom-left y when g_RenderTargetSign is positive: window height
    // 600, y 100, h 200 gives glY 300. Scissor is kept on and matched to the viewport.
    int glY = g_RenderTargetSign > 0 ? GR_Window_GetHeight() - (y + h) : y;
    glEnable(GL_SCISSOR_TEST);
    glViewport(x, glY, w, h);
    glScissor(x, glY, w, h);
}

void GR_View_SetBounds(float x, float y, float w, float h, float angle)
{
    // The bounds are single-precision sums, truncated as their doubles would
    // be (Real_TruncFloatInt32) in one conversion each.
    GRDeviceState& d = g_Device;
    // Unrotated: each edge is pushed out by 0.999 before truncation, so x 10.5, w 100 gives left
    // trunc(9.501) = 9 and right trunc(111.499) = 111.
    if (fabsf(angle) < 0.001f) {
        d.viewLeft = Real_TruncFloatInt32(x - 0.999f);
        d.viewTop = Real_TruncFloatInt32(y - 0.999f);
        d.viewRight = Real_TruncFloatInt32(x + 0.999f + w);
        d.viewBottom = Real_TruncFloatInt32(y + 0.999f + h);
        return;
    }
    float radians = angle * GR_DEG_TO_RAD;
    float s = fabsf(sinf(radians)), c = fabsf(cosf(radians));
    // ew and eh are the size of the rotated rectangle's axis-aligned box, centred on the original
    // centre: at 90 degrees with w 200, h 100, ew is 100 and eh 200, so left is x + 50, right x +
    // 150, top y - 50, bottom y + 150.
    float ew = s * h + c * w, eh = c * h + s * w;
    d.viewLeft = Real_TruncFloatInt32((w - ew) * 0.5f + x);
    d.viewRight = Real_TruncFloatInt32((ew + w) * 0.5f + x);
    d.viewTop = Real_TruncFloatInt32((h - eh) * 0.5f + y);
    d.viewBottom = Real_TruncFloatInt32((eh + h) * 0.5f + y);
}

void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle)
{
    GRDeviceState& d = g_Device;
    d.viewX = x, d.viewY = y, d.viewW = w, d.viewH = h, d.viewAngle = angle;
    GR_View_SetBounds(x, y, w, h, angle);
    // The same few areas (the window, the room or a view, the GUI) are set
    // in turn several times a frame, and frame after frame: the matrices of
    // the last four are kept and set again (the inputs compared bit for bit,
    // so the matrices are the ones the build would give).
    struct Built {
        float in[6];
        bool enabled, perspective;
        Matrix44 view, projection;
    };
    constexpr int kKept = 4;
    // Per thread, so a view area set on another thread neither reads nor replaces these entries.
    static thread_local Built kept[kKept]{};
    static thread_local int keptCount = 0, keptNext = 0;
    // The render target sign is part of the key because both matrices depend on it; memcmp treats
    // 0.0 and -0.0 as different keys.
    const float in[6] = {x, y, w, h, angle, float(g_RenderTargetSign)};
    const bool enabled = GR_3D_IsEnabled(), perspective = g_RenderOptions.perspective;
    for (int i = 0; i < keptCount; ++i) {
        const Built& k = kept[i];
        if (memcmp(in, k.in, sizeof in) == 0 && enabled == k.enabled && perspective == k.perspective) {
            GR_Matrix_Set(MATRIX_VIEW, k.view);
            GR_Matrix_Set(MATRIX_PROJECTION, k.projection);
            return;
        }
    }
    // The camera looks at the rectangle's centre with its up vector turned by -angle; perspective
    // puts it w in front, orthographic at -16000, both inside the 1 to 32000 depth range.
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    float a = -angle * GR_DEG_TO_RAD;
    float up[3] = {sinf(a), cosf(a), 0.0f};
    float to[3] = {cx, cy, 0.0f};
    float sign = float(g_RenderTargetSign);
    Matrix44 view, projection;
    if (GR_3D_IsEnabled() && g_RenderOptions.perspective) {
        float from[3] = {cx, cy, -w};
        Matrix44_BuildLookAt(view, from, to, up);
        Matrix44_BuildPerspective(projection, 1.0f, sign * h / w, 1.0f, 32000.0f);
    } else {
        float from[3] = {cx, cy, -16000.0f};
        Matrix44_BuildLookAt(view, from, to, up);
        // With 3D off the orthographic height is negated.
        Matrix44_BuildOrtho(projection, w, GR_3D_IsEnabled() ? sign * h : -(sign * h), 1.0f, 32000.0f);
    }
    // Slots are replaced in turn 0, 1, 2, 3, 0, so once four are kept the oldest built is
    // overwritten.
    Built& last = kept[keptNext];
    keptNext = (keptNext + 1) % kKept;
    if (keptCount < kKept) ++keptCount;
    memcpy(last.in, in, sizeof in);
    last.enabled = enabled;
    last.perspective = perspective;
    last.view = view;
    last.projection = projection;
    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
}

void GR_Matrix_MarkChanged() { g_Device.matricesChanged = true; }

// Runs only after GR_Matrix_MarkChanged; it maps the four view-bound corners through the inverse
// world matrix's 2D part and keeps their minimum and maximum, the first corner seeding all four.
// With the world translated by (100, 0), the cull bounds are the view bounds moved 100 left.
void GR_UpdateCullBounds()
{
    GRDeviceState& d = g_Device;
    if (!d.matricesChanged) return;
    Matrix44 world, inverse;
    GR_Matrix_Get(MATRIX_WORLD, world);
    Matrix44_Invert(inverse, world);
    const float* m = inverse.m;
    const float corners[4][2] = {{float(d.viewLeft), float(d.viewBottom)},
                                 {float(d.viewRight), float(d.viewBottom)},
                                 {float(d.viewRight), float(d.viewTop)},
                                 {float(d.viewLeft), float(d.viewTop)}};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        int cx = Real_TruncInt32(m[0] * x + m[4] * y + m[12]);
        int cy = Real_TruncInt32(m[1] * x + m[5] * y + m[13]);
        if (i == 0 || cx < d.cullLeft) d.cullLeft = cx;
        if (i == 0 || cx > d.cullRight) d.cullRight = cx;
        if (i == 0 || cy < d.cullTop) d.cullTop = cy;
        if (i == 0 || cy > d.cullBottom) d.cullBottom = cy;
    }
    d.matricesChanged = false;
}

// --- Frame ----------------------------------------------------------------------------------------

bool Start_Frame()
{
    ++g_frameCalls.started;
    if (!g_Device.ready) return false;
    // Read once so the sample ended is always the one begun, even if the profiler flag changes
    // during the call.
    bool profiling = Profiling();
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneStartFrame);
    GR_D3D_BeginScene();
    if (profiling) Profiler_EndSample();
    return true;
}

bool End_Frame(bool present)
{
    ++g_frameCalls.ended;
    if (present) ++g_frameCalls.presented;
    if (!g_Device.ready) return false;
    bool profiling = Profiling();
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneEndFrame);
    GR_D3D_EndScene();
    // Timed after the scene end, so the timing overlay drawn there sees the previous frame's
    // present time; a clock that does not advance gives 0.
    int64_t before = Clock_RealNow();
    if (present) GR_D3D_Present();
    int64_t after = Clock_RealNow();
    g_Device.presentTime = after > before ? uint64_t(after - before) : 0;
    if (profiling) Profiler_EndSample();
    return true;
}

void GR_D3D_BeginScene()
{
    // Guarded, so a second begin without an end neither counts a frame nor restarts timing;
    // frameParity alternates 0 and 1 per frame.
    if (g_Device.inFrame || !g_Device.ready) return;
    ++g_Device.frameCount;
    g_Device.frameParity ^= 1;
    g_Device.inFrame = true;
    GR_Timing_StartFrame();
    g_Device.present = false;
    BindCurrentTexture();
}

void GR_D3D_EndScene()
{
    // inFrame is cleared only here and in shutdown, so an end without a begin does nothing.
    if (!g_Device.inFrame) return;
    GR_Timing_EndFrame();
    if (g_Device.ready) {
        GR_Batch_Flush();
        GR_Batch_Reset();
        ResetActiveTextureStage();
        g_Device.inFrame = false;
    }
}

// Only marks the frame to be shown; nothing here swaps buffers.
bool GR_D3D_Present()
{
    g_Device.present = true;
    return true;
}
