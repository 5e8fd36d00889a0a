#include "game/setup/Setup_Settings.h"

namespace {

constexpr const char* kFile = "settings.ini";

struct Option {
    const char* section;
    const char* key;
    const LinkNameRecord* global;
    const char* written;     // the default writer's text
    double read;             // the reader's default
    bool readAsText;         // the default is passed as the text of `read`
    bool onForConsole;       // not read on the console: always 1 there
};

// The options the file keeps, in the file's order; the four rumble keys
// follow them.
const Option kOptions[] = {
    {"Graphics", "Wave Effect", &GameVar::FX_WAVE, "1", 1, false, true},
    {"Graphics", "Blur Effect", &GameVar::FX_BLUR, "1", 1, false, false},
    {"Graphics", "Particles", &GameVar::PARTICLE_TOGGLE, "1", 1, false, false},
    {"Graphics", "Resolution", &GameVar::OPTION_RESOLUTION, "-1", -1, false, false},
    {"Graphics", "Scaling Mode", &GameVar::OPTION_SCALING, "0", 0, false, false},
    {"Graphics", "AA", &GameVar::OPTION_AA, "0", 0, true, false},
    {"Graphics", "Vsync", &GameVar::OPTION_VSYNC, "1", 1, false, false},
    {"Graphics", "ScreenShake", &GameVar::OPTION_SHAKE, "1", 1, false, false},
    {"Graphics", "FullScreen", &GameVar::OPTION_FULLSCREEN, "1", 1, false, false},
    {"Audio", "Master Volume", &GameVar::OPTION_AUDIO_MASTER, "100", 100, false, false},
    {"Audio", "Music Volume", &GameVar::OPTION_AUDIO_MUSIC, "100", 100, false, false},
    {"Audio", "Sfx Volume", &GameVar::OPTION_AUDIO_SFX, "100", 100, false, false},
};
const char* const kRumbleKeys[] = {"Controller Rumble 1", "Controller Rumble 2", "Controller Rumble 3",
                                   "Controller Rumble 4"};

constexpr int kConsoleOsType = 15;

// The reader's step for one key: its text, or the default as text, made a
// number.
CValue ReadOption(const CGameCode& g, const char* section, const char* key, const CValue& fallback)
{
    return g.Call(GameFn::real, g.Call(GameFn::ini_read_string, section, key, fallback));
}

}  // namespace

void Setup_Settings_WriteDefaults(const CGameCode& g, bool keyboardPlayers)
{
    g.Call(GameFn::ini_open, kFile);
    for (const Option& o : kOptions) g.Call(GameFn::ini_write_string, o.section, o.key, o.written);
    if (keyboardPlayers) g.Call(GameFn::ini_write_string, "Gameplay", "Keyboard Players", "-1");
    g.Call(GameFn::ini_write_string, "Gameplay", "Walk off ledges", "0");
    for (const char* key : kRumbleKeys) g.Call(GameFn::ini_write_string, "Gameplay", key, "1");
    g.Call(GameFn::ini_close);
}

void Setup_Settings_ReadAtStart(const CGameCode& g)
{
    g.Call(GameFn::ini_open, kFile);
    const bool console = Game_Equal(g.Builtin(GameVar::os_type).Real(), kConsoleOsType);
    for (const Option& o : kOptions) {
        if (o.onForConsole && console) {
            g.Global(*o.global) = 1;
            continue;
        }
        const CValue fallback = o.readAsText ? g.Call(GameFn::string, o.read) : CValue(o.read);
        g.Global(*o.global) = ReadOption(g, o.section, o.key, fallback);
    }
    for (int i = 7; i >= 0; --i) g.Global(GameVar::OPTION_RUMBLE).Write(i) = 1;
    for (int i = 0; i < 4; ++i)
        g.Global(GameVar::OPTION_RUMBLE).Write(i) = ReadOption(g, "Gameplay", kRumbleKeys[i], CValue(1));
    g.Call(GameFn::ini_close);
}

void Setup_Settings_Write(const CGameCode& g)
{
    g.Call(GameFn::ini_open, kFile);
    for (const Option& o : kOptions)
        g.Call(GameFn::ini_write_string, o.section, o.key, g.Call(GameFn::string, g.Global(*o.global)));
    for (int i = 0; i < 4; ++i)
        g.Call(GameFn::ini_write_string, "Gameplay", kRumbleKeys[i],
               g.Call(GameFn::string, g.Global(GameVar::OPTION_RUMBLE).Read(i)));
    g.Call(GameFn::ini_close);
}
