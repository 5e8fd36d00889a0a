/*
 * Finds the game data image, splits it into chunks and feeds them to the readers of the other
 * modules, then prepares the loaded assets and at the end releases them. RunnerLoadGame installs
 * the image; Code_Load walks it first for the header and the code tables; LoadGameData walks it
 * again through a table of readers; PrepareGame follows, and GameData_Free undoes the load. Later
 * steps lean on earlier ones through shared state: the header globals set by the first walk steer
 * the second, and the page table kept by one reader is patched by the texture reader. Many kept
 * pointers lead into the image and last only as long as it does.
 */
#include "Files/Runner/Runner_GameData.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/File_Helpers.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/Function/Function_AssetNames.h"
#include "Files/Javascript/JS_Main.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Language/Language_Main.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CodeTables.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_HeaderLayout.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// True when the image was read from a file and has to be given back with MEM_FREE. An image linked
// into the program is not owned.
bool g_imageOwned = false;
// Owned here: replaced when a load finds another options.ini, and deleted by GameData_Free.
IniFile* g_optionsIni = nullptr;
// Set by the first load that succeeds and left alone by later ones. GameData_Free does not touch
// it, so it outlives the first game.
char* g_firstGamePath = nullptr;
// g_debugSymbols points into this block, so the two are dropped together.
uint8_t* g_debugImage = nullptr;
DebugSymbols g_debugSymbols = {};
const uint8_t* g_tpag = nullptr;  // the TPAG payload, for TXTR_Load
size_t g_tpagSize = 0;
// Indexed by record number in the TXTR chunk; the values are the ids the graphics module gave out.
std::vector<int> g_textureIds;
// The global object is made once and kept across further full walks until GameData_Free.
bool g_globalObjectMade = false;
// Describes the last full walk only. A link error and an unknown chunk also make that walk fail,
// but do not set it.
bool g_loadDamaged = false;

const char kDamaged[] = "The game data file is damaged";

// The raw form, for comparing. A tag in the file has no NUL after it, so one is added here.
void TagText(const uint8_t* p, char out[5])
{
    memcpy(out, p, 4);
    out[4] = '\0';
}

// The tag as messages show it: a damaged file's tag may hold any bytes, which
// must not reach the console raw (a NUL would cut the message short, control
// bytes would garble it); they appear as \xNN, and a backslash as \\.
void TagShown(const uint8_t* p, char out[17])
{
    // Four bytes at up to four characters each, plus the NUL, make the 17 characters of out.
    char* o = out;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = p[i];
        if (b == '\\') {
            *o++ = '\\';
            *o++ = '\\';
        } else if (b >= 0x20 && b < 0x7F) {
            *o++ = char(b);
        } else {
            // The limit of 5 holds the four characters and a NUL. snprintf returns 4, so o stops
            // on that NUL and the next byte overwrites it.
            o += snprintf(o, 5, "\\x%02X", b);
        }
    }
    *o = '\0';
}

// The header's layout checked against its chunk: the room order (and, for
// version 14 and up in layer mode, the ten words and the game speed after
// it) must fit.
struct HeaderLayout {
    int version;
    // Offset in the chunk of the room count; the room numbers follow 4 bytes later.
    uint32_t orderAt;
    uint32_t orderCount;
    bool layerMode;
};

// Used by both walks, so they agree on the layout. The fields of out are filled as the checks go
// on and may be used only after a true result.
bool CheckHeader(const uint8_t* p, size_t size, HeaderLayout* out)
{
    // 48 bytes reach to the end of the layer-mode word at 44, so the version byte, both name
    // offsets and the ids can be read before the version is known.
    if (size < 48) {
        GameData_LoadError("%s: the header chunk is too short (%zu bytes)\n", kDamaged, size);
        return false;
    }
    out->version = p[1];
    out->orderAt = GameHeader_RoomOrderAt(out->version);
    // Versions up to 7 keep the room order over the project name and the
    // layer-mode word; those fields are not read for them.
    out->layerMode = out->version > 7 && GameData_ReadU32(p + 44) > 1;
    if (size < size_t(out->orderAt) + 4) {
        GameData_LoadError("%s: the version %d header chunk is too short (%zu bytes)\n", kDamaged, out->version,
                             size);
        return false;
    }
    out->orderCount = GameData_ReadU32(p + out->orderAt);
    size_t need = size_t(out->orderAt) + 4 + 4 * size_t(out->orderCount);
    // With orderAt at 128 and 10 rooms, need is 128 + 4 + 40 = 172. The test against size / 4 also
    // refuses a count whose product would wrap where size_t has 32 bits.
    if (out->orderCount > size / 4 || need > size) {
        GameData_LoadError("%s: the header's room order of %u rooms does not fit its chunk\n", kDamaged,
                             out->orderCount);
        return false;
    }
    // 44 is the ten words (40 bytes) and the 4-byte game speed after them. In the example above
    // the chunk must hold 172 + 44 = 216 bytes.
    if (out->version >= 14 && out->layerMode && need + 44 > size) {
        GameData_LoadError("%s: the header's game speed lies past its chunk\n", kDamaged);
        return false;
    }
    return true;
}

