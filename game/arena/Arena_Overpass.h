#pragma once
// What the two overpasses share: their Create (depth by y, the world's
// sprite, no animation) and their frame from the neighbours of the same
// kind: 0 alone, +2 with one before it (left or above), +1 with one after.

#include "game/support/Game.h"

namespace Overpass {

inline void Create(CGameCode& g, const LinkNameRecord& tileSprite)
{
    g.SetBuiltin(GameVar::depth, -100 - g.Builtin(GameVar::y).Real());
    g.SetBuiltin(GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), tileSprite));
    g.SetBuiltin(GameVar::image_speed, 0);
}

inline void Frame(CGameCode& g, int object, double dx, double dy)
{
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    double frame = 0;
    if (!Game_Equal(g.Call(GameFn::instance_position, x - dx, y - dy, object), -4)) frame += 2;
    if (!Game_Equal(g.Call(GameFn::instance_position, x + dx, y + dy, object), -4)) frame += 1;
    g.SetBuiltin(GameVar::image_index, frame);
}

// A black half-transparent shadow of frame 3 at an offset.
inline void Shadow(CGameCode& g, double dx, double dy)
{
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), 3, g.Builtin(GameVar::x).Real() + dx,
           g.Builtin(GameVar::y).Real() + dy, 1, 1, 0, 0, 0.5);
}

}  // namespace Overpass
