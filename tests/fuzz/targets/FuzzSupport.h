// What the fuzz targets share: the runner started once per process (every
// built-in registered, consoles silenced, a private bundle and save area),
// built-ins called by name, and the bytes of one input as a file or a text.
// No GoogleTest here: the same code runs under libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"

namespace Fuzz {

// Once per process: the runner's core and every built-in, the main and
// debug consoles silenced, headless, and a temporary bundle and save area
// (removed at exit).
void InitRunner();
// Removes the process's test areas: InitRunner's and each folder given to
// RemoveAtEnd, those this process made (a child forked from a process that
// made them leaves them to it).  Runs at exit; a replay's child, which ends
// without exit's work, calls it itself.
void RemoveTestAreas();
void RemoveAtEnd(const std::string& folder);
// In a child forked from a process whose runner InitRunner started: the
// runner's game and save area are the test area's again (a test of the
// parent may have pointed them at an area of its own since, and removed
// it).  Nothing happens in a process whose runner is not started.
void UseTestArea();
const std::string& SaveArea();
const std::string& BundleArea();

// Writes the bytes as the file `name` of the save area (or the bundle);
// the file's full path.
std::string WriteSaveFile(const char* name, const uint8_t* data, size_t size);
std::string WriteBundleFile(const char* name, const uint8_t* data, size_t size);

// The bytes as a text (cut at the first zero byte, as a script string is).
std::string Text(const uint8_t* data, size_t size);

// Calls a registered built-in; the arguments are released afterwards, the
// result is the caller's.
RValue Call(const char* name, std::initializer_list<RValue> args = {});
// The same for the effect only.
void Do(const char* name, std::initializer_list<RValue> args = {});
// Its result as a real (0 for any other kind).
double CallReal(const char* name, std::initializer_list<RValue> args = {});
RValue Real(double d);
RValue Str(const std::string& text);

// Frees what one input left behind: data structures, buffers, queued
// asynchronous results and the last error.
void Cleanup();

// The state of the save-game target's running game, as game_save_buffer
// writes it (a seed of that target).
std::vector<uint8_t> SaveGameSeed();
// The same with one global slot more than the game has, as a save of another
// version of the game.
std::vector<uint8_t> SaveGameSeedOfAnotherVersion();
// The same with `extra` instances more in its room (made for the save and
// destroyed again).
std::vector<uint8_t> SaveGameSeedWithInstances(int extra);

}  // namespace Fuzz
