#pragma once
// The virtual buttons (Files/IO/IO_VirtualKeys.h) as the frame loop draws
// them.

// Draws the visible buttons as opaque white rectangles in window space,
// scaled from GUI units to the window (after the step's draw).
void Run_DrawVirtualButtons();
