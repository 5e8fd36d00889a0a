// The real game started in the harness, with a caller instance for scripts
// and small readers of what game code left on instances.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/start_up_room_support.h"

namespace EffectsTest {

// Object indices of the game data.
constexpr int32_t kParticle = 36, kSpawnRing = 37, kChunk = 40, kNova = 41, kShootExplosion = 44,
                  kShootParticle = 45, kShootExplosionSmall = 46, kFadeNumber = 152, kRingExpand = 153;

// Built-in and game variables of an instance.
inline double Get(CInstance* i, const LinkNameRecord& var)
{
    CGameCode g("test", i, i);
    return var.id >= VARIABLE_ID_USER ? g.Self(var).Real() : g.Builtin(var).Real();
}
inline void Set(CInstance* i, const LinkNameRecord& var, double value, int32_t index = ARRAY_INDEX_NONE)
{
    CGameCode g("test", i, i);
    if (var.id >= VARIABLE_ID_USER)
        g.Self(var) = value;
    else
        g.SetBuiltin(var, value, index);
}
// Several variables of one instance at once.
inline void SetAll(CInstance* i, std::initializer_list<std::pair<const LinkNameRecord*, double>> values)
{
    for (const auto& [var, value] : values) Set(i, *var, value);
}

class EffectsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        RunTest::UseLinkedGame(h);
        RunTest::StayInStartUpRoom(h);  // the caller lives there
        ASSERT_TRUE(h.Start()) << h.Console();
        caller = RunTest::RunHarness::Create(kRingExpand, 0, 0);  // any instance will do as the caller
        ASSERT_NE(caller, nullptr);
        // The debug overlay off, as the game's set-up leaves it.
        SetGlobal(GameVar::DEBUG, 0);
    }

    // A script run with `self` (the caller unless given) as self and other.
    template <class... A>
    CValue Run(CompiledScriptFn script, const A&... args)
    {
        CGameCode g("test", caller, other ? other : caller);
        return g.Script(script, args...);
    }
    static void SetGlobal(const LinkNameRecord& var, double value) { CGameCode::Global(var) = value; }
    // A built-in called by name, as game code calls it.
    static double CallBuiltin(const char* name, std::vector<double> args = {})
    {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        std::vector<CValue> values(args.begin(), args.end());
        std::vector<RValue*> pointers;
        for (CValue& v : values) pointers.push_back(v.Get());
        CValue result;
        CallBuiltinFunction(nullptr, nullptr, result.Get(), int(pointers.size()), id, pointers.data());
        return result.Real();
    }
    static void Event(CInstance* i, int type, int subtype = 0) { PerformEventForInstance(i, i, type, subtype); }
    // Live instances of the object.
    std::vector<CInstance*> Live(int32_t object) const
    {
        std::vector<CInstance*> out;
        for (CInstance* i : h.InstancesOf(object))
            if (i->IsLive()) out.push_back(i);
        return out;
    }

    RunTest::RunHarness h;
    CInstance* caller = nullptr;
    CInstance* other = nullptr;
};

}  // namespace EffectsTest
