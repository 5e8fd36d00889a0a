#pragma once
// The window's depth and stencil buffers, followed so that a clear of them
// that would change nothing is left out: on a software GL a clear of the
// whole window's depth and stencil costs about as much as drawing it.
//
// They count as clean after a clear of both over the whole window to depth 1
// and stencil 0, and stay clean until a draw reaches the window with the
// depth or the stencil test on (only a test that is on writes them), a clear
// leaves them other than clean, or the window changes size.  Drawing into a
// surface never touches the window's.  What GL has on is asked of GL itself
// at the draw, so a test switched on anywhere (the frame start turns the
// depth test on directly) is seen.

#include <cstdint>

// Before a draw call.
void WindowDepthStencil_NoteDraw();
// Before a clear of depth (to 1) and stencil (to `stencil`) on the bound
// framebuffer: false when the clear would leave every value as it is, so it
// can be left out; true otherwise, and after it the buffers are known as the
// clear leaves them.
bool WindowDepthStencil_ClearNeeded(uint32_t stencil);
// Their content unknown (a new context, the window's buffers made again).
void WindowDepthStencil_Forget();
// Whether they are known clean now, and how many clears were left out (for
// tests).
bool WindowDepthStencil_Clean();
int WindowDepthStencil_ClearsLeftOut();
