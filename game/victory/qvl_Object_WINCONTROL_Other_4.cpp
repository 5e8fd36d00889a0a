#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The score display starts: the four columns of the slots, no flag raised;
// a gem in the slot's colour and a marker under it for every slot that takes
// part; and the background layer of every winning slot (layers 1 to 4 belong
// to slots 0 to 3) shown faintly, whether or not that slot took part.
void qvl_Object_WINCONTROL_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double columns[4] = {96, 256, 416, 576};
    for (int s = 0; s < 4; ++s) {
        g.Self(GameVar::a_wins_x).Write(s) = columns[s];
        g.Self(GameVar::a_wintime).Write(s) = 0;
    }
    CCell i = g.Self(GameVar::i);
    for (i = 0; Game_Less(i, 4); i += 1) {
        const int slot = i.Int();
        const CValue x(g.Self(GameVar::a_wins_x).Read(slot));
        if (Game_Equal(g.Global(GameVar::a_players).Read(slot), "LOCKED")) {
            const CCell colours = g.Global(GameVar::a_player_colours);
            const CValue gem = g.Call(GameFn::instance_create, x, kGemStartY, kGems);
            g.SetVar(gem, GameVar::c_temp,
                     g.Call(GameFn::make_colour_rgb, colours.Read(slot, 0), colours.Read(slot, 1),
                            colours.Read(slot, 2)));
            g.SetVar(gem, GameVar::player_id, slot);
            const CValue marker = g.Call(GameFn::instance_create, x, kMarkerStartY, kMenuPlayer);
            g.SetVar(marker, GameVar::player_id, slot);
        }
        if (Game_Greater(g.Global(GameVar::a_winners).Read(slot), 0.5)) {
            g.SetBuiltin(GameVar::background_alpha, 0.15, slot + 1);
            g.SetBuiltin(GameVar::background_visible, 1, slot + 1);
        }
    }
}
