/*
 * Turns a command line text into the runner's global settings and holds the usage text. A
 * tokenizer cuts the text into words one at a time; after a reset of the per-run settings, the
 * parser compares each word with the known switches, and a switch that takes an argument pulls the
 * next word from the same tokenizer. Switches therefore act in the order they are written, and a
 * path given twice keeps the later value. The two playback numbers are checked before they are
 * stored, and unknown words are passed over.
 */
#include "Files/Runner/Runner_CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace {
// Longest token kept; longer ones are cut (the rest of the token is skipped).
constexpr size_t kTokenLimit = 4095;

// Reads the text in one forward pass. It keeps only a pointer into the caller's text, which must
// stay alive and unchanged while tokens are drawn.
class Tokenizer {
public:
    explicit Tokenizer(const char* text) : m_p(text) {}

    // The next token, or false at the end of the text.  Characters below '!'
    // separate tokens outside double quotes; a double quote toggles quoting
    // and is not copied.
    bool Next(std::string& token)
    {
        // Cleared first, so at the end of the text the caller is left with an empty string as well
        // as a false result; Argument relies on that.
        token.clear();
        while (*m_p && static_cast<unsigned char>(*m_p) < '!') ++m_p;
        if (!*m_p) return false;
        // Quoting may start or stop anywhere in a token, so -game "My Games/a.ios" gives two
        // tokens, the second with its blank kept. A pair of quotes with nothing between them gives
        // an empty token, which still counts as one. A quote left open runs to the end of the
        // text.
        bool quoted = false;
        for (; *m_p; ++m_p) {
            unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            // The blank is not consumed here; the skipping loop of the next call passes over it.
            if (!quoted && c < '!') break;
            if (token.size() < kTokenLimit) token.push_back(static_cast<char>(c));
        }
        // Recorded for switches, their arguments and unknown words alike, so the argument list
        // mirrors the whole line and not just the words the parser understood.
        Runner_AddArgument(token);
        return true;
    }

    // The argument of a switch: the next token, or empty at the end.
    std::string Argument()
    {
        // The next token is taken whatever it looks like: in "-game -debug" the second word
        // becomes the path and is not seen as a switch.
        std::string token;
        Next(token);
        return token;
    }

private:
    const char* m_p;
};

// For switches that need both a flag and a file name. The flag is set even when the name is empty
// because the line ended.
void SetFlagAndText(bool* flag, char** setting, const std::string& text)
{
    *flag = true;
    Runner_SetText(setting, text.c_str());
}

// Keeps what follows the scheme, without a leading double slash and without one closing slash: a
// token that goes on with "//level/3/" after the colon leaves "level/3". The caller has already
// matched the 13 characters of the scheme, so substr starts inside the token or at its end.
void SetLaunchArguments(const std::string& token)
{
    static const char kScheme[] = "moldraplayer:";
    // sizeof counts the closing NUL, hence the 1 taken off: 14 - 1 = 13.
    size_t start = sizeof kScheme - 1;
    if (token.compare(0, start + 2, "moldraplayer://") == 0) start += 2;
    std::string rest = token.substr(start);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    Runner_SetText(&g_LaunchArguments, rest.c_str());
}
// -playbackspeed's factor: a number of 0 or more (up to a thousand), else
// the switch is left out with a word why, and the game keeps its own rate.
void ParsePlaybackSpeed(const std::string& text)
{
    char* end = nullptr;
    // For an empty text end stays null, which fails the test below. Otherwise end must reach the
    // NUL, so "2x" is refused although strtod reads a 2 from it; a NaN fails both comparisons.
    const double speed = text.empty() ? -1.0 : strtod(text.c_str(), &end);
    if (end && *end == '\0' && speed >= 0.0 && speed <= 1000.0) {
        g_PlaybackSpeed = speed;
        return;
    }
    gMainConsole->Output("-playbackspeed needs a factor from 0 to 1000, not \"%s\": left out\n", text.c_str());
}

