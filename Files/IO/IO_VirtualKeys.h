#pragma once
// On-screen buttons (virtual keys).
//
// Stand-in until the on-screen buttons land with the input layer: there are
// no buttons; the frame step's calls do nothing.  The input layer keeps
// these names.

// Every record free again (room end).
void IO_ClearVirtualKeys();
// Draws the visible buttons over the finished frame.
void IO_DrawVirtualButtons();
