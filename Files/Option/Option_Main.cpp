#include "Files/Option/Option_Main.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Code/RValue.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_List.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

GameOptions g_GameOptions = {};

namespace {
// Parallel arrays of g_constantCount entries; each string is a copy owned here.
char** g_constantNames = nullptr;
char** g_constantValues = nullptr;
int g_constantCount = 0;
// Taken during Options_Load from the constants named "VersionMajor" and "VersionMinor", when
// present.
int g_majorVersion = 0;
int g_minorVersion = 0;

std::string g_displayName, g_copyright;
bool g_hasDisplayName = false, g_hasCopyright = false;
// Version numbers from the ini file, kept apart from g_majorVersion and g_minorVersion, which come
// from the game data constants.
int g_iniMajor = 0, g_iniMinor = 0, g_iniBuild = 0;
// A missing ini key counts as allowing that orientation, so all four start true.
bool g_orientation[4] = {true, true, true, true};

// Every ini lookup in this file reads from this section.
const char kSection[] = "Mac";

// Strips one pair of surrounding quotes, so "\"My Game\"" becomes My Game. Text quoted on one side
// only, or a lone quote character, is kept as is, and null gives an empty string.
std::string Unquote(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Frees every existing name and value and both arrays, then allocates arrays for count entries; a
// zero or negative count leaves the list empty.
void ResizeConstants(int count)
{
    for (int i = 0; i < g_constantCount; ++i) {
        MEM_FREE(g_constantNames[i]);
        MEM_FREE(g_constantValues[i]);
    }
    MEM_FREE(g_constantNames);
    MEM_FREE(g_constantValues);
    g_constantNames = g_constantValues = nullptr;
    g_constantCount = 0;
    if (count <= 0) return;
    g_constantNames = static_cast<char**>(MEM_ALLOC(size_t(count) * sizeof(char*), true));
    g_constantValues = static_cast<char**>(MEM_ALLOC(size_t(count) * sizeof(char*), true));
    g_constantCount = count;
}

bool Truthy(uint32_t word) { return word != 0; }
}  // namespace

// ---------------------------------------------------------------------------
// options.ini

void Options_ReadIdentity(IniFile* ini)
{
    if (!ini) return;
    // A key that is present but empty still sets the name; only an absent key leaves
    // g_hasDisplayName false.
    if (IniKey* k = ini->FindKey(kSection, "DisplayName")) {
        g_displayName = Unquote(k->value);
        g_hasDisplayName = true;
        Mac_PropagateGameName(g_displayName.c_str());
    }
    if (IniKey* k = ini->FindKey(kSection, "Copyright")) {
        g_copyright = Unquote(k->value);
        g_hasCopyright = true;
        Mac_PropagateCopyright(g_copyright.c_str());
    }
    // A missing or non-numeric version reads as 0 through atoi, and the version is passed on even
    // when all three parts are 0.
    g_iniMajor = atoi(ini->ReadString(kSection, "MajorVersion", "0"));
    g_iniMinor = atoi(ini->ReadString(kSection, "MinorVersion", "0"));
    g_iniBuild = atoi(ini->ReadString(kSection, "BuildVersion", "0"));
    Mac_PropagateVersion(g_iniMajor, g_iniMinor, g_iniBuild);
}

// An absent Debug or Trace key leaves its global unchanged, while an absent orientation key resets
// that orientation to allowed.
void Options_ReadMacSection(IniFile* ini)
{
    if (!ini) return;
    Options_ReadIdentity(ini);
    static const char* const kOrientation[4] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                                "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i) {
        IniKey* k = ini->FindKey(kSection, kOrientation[i]);
        // A present key allows the orientation only when its number is nonzero, so a value of "0"
        // turns it off.
        g_orientation[i] = !k || atoi(k->value) != 0;
    }
    // The orientation lock itself does nothing on this platform.
    if (IniKey* k = ini->FindKey(kSection, "Debug")) {
        g_DebugMode = atoi(k->value) != 0;
        // Turning debug on also sets DebugDisplayFlags to 2 and installs the physics assert
        // handler; turning it off resets neither.
        if (g_DebugMode) {
            DebugDisplayFlags = 2;
            Physics_InstallAssertHandler();
        }
    }
    if (IniKey* k = ini->FindKey(kSection, "Trace")) g_TraceMode = atoi(k->value) != 0;
}

// Resets what Options_ReadIdentity and the orientation loop set; g_DebugMode and g_TraceMode are
// left as they are.
void Options_ClearMacSection()
{
    g_displayName.clear();
    g_copyright.clear();
    g_hasDisplayName = g_hasCopyright = false;
    g_iniMajor = g_iniMinor = g_iniBuild = 0;
    for (bool& o : g_orientation) o = true;
}

