#include "game/support/Game.h"

// A texture stretched over a four-cornered shape: argument0 to argument3 are
// arrays of the corners' x, y, u and v (corners 0 to 3 going round the shape),
// argument5 the texture.  The quad is cut into cells of BACKGROUND_PRECISION
// of its side, each cell's corners interpolated bilinearly, so that a shape
// that is no parallelogram bends the texture smoothly; then the whole quad is
// drawn once more, undivided, with background 16's texture.  Texture
// repetition stays on.
RValue* qvl_Script_draw_quad_texture(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    constexpr int kTriangleStrip = 5;  // pr_trianglestrip
    g.Call(GameFn::texture_set_repeat, true);
    g.Call(GameFn::draw_primitive_begin_texture, kTriangleStrip, g.Arg(5));
    double s = g.Global(GameVar::BACKGROUND_PRECISION).Real();
    // A cell size of 0 or below would never reach the far side: it draws the
    // quad as one cell, as a size of 1 does.
    if (!Game_Greater(s, 0.0)) s = 1.0;
    // The current cell's corners (i, j), (i, j + s), (i + s, j), (i + s, j + s).
    double cell[4][4];
    for (double i = 0; Game_Less(i, 1.0); i += s) {
        for (double j = 0; Game_Less(j, 1.0); j += s) {
            g.Self(GameVar::cntr) = 0;
            for (double k = 0; Game_LessEqual(k, 1.0); k += 1) {
                for (double l = 0; Game_LessEqual(l, 1.0); l += 1) {
                    const double u = i + k * s, v = j + l * s;
                    const int n = g.Self(GameVar::cntr).Int();
                    for (int a = 0; a < 4; ++a) {
                        const CCell corners = g.Arg(a);
                        cell[a][n & 3] = g.Script(qvl_Script_bilerp, corners.Read(0), corners.Read(1),
                                                  corners.Read(3), corners.Read(2), u, v)
                                             .Real();
                    }
                    g.Self(GameVar::cntr) += 1;
                }
            }
            for (int n : {0, 1, 3, 0, 2, 3})
                g.Call(GameFn::draw_vertex_texture, cell[0][n], cell[1][n], cell[2][n], cell[3][n]);
        }
    }
    g.Call(GameFn::draw_primitive_end);
    g.Call(GameFn::draw_primitive_begin_texture, kTriangleStrip,
           g.Call(GameFn::background_get_texture, GameBack::bg_16));
    for (int n : {0, 1, 3, 2})
        g.Call(GameFn::draw_vertex_texture, g.Arg(0).Read(n), g.Arg(1).Read(n), g.Arg(2).Read(n), g.Arg(3).Read(n));
    g.Call(GameFn::draw_primitive_end);
    return g.Return();
}