// A header text: the copy, or false for an offset outside the file.
bool HeaderText(const GameDataSpan& data, uint32_t offset, std::string* out, const char* what)
{
    bool ok;
    const char* text = GameData_TextAt(data, offset, &ok);
    if (!ok) {
        GameData_LoadError("%s: the header's %s (offset %u) lies outside the file\n", kDamaged, what, offset);
        return false;
    }
    // A null text with ok set is not an error: *out keeps its value. Otherwise the text is copied,
    // so it does not depend on the image staying in memory.
    if (text) *out = text;
    return true;
}

// Called by both walks. Versions below 8 have no such fields here, and the settings then stay as
// they were.
void ReadWindowAndOptions(const uint8_t* p, int version)
{
    if (version < 8) return;
    g_WindowWidth = GameData_ReadI32(p + 60);
    g_WindowHeight = GameData_ReadI32(p + 64);
    OptionFlags = GameData_ReadU32(p + 68);
    // Each walk reads the flags afresh from the file, so the command line's wish has to be applied
    // here each time and not once after loading.
    if (g_InAWindow) OptionFlags &= ~1u;
    g_ObjectMode = (OptionFlags & 0x8000u) != 0;
}

// The first walk's header: names, ids, window, option flags, code layouts;
// then the built-ins are registered (their set depends on layer mode).
bool FirstPassHeader(const uint8_t* p, size_t size, const GameDataSpan& data)
{
    gMainConsole->Output("Get Header Information\n");
    HeaderLayout h;
    if (!CheckHeader(p, size, &h)) return false;
    GameHeaderInfo& g = g_GameHeader;
    // Points into the image, not to a copy; GameData_Free resets it after the image is gone.
    g.header = p;
    g.flags = p[0];
    HeaderVersion = h.version;
    g_ObjectFormatVersion = h.version;
    if (!HeaderText(data, GameData_ReadU32(p + 8), &g.configName, "configuration name")) return false;
    if (h.version > 7 && !HeaderText(data, GameData_ReadU32(p + 40), &g.projectName, "project name")) return false;
    g.gameId = GameData_ReadI32(p + 20);
    ReadWindowAndOptions(p, h.version);
    // Only turns the mode on. A -steam from the command line therefore survives a game without the
    // option bit.
    if ((OptionFlags & 0x1000u) || g_LaunchedByGame) g_SteamMode = true;
    // An offset of 0 means that the game has no display name, and is not looked up.
    if (h.version >= 10 && GameData_ReadU32(p + 100) != 0 &&
        !HeaderText(data, GameData_ReadU32(p + 100), &g.displayName, "display name"))
        return false;
    // Copied bytewise because nothing ensures that a chunk starts at an address aligned for 8-byte
    // values.
    if (h.version >= 11) memcpy(&g.value104, p + 104, 8);
    if (h.version >= 12) memcpy(&g.value112, p + 112, 8);
    if (h.version >= 13) {
        g.steamAppId = GameData_ReadU32(p + 120);
        SteamAppId = int32_t(g.steamAppId);
    }
    if (h.version >= 14) g.debuggerPort = GameData_ReadU32(p + 124);
    // Version 14 still has the old code layout, 15 the new one. Code_Load refuses code tables that
    // come before the header, so this is settled when they are read.
    NewCodeFormat = h.version > 14;
    DataFormat = 800;
    gMainConsole->Output("InitQVLFunctions\n");
    // Must be set before InitQVLFunctions, which registers a different set of built-ins in layer
    // mode.
    g_LayerMode = h.layerMode;
    InitQVLFunctions();
    return true;
}

using ChunkReader = bool (*)(uint8_t* payload, size_t size, const GameDataSpan& data);
// One row of the dispatch table: a four-letter tag with its NUL, and the function that reads the
// chunk.
struct ChunkReaderEntry {
    char tag[5];
    ChunkReader read;
};

// For chunks that are known but need no work in the full walk, such as VARI and STRG, which the
// first walk has read. Without a row they would count as unknown and make the load fail.
bool Nothing(uint8_t*, size_t, const GameDataSpan&) { return true; }

