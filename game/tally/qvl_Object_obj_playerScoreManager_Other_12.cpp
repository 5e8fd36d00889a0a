#include "game/tally/Tally.h"

// The round-win award: the round's last player standing gains a point and a
// round-win gem one past the last laid.  A player it takes to the winning
// score ends the match: confirm presses stop counting, the gem grows and
// every other gem on the screen converges into it.
void qvl_Object_obj_playerScoreManager_Other_12(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    const int32_t slot = g.Self(GameVar::playerID).Int();
    if (Game_Truth(g.Global(GameVar::isLast).Read(slot))) {
        const double x0 = g.Builtin(GameVar::x).Real();
        const double x = g.Call(GameFn::min, x0 + kPitch * g.Self(GameVar::currentCount).Real(),
                                x0 + kPitch * g.Global(GameVar::win_score).Real())
                             .Real();
        g.Self(GameVar::oTemp) = g.Call(GameFn::instance_create, x, g.Builtin(GameVar::y), kGem);
        const CValue gem(g.Self(GameVar::oTemp));
        g.SetVar(gem, GameVar::parent, g.Builtin(GameVar::id));
        g.SetBuiltinOf(gem.Int(), GameVar::sprite_index, kRoundWinSprite);
        g.Global(GameVar::score_table).Write(slot) += 1;
        g.Call(GameFn::audio_play_sound, GameSnd::snd_26, 18, false);
        g.Global(GameVar::gemTypeArray).Write(slot, g.Self(GameVar::currentCount).Int()) = 2;
        if (Game_GreaterEqual(g.Global(GameVar::score_table).Read(slot), g.Global(GameVar::win_score))) {
            g.SetVar(kScoreTally, GameVar::canSkip, 0);
            g.Call(GameFn::audio_play_sound, GameSnd::snd_31, 20, false);
            g.Call(GameFn::instance_create, g.BuiltinOf(gem.Int(), GameVar::x), g.BuiltinOf(gem.Int(), GameVar::y),
                   kShootExplosion);
            g.SetBuiltinOf(gem.Int(), GameVar::image_xscale, 3);
            g.SetBuiltinOf(gem.Int(), GameVar::image_yscale, 3);
            for (CInstance* each : g.With(kGem)) {
                if (Game_Equal(g.Builtin(GameVar::id), gem)) continue;
                g.Self(GameVar::target) = gem;
                g.SetBuiltin(GameVar::alarm, g.Call(GameFn::irandom_range, 10, 20), 1);
                (void)each;
            }
        }
    }
    g.SetVar(kScoreTally, GameVar::doneCount2, g.Var(kScoreTally, GameVar::doneCount2).Real() + 1);
}
