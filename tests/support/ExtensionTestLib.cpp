/*
 * Manages copies of the test extension library on disk and loads extension packages into the
 * runner. A copy is written at construction and removed at destruction. State finds the runner's
 * already-open instance by path with RTLD_NOLOAD, so it works only after the runner has loaded
 * that copy, and it keeps that extra handle until destruction. LoadExtensionPackages passes
 * packages through the game data writer, so the runner parses them exactly as it would a game
 * file.
 */
#include "support/ExtensionTestLib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Files/Base/Common.h"
#include "Files/Extension/Extension_Main.h"
#include "tools/gamedata/Writer.h"

namespace RunnerTest {

std::string ExtensionTestLib_BuiltPath() { return EXTENSION_TESTLIB_PATH; }

ExtensionTestLibCopy::ExtensionTestLibCopy(const std::string& p) : path(p)
{
    std::filesystem::path target(path);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(ExtensionTestLib_BuiltPath(), target,
                               std::filesystem::copy_options::overwrite_existing);
}

ExtensionTestLibCopy::~ExtensionTestLibCopy()
{
    // This closes only the reference that State added. The runner's own handle to the library
    // stays open.
    if (m_handle) dlclose(m_handle);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

bool ExtensionTestLibCopy::Loaded() const
{
    // With RTLD_NOLOAD nothing new is loaded, and closing at once drops the reference the probe
    // added.
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

ExtensionTestLibState& ExtensionTestLibCopy::State()
{
    if (!m_handle) m_handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!m_handle) {
        fprintf(stderr, "the runner has not opened %s\n", path.c_str());
        abort();
    }
    // The state lives in the loaded copy's own memory, so it is reached through the symbol
    // tl_state exported by that instance.
    auto state = reinterpret_cast<ExtensionTestLibState* (*)()>(dlsym(m_handle, "tl_state"));
    return *state();
}

void ExtensionTestLibCopy::Reset() { State() = ExtensionTestLibState{}; }

bool LoadExtensionPackages(const std::vector<std::optional<gdw::ExtensionPackage>>& packages)
{
    if (packages.empty()) {
        Extension_FreeAll();
        return true;
    }
    gdw::Game game;
    for (const auto& p : packages) {
        // An absent package is added as a default one and then reset, so the written table keeps
        // an empty slot at that position.
        game.AddExtension(p ? *p : gdw::ExtensionPackage{});
        if (!p) game.extensions.back().reset();
    }
    gdw::Output out = gdw::Write(game);
    const gdw::ChunkInfo* c = out.layout.Find("EXTN");
    GameDataSpan span{out.bytes.data(), out.bytes.size()};
    // The chunk's payload offset counts from the start of the whole written file, which is also
    // handed over as the span.
    if (!c || !Extension_Load(out.bytes.data() + c->payload, c->size, span)) return false;
    return Extension_Prepare();
}

bool LoadExtensionNames(const std::vector<std::string>& names)
{
    if (names.empty()) return LoadExtensionPackages({});
    gdw::ExtensionPackage p;
    p.name = "test";
    gdw::ExtensionFile f;
    f.fileName = "none.ext";
    f.kind = 2;
    for (size_t i = 0; i < names.size(); ++i) {
        gdw::ExtensionFunction fn;
        fn.name = names[i];
        fn.id = int32_t(i);
        f.functions.emplace_back(fn);
    }
    p.files.emplace_back(f);
    // Making a package draws from the random generator: the draw is undone
    // so that tests of random sequences see the generator as they left it.
    RandomState random;
    Random_GetState(&random);
    bool ok = LoadExtensionPackages({p});
    Random_SetState(&random);
    return ok;
}

}  // namespace RunnerTest
