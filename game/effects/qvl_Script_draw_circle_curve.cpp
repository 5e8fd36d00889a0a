#include "game/support/Game.h"

#include <algorithm>

#include "Files/Function/Function_Maths.h"

namespace {
constexpr int kTriangleStrip = 5;  // pr_trianglestrip
constexpr int kTriangleFan = 6;    // pr_trianglefan
}

// draw_circle_curve(x, y, radius, segments, start, sweep, thickness, band):
// an arc of the circle drawn from primitive vertices in the current draw
// colour and alpha: a band of the given thickness around the radius (band
// true) or a filled sector out to radius + thickness / 2.  At least three
// segments are used.  The segment counter is the caller's `i`, which keeps
// its last value.
RValue* qvl_Script_draw_circle_curve(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double cx = g.Arg(0).Real(), cy = g.Arg(1).Real();
    const double n = std::max(3.0, g.Arg(3).Real());
    const double start = g.Arg(4).Real(), sweep = g.Arg(5).Real();
    const double s = sweep / n;
    const double h = g.Arg(6).Real() / 2;
    const double outer = g.Arg(2).Real() + h, inner = g.Arg(2).Real() - h;
    const double end = start + sweep;
    // The vertex at radius r and angle a (degrees, counter-clockwise on screen).
    auto vertex = [&](double r, double a) {
        g.Call(GameFn::draw_vertex, cx + Math_LengthdirX(float(r), float(a)), cy + Math_LengthdirY(float(r), float(a)));
    };
    CCell i = g.Self(GameVar::i);
    if (Game_Truth(g.Arg(7))) {
        g.Call(GameFn::draw_primitive_begin, kTriangleStrip);
        vertex(inner, start);
        for (i = 1; Game_LessEqual(i.Real(), n); i += 1) {
            const double b = start + s * i.Real(), c = b - s;
            vertex(outer, c);
            vertex(inner, b);
        }
        vertex(outer, end);
        vertex(inner, end);
    } else {
        g.Call(GameFn::draw_primitive_begin, kTriangleFan);
        g.Call(GameFn::draw_vertex, cx, cy);
        for (i = 1; Game_LessEqual(i.Real(), n); i += 1) {
            const double b = start + s * i.Real(), c = b - s;
            vertex(outer, c);
        }
        vertex(outer, end);
    }
    g.Call(GameFn::draw_primitive_end);
    return g.Return();
}