// -playbackstart's time: microseconds since 1970, digits only, up to the end
// of the year 9999; anything else is left out with a word why.
void ParsePlaybackStart(const std::string& text)
{
    constexpr int64_t kLatest = 253402300799999999;
    int64_t value = 0;
    // Eighteen digits are as many as kLatest has, and the largest such number is far below the
    // int64_t limit, so the loop cannot overflow. Longer texts are refused before any digit is
    // read.
    bool ok = !text.empty() && text.size() <= 18;
    for (char c : text) {
        if (!ok) break;
        ok = c >= '0' && c <= '9';
        // Also runs once for the character that failed the test; the loop then stops and ok is
        // false, so the spoilt value is not used.
        value = value * 10 + (c - '0');
    }
    if (ok && value <= kLatest) {
        g_PlaybackStart = value;
        return;
    }
    gMainConsole->Output("-playbackstart needs a time in microseconds since 1970, not \"%s\": left out\n",
                         text.c_str());
}
}  // namespace

void Runner_ProcessCommandLine(const char* text)
{
    g_DebugMode = false;
    g_ExternalCallsOff = false;
    g_RecordInput = false;
    g_PlaybackInput = false;
    // -1 lies outside the range either parser accepts, so here and in g_PlaybackStart it stands
    // for a switch that was not given, while 0 remains a usable value.
    g_PlaybackSpeed = -1.0;
    g_PlaybackStart = -1;
    g_InterpreterEnabled = true;
    g_NoAudio = false;
    g_InAWindow = false;
    DebugDisplayFlags = 0;
    // Returns before the argument list is cleared, so a null text leaves the arguments of the
    // previous line in place.
    if (!text) return;
    Runner_ClearArguments();

    Tokenizer tokens(text);
    std::string t;
    // Switches that go here are only stored by this function; it acts on none of them.
    StoredSwitches& s = g_StoredSwitches;
    while (tokens.Next(t)) {
        if (t == "-debug") {
            // Only before a game is named: a -debug after -game (or after the
            // shell named the game) belongs to the game, not to the runner.
            if (!GamePath) {
                g_DebugMode = true;
                DebugDisplayFlags = 2;
                // Installed at once while parsing, not merely noted for later.
                Physics_InstallAssertHandler();
            }
        } else if (t == "-trace") {
            g_TraceMode = true;
        } else if (t == "-ext") {
            g_ExternalCallsOff = true;
        } else if (t == "-noerrors") {
            g_ShowErrors = false;
        } else if (t == "-oldexec") {
            g_InterpreterEnabled = false;
        } else if (t == "-noaudio") {
            g_NoAudio = true;
        } else if (t == "-inawindow") {
            g_InAWindow = true;
        } else if (t == "-game") {
            Runner_SetText(&GamePath, tokens.Argument().c_str());
        } else if (t == "-exit") {
            Runner_SetText(&ExitGamePath, tokens.Argument().c_str());
        } else if (t == "-dir") {
            Runner_SetText(&s.dir, tokens.Argument().c_str());
        } else if (t == "-record") {
            // -record and -playback share g_InputFileName, so if both are given the later one
            // names the file.
            SetFlagAndText(&g_RecordInput, &g_InputFileName, tokens.Argument());
        } else if (t == "-steam") {
            g_SteamMode = true;
        } else if (t == "-software") {
            s.software = true;
        } else if (t == "-intel") {
            g_ClearByQuad = true;
            s.intel = true;
        } else if (t == "-audiodebug") {
            // Adds its bit and keeps those already set: after an earlier -debug the flags become 2
            // + 16 = 18.
            DebugDisplayFlags |= 16;
        } else if (t == "-networkdebug") {
            g_NetworkDebug = true;
        } else if (t == "-vanillaGFX") {
            s.vanillaGFX = true;
        } else if (t == "-playback") {
            SetFlagAndText(&g_PlaybackInput, &g_InputFileName, tokens.Argument());
        } else if (t == "-playbackspeed") {
            ParsePlaybackSpeed(tokens.Argument());
        } else if (t == "-playbackstart") {
            ParsePlaybackStart(tokens.Argument());
        } else if (t == "-output") {
            SetFlagAndText(&s.outputGiven, &s.output, tokens.Argument());
        } else if (t == "-debugoutput") {
            SetFlagAndText(&s.debugOutputGiven, &s.debugOutput, tokens.Argument());
        } else if (t == "-headless") {
            g_Headless = g_HeadlessExitAfterCreation = g_HeadlessNoGameQuery = true;
            s.headless2 = s.headless3 = true;
        } else if (t == "-profiledump") {
            Runner_SetText(&g_ProfileDumpFile, tokens.Argument().c_str());
            // The second argument of the switch. The file name must be drawn from the tokenizer
            // first, in a statement of its own, to fix the order of the two. A word that is not a
            // number gives 0.
            g_ProfileDumpFrames = atoi(tokens.Argument().c_str());
        } else if (t.compare(0, 13, "moldraplayer:") == 0) {
            // A prefix match, unlike the whole-word tests around it, because the rest of the token
            // is the payload.
            SetLaunchArguments(t);
        } else if (t == "-sleepmargin") {
            s.sleepMargin = atoi(tokens.Argument().c_str());
            // Tells a margin of 0 given by the user from no switch at all, where the default
            // applies.
            s.sleepMarginGiven = true;
        } else if (t == "-multivb") {
            s.multiVB = true;
        } else if (t == "-novb") {
            s.noVB = true;
        } else if (t == "-compresstextures") {
            s.compressTextures = true;
        } else if (t == "-manualvsync") {
            s.manualVSync = true;
        } else if (t == "-nodirectinput") {
            s.noDirectInput = true;
        }
        // Anything else is ignored.
    }
}

