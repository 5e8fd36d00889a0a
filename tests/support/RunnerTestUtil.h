// Helpers for tests of the runner's start-up and loader: a temporary bundle
// and save area, a console that collects what the runner logs, and in-process
// loading of game data built with the game data writer, with the test game
// linked.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "tools/gamedata/Writer.h"

namespace RunnerTest {

// A console that keeps every line instead of printing it.
class StringConsole : public tagIConsole {
public:
    bool Init() override { return true; }
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    std::string text;
    bool keep = true;  // false: drop everything (fuzzing)
};

// A console that prints every line on standard error: a benchmark's standard
// output holds its report alone (JSON with --benchmark_format=json).
class StderrConsole : public tagIConsole {
public:
    bool Init() override { return true; }
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

// Points the main and debug consoles at a StringConsole for its lifetime.
class ConsoleCapture {
public:
    explicit ConsoleCapture(bool keep = true);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    const std::string& Text() const { return m_console.text; }
    void Clear() { m_console.text.clear(); }

private:
    StringConsole m_console;
    tagIConsole* m_main;
    tagIConsole* m_debug;
};

// A temporary folder with bundle/ and save/ inside; XDG_DATA_HOME points at
// save/ so that the runner's save area is save/corvane/.  Removed with
// everything in it on destruction.
class TempArea {
public:
    TempArea();
    ~TempArea();
    TempArea(const TempArea&) = delete;
    TempArea& operator=(const TempArea&) = delete;
    std::string root, bundle, save, saveArea;
    // Writes a file (relative to root), making its folders.
    std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::string Write(const std::string& relative, const std::string& text) const;
    std::vector<uint8_t> Read(const std::string& path) const;
    // The file's bytes as a text ("" when it cannot be read).
    std::string ReadText(const std::string& path) const;
    // The full path of a name in the runner's save area.
    std::string SavePath(const std::string& name) const { return saveArea + "/" + name; }
};

// The runner's game (and so its bundle, working directory and save area)
// lives in the area for the lifetime of this object: GamePath is the area's
// bundle/game.ios, written as a 4-byte stub.
class GameInArea {
public:
    explicit GameInArea(const TempArea& area);
    ~GameInArea();
    GameInArea(const GameInArea&) = delete;
    GameInArea& operator=(const GameInArea&) = delete;
};

// The text of a map entry under a string key: a string as it is, a number
// as its integer digits, "<absent>" when the map or the key is missing.
std::string MapEntryText(int mapId, const char* key);

// A complete result taken off the asynchronous queue: the event subtype its
// result callback named and its map (-1 for none; the caller owns it).
struct PostedResult {
    int subtype;
    int map;
};
// Takes every complete context off the queue in queue order, as the pump
// does (result callback, cleanup, delete), without raising events.
std::vector<PostedResult> TakePostedResults();

// One to maxEdits random edits of a text: a byte replaced by one of the
// alphabet, a few bytes removed, or one of the alphabet inserted.
std::string MutateText(std::string text, const std::string& alphabet, std::mt19937& random, int maxEdits);

// A game whose code entries are the test game's compiled table, in order.
gdw::Game TestGameModel();

// In-process load of game data: core initialisation, the test game's
// built-ins and link, the first and the full walk over a copy of `bytes`.
// Each walk's result is reported; Unload frees everything again.
struct LoadResult {
    bool firstPass = false;
    bool fullPass = false;
};
LoadResult Load(const std::vector<uint8_t>& bytes);
// The same with another compiled game linked (its built-ins are the test
// game's).
LoadResult Load(const std::vector<uint8_t>& bytes, LinkDescriptorFillFn link);
void Unload();

// The runner-wide state that tests change, put back to the start values.
void ResetRunnerState();

// The whole application as the program runs it (Mac_ApplicationMain) on the
// stored arguments, with a clock that moves only when the application waits
// (the splash period passes without waiting); the exit status.
int RunApplication();

}  // namespace RunnerTest
