#include <string>

#include "game/support/Game.h"

// Stand-in until the game set-up: the writer alone, every option global
// written as its text into "settings.ini" (the defaults of a missing file
// are the set-up's).
RValue* qvl_Script_scr_saveGame(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    struct Key {
        const char* section;
        const char* key;
        const LinkNameRecord* global;
    };
    const Key keys[] = {
        {"Graphics", "Wave Effect", &GameVar::FX_WAVE},
        {"Graphics", "Blur Effect", &GameVar::FX_BLUR},
        {"Graphics", "Particles", &GameVar::PARTICLE_TOGGLE},
        {"Graphics", "Resolution", &GameVar::OPTION_RESOLUTION},
        {"Graphics", "Scaling Mode", &GameVar::OPTION_SCALING},
        {"Graphics", "AA", &GameVar::OPTION_AA},
        {"Graphics", "Vsync", &GameVar::OPTION_VSYNC},
        {"Graphics", "ScreenShake", &GameVar::OPTION_SHAKE},
        {"Graphics", "FullScreen", &GameVar::OPTION_FULLSCREEN},
        {"Audio", "Master Volume", &GameVar::OPTION_AUDIO_MASTER},
        {"Audio", "Music Volume", &GameVar::OPTION_AUDIO_MUSIC},
        {"Audio", "Sfx Volume", &GameVar::OPTION_AUDIO_SFX},
    };
    g.Call(GameFn::ini_open, "settings.ini");
    for (const Key& k : keys) g.Call(GameFn::ini_write_string, k.section, k.key, g.Call(GameFn::string, g.Global(*k.global)));
    for (int32_t i = 0; i < 4; ++i) {
        const std::string key = "Controller Rumble " + std::to_string(i + 1);
        g.Call(GameFn::ini_write_string, "Gameplay", key.c_str(),
               g.Call(GameFn::string, CValue(g.Global(GameVar::OPTION_RUMBLE).Read(i))));
    }
    g.Call(GameFn::ini_close);
    return g.Return();
}
