#pragma once
// The game data file ("game.ios"): finding and reading it, its header, and
// the two walks over its chunks.
//
// Container: "FORM", u32 size of everything after this word (file size - 8),
// then chunks {4-character tag, u32 payload size, payload}.  Records refer to
// texts and other records by file offsets (0 = none); the file stays in
// memory for the whole run and texts are used in place.
//
// Start-up phase 1 runs RunnerLoadGame (reads the file, options.ini and the
// debug-symbol file) and Code_Load (the first walk: header, CODE, STRG, VARI;
// registers the built-ins).  Phase 2 runs LoadGameData (the full walk: every
// table emptied, then each chunk handed to the reader of the area that owns
// its records; then the compiled game's names are linked) and PrepareGame.
//
// Both walks check the container first: the FORM size must match the file
// and every chunk must fit inside it; a damaged file gets a console message
// and fails the load.  Readers check their own records the same way.
//
// The chunk readers of the full walk are listed in one table in
// Runner_GameData.cpp, one line per tag:
//     {"ROOM", [](uint8_t* p, size_t n, const GameDataSpan& d) { return Room_Load(p, n, d); }},
// Each reader has the form `bool Xxx_Load(const uint8_t* payload, size_t
// size, const GameDataSpan& data)`, answers false only for a damaged chunk,
// and lives in its area (a stand-in there until the area is built).  An area
// that builds its real reader replaces its stand-in with the same signature
// and needs no change here; a chunk with a new tag adds its line to the table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_GameData.h"
#include "Files/State/Runner_Globals.h"

// The loaded game data (g_pGameData, g_GameDataSize) and what its header
// gave (g_GameHeader) are runner-wide state (Files/State/Runner_Globals.h).
GameDataSpan GameData_Span();
// Replaces the loaded image (freeing a previous owned one); `owned` images
// are memory-manager blocks freed by GameData_Free.
void GameData_SetImage(uint8_t* data, size_t size, bool owned);

// Phase 1: finds and reads the game data file, options.ini and the
// debug-symbol file.  False when there is no game or it cannot be read (after
// the error box "Unable to find game!!: %s"); the caller ends the process
// with status 1, or ends the game when another game launched it.
bool RunnerLoadGame();
// The path of the first game run by this process (the game to return to).
const char* GameData_GetFirstGamePath();
void GameData_FreeFirstGamePath();
// The last full walk failed because the file or a chunk was damaged.
bool GameData_LoadWasDamaged();

// A reason the game data cannot be loaded (a damaged file, a missing one, a
// file of another build): on the console like every start-up line, and on
// the standard error, where a user who started the game from a terminal
// looks for why it did not start.
void GameData_LoadError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The first walk.  False for a damaged file or a link error.
bool Code_Load(uint8_t* data, size_t size);
// The header reader of the full walk.
bool GameHeader_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// The full walk over the loaded image: logs "LoadGameData()".
bool LoadGameData();
// The full walk: false when an unknown chunk was met (the walk goes on to
// the end), a chunk was damaged or a name could not be linked.
bool GameData_ProcessChunks(uint8_t* data, size_t size);
// Makes the textures of the TXTR chunk and points the texture-page entries
// of the TPAG chunk at them.
bool TXTR_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// The texture ids made by TXTR_Load, in table order (-1: no image).
int GameData_GetTextureCount();
int GameData_GetTextureId(int index);

// Prepares extensions, constants, scripts, timelines, objects, rooms and
// sounds; false (after its error box) when one fails.
bool PrepareGame();
// End of run: frees the image, the link descriptor and the debug symbols.
void GameData_Free();

// The debug-symbol file's kept chunks (null when there is none).
struct DebugSymbols {
    const uint8_t* dbgi;
    size_t dbgiSize;
    const uint8_t* inst;
    size_t instSize;
    const uint8_t* scpt;
    size_t scptSize;
};
const DebugSymbols& GameData_GetDebugSymbols();

// Helpers shared with tests: one chunk of the container.
struct GameDataChunk {
    char tag[5];      // the four tag bytes as they are, for comparisons
    char shown[17];   // the tag for messages: bytes outside printable ASCII as \xNN
    uint32_t tagValue;
    uint8_t* payload;
    uint32_t size;
};
// Checks the container and lists its chunks; false (with a console message
// naming `who`) when the FORM size does not match the file or a chunk runs
// past the end.
bool GameData_ScanChunks(uint8_t* data, size_t size, const char* who, std::vector<GameDataChunk>* chunks);
