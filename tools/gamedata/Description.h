// The plain-text game description read by mkgame (format: FORMAT.md beside
// this file), and the code entry name lists generated from a game.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gamedata/Model.h"

namespace gdw {

// A description that cannot be read: what() is "FILE:LINE: message" (or
// "line LINE: message" without a file name).
struct DescriptionError : std::runtime_error {
    DescriptionError(const std::string& file, int line, const std::string& message);
    int line;
    std::string message;
};

// Parses a description.  `baseDir` resolves the file= paths it names;
// `fileName` only goes into error messages.  An included file that is not
// beside the file including it is looked for in `includeDirs`, in order.
Game ParseDescription(const std::string& text, const std::string& baseDir = ".", const std::string& fileName = "",
                      const std::vector<std::string>& includeDirs = {});
// Reads and parses a description file (file= paths relative to its folder).
Game ParseDescriptionFile(const std::string& path, const std::vector<std::string>& includeDirs = {});

// The code entry names, one per line, in code entry order.
std::string CodeNamesList(const Game& game);
// A C++ header with the names in code entry order: `<macro>_COUNT` and the
// X-macro `<macro>(X)` expanding to X(index, name) per entry, and the same
// split by kind: `<macro>_SCRIPTS(X)` for the entries that scripts run,
// `<macro>_EVENTS(X)` for every other entry.  Throws std::runtime_error when
// a name is missing or is not a C++ identifier.
std::string CodeNamesHeader(const Game& game, const std::string& macro = "GAME_CODE_ENTRIES",
                            const std::string& source = "");
// A C++ header with `<macro>_SCRIPTS(X)` alone, for the code that calls
// scripts: it changes only when a script is added or removed.
std::string ScriptNamesHeader(const Game& game, const std::string& macro = "GAME_CODE_ENTRIES",
                              const std::string& source = "");
// A C++ header with the link name records of the compiled code: one
// LinkNameRecord per name of `linkVariables` in namespace GameVar and of
// `linkFunctions` in namespace GameFn (a name that is a C++ keyword gets a
// trailing underscore), and the two tables of the link descriptor,
// GameVariableNames and GameFunctionNames, each ended by a null pointer.
std::string LinkRecordsHeader(const Game& game, const std::string& source = "");
// A C++ header with the index of every named object, sprite, sound, room,
// background, font, shader, timeline and path as `constexpr int` in the
// namespaces GameObj, GameSpr, GameSnd, GameRoom, GameBack, GameFont,
// GameShader, GameTimeline and GamePaths (GamePath is the runner's game
// file).  Throws std::runtime_error when a name is not a C++ identifier or
// two entries of one table share a name.
std::string IndicesHeader(const Game& game, const std::string& source = "");

}  // namespace gdw
