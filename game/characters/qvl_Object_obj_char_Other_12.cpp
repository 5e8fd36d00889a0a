#include "game/characters/Character_Outcome.h"

// Settles an outcome: a caught shot re-arms the character and removes its
// bullet; a death by a shot scores for the killer, credits the killer's
// bullets and destroys the character; a fall starts the character falling.
// An outcome from the LAN server is presented first when it was not yet.
void qvl_Object_obj_char_Other_12(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const Outcome::Code code = Outcome::Read(g);
    switch (code.value) {
    case 2: {
        if (code.external && !Game_Greater(g.Self(GameVar::catchVis), 0.5)) g.Call(GameFn::event_user, 1);
        g.Self(GameVar::catchVis) = 0;
        g.Self(GameVar::catchVisTimer) = 0;
        g.Self(GameVar::can_shoot) = 1;
        const CValue owner(g.Self(GameVar::actual_id));
        for (CInstance* bullet : g.With(GameObj::obj_bullet)) {
            (void)bullet;
            if (Game_Equal(g.Self(GameVar::actual_id), owner)) g.Call(GameFn::instance_destroy);
        }
        break;
    }
    case 3: {
        if (code.external && !Game_Greater(g.Self(GameVar::diedVis), 0.5)) g.Call(GameFn::event_user, 1);
        const CValue killer(g.Self(GameVar::otherActualID));
        g.Global(GameVar::score_table).Write(killer.Int()) += 1;
        for (CInstance* bullet : g.With(GameObj::obj_bullet)) {
            (void)bullet;
            if (Game_Equal(g.Self(GameVar::actual_id), killer)) g.Self(GameVar::num_kills) += 1;
        }
        g.Call(GameFn::instance_destroy);
        break;
    }
    case 5:
        g.Self(GameVar::is_falling) = 1;
        g.Call(GameFn::audio_play_sound, GameSnd::snd_24, 17, 0);
        g.Self(GameVar::image_xscale_mock) = 1;
        g.Self(GameVar::image_yscale_mock) = 1;
        break;
    default:
        break;
    }
}
