#include "game/support/Game.h"

// The start of a match, in room 4: the per-match globals reset (dangers,
// scores, winners and the gems up to the winning score), the catalogue of
// the chosen level pack `levelPointer` loaded with stage 0 first, and on to
// the destination warning (room 5), which leads into the arena.  Packs 5, 6
// and 9 have a catalogue of their own for two players; a pack outside 0 to 9
// gets the fallback catalogue.
void qvl_Object_LEVEL_LIST_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (g.Self(GameVar::i) = 0; Game_LessEqual(g.Self(GameVar::i), 3); g.Self(GameVar::i) += 1)
        g.Global(GameVar::inDanger).Write(g.Self(GameVar::i).Int()) = 0;
    g.Global(GameVar::freshGame) = 1;
    g.Global(GameVar::EFFECTS_ENABLED) = 1;
    g.Global(GameVar::resetto) = 0;
    g.Global(GameVar::win_score) = g.Global(GameVar::OPTION_SCORE);
    for (g.Self(GameVar::i) = 0; Game_LessEqual(g.Self(GameVar::i), 3); g.Self(GameVar::i) += 1)
        for (g.Self(GameVar::j) = 0; Game_Less(g.Self(GameVar::j), g.Global(GameVar::win_score));
             g.Self(GameVar::j) += 1)
            g.Global(GameVar::gemTypeArray).Write(g.Self(GameVar::i).Int(), g.Self(GameVar::j).Int()) = 0;
    g.Global(GameVar::isRareLevel) = 0;
    for (const LinkNameRecord* table : {&GameVar::score_table, &GameVar::score_table_hold, &GameVar::a_winners})
        for (int32_t slot = 0; slot < 4; ++slot) g.Global(*table).Write(slot) = 0;
    g.Global(GameVar::level_index) = 0;

    const bool duel = Game_LessEqual(g.Global(GameVar::gPlayerCount), 2);
    switch (g.Global(GameVar::levelPointer).Int()) {
    case 0: g.Script(qvl_Script_map_tutorial); break;
    case 1: g.Script(qvl_Script_map_titan); break;
    case 2: g.Script(qvl_Script_map_europa); break;
    case 3: g.Script(qvl_Script_map_io); break;
    case 4: g.Script(qvl_Script_map_colonyM76); break;
    case 5: g.Script(duel ? qvl_Script_map_amalthea_duel : qvl_Script_map_amalthea); break;
    case 6: g.Script(duel ? qvl_Script_map_SSB_duel : qvl_Script_map_SSB); break;
    case 7: g.Script(qvl_Script_map_ganymede); break;
    case 8: g.Script(qvl_Script_map_SSA); break;
    case 9: g.Script(duel ? qvl_Script_map_hegemon_duel : qvl_Script_map_hegemon); break;
    default: g.Script(qvl_Script_map_default); break;
    }
    g.Call(GameFn::room_goto, GameRoom::WARNING);
}
