// Extension packages in a running game: the game data's EXTN chunk is read
// and prepared at start-up, initialisation functions run at game start and
// finalisation functions at game end, and game code reaches extension
// functions by name.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Call_Bridge.h"
#include "support/ExtensionTestLib.h"
#include "support/RunHarness.h"

namespace {

using RunTest::RunHarness;

gdw::ExtensionFunction Fn(const std::string& name, int32_t id, const std::string& external,
                          std::vector<int32_t> types = {})
{
    gdw::ExtensionFunction f;
    f.name = name;
    f.id = id;
    f.externalName = external;
    f.argTypes = std::move(types);
    return f;
}

// The save area the harness's runner uses (its bundle identifier's folder).
std::string SaveArea() { return std::string(getenv("XDG_DATA_HOME")) + "/corvane"; }

TEST(ExtensionGame, InitialisationAndFinalisationRunAtGameStartAndEnd)
{
    const ExtensionTestLibState* state = nullptr;
    std::vector<double> seen;
    {
        RunHarness h;
        RunnerTest::ExtensionTestLibCopy lib(SaveArea() + "/gamelib.so");
        // A script of the init name runs instead of the package function.
        int32_t both = h.Code("script ext_both");
        h.game.AddScript("ext_both", both);
        int32_t create = h.Code("create", [&seen](CInstance* self, CInstance* other) {
            int id = -1;
            ASSERT_TRUE(Code_Function_Find("ext_times", &id));
            RValue arg = RValue_MakeReal(4.5);
            RValue* args[] = {&arg};
            RValue result = RValue_MakeReal(0);
            CallExtensionFunction(self, other, &result, 1, id, args);
            seen.push_back(result.val);
        });
        int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create));
        gdw::Room room("rm");
        room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
        h.AddRoom(room);

        gdw::ExtensionFile lib1;
        lib1.fileName = "gamelib.so";
        lib1.initFunction = "ext_init";
        lib1.finalFunction = "ext_final";
        lib1.functions = {Fn("ext_init", 0, "tl_init"), Fn("ext_final", 1, "tl_final"),
                          Fn("ext_times", 2, "tl_times10", {2})};
        gdw::ExtensionFile lib2;
        lib2.fileName = "gamelib.so";
        lib2.initFunction = "ext_init_one";  // declared with one argument: found, not called
        lib2.functions = {Fn("ext_init_one", 3, "tl_init_one", {2})};
        gdw::ExtensionFile lib3;
        lib3.fileName = "gamelib.so";
        lib3.initFunction = "ext_both";
        lib3.functions = {Fn("ext_both", 4, "tl_init")};
        gdw::ExtensionPackage package;
        package.name = "game_package";
        package.files = {lib1, lib2, lib3};
        h.game.AddExtension(package);

        ASSERT_TRUE(h.Start());
        EXPECT_TRUE(h.Running()) << "the game starts";
        state = &lib.State();
        EXPECT_EQ(state->initCalls, 1) << "only ext_init ran in the library";
        EXPECT_EQ(h.Labels()[0], "script ext_both") << "the script of the name ran";
        EXPECT_EQ(seen, std::vector<double>{45.0});
        EXPECT_EQ(state->finalCalls, 0);
        h.Tick(2);
    }
    EXPECT_EQ(state->finalCalls, 1) << "the game end ran the finalisation function";
}

}  // namespace
