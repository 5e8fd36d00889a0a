#include "game/support/Game.h"

// Back to a fresh account state: worlds 0 and 1 open for the host and
// unlockable for every player, nothing else; no world statistics, no plays.
void qvl_Object_MENU_BG_CONTROL_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (int world = 9; world >= 0; --world) {
        g.Global(GameVar::hostUnlocked).Write(world) = 0;
        if (world < 2) g.Global(GameVar::hostUnlocked).Write(world) = 1;
        for (int player = 0; player < 4; ++player) g.Global(GameVar::a_request_levels).Write(player, world) = 0;
    }
    const LinkNameRecord* const tables[] = {
        &GameVar::a_world_silver_percent, &GameVar::a_world_gold_percent, &GameVar::a_world_rare_silver_percent,
        &GameVar::a_world_rare_gold_percent, &GameVar::a_world_times_played, &GameVar::a_world_kills,
        &GameVar::a_can_unlock};
    for (int player = 0; player < 4; ++player) {
        g.Global(GameVar::a_player_data_loaded).Write(player) = 0;
        for (int world = 0; world < 10; ++world) {
            for (const LinkNameRecord* table : tables) g.Global(*table).Write(player, world) = 0;
            if (world < 2) g.Global(GameVar::a_can_unlock).Write(player, world) = 1;
        }
    }
    g.Call(GameFn::ds_map_clear, g.Global(GameVar::gAccountLevelPlays));
}
