#pragma once
// The frame every 3D backdrop's draw event keeps around its scene, and the
// view box some backdrops lay their scene on.
//
//     g.Call(GameFn::action_inherited);             // the rare-level blend
//     Backdrop_AlphaTest(g, 0);                     // where the world wants it
//     Backdrop_Start(g, 0, Backdrop_ControllerAngle(g));
//     Backdrop_Fog(g, 1, colour, 1000, 2800);
//     ... the scene ...
//     Backdrop_Finish(g, colour, 1000, 2800);       // fog off, 2D view, normal blend
//
// The drawing goes through the built-ins by their records, so that what a
// backdrop draws is exactly the calls its events make.

#include "game/support/Game.h"

// View 0's rectangle as the backdrops read it.
struct SBackdropView {
    double x, y, w, h;
};
SBackdropView Backdrop_View(const CGameCode& g);

// The rotation the 3D camera gets so that the picture keeps the 2D view's
// orientation: the controller's `t1` (its first instance; the runtime's
// reading of a missing instance when there is none).
CValue Backdrop_ControllerAngle(const CGameCode& g);

// Alpha testing on against the reference value `ref`.
void Backdrop_AlphaTest(const CGameCode& g, double ref);

// d3d_start and the perspective projection over the view: the camera above
// the view's centre, `yOffset` added to the second corner's y, its up
// direction turned by -`angle` degrees.
void Backdrop_Start(const CGameCode& g, double yOffset, const CValue& angle);

// Fog on or off with `colour`, its start and end distances scaled by the
// global `screenConst`.
void Backdrop_Fog(const CGameCode& g, double on, const CValue& colour, double nearDistance, double farDistance);

// The frame's close: fog off (its distances have no effect), d3d_end, the
// view's orthographic projection, alpha testing at 0 and the normal blend
// (which ends the rare-level blend).
void Backdrop_Finish(const CGameCode& g, const CValue& colour, double nearDistance, double farDistance);

// The box around the arena that the space-station and ice backdrops lay out
// from the view when they are created: `_x` and `_y` the view's corner, `_o`
// half the view's width less its height, `_w` and `_h` the right and bottom
// edges.
void Backdrop_SetViewBox(const CGameCode& g);

// The four walls along the edges of the rectangle (x1, y1)-(x2, y2), each
// from z1 to z2: its top, bottom, left and right edge, in that order.
void Backdrop_DrawWalls(const CGameCode& g, double x1, double y1, double x2, double y2, double z1, double z2,
                        const CValue& texture, double hrepeat, double vrepeat);

// The tube scene of the neptunian and magmatic backdrops.  Its size, set
// by their create events: 1800 across (`_w`, `_h`), from z = -1800
// (`height`) to 1800 (`bottom`), its axis at (1000, 1250) (`tx`, `ty`), the
// texture once round (`_t`), and the view's corner (`_x`, `_y`).
void Backdrop_SetTube(const CGameCode& g);
// The scene inside the frame: fog on from `nearDistance` to `farDistance`
// in `c_blend`; the tube, open, 48 steps, textured with `texture`, turned
// about its axis by `rotate` degrees and moved to (`tx`, `ty`); the
// untextured floor that closes it at z = -`height`, from (`_x` - 1000,
// `_y` - 1000) to (`_w` + `floorRight`, `_h` + 1000); then the frame's close.
void Backdrop_DrawTubeScene(const CGameCode& g, const CValue& texture, double nearDistance, double farDistance,
                            double floorRight);