// The full walk's readers, one per tag (see Runner_GameData.h).
const ChunkReaderEntry kChunkReaders[] = {
    {"GEN8", [](uint8_t* p, size_t n, const GameDataSpan& d) { return GameHeader_Load(p, n, d); }},
    {"GEN7", [](uint8_t* p, size_t n, const GameDataSpan& d) { DataFormat = 700; return GameHeader_Load(p, n, d); }},
    {"GENL", [](uint8_t* p, size_t n, const GameDataSpan& d) { DataFormat = 700; return GameHeader_Load(p, n, d); }},
    {"OPTN", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Options_LoadChunk(p, n, d); }},
    {"LANG", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Language_Load(p, n, d); }},
    {"EXTN", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Extension_Load(p, n, d); }},
    {"SOND",
     [](uint8_t* p, size_t n, const GameDataSpan& d) {
         // Chosen at the moment the chunk is met. Chunks are read in file order, so the options
         // must be settled before the sound chunks come.
         return g_GameOptions.newAudioEngine ? Audio_Load(p, n, d) : Sound_Init(p, n, d);
     }},
    {"AGRP",
     [](uint8_t* p, size_t n, const GameDataSpan& d) {
         // The old engine has no use for audio groups; the chunk is passed over and counts as
         // read.
         return g_GameOptions.newAudioEngine ? AudioGroup_Load(p, n, d) : true;
     }},
    {"SPRT", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Sprite_Load(p, n, d); }},
    {"BGND", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Background_Load(p, n, d); }},
    {"PATH", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Path_Load(p, n, d); }},
    {"SCPT", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Script_Load(p, n, d); }},
    {"GLOB", [](uint8_t* p, size_t n, const GameDataSpan&) { return Script_LoadGlobalInit(p, n); }},
    {"SHDR", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Shader_LoadAll(p, n, d); }},
    {"FONT", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Font_Load(p, n, d); }},
    {"TMLN", [](uint8_t* p, size_t n, const GameDataSpan& d) { return TimeLine_Load(p, n, d); }},
    {"OBJT", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Object_LoadAll(p, n, d); }},
    {"ROOM", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Room_Load(p, n, d); }},
    {"TPAG",
     [](uint8_t* p, size_t n, const GameDataSpan& d) {
         // Kept for TXTR_Load; the entries must lie inside the file.
         if (n < 4) return false;
         uint32_t count = GameData_ReadU32(p);
         // Dividing the room that is left avoids a product that could wrap. A chunk of 44 bytes
         // can list at most (44 - 4) / 4 = 10 entries.
         if (count > (n - 4) / 4) return false;
         for (uint32_t i = 0; i < count; ++i) {
             uint32_t at = GameData_ReadU32(p + 4 + 4 * size_t(i));
             // 22 bytes reach to the end of the 16-bit texture number at offset 20, which
             // TXTR_Load reads and rewrites. The test at > d.size comes first so that the
             // subtraction cannot wrap.
             if (at == 0 || at > d.size || d.size - at < 22) return false;
         }
         // Kept only after every entry has passed, which is why TXTR_Load can follow the offsets
         // without checking them again.
         g_tpag = p;
         g_tpagSize = n;
         return true;
     }},
    {"CODE", [](uint8_t* p, size_t n, const GameDataSpan& d) { return CODE_Prepare(p, n, d); }},
    {"VARI", Nothing},
    {"STRG", Nothing},
    {"FUNC", [](uint8_t* p, size_t n, const GameDataSpan& d) { return FUNC_Load(p, n, d); }},
    {"TXTR", [](uint8_t* p, size_t n, const GameDataSpan& d) { return TXTR_Load(p, n, d); }},
    {"AUDO",
     [](uint8_t* p, size_t n, const GameDataSpan& d) {
         return g_GameOptions.newAudioEngine ? Audio_WAVs(p, n, d) : Wave_Init(p, n, d);
     }},
    {"DAFL", Nothing},
    {"HELP", Nothing},
    {"STAT", Nothing},
    {"PSPS", Nothing},
    {"RASP", Nothing},
};

// Compares the four tag bytes and returns null for a tag without a row; the caller decides what
// that means.
const ChunkReaderEntry* FindReader(const char* tag)
{
    for (const ChunkReaderEntry& e : kChunkReaders)
        if (memcmp(e.tag, tag, 4) == 0) return &e;
    return nullptr;
}

void FreeDebugSymbols()
{
    MEM_FREE(g_debugImage);
    g_debugImage = nullptr;
    g_debugSymbols = DebugSymbols{};
}

// The debug-symbol file beside the game data: DBGI, INST and SCPT are kept.
void LoadDebugSymbols(const char* gamePath)
{
    // Done before anything can return, so a game without a symbol file does not keep the symbols
    // of the one before.
    FreeDebugSymbols();
    std::string name = gamePath;
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    // Only a '.' in the file name itself starts its extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    // "/games/v1.2/demo.ios" becomes "/games/v1.2/demo.qkdebug". For "/games/v1.2/demo" the last
    // dot belongs to the folder, and the function has already returned.
    name = name.substr(0, dot) + ".qkdebug";
    if (!LoadSave_BundleFileExists(name.c_str())) return;
    int length = 0;
    g_debugImage = static_cast<uint8_t*>(LoadSave_ReadBundleFile(name.c_str(), &length));
    if (!g_debugImage) return;
    // The size word leaves out the 8 bytes of tag and size before it. On a mismatch the symbols
    // stay empty; the block itself is freed by the next FreeDebugSymbols.
    if (length < 8 || uint32_t(length) != GameData_ReadU32(g_debugImage + 4) + 8u) return;
    size_t pos = 8;
    while (pos + 8 <= size_t(length)) {
        char tag[5], shown[17];
        TagText(g_debugImage + pos, tag);
        TagShown(g_debugImage + pos, shown);
        uint32_t size = GameData_ReadU32(g_debugImage + pos + 4);
        gMainConsole->Output("Process Chunk: %s   %d\n", shown, int32_t(size));
        pos += 8;
        if (size > size_t(length) - pos) break;  // a chunk past the end ends the walk
        const uint8_t* payload = g_debugImage + pos;
        // Pointer and size are set as a pair and lead into g_debugImage. If a tag occurs twice,
        // the later chunk wins.
        if (strcmp(tag, "DBGI") == 0) g_debugSymbols.dbgi = payload, g_debugSymbols.dbgiSize = size;
        if (strcmp(tag, "INST") == 0) g_debugSymbols.inst = payload, g_debugSymbols.instSize = size;
        if (strcmp(tag, "SCPT") == 0) g_debugSymbols.scpt = payload, g_debugSymbols.scptSize = size;
        pos += size;
    }
}

