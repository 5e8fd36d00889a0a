#pragma once
// The depth and stencil buffers of the window and of every surface, followed
// so that a clear of them that would change nothing is left out: on a
// software GL a clear of a whole window's depth and stencil costs about as
// much as drawing it, and the frame clears the window's and the application
// surface's every frame.
//
// A framebuffer's count as clean after a clear of both over all of it to
// depth 1 and stencil 0 (a surface's are, when it is made), and stay clean
// until a draw reaches that framebuffer with the depth or the stencil test on
// (only a test that is on writes them), a clear leaves them other than clean,
// or (the window's) the window changes size.  What GL has on and bound is
// asked of GL itself at the draw, so a test switched on anywhere (the frame
// start turns the depth test on directly) is seen.  Framebuffers made
// elsewhere are not followed: their clears are always made.

#include <cstdint>

// Before a draw call.
void DepthStencil_NoteDraw();
// Before a clear of depth (to 1) and stencil (to `stencil`) on the bound
// framebuffer: false when the clear would leave every value as it is, so it
// can be left out; true otherwise, and after it the buffers are known as the
// clear leaves them.
bool DepthStencil_ClearNeeded(uint32_t stencil);
// A surface's framebuffer of width x height, just cleared whole; and one
// deleted.
void DepthStencil_NoteMade(int framebuffer, int width, int height);
void DepthStencil_NoteDeleted(int framebuffer);
// The window's content unknown (a new context, its buffers made again).
void DepthStencil_Forget();
// Whether the bound framebuffer's are known clean now, and how many clears
// were left out (for tests).
bool DepthStencil_Clean();
int DepthStencil_ClearsLeftOut();
