#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The spinning shape, and over it the slot's character upright at a quarter
// of its size.
void qvl_Object_obj_win_char_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_self);
    const int slot = g.Builtin(GameVar::image_index).Int();
    const int character = RValue_ToInt32(&g.Global(GameVar::a_player_character_assignment).Read(slot));
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(character), 0, g.Builtin(GameVar::x),
           g.Builtin(GameVar::y), 0.25, 0.25, 0, kWhite, g.Builtin(GameVar::image_alpha).Real() * 5);
}
