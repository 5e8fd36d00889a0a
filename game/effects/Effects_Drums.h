#pragma once
// What the colony, Amalthea and Ganymede backdrops share besides the frame of
// every backdrop (Effects_Backdrop.h): the drums' constants taken from view 0,
// the scroll and turn of their step events, and a drum laid across the
// picture.

#include "game/support/Game.h"

// The drums' variables, in the order the colony and Amalthea create events
// set them: `scroll` and `rotate` at 0, `tex1` and `tex2` the textures of the
// two backgrounds, `c_blend` black, the view-derived `_x`, `_o`, `_y`, `_w`,
// `_h`, then `_t`, `tx`, `ty`, `padding`, `height` and `bottom`.
void Effects_DrumsCreate(const CGameCode& g, int background1, int background2);

// `scroll` += 2, back to 2 in the step it reaches `height`.
void Effects_ScrollStep(const CGameCode& g);
// `rotate` += 0.1, back to 0.1 in the step it comes within epsilon of 360.
void Effects_RotateStep(const CGameCode& g);

// The opening of the colony, Amalthea and Ganymede draw events: the parent's
// draw event, alpha testing against 40, the frame's perspective shifted down
// by `_o` and not turned, and fog of `c_blend` from `nearDistance` to
// `farDistance` (scaled as the frame scales them).
void Effects_ShiftedFrameStart(const CGameCode& g, double nearDistance, double farDistance);

// The scene's sizes: `_w` and `_h` across, `height` and `bottom` along the axis.
struct SDrumSize {
    double w, h, length, bottom;
};
SDrumSize Effects_DrumSize(const CGameCode& g);

// A drum's transformation: a quarter turn about x lays its axis along y, the
// turn about y then spins it about that axis, and it is moved to (tx, y, 1200).
void Effects_DrumTransform(const CGameCode& g, double turn, double y);
