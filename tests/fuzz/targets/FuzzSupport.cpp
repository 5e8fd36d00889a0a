/*
 * Sets up the game runner once for a fuzz process and gives the targets files to write, built-ins
 * to call and a way to clear state between inputs. InitRunner comes first: it creates the test
 * area and fills the save and bundle paths that the file writers build on. Calls to built-ins go
 * through Call, which looks the routine up by name and runs it on a copied argument list. Removal
 * at exit goes by process id, so a forked child leaves alone what its parent made.
 */
#include "tests/fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Support/DS_Values.h"
#include "support/RunnerTestUtil.h"

namespace Fuzz {

namespace {
RunnerTest::TempArea* g_area = nullptr;
RunnerTest::GameInArea* g_game = nullptr;
RunnerTest::ConsoleCapture* g_quiet = nullptr;
std::string g_saveArea, g_bundle;
// The process that made the test area: a child forked after it (a replay's
// or a scale test's) uses the area but leaves its removal to its maker, so
// that the children after it still find it.
pid_t g_areaMaker = 0;
struct Folder {
    std::string path;
    pid_t maker;
};
// Null until the first RemoveAtEnd; a forked child inherits the entries along with their makers'
// ids.
std::vector<Folder>* g_folders = nullptr;

std::string WriteAt(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}
}  // namespace

void InitRunner()
{
    static bool done = false;
    if (done) return;
    done = true;
    RunnerTest::ResetRunnerState();
    g_Headless = true;
    g_ShowErrors = false;
    g_quiet = new RunnerTest::ConsoleCapture(false);
    g_area = new RunnerTest::TempArea();
    g_game = new RunnerTest::GameInArea(*g_area);
    g_areaMaker = getpid();
    // Exit handlers run last registered first, so one registered while a target runs comes before
    // the libFuzzer entry's handler, which ends the process with _exit.
    atexit(RemoveTestAreas);
    g_saveArea = GetSaveDirectory();
    while (!g_saveArea.empty() && g_saveArea.back() == '/') g_saveArea.pop_back();
    g_bundle = g_area->bundle;
    std::string mk = g_saveArea;
    // Creates each parent in turn: "/a/b" makes "/a" at i = 2, then "/a/b" at i = 4. Starting at 1
    // skips the empty part before the leading slash, and a folder that already exists just makes
    // mkdir fail.
    for (size_t i = 1; i <= mk.size(); ++i)
        if (i == mk.size() || mk[i] == '/') {
            std::string part = mk.substr(0, i);
            mkdir(part.c_str(), 0775);
        }
    Runner_InitCore();
    InitQVLFunctions();
}

void RemoveTestAreas()
{
    // The pointers are cleared after the delete because this can be registered twice, here and by
    // RemoveAtEnd; the second run then finds nothing to free.
    if (g_area && g_areaMaker == getpid()) {
        delete g_game;
        delete g_area;
        g_game = nullptr;
        g_area = nullptr;
    }
    if (!g_folders) return;
    std::vector<Folder> kept;
    for (const Folder& folder : *g_folders) {
        if (folder.maker != getpid()) {
            kept.push_back(folder);
            continue;
        }
        // With an error code, a failed removal does not throw out of an exit handler.
        std::error_code error;
        std::filesystem::remove_all(folder.path, error);
    }
    *g_folders = kept;
}

void RemoveAtEnd(const std::string& folder)
{
    if (!g_folders) {
        g_folders = new std::vector<Folder>();
        atexit(RemoveTestAreas);
    }
    g_folders->push_back(Folder{folder, getpid()});
}

// Does nothing before InitRunner. The paths from SaveArea and BundleArea stay as InitRunner set
// them.
void UseTestArea()
{
    if (!g_area) return;
    setenv("XDG_DATA_HOME", g_area->save.c_str(), 1);
    delete g_game;
    g_game = new RunnerTest::GameInArea(*g_area);
}

const std::string& SaveArea() { return g_saveArea; }
const std::string& BundleArea() { return g_bundle; }

std::string WriteSaveFile(const char* name, const uint8_t* data, size_t size)
{
    return WriteAt(g_saveArea + "/" + name, data, size);
}

std::string WriteBundleFile(const char* name, const uint8_t* data, size_t size)
{
    return WriteAt(g_bundle + "/" + name, data, size);
}

std::string Text(const uint8_t* data, size_t size)
{
    std::string s(reinterpret_cast<const char*>(data), size);
    // Cuts at the first zero byte: 'a', 'b', 0, 'c' gives "ab".
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

// Releases the arguments itself, so callers must not; the result is the caller's to release, as Do
// and CallReal show.
RValue Call(const char* name, std::initializer_list<RValue> args)
{
    std::vector<RValue> a(args);
    RValue result = RValue_MakeReal(0.0);
    int id = -1;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    if (Code_Function_Find(name, &id) && id >= 0 && id < FUNCTION_ID_SCRIPT) {
        Code_Function_GetEntry(id, &n, &routine, &argc);
    }
    if (!routine) {
        fprintf(stderr, "fuzz: built-in %s is not registered\n", name);
        abort();
    }
    routine(&result, nullptr, nullptr, int(a.size()), a.data());
    for (RValue& v : a) RValue_Release(&v);
    return result;
}

void Do(const char* name, std::initializer_list<RValue> args)
{
    RValue r = Call(name, args);
    RValue_Release(&r);
}

double CallReal(const char* name, std::initializer_list<RValue> args)
{
    RValue r = Call(name, args);
    // A result of another kind reads as 0.0, the same as a real zero.
    double d = (r.kind & KIND_MASK) == VALUE_REAL ? r.val : 0.0;
    RValue_Release(&r);
    return d;
}

RValue Real(double d) { return RValue_MakeReal(d); }

RValue Str(const std::string& text)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text.c_str());
    return v;
}

void Cleanup()
{
    Ds_FreeAll();
    Buffer_DeleteAll();
    AsyncRequest_FreeAll();
    if (g_pLastError) RefString_Release(g_pLastError);
    g_pLastError = nullptr;
    g_ErrorOccurred = false;
}

}  // namespace Fuzz