// Gives null rather than an empty string when the ini had no such key, so callers can tell absent
// from empty.
const char* Options_GetDisplayName() { return g_hasDisplayName ? g_displayName.c_str() : nullptr; }
const char* Options_GetCopyright() { return g_hasCopyright ? g_copyright.c_str() : nullptr; }

void Options_GetVersion(int* major, int* minor, int* build)
{
    if (major) *major = g_iniMajor;
    if (minor) *minor = g_iniMinor;
    if (build) *build = g_iniBuild;
}

// Index order follows kOrientation: 0 landscape, 1 landscape flipped, 2 portrait, 3 portrait
// flipped; any other index gives false.
bool Options_GetOrientation(int which) { return which >= 0 && which < 4 ? g_orientation[which] : false; }

// ---------------------------------------------------------------------------
// OPTN

void Options_Reset()
{
    // The audio engine and R-tree choices survive the reset. Every other field goes back to its
    // GameOptions default before the nonzero defaults below are set.
    GameOptions& o = g_GameOptions;
    bool newAudio = o.newAudioEngine;
    bool rtree = o.rtreeCollisions;
    o = GameOptions{};
    o.newAudioEngine = newAudio;
    o.rtreeCollisions = rtree;
    o.showCursor = true;
    o.windowColour = 0xFFFFFF;
    o.value20 = 100;
    for (bool& f : o.sixFlags) f = true;
    o.flag92 = true;
    o.flag112 = 255;
    o.flag116 = true;
    // The error globals that Options_Load later copies from the chunk are reset as well, along
    // with the constants and the game version.
    g_ErrorsAbort = false;
    g_UnsetVariableOption = false;
    g_ShowErrors = true;
    ResizeConstants(0);
    g_majorVersion = g_minorVersion = 0;
}

