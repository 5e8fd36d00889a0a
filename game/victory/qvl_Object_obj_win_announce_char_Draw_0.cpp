#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The shape, and over it the winner's character upright at four times its
// size, five times as opaque as the shape.  Centred text, white and the
// shape's alpha stay set for whatever draws after it.
void qvl_Object_obj_win_announce_char_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_self);
    const int slot = g.Builtin(GameVar::image_index).Int();
    const int character = RValue_ToInt32(&g.Global(GameVar::a_player_character_assignment).Read(slot));
    const CValue alpha = g.Builtin(GameVar::image_alpha);
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(character), 0, g.Builtin(GameVar::x),
           g.Builtin(GameVar::y), 4, 4, 0, kWhite, alpha.Real() * 5);
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, alpha);
}
