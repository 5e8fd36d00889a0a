// The plain-text game description read by mkgame (format: FORMAT.md beside
// this file), and the code entry name lists generated from a game.
#pragma once

#include <stdexcept>
#include <string>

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
// `fileName` only goes into error messages.
Game ParseDescription(const std::string& text, const std::string& baseDir = ".", const std::string& fileName = "");
// Reads and parses a description file (file= paths relative to its folder).
Game ParseDescriptionFile(const std::string& path);

// The code entry names, one per line, in code entry order.
std::string CodeNamesList(const Game& game);
// A C++ header with the names in code entry order: `<macro>_COUNT` and the
// X-macro `<macro>(X)` expanding to X(index, name) per entry.  Throws
// std::runtime_error when a name is missing or is not a C++ identifier.
std::string CodeNamesHeader(const Game& game, const std::string& macro = "GAME_CODE_ENTRIES",
                            const std::string& source = "");

}  // namespace gdw
