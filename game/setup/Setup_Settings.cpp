#include "game/setup/Setup_Settings.h"

#include <cmath>

namespace {

constexpr const char* kFile = "settings.ini";

// What a value of an option may be.  A text that is not a plain decimal
// number, or a number outside its option's range, gives the option its
// default: a hand-edited or damaged file never sets a gain beyond full
// scale, a row that the table of window sizes does not have, or a switch
// that is neither on nor off.
enum class Range {
    kFlag,        // 0 or 1
    kVolume,      // 0 to 100 (a percentage; fractions allowed)
    kResolution,  // -1 (the display's own size) or a row of the table of window sizes
    kScaling,     // -1 (automatic), 0 or 1
    kAntialias,   // 0, 2, 4 or 8 (samples per pixel)
};

struct Option {
    const char* section;
    const char* key;
    const LinkNameRecord* global;
    const char* written;     // the default writer's text
    double read;             // the reader's default
    bool readAsText;         // the default is passed as the text of `read`
    bool onForConsole;       // not read on the console: always 1 there
    Range range;
};

// The options the file keeps, in the file's order; the four rumble keys
// follow them.
const Option kOptions[] = {
    {"Graphics", "Wave Effect", &GameVar::FX_WAVE, "1", 1, false, true, Range::kFlag},
    {"Graphics", "Blur Effect", &GameVar::FX_BLUR, "1", 1, false, false, Range::kFlag},
    {"Graphics", "Particles", &GameVar::PARTICLE_TOGGLE, "1", 1, false, false, Range::kFlag},
    {"Graphics", "Resolution", &GameVar::OPTION_RESOLUTION, "-1", -1, false, false, Range::kResolution},
    {"Graphics", "Scaling Mode", &GameVar::OPTION_SCALING, "0", 0, false, false, Range::kScaling},
    {"Graphics", "AA", &GameVar::OPTION_AA, "0", 0, true, false, Range::kAntialias},
    {"Graphics", "Vsync", &GameVar::OPTION_VSYNC, "1", 1, false, false, Range::kFlag},
    {"Graphics", "ScreenShake", &GameVar::OPTION_SHAKE, "1", 1, false, false, Range::kFlag},
    {"Graphics", "FullScreen", &GameVar::OPTION_FULLSCREEN, "1", 1, false, false, Range::kFlag},
    {"Audio", "Master Volume", &GameVar::OPTION_AUDIO_MASTER, "100", 100, false, false, Range::kVolume},
    {"Audio", "Music Volume", &GameVar::OPTION_AUDIO_MUSIC, "100", 100, false, false, Range::kVolume},
    {"Audio", "Sfx Volume", &GameVar::OPTION_AUDIO_SFX, "100", 100, false, false, Range::kVolume},
};
const char* const kRumbleKeys[] = {"Controller Rumble 1", "Controller Rumble 2", "Controller Rumble 3",
                                   "Controller Rumble 4"};
constexpr double kRumbleDefault = 1;

constexpr int kConsoleOsType = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the text is one plain decimal number, blanks around it allowed:
// a sign, digits with at most one point, an exponent.  Words ("loud",
// "inf", "nan"), hexadecimal and trailing junk are not.
bool IsDecimal(const char* text)
{
    const char* p = text;
    while (IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (IsDigit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!IsDigit(*p)) return false;
        while (IsDigit(*p)) ++p;
    }
    while (IsBlank(*p)) ++p;
    return *p == '\0';
}

bool IsWhole(double v) { return std::floor(v) == v; }

bool InRange(Range range, double v)
{
    if (!std::isfinite(v)) return false;
    switch (range) {
    case Range::kFlag: return v == 0 || v == 1;
    case Range::kVolume: return v >= 0 && v <= 100;
    case Range::kResolution: return IsWhole(v) && v >= -1 && v < kSetupResolutionRows;
    case Range::kScaling: return IsWhole(v) && v >= -1 && v <= 1;
    case Range::kAntialias: return v == 0 || v == 2 || v == 4 || v == 8;
    }
    return false;
}

// The reader's step for one key: its text (or the default as text) made a
// number when it is a number within the option's range; the default else.
CValue ReadOption(const CGameCode& g, const char* section, const char* key, const CValue& fallback, Range range,
                  double byDefault)
{
    const CValue text = g.Call(GameFn::ini_read_string, section, key, fallback);
    if (!IsDecimal(text.Text())) return CValue(byDefault);
    CValue value = g.Call(GameFn::real, text);
    if (!InRange(range, value.Real())) return CValue(byDefault);
    return value;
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
        g.Global(*o.global) = ReadOption(g, o.section, o.key, fallback, o.range, o.read);
    }
    for (int i = 7; i >= 0; --i) g.Global(GameVar::OPTION_RUMBLE).Write(i) = 1;
    for (int i = 0; i < 4; ++i)
        g.Global(GameVar::OPTION_RUMBLE).Write(i) =
            ReadOption(g, "Gameplay", kRumbleKeys[i], CValue(kRumbleDefault), Range::kFlag, kRumbleDefault);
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
