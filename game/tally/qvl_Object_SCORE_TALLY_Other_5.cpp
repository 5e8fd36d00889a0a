#include "game/tally/Tally.h"

// The room ends: the scores are held for the next tally to show as owned;
// with more than two players nobody keeps the winning score without being
// last standing, so the scores are capped below it, unless the match has
// been won: the victory room shows the final scores, the winner's at the
// winning score.  The music returns to its set volume.
void qvl_Object_SCORE_TALLY_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const int32_t players = g.Global(GameVar::NUM_PLAYERS).Int();
    bool won = false;
    for (int s = 0; s < players; ++s) won = won || Game_Truth(g.Global(GameVar::a_winners).Read(s));
    for (int s = 0; s < players; ++s) {
        g.Global(GameVar::score_table_hold).Write(s) = CValue(g.Global(GameVar::score_table).Read(s));
        if (Game_Greater(g.Global(GameVar::gPlayerCount), 2) && !won) {
            const CValue capped = g.Call(GameFn::clamp, g.Global(GameVar::score_table).Read(s), 0,
                                         g.Global(GameVar::win_score).Real() - 1);
            g.Global(GameVar::score_table).Write(s) = capped;
        }
    }
    g.Call(GameFn::audio_sound_gain, 3, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 3000);
}