bool Runner_AsksForHelp(int argc, const char* const* argv)
{
    // Starts at 1 to skip the program name. A null argv or a null entry is passed over, and only
    // the whole word counts, so "-help" does not match.
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i] && (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0)) return true;
    return false;
}

const char* Runner_UsageText()
{
    // One string literal, so the caller must not free it. Keep it in step with the switch tests in
    // Runner_ProcessCommandLine; nothing ties the two together.
    return "usage: Corvane [switches]\n"
           "Runs the game data file assets/game.ios beside the executable, or the one named with -game.\n"
           "\n"
           "  -game FILE          run this game data file (an absolute path; a name without a folder\n"
           "                      is looked for in / and then in the save area)\n"
           "  -headless           run without a window and without error boxes; the process ends\n"
           "                      with status 0 once a room's creation code has run\n"
           "  -noaudio            run without sound\n"
           "  -inawindow          never switch to full screen\n"
           "  -record FILE        write the input of every step to FILE\n"
           "  -playback FILE      take the input of every step from FILE (made by -record or by\n"
           "                      mkplayback from an input script) instead of the keyboard and mouse\n"
           "  -playbackspeed N    with -playback: run the frames at N times the game's rate (0: as\n"
           "                      fast as the machine can); the game's own clock still moves one\n"
           "                      frame's time a frame, so the run plays as at the game's rate\n"
           "  -playbackstart T    with -playback and -playbackspeed: start the game's time of day at T\n"
           "                      (microseconds since 1970, as the run's \"Playback start time\" line\n"
           "                      prints it): the run sees the dates and times of that one, step by\n"
           "                      step, and the random numbers the game seeds from them\n"
           "  -debug              debug mode with the frame-rate line (before -game only)\n"
           "  -trace              print a line for every script call\n"
           "  -noerrors           no error boxes while the game data is loaded\n"
           "  -networkdebug       log the socket traffic\n"
           "  -audiodebug         show the audio debug display\n"
           "  -profiledump FILE N write the profile of N frames to FILE\n"
           "  -exit FILE          the game to return to when this one ends\n"
           "  -sleepmargin N      the frame wait sleeps until N milliseconds (a whole number, 0 to\n"
           "                      1000) before the next frame is due and spins the rest; without\n"
           "                      the switch the margin is 0.25 milliseconds\n"
           "  -ext, -steam, -intel, -oldexec, -software, -vanillaGFX, -dir X, -output FILE,\n"
           "  -debugoutput FILE, -multivb, -novb, -compresstextures, -manualvsync,\n"
           "  -nodirectinput\n"
           "                      switches kept for the game's launcher; see the documentation\n"
           "  -h, --help          print this text and end\n"
           "\n"
           "Environment:\n"
           "  XDG_DATA_HOME       the save area is $XDG_DATA_HOME/corvane (default ~/.local/share/corvane)\n"
           "  SDL_VIDEODRIVER     the window system driver (offscreen runs without a visible window)\n"
           "  SDL_AUDIODRIVER     the sound output driver (dummy for none)\n"
           "  CORVANE_MEMORY_LOG  append the runner's event records (room changes) to this file\n"
           "  CORVANE_FRAME_LOG   write a line for every frame shown to this file: its step, when, its room\n"
           "                      and its picture as block means (CORVANE_FRAME_LOG_BLOCK: the block's\n"
           "                      side in pixels, 32 by default; CORVANE_FRAME_LOG_ROOMS=A-B: pictures\n"
           "                      only in the rooms entered by room changes A to B)\n";
}
