#pragma once
// The graphics device front end on OpenGL: start-up and teardown, render
// defaults, display queries, display reset, the viewport, the 2D view area
// with its view and projection matrices, the integer view and cull bounds
// that sprite drawing tests against, and the frame bracket.
//
// The device is ready only when an OpenGL context could be made current at
// start-up.  Without one (-headless, the run harness, frame-step tests) every
// entry point still runs its bookkeeping but nothing reaches OpenGL: the
// frame path keeps working with drawing switched off.

#include <cstdint>

struct GLTexture;

struct GRDeviceState {
    bool ready = false;
    int screenWidth = 640, screenHeight = 480;
    // Last viewport set through GR_D3D_SetViewport and last one given to GL.
    int viewport[4] = {-1, -1, -1, -1};
    int appliedViewport[4] = {};
    // Room rectangle and rotation (degrees) of the current 2D view.
    float viewX = -1.0f, viewY = -1.0f, viewW = -1.0f, viewH = -1.0f, viewAngle = -1.0f;
    // Integer room rectangle covering the view area, and the same mapped
    // through the inverse world matrix.
    int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    int cullLeft = 0, cullTop = 0, cullRight = 0, cullBottom = 0;
    bool matricesChanged = false;
    bool inFrame = false;
    int frameCount = 0;
    uint8_t frameParity = 0;
    bool present = false;          // the game view flips when set
    uint64_t presentTime = 0;      // microseconds of the last present
    int glMajor = 1, glMinor = 0;  // changed only for OpenGL ES version strings
    bool supportsVBO = true;
    bool supportsNPOT = true;
    bool supportsDepth24 = true;
    bool supportsPackedDepthStencil = true;
    bool supportsStencil8 = false;
    char* glslVersion = nullptr;   // memory-manager copy, or "0"
    int maxTextureSize = 0;
    bool interpolate = false;      // bit 3 of the start-up flags
    bool keepAspect = false;       // bit 4 of the start-up flags
    bool vsync = true;
    int blankTextureId = -1;
    GLTexture* blankTexture = nullptr;
    // Texture stage the vertex batch binds its texture to: 0, or the base
    // texture unit of the current game shader.
    int batchStage = 0;
};
extern GRDeviceState g_Device;

// How often the frame loop called the frame entry points, whether or not a
// device exists (tests of the frame loop read these).
struct GRFrameCalls {
    int started = 0;        // Start_Frame
    int ended = 0;          // End_Frame
    int presented = 0;      // End_Frame asking for the frame to be shown
    int resets = 0;         // GR_D3D_Reset
    int resetsPending = 0;  // GR_D3D_ResetPending
};
GRFrameCalls& GR_Frame_Calls();

// --- Start-up and teardown ----------------------------------------------------------------------
// Brings the device up at the screen size (clamped to the display) with the
// game header's option flags; false only when the display's colour depth is
// unusable.  The device becomes ready when a GL context can be made current.
bool GR_D3D_Init(int width, int height, uint32_t optionFlags);
bool GR_D3D_CreateDevice(int width, int height, uint32_t optionFlags);
void GR_D3D_ApplyDefaults();
// Empty hook after the built-in textures are created.
void GR_D3D_EndInit();
void GR_EndInitHook();
// Logs the GL version, vendor and GLSL version and reads the capabilities.
void GR_LogGLInfo();
// Frees the blank texture, every surface and the GPU copies of frozen
// vertex buffers; the device is gone afterwards (not ready).
void GR_D3D_Shutdown();
// At the end of the game: programs lost, textures freed and flushed,
// emulation programs and the program table freed.
void GR_D3D_ReleaseResources();

// --- Display --------------------------------------------------------------------------------------
// After a change of display settings: surfaces dropped, platform reset,
// target cleared, defaults re-applied.
bool GR_D3D_Reset();
// Called each frame while a display reset counts down; nothing to do.
void GR_D3D_ResetPending();
bool GR_D3D_ResetDisplay();
int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Display_GetFrequency();
int GR_Display_GetColourDepth();
bool GR_Display_TestAll(int width, int height, int frequency, int depth);
bool GR_Display_SetAll(int width, int height, int frequency, int depth);
bool GR_Display_SetSize(int width, int height);
bool GR_Display_SetFrequency(int frequency);
bool GR_Display_SetColourDepth(int depth);
int GR_Display_GetMouseX();
int GR_Display_GetMouseY();
void GR_Display_SetMouse(int x, int y);
void GR_Display_SetAntialias(int level);
void GR_Display_SetVSync(bool on);
void GR_D3D_SetScreenSize(int width, int height);
void GR_D3D_GetScreenSize(int* width, int* height);
bool GR_ShadersSupported();

// --- Viewport and view ----------------------------------------------------------------------------
// Flushes the batch and sets the viewport (nothing while not ready).
void GR_D3D_SetViewport(int x, int y, int w, int h);
// Sets glViewport and glScissor; y counts from the top while drawing to the
// window (flipped for GL) and is passed as it is into a texture.
void GR_D3D_ApplyViewport(int x, int y, int w, int h);
// The 2D view of a room rectangle rotated by `angle` degrees: view bounds,
// view and projection matrices (perspective in 3D mode with the
// perspective option).
void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle);
// Only the view bounds of the same rectangle.
void GR_View_SetBounds(float x, float y, float w, float h, float angle);
void GR_Matrix_MarkChanged();
// Recomputes the cull bounds when a matrix changed since the last call.
void GR_UpdateCullBounds();

// --- Frame ----------------------------------------------------------------------------------------
// Both answer false while the device is not ready.
bool Start_Frame();
bool End_Frame(bool present);
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_Present();
