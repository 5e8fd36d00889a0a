#include "game/tally/Tally.h"

#include <cmath>

// The panel in the GUI layer: the backdrop bar from the screen's left edge,
// sliding out first; then the panel (left end, a place per point, the last
// place marked when only the last standing may fill it, right end) sliding
// in until it stands at its x; and the player's portrait.
void qvl_Object_obj_playerScoreManager_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, 1);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double bar = g.Self(GameVar::barWidth).Real();
    const double tiles = std::ceil(bar / kPitch);
    for (int k = 0; Game_Less(k, tiles); ++k) g.Call(GameFn::draw_sprite, GameSpr::spr_222, 0, kPitch * k, y);
    g.Call(GameFn::draw_sprite, GameSpr::spr_222, 1, bar, y);

    const double places = g.Global(GameVar::OPTION_SCORE).Real();
    g.Self(GameVar::minX) = x + (places - 0.75) * kPitch;
    g.Self(GameVar::barWidth) = g.Call(GameFn::lerp, bar, x + (places + 1.5) * kPitch, 0.1);
    if (Game_GreaterEqual(g.Self(GameVar::barWidth).Real(), g.Self(GameVar::minX).Real() / 2) &&
        Game_Equal(g.Self(GameVar::stage), 0))
        g.Self(GameVar::stage) = 1;
    if (Game_Equal(g.Self(GameVar::stage), 1)) {
        const CValue eased = g.Call(GameFn::lerp, g.Self(GameVar::panelWidth), x + places * kPitch, 0.1);
        g.Self(GameVar::panelWidth) = g.Call(GameFn::min, g.Self(GameVar::minX), eased);
    }
    const double shift = g.Self(GameVar::minX).Real() - g.Self(GameVar::panelWidth).Real();
    g.Call(GameFn::draw_sprite, GameSpr::spr_220, 1, x - shift, y);
    const bool lastMarked = Game_Greater(g.Global(GameVar::gPlayerCount), 2);
    int k = 1;
    for (; Game_LessEqual(k, places); ++k) {
        const int frame = Game_Equal(k, places) && lastMarked ? 4 : 2;
        g.Call(GameFn::draw_sprite, GameSpr::spr_220, frame, x + kPitch * k - shift, y);
    }
    g.Call(GameFn::draw_sprite, GameSpr::spr_220, 3, x + kPitch * (places + 1) - shift, y);
    const CValue character(g.Global(GameVar::a_player_character_assignment).Read(g.Self(GameVar::playerID).Int()));
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(character.Int()), g.Self(GameVar::playerState),
           x - 64, y - 8, 3, 3, 0, kWhite, 1);
}
