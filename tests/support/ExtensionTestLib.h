// The test extension library (built from tests/extension_lib) in a test: a
// copy of it under a chosen name in a folder, where the runner's library
// lookup finds it, and the record of the calls it received, read from the
// copy the runner opened.  Also loads extension packages described with the
// game data writer straight into the runner's package table.
#pragma once

#include <string>

#include "extension_lib/ExtensionTestLib_State.h"
#include "tools/gamedata/Model.h"

namespace RunnerTest {

// The built library.
std::string ExtensionTestLib_BuiltPath();

// A copy of the library at `path` (its folders made); removed on destruction.
class ExtensionTestLibCopy {
public:
    explicit ExtensionTestLibCopy(const std::string& path);
    ~ExtensionTestLibCopy();
    ExtensionTestLibCopy(const ExtensionTestLibCopy&) = delete;
    ExtensionTestLibCopy& operator=(const ExtensionTestLibCopy&) = delete;

    // The state of this copy as loaded by the runner (the process ends with
    // a message when the runner has not opened it); Reset clears it.
    ExtensionTestLibState& State();
    void Reset();
    bool Loaded() const;

    std::string path;

private:
    void* m_handle = nullptr;
};

// Writes a game holding only these packages, hands its EXTN chunk to
// Extension_Load and runs Extension_Prepare; false when the load fails.  An
// empty list frees the tables instead.
bool LoadExtensionPackages(const std::vector<std::optional<gdw::ExtensionPackage>>& packages);

// One package "test" with one file of kind 2 (no library) whose functions are
// the names, with the ids 0, 1, ...; the random generator is left as it was.
bool LoadExtensionNames(const std::vector<std::string>& names);

}  // namespace RunnerTest