// options.ini beside the game data.
void LoadOptionsIni(const char* gamePath)
{
    // Comes before the early returns, so it also happens for a game that has no options.ini.
    Options_ClearMacSection();
    std::string name = gamePath;
    // The backslash is tried only when the path has no slash. "/games/demo.ios" leads to
    // "/games/options.ini"; a bare file name names no folder, and no options are read.
    size_t cut = name.rfind('/');
    if (cut == std::string::npos) cut = name.rfind('\\');
    if (cut == std::string::npos) return;
    name = name.substr(0, cut) + "/options.ini";
    gMainConsole->Output("Checking if INIFile %s Exists\n", name.c_str());
    if (!File_Exists(name.c_str())) {
        gMainConsole->Output("!!!!No INI File %s\n", name.c_str());
        return;
    }
    delete g_optionsIni;
    g_optionsIni = new IniFile(name.c_str());
    IO_LoadVirtualButtons(g_optionsIni);
    Sound_PlatformInit(g_optionsIni);
    Options_ReadMacSection(g_optionsIni);
}
}  // namespace

// A view without ownership. It goes stale as soon as GameData_SetImage puts another image in
// place.
GameDataSpan GameData_Span() { return GameDataSpan{g_pGameData, g_GameDataSize}; }

void GameData_SetImage(uint8_t* data, size_t size, bool owned)
{
    // An owned image is freed when another, or none, replaces it. Setting the same pointer again
    // must not free it, as it stays in use.
    if (g_imageOwned && g_pGameData && g_pGameData != data) MEM_FREE(g_pGameData);
    g_pGameData = data;
    g_GameDataSize = data ? size : 0;
    // A null image is never marked as owned, and its size is forced to 0 above, so pointer, size
    // and ownership agree.
    g_imageOwned = owned && data;
}

const char* GameData_GetFirstGamePath() { return g_firstGamePath; }

// Separate from GameData_Free, so that the path can outlast the game it was taken from.
void GameData_FreeFirstGamePath()
{
    MEM_FREE(g_firstGamePath);
    g_firstGamePath = nullptr;
}

bool GameData_LoadWasDamaged() { return g_loadDamaged; }

// Lists the chunks in file order without copying them: each payload points into data. Empty chunks
// are listed too, and the walks skip them. After a false result the list may hold the chunks found
// before the bad one and should not be used.
bool GameData_ScanChunks(uint8_t* data, size_t size, const char* who, std::vector<GameDataChunk>* chunks)
{
    chunks->clear();
    if (!data || size < 8 || memcmp(data, "FORM", 4) != 0) {
        GameData_LoadError("%s: %s: it is not a FORM file\n", who, kDamaged);
        return false;
    }
    // A FORM whose size word does not match the file is refused: both walks
    // would skip it, and the game would "load" with empty tables.
    uint32_t formSize = GameData_ReadU32(data + 4);
    // The size word does not count its own tag and size, so a file of 1008 bytes must say 1000.
    // The sum is formed in size_t, where a 64-bit build cannot wrap it.
    if (size_t(formSize) + 8 != size) {
        GameData_LoadError("%s: %s: its FORM size %u does not match the file size %zu (truncated or damaged)\n",
                             who, kDamaged, formSize, size);
        return false;
    }
    size_t pos = 8;
    while (pos < size) {
        if (size - pos < 8) {
            GameData_LoadError("%s: %s: %zu stray bytes at its end\n", who, kDamaged, size - pos);
            return false;
        }
        GameDataChunk c;
        TagText(data + pos, c.tag);
        // Two forms of the tag are kept: tag is compared with the known names, shown goes into
        // messages.
        TagShown(data + pos, c.shown);
        c.tagValue = GameData_ReadU32(data + pos);
        c.size = GameData_ReadU32(data + pos + 4);
        pos += 8;
        // Compared with the bytes that remain, not by adding to pos, so a huge size word cannot
        // wrap round and pass.
        if (c.size > size - pos) {
            GameData_LoadError("%s: %s: chunk %s at offset %zu claims %u bytes, only %zu remain\n", who, kDamaged,
                                 c.shown, pos - 8, c.size, size - pos);
            return false;
        }
        c.payload = data + pos;
        chunks->push_back(c);
        // No padding is skipped: the next tag begins right after the payload, whatever its size.
        pos += c.size;
    }
    return true;
}

