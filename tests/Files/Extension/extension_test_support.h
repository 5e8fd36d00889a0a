#pragma once
// Extension packages and external library calls over a temporary bundle,
// save area and executable folder: the consoles are captured, the package,
// id and external tables are freed after every test, and every
// memory-manager block taken during a test must be given back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/value_test_support.h"
#include "Files/Extension/Extension_Classes.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "support/ExtensionTestLib.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

class ExtensionTest : public ValueTest {
protected:
    void SetUp() override
    {
        exeDir = area.root + "/exe";
        Mac_SetExecutablePath((exeDir + "/Corvane").c_str());
        g_ExternalCallsOff = false;
        // The runner's object table is made by the first instance and kept.
        delete new CInstance(0.0f, 0.0f, 0, 0, false);
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        Extension_FreeAll();
        External_FreeAll();
        if (g_pLastError) RefString_Release(g_pLastError);
        g_pLastError = nullptr;
        g_ErrorEnding = false;
        ValueTest::TearDown();
        g_ExternalCallsOff = false;
        Mac_SetExecutablePath(nullptr);
    }

    // The game data bytes of a game holding only these packages, and the
    // EXTN chunk handed to Extension_Load.
    bool Load(const gdw::Game& game, const gdw::WriteOptions& options = {})
    {
        out = gdw::Write(game, options);
        const gdw::ChunkInfo* c = out.layout.Find("EXTN");
        if (!c) return false;
        return Extension_Load(out.bytes.data() + c->payload, c->size, GameDataSpan{out.bytes.data(), out.bytes.size()});
    }
    bool Load(const std::vector<gdw::ExtensionPackage>& packages)
    {
        gdw::Game game;
        for (const gdw::ExtensionPackage& p : packages) game.AddExtension(p);
        if (!game.FindChunk("EXTN")) game.chunks.insert(game.chunks.begin() + 1, gdw::ChunkSpec{"EXTN", {}, {}});
        return Load(game);
    }

    // A copy of the test library in the executable's folder.
    std::string BesideExecutable(const std::string& name) const { return exeDir + "/" + name; }

    std::string Console() const { return console.Text(); }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
    std::string exeDir;
    gdw::Output out;
};

// Short makers of the writer's records.
inline gdw::ExtensionFunction Fn(const std::string& name, int32_t id, const std::string& external = "",
                                 std::vector<int32_t> types = {}, int32_t returnType = 2)
{
    gdw::ExtensionFunction f;
    f.name = name;
    f.id = id;
    if (!external.empty()) f.externalName = external;
    f.argTypes = std::move(types);
    f.returnType = returnType;
    return f;
}

inline gdw::ExtensionFile File(const std::string& name, int32_t kind, std::vector<gdw::ExtensionFunction> functions,
                               const char* init = nullptr, const char* final = nullptr)
{
    gdw::ExtensionFile f;
    f.fileName = name;
    f.kind = kind;
    for (gdw::ExtensionFunction& fn : functions) f.functions.emplace_back(std::move(fn));
    if (init) f.initFunction = init;
    if (final) f.finalFunction = final;
    return f;
}

inline gdw::ExtensionPackage Package(const std::string& name, std::vector<gdw::ExtensionFile> files)
{
    gdw::ExtensionPackage p;
    p.name = name;
    for (gdw::ExtensionFile& f : files) p.files.emplace_back(std::move(f));
    return p;
}

// The text of a value: a real as %g, a string in quotes, "undefined".
inline std::string Show(const RValue& v)
{
    switch (v.kind & KIND_MASK) {
    case VALUE_REAL: {
        char text[64];
        snprintf(text, sizeof text, "%g", v.val);
        return text;
    }
    case VALUE_STRING:
        return std::string("\"") + (v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "") + "\"";
    case VALUE_UNDEFINED: return "undefined";
    default: return "<kind " + std::to_string(v.kind & KIND_MASK) + ">";
    }
}
