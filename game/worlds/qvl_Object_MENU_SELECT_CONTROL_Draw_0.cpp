#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

namespace {

constexpr double kPurple = 8388736;  // red 128, green 0, blue 128
constexpr double kLinkWidth = 4;

bool Shown(CGameCode& g, const CValue& node)
{
    return !Game_Equal(node, kNoone) && g.BuiltinOf(Game_Target(node), GameVar::visible).Truth();
}

}  // namespace

// The world map's backdrop: the dark panel over the whole screen, the shadow
// under the cursor, and the purple links between shown nodes, each drawn
// once by the node at its right or lower end: an arc around the moon to the
// left neighbour, a straight line to the one above.
void qvl_Object_MENU_SELECT_CONTROL_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Worlds_StateIs("MAIN")) return;
    g.Self(GameVar::cTemp) = g.Call(GameFn::make_colour_rgb, 11, 4, 11);
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::cTemp));
    g.Call(GameFn::draw_set_alpha, 0.8);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Call(GameFn::draw_rectangle, x, y, x + g.Builtin(GameVar::view_wview, 0).Real(),
           y + g.Builtin(GameVar::view_hview, 0).Real(), false);
    g.Call(GameFn::draw_set_alpha, 0.5);
    g.Call(GameFn::draw_circle_colour, g.BuiltinOf(kSelector, GameVar::x), g.BuiltinOf(kSelector, GameVar::y), 128, 0, 0,
           false);
    g.Call(GameFn::draw_set_alpha, 1);

    const double mx = g.BuiltinOf(kMoon, GameVar::x).Real(), my = g.BuiltinOf(kMoon, GameVar::y).Real();
    for (CInstance* node : g.With(kNode)) {
        (void)node;
        if (!g.Builtin(GameVar::visible).Truth()) continue;
        g.Call(GameFn::draw_set_colour, kPurple);
        const CValue nx = g.Builtin(GameVar::x), ny = g.Builtin(GameVar::y);
        const CValue left = g.Self(GameVar::connection_l);
        if (Shown(g, left)) {
            const CValue start = g.Call(GameFn::point_direction, mx, my, nx, ny);
            const CValue end = g.Call(GameFn::point_direction, mx, my, g.BuiltinOf(Game_Target(left), GameVar::x),
                                      g.BuiltinOf(Game_Target(left), GameVar::y));
            const double sweep = -g.Call(GameFn::angle_difference, start, end).Real();
            g.Script(qvl_Script_draw_circle_curve, mx, my, g.Call(GameFn::point_distance, nx, ny, mx, my), 24, start,
                     sweep, kLinkWidth, 1);
        }
        const CValue up = g.Self(GameVar::connection_u);
        if (Shown(g, up))
            g.Call(GameFn::draw_line_width, nx, ny, g.BuiltinOf(Game_Target(up), GameVar::x),
                   g.BuiltinOf(Game_Target(up), GameVar::y), kLinkWidth);
    }
}