OptionsLoadResult Options_Load(const uint8_t* p, size_t size, const GameDataSpan& data)
{
    // Returns OPTIONS_DAMAGED when the chunk is short or any text offset is bad, OPTIONS_IGNORED
    // for a new-layout chunk whose second word is not 2, and OPTIONS_LOADED otherwise.
    if (!p || size < 4) return OPTIONS_DAMAGED;
    GameOptions& o = g_GameOptions;
    // A non-negative first word marks the old layout, where that word is itself the full-screen
    // setting; the newer layout starts with a negative word followed by a version word.
    const bool oldLayout = GameData_ReadI32(p) >= 0;
    size_t countAt;
    if (oldLayout) {
        countAt = 140;
        if (size < countAt + 4) return OPTIONS_DAMAGED;
    } else {
        if (size < 8) return OPTIONS_DAMAGED;
        if (GameData_ReadU32(p + 4) != 2) return OPTIONS_IGNORED;
        countAt = 60;
        if (size < countAt + 4) return OPTIONS_DAMAGED;
    }
    // The constants must fit before anything is changed.
    uint32_t n = GameData_ReadU32(p + countAt);
    // Each constant is a name offset and a value offset, 8 bytes, placed after the count; with
    // size 200 and countAt 140, at most (200-144)/8 = 7 constants fit.
    if (n > (size - countAt - 4) / 8) return OPTIONS_DAMAGED;
    const uint8_t* pairs = p + countAt + 4;
    // All 2n offsets are checked here, so a damaged pair fails the load before any option or
    // constant has been changed.
    for (uint32_t i = 0; i < 2 * n; ++i) {
        bool ok;
        GameData_TextAt(data, GameData_ReadU32(pairs + 4 * i), &ok);
        if (!ok) return OPTIONS_DAMAGED;
    }
    uint32_t textOffset = GameData_ReadU32(p + (oldLayout ? 104 : 52));
    bool textOk;
    const char* text = GameData_TextAt(data, textOffset, &textOk);
    // An unreadable text leaves text104 null instead of failing the load.
    if (!textOk) text = nullptr;  // stored only; a bad offset is not used

    auto w = [p](size_t at) { return GameData_ReadU32(p + at); };
    if (oldLayout) {
        // Full screen is forced off whenever g_InAWindow is set.
        o.fullScreen = Truthy(w(0)) && !g_InAWindow;
        o.flag4 = Truthy(w(4));
        o.newAudioEngine = Truthy(w(8));
        o.flag12 = Truthy(w(12));
        o.showCursor = Truthy(w(16));
        o.value20 = int32_t(w(20));
        o.flag24 = Truthy(w(24));
        o.flag28 = Truthy(w(28));
        o.windowColour = w(32);
        o.changeDisplay = Truthy(w(36));
        o.value40 = int32_t(w(40));
        o.value44 = int32_t(w(44));
        o.value48 = int32_t(w(48));
        o.flag52 = Truthy(w(52));
        o.value56 = int32_t(w(56));
        for (int i = 0; i < 6; ++i) o.sixFlags[i] = Truthy(w(60 + 4 * size_t(i)));
        o.value84 = int32_t(w(84));
        o.flag88 = Truthy(w(88));
        o.flag92 = Truthy(w(92));
        o.text104 = text;
        o.flag108 = Truthy(w(108));
        // flag112 is stored as 0 or 1 here, whereas Options_Reset sets it to 255.
        o.flag112 = Truthy(w(112)) ? 1 : 0;
        o.flag116 = Truthy(w(116));
        o.flag124 = Truthy(w(124));
        o.errorsAbort = Truthy(w(128));
        o.unsetVariableError = Truthy(w(132));
        // flag136 is read only when HeaderVersion is at least 5; otherwise it keeps its previous
        // value.
        if (HeaderVersion >= 5) o.flag136 = Truthy(w(136));
        // The old layout has no such bits; rtreeCollisions and newValues are not touched here and
        // keep their earlier values.
        o.bit24 = o.bit25 = false;
    } else {
        uint32_t bits = w(8);
        // Reads bit b of the word at offset 8: with bits = 0x11, bit(0) and bit(4) are set, so
        // full screen and the cursor are on.
        auto bit = [bits](int b) { return (bits >> b & 1) != 0; };
        o.fullScreen = bit(0) && !g_InAWindow;
        o.flag4 = bit(1);
        o.newAudioEngine = bit(2);
        o.flag12 = bit(3);
        o.showCursor = bit(4);
        o.flag24 = bit(5);
        o.flag28 = bit(6);
        o.changeDisplay = bit(7);
        o.flag52 = bit(8);
        for (int i = 0; i < 6; ++i) o.sixFlags[i] = bit(9 + i);
        o.flag88 = bit(15);
        o.flag92 = bit(16);
        o.flag108 = bit(17);
        o.flag116 = bit(18);
        o.flag124 = bit(20);
        o.errorsAbort = bit(21);
        o.unsetVariableError = bit(22);
        if (HeaderVersion >= 5) o.flag136 = bit(23);
        o.bit24 = bit(24);
        o.bit25 = bit(25);
        o.rtreeCollisions = bit(26);
        o.newValues[0] = int32_t(w(16));
        o.windowColour = w(20);
        for (int i = 0; i < 5; ++i) o.newValues[1 + i] = int32_t(w(24 + 4 * size_t(i)));
        o.text104 = text;
        o.flag112 = Truthy(w(56)) ? 1 : 0;
    }
    // Copies the loaded settings into the runtime globals and applies the window colour.
    g_ErrorsAbort = o.errorsAbort;
    g_UnsetVariableOption = o.unsetVariableError;
    g_RTreeMode = o.rtreeCollisions;
    SetWindowColour(o.windowColour);

    // The old constants are freed only now, after all the checks have passed.
    ResizeConstants(int(n));
    for (uint32_t i = 0; i < n; ++i) {
        bool ok;
        const char* name = GameData_TextAt(data, GameData_ReadU32(pairs + 8 * i), &ok);
        // ok is not checked again, because every offset was validated above.
        const char* value = GameData_TextAt(data, GameData_ReadU32(pairs + 8 * i + 4), &ok);
        g_constantNames[i] = name ? String_Duplicate(name) : nullptr;
        g_constantValues[i] = value ? String_Duplicate(value) : nullptr;
        // For instance, a constant VersionMajor with value "2" sets g_majorVersion to 2; a null
        // value reads as 0.
        if (name && strcmp(name, "VersionMajor") == 0) g_majorVersion = atoi(value ? value : "");
        if (name && strcmp(name, "VersionMinor") == 0) g_minorVersion = atoi(value ? value : "");
    }
    return OPTIONS_LOADED;
}

bool Options_LoadChunk(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // Only damage counts as failure; a new-layout chunk of another version is accepted and leaves
    // the options unchanged.
    return Options_Load(payload, size, data) != OPTIONS_DAMAGED;
}

int Options_GetConstantCount() { return g_constantCount; }

// Out-of-range indexes give null.
const char* Options_GetConstantName(int index)
{
    if (index < 0 || index >= g_constantCount) return nullptr;
    return g_constantNames[index];
}

const char* Options_GetConstantValue(int index)
{
    if (index < 0 || index >= g_constantCount) return nullptr;
    return g_constantValues[index];
}

int Options_GetGameMajorVersion() { return g_majorVersion; }
int Options_GetGameMinorVersion() { return g_minorVersion; }

void Options_FreeConstants() { ResizeConstants(0); }

// Replaces the list with count names copied from names, storing null entries as empty strings.
// Values are not set by this call, and a null names array empties the list.
void Options_StandIn_SetConstants(const char* const* names, int count)
{
    ResizeConstants(names ? count : 0);
    for (int i = 0; i < g_constantCount; ++i) g_constantNames[i] = String_Duplicate(names[i] ? names[i] : "");
}