// Reports to the console and to the standard error, so the reason is visible without an error box.
// Longer texts are cut to the buffer.
void GameData_LoadError(const char* format, ...)
{
    char text[2400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument, not as the format, since a path or tag in it may
    // contain a percent sign.
    gMainConsole->Output("%s", text);
    fputs(text, stderr);
    fflush(stderr);
}

// ---------------------------------------------------------------------------
// Finding and reading the file

bool RunnerLoadGame()
{
    gMainConsole->Output("RunnerLoadGame: %s\n", GamePath ? GamePath : "(null)");
    // May be null. That is not an error in itself, because game data without code can still run.
    const LinkDescriptor* link = Code_Link_Load();
    if (!link) gMainConsole->Output("RunnerLoadGame: no compiled game is linked; only code-free game data can run\n");

    // The name as the user gave it: a path of their own is what a failure
    // names, not the place in the save area that was also tried.
    const std::string given = GamePath ? GamePath : "";
    std::string name;
    bool bundle = false;
    // Game data linked into the program wins over a file named with -game.
    bool linkedImage = link && link->gameData;
    if (linkedImage) {
        // The program's own path stands in for the data file's, so that options.ini and the debug
        // symbols are looked for beside the executable.
        name = Mac_GetExecutablePath();
        bundle = true;
    } else if (GamePath && *GamePath) {
        WorkingDirectory_Init(GamePath);
        Mac_ResetDirectories();
        char mapped[LOADSAVE_PATH_MAX];
        // The bundle is asked first. A name not found there is mapped to the save area without a
        // check; if the file is missing there as well, the read below fails.
        if (LoadSave_BundleFileExists(GamePath)) {
            LoadSave_MapToBundle(mapped, sizeof mapped, GamePath);
            bundle = true;
        } else {
            LoadSave_MapToSaveArea(mapped, sizeof mapped, GamePath);
        }
        name = mapped;
        gMainConsole->Output("RunnerLoadGame() - %s\n", name.c_str());
    } else {
        GameData_LoadError("RunnerLoadGame: no game data file was named (-game) or found\n");
        return false;
    }
    // From here on GamePath is the resolved name, no longer the one the user typed. Since it is
    // now set, a -debug in a later command line is ignored.
    Runner_SetText(&GamePath, name.c_str());
    WorkingDirectory_Init(GamePath);
    Variable_SetWorkingDirectory(GamePath);
    Mac_ResetDirectories();

    LoadOptionsIni(GamePath);
    LoadDebugSymbols(GamePath);

    gMainConsole->Output("Reading File %s\n", GamePath);
    uint8_t* image = nullptr;
    size_t size = 0;
    if (linkedImage) {
        // The constness is cast away because the walks write into the image: variable references
        // and texture ids are patched in place.
        image = const_cast<uint8_t*>(link->gameData);
        size = size_t(link->gameDataSize);
        GameData_SetImage(image, size, false);
    } else {
        int length = 0;
        image = static_cast<uint8_t*>(bundle ? LoadSave_ReadBundleFile(GamePath, &length, true)
                                             : LoadSave_ReadSaveFile(GamePath, &length, true));
        if (image) {
            size = size_t(length);
            gMainConsole->Output("Loaded File %s(%d)\n", GamePath, length);
            GameData_SetImage(image, size, true);
        } else {
            gMainConsole->Output("FAILED to load File %s\n", GamePath);
        }
    }
    // Only a log line. "MROF" is named here as well, but GameData_ScanChunks accepts nothing but
    // "FORM".
    if (image && size >= 4 && (memcmp(image, "FORM", 4) == 0 || memcmp(image, "MROF", 4) == 0))
        gMainConsole->Output("IFF wad found\n");
    // GameData_SetImage was not called on this path, so an image from an earlier load is still in
    // place.
    if (!image) {
        char message[2300];
        snprintf(message, sizeof message, "Unable to find game!!: %s",
                 !given.empty() && given[0] == '/' ? given.c_str() : GamePath);
        if (g_Headless) {
            // No box: the reason still reaches the standard error.
            GameData_LoadError("%s\n", message);
        } else {
            Mac_ShowErrorBox(message);
            gMainConsole->Output("%s\n", message);
        }
        return false;
    }
    if (!g_firstGamePath) g_firstGamePath = String_Duplicate(GamePath);
    return true;
}

// ---------------------------------------------------------------------------
// The first walk

bool Code_Load(uint8_t* data, size_t size)
{
    // The first walk. It reads the header, CODE, STRG and VARI and ignores other tags; unknown
    // ones are judged by the full walk.
    std::vector<GameDataChunk> chunks;
    if (!GameData_ScanChunks(data, size, "Code_Load", &chunks)) return false;
    const GameDataSpan span{data, size};
    // The code chunk is looked up before the walk because VARI patches references inside it and
    // may stand before it in the file.
    const GameDataChunk* code = nullptr;
    for (const GameDataChunk& c : chunks)
        if (!code && strcmp(c.tag, "CODE") == 0) code = &c;
    CodeTables_Begin(span, code ? code->payload : nullptr, code ? code->size : 0);

    bool headerSeen = false;
    for (const GameDataChunk& c : chunks) {
        // An empty header chunk is skipped too, and so does not count as the header the code
        // tables wait for.
        if (c.size == 0) continue;
        bool header = strcmp(c.tag, "GEN7") == 0 || strcmp(c.tag, "GEN8") == 0 || strcmp(c.tag, "GENL") == 0;
        bool codeTable = strcmp(c.tag, "CODE") == 0 || strcmp(c.tag, "STRG") == 0 || strcmp(c.tag, "VARI") == 0;
        if (codeTable && !headerSeen) {
            // The header registers the built-ins and selects the layouts these
            // tables are read with.
            GameData_LoadError("%s: chunk %s comes before the header\n", kDamaged, c.shown);
            return false;
        }
        if (header) {
            headerSeen = true;
            if (!FirstPassHeader(c.payload, c.size, span)) return false;
        } else if (strcmp(c.tag, "CODE") == 0) {
            gMainConsole->Output("Code_Load()\n");
            // Compares addresses in the list: a CODE chunk that is not the first one is refused,
            // since the range handed to CodeTables_Begin covers only the first.
            if (&c != code) {
                GameData_LoadError("%s: it has more than one code chunk\n", kDamaged);
                return false;
            }
            if (!CODE_Load(c.payload, c.size, span)) return false;
        } else if (strcmp(c.tag, "STRG") == 0) {
            gMainConsole->Output("ID_STRG\n");
            if (!STRG_Load(c.payload, c.size, span)) return false;
        } else if (strcmp(c.tag, "VARI") == 0) {
            gMainConsole->Output("VARI_Load()\n");
            if (!VARI_Load(c.payload, c.size, span)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The full walk

bool GameHeader_Load(const uint8_t* p, size_t size, const GameDataSpan& data)
{
    (void)data;
    // The header's second reading, for what the first walk left out: id words, the last instance
    // and tile ids, room order and game speed. The names are not read again; the first walk's
    // copies remain.
    HeaderLayout h;
    if (!CheckHeader(p, size, &h)) return false;
    GameHeaderInfo& g = g_GameHeader;
    g.header = p;
    HeaderVersion = h.version;
    g_ObjectFormatVersion = h.version;
    g.gameId = GameData_ReadI32(p + 20);
    for (int i = 0; i < 4; ++i) g.idWords[i] = GameData_ReadU32(p + 24 + 4 * i);
    Room_SetLastInstanceId(GameData_ReadI32(p + 12));
    Room_SetLastTileId(GameData_ReadI32(p + 16));
    ReadWindowAndOptions(p, h.version);
    if (h.version > 7 || h.orderCount == 0) {
        g.word72 = GameData_ReadU32(p + 72);
        memcpy(g.bytes76, p + 76, 16);
        memcpy(&g.value92, p + 92, 8);
    }
    Room_LoadOrder(p + h.orderAt + 4, h.orderCount);
    // Has to follow ReadWindowAndOptions, which sets g_ObjectMode from the option flags.
    if (g_ObjectMode) JS_InitBuiltinObjects();
    if (h.version >= 14 && g_LayerMode) {
        // The speed comes after the room numbers and ten words. With orderAt at 128 and 10 rooms
        // that is 128 + 4 + 40 + 40 = 212, inside the 216 bytes CheckHeader asked for.
        memcpy(&g.gameSpeed, p + h.orderAt + 4 + 4 * size_t(h.orderCount) + 40, 4);
        Run_SetGameSpeed(g.gameSpeed);
    }
    return true;
}

bool LoadGameData()
{
    gMainConsole->Output("LoadGameData()\n");
    return GameData_ProcessChunks(g_pGameData, g_GameDataSize);
}

bool GameData_ProcessChunks(uint8_t* data, size_t size)
{
    gMainConsole->Output("initialise everything!\n");
    // The asset tables are emptied before the image is even looked at, so a load that fails early
    // does not leave the former game's assets behind.
    Sound_Clear();
    Sprite_Clear();
    Background_Clear();
    Path_Clear();
    Script_Clear();
    Font_Init();
    TimeLine_ResetTable();
    Object_InitTable();
    Room_ResetGlobals();
    Options_Reset();
    Language_Free();
    // These led into the image of the load before. Were g_tpag kept, TXTR_Load would patch old
    // entries when the new file has no TPAG chunk ahead of its textures.
    g_tpag = nullptr;
    g_tpagSize = 0;
    g_textureIds.clear();
    // g_LayerMode comes from the first walk; the header is not read again until further down.
    if (g_LayerMode) {
        CameraManager_Clear();
        Room_CreateDefaultCamera();
    }
    if (!g_globalObjectMade) {
        const LinkDescriptor* link = Code_Link_Get();
        // Without a linked game, or with counts below 1, the global object gets no slots of its
        // own from here.
        int globals = link && link->globalSlotCount >= 1 ? int(link->globalSlotCount) : 0;
        int instances = link && link->instanceSlotCount >= 1 ? int(link->instanceSlotCount) : 0;
        Variable_Global_Init();
        Variable_Global_SetSlotCounts(globals, instances);
        g_globalObjectMade = true;
    }

    g_loadDamaged = false;
    std::vector<GameDataChunk> chunks;
    if (!GameData_ScanChunks(data, size, "LoadGameData", &chunks)) {
        g_loadDamaged = true;
        return false;
    }
    const GameDataSpan span{data, size};
    const GameDataChunk* code = nullptr;
    for (const GameDataChunk& c : chunks)
        if (!code && strcmp(c.tag, "CODE") == 0) code = &c;
    // The code tables of the first walk stay; the preparation and the
    // function references need the code chunk's range in this image.
    CodeTables_SetCodeChunk(span, code ? code->payload : nullptr, code ? code->size : 0);

    // An unknown chunk does not stop the walk. The other chunks are still read, but the result at
    // the end is false, without the damage mark.
    bool unknown = false;
    for (const GameDataChunk& c : chunks) {
        gMainConsole->Output("Process Chunk: %s   %d\n", c.shown, int32_t(c.size));
        if (c.size == 0) continue;
        const ChunkReaderEntry* reader = FindReader(c.tag);
        if (!reader) {
            gMainConsole->Output("unknown Chunk %s:%d\n", c.shown, int32_t(c.tagValue));
            unknown = true;
            continue;
        }
        // c.tag belongs to the chunk list, which does not change during the walk, so the text
        // stays valid until PopContext. The pop comes before the result is tested, so a failing
        // reader leaves the contexts balanced too.
        MemoryManager::PushContext(c.tag);
        bool ok = reader->read(c.payload, c.size, span);
        MemoryManager::PopContext();
        if (!ok) {
            // A name that could not be resolved has been reported already and does not mean a
            // damaged file, so no second message follows.
            if (!CodeTables_LinkFailed()) {
                GameData_LoadError("%s: its %s chunk is damaged\n", kDamaged, c.shown);
                g_loadDamaged = true;
            }
            return false;
        }
    }
    // Waits until the walk is over, when all the asset chunks have been read.
    if (g_ObjectMode) JS_BuildAssetNameObject();
    Code_Link_ResolveNames();
    return !unknown;
}

// Makes a texture from each record, then turns the texture numbers in the TPAG entries into the
// ids of those textures. The second part needs the TPAG chunk to come earlier in the file; if it
// does not, g_tpag is null and no entry is registered.
bool TXTR_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    g_textureIds.clear();
    if (size < 4) return false;
    uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4) / 4) {
        GameData_LoadError("%s: the texture chunk lists %u textures but holds %zu bytes\n", kDamaged, count, size);
        return false;
    }
    const uint8_t* chunkEnd = payload + size;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A record is 8 bytes: the flags and the offset of the image. An offset of 0 is refused as
        // well.
        if (at == 0 || at > data.size || data.size - at < 8) {
            GameData_LoadError("%s: texture record %u (offset %u) lies outside the file\n", kDamaged, i, at);
            return false;
        }
        uint32_t flags = GameData_ReadU32(data.base + at);
        uint32_t imageAt = GameData_ReadU32(data.base + at + 4);
        if (imageAt == 0 || imageAt >= data.size) {
            GameData_LoadError("%s: the image of texture %u (offset %u) lies outside the file\n", kDamaged, i,
                                 imageAt);
            return false;
        }
        const uint8_t* image = data.base + imageAt;
        // Mended: the image was given the whole chunk's size as its length,
        // so an image partway into the chunk ran past it (and past the file
        // for the last one).  It gets at most the bytes left in the chunk, or
        // in the file when it lies outside the chunk.
        size_t length = size;
        // In a chunk of 1000 bytes, an image that starts at byte 900 gets 1000 - 900 = 100 bytes,
        // not 1000.
        size_t left = image >= payload && image < chunkEnd ? size_t(chunkEnd - image) : data.size - imageAt;
        if (length > left) length = left;
        // Added in record order, so position i in the list belongs to record i; the lookup below
        // depends on it. If a later record fails, the earlier ids stay listed.
        g_textureIds.push_back(GR_Texture_CreateFromFileData(image, length, (flags & 1) != 0));
    }
    if (g_tpag) {
        uint32_t entries = GameData_ReadU32(g_tpag);
        for (uint32_t i = 0; i < entries; ++i) {
            // Entries are changed in place, so the span must be the same image that the TPAG chunk
            // was read from.
            uint8_t* entry = const_cast<uint8_t*>(data.base) + GameData_ReadU32(g_tpag + 4 + 4 * size_t(i));
            int16_t texture;
            memcpy(&texture, entry + 20, 2);
            if (texture >= 0 && uint32_t(texture) < count) {
                // If an entry names record 2 and that texture got id 7, the 2 is overwritten with
                // 7. The entry then no longer holds a record number, so it must not go through
                // this loop a second time.
                uint16_t id = uint16_t(g_textureIds[size_t(texture)]);
                memcpy(entry + 20, &id, 2);
                // Registered after the patch, so the entry already carries the id.
                GR_TPageEntry_Register(reinterpret_cast<const QKTPageEntry*>(entry));
            } else {
                // A negative number, or one past the last texture, is logged; the entry stays
                // unregistered and the load goes on.
                gMainConsole->Output("what!!!!\n");
            }
        }
    }
    return true;
}

int GameData_GetTextureCount() { return int(g_textureIds.size()); }

int GameData_GetTextureId(int index)
{
    // -1 for an index outside the list, which covers the time before a texture chunk was read.
    return index >= 0 && index < int(g_textureIds.size()) ? g_textureIds[size_t(index)] : -1;
}

// ---------------------------------------------------------------------------
// PrepareGame and the end

static bool Step(bool ok, const char* failure)
{
    // Passes a success through without a word. A failure is shown in a box and logged, and the
    // false result lets PrepareGame stop at that step.
    if (ok) return true;
    Mac_ShowErrorBox(failure);
    gMainConsole->Output("%s\n", failure);
    return false;
}

// Runs the preparation steps in a fixed order and ends at the first that fails, so later steps can
// count on the earlier ones. It works on the tables the full walk has filled.
bool PrepareGame()
{
    gMainConsole->Output("Extension_Prepare() \n");
    if (!Step(Extension_Prepare(), "Failed to prepare extension packages.")) return false;
    gMainConsole->Output("Code_Constant_Prepare() \n");
    if (!Step(Code_Constant_Prepare(), "Failed to define the constants.")) return false;
    gMainConsole->Output("Script_Prepare() \n");
    if (!Step(Script_Prepare(), "Failed to compile the scripts.")) return false;
    gMainConsole->Output("TimeLine_Prepare() \n");
    if (!Step(TimeLine_Prepare(), "Failed to compile the actions in the time lines.")) return false;
    gMainConsole->Output("Object_Prepare() \n");
    if (!Step(Object_Prepare(), "Failed to compile the actions in the objects.")) return false;
    gMainConsole->Output("Room_Prepare() \n");
    Room_Prepare();
    gMainConsole->Output("Sound_Prepare() \n");
    // The sound system is started before the sounds are prepared for it.
    SoundSystem_Init();
    if (!Step(Sound_Prepare(), "Failed to prepare the sounds.")) return false;
    Audio_PrepareSounds();
    gMainConsole->Output("InitGraphics() \n");
    gMainConsole->Output("Finished PrepareGame() \n");
    return true;
}

// The pointers inside are null when no usable symbol file was found. They hold until the next load
// or GameData_Free.
const DebugSymbols& GameData_GetDebugSymbols() { return g_debugSymbols; }

void GameData_Free()
{
    Path_FreeAll();
    TimeLine_ClearTable();
    // Frees the image if it is owned. g_tpag, the header pointer and the code tables still lead
    // into it until they are reset further down, so nothing between may read through them.
    GameData_SetImage(nullptr, 0, false);
    Code_Link_Free();
    FreeDebugSymbols();
    Language_Free();
    delete g_optionsIni;
    g_optionsIni = nullptr;
    g_tpag = nullptr;
    g_tpagSize = 0;
    g_textureIds.clear();
    // g_ObjectMode is already set by the first walk, so this part also runs for a load that ended
    // before the global object was made.
    if (g_globalObjectMade || g_ObjectMode) {
        Variable_Global_Free();
        // The script objects still entered go with the game: the object
        // model's built-in graph (made with the header) and whatever its code
        // made.  The instances that referred to them are gone, and values
        // hold objects without counting them.  Instances belong to their
        // rooms, which freed them.
        for (int32_t i = 0; i < ObjectTable_Capacity(); ++i) {
            QKObjectBase* object = ObjectTable_Get(i);
            // Objects marked unpooled are left alone.
            if (object && !object->unpooled) delete object;
        }
        // The built-ins were among the objects just deleted, so their pointers are dropped. The
        // pool and the table go last, because the loop above still needs both.
        g_JSBuiltins = {};
        QKObjectBase::FreePool();
        ObjectTable_Free();
    }
    // The next full walk makes a new global object, with the slot counts of the game linked then.
    g_globalObjectMade = false;
    // Called with nothing, it forgets the code tables, which would otherwise still refer to the
    // released image.
    CodeTables_Begin(GameDataSpan{nullptr, 0}, nullptr, 0);
    g_GameHeader = GameHeaderInfo{};
}

