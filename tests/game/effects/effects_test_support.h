#pragma once
// What the effects tests share: the real game started in the harness, an
// instance to act as the code's self, scripts called directly with values, and
// arrays and globals set as game code sets them.

#include <gtest/gtest.h>

#include <vector>

#include "Files/Object/Instance_Class.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/OffscreenGL.h"
#include "tests/game/effects/effects_call_log.h"

namespace EffectsTest {

// An object of the game with no events of its own: a neutral self.
constexpr int32_t kNeutralObject = 10;  // obj_player_control

// The result of a script called on `self` with the values.
inline CValue CallScript(CompiledScriptFn script, CInstance* self, std::vector<CValue> values)
{
    std::vector<RValue*> pointers;
    for (CValue& v : values) pointers.push_back(v.Get());
    CValue result(0.0);
    script(self, self, result.Get(), int(pointers.size()), pointers.data());
    return result;
}

// A built-in called by name on `self` (for built-ins the game's code does not name).
inline CValue CallBuiltin(const char* name, CInstance* self, std::vector<CValue> values)
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (CValue& v : values) pointers.push_back(v.Get());
    CValue result;
    CallBuiltinFunction(self, self, result.Get(), int(pointers.size()), id, pointers.data());
    return result;
}

// An array value of the numbers.
inline CValue Array(const std::vector<double>& numbers)
{
    CValue a;
    for (size_t i = 0; i < numbers.size(); ++i) CCell(a.Get()).Write(int32_t(i)) = numbers[i];
    return a;
}

// The real game started in the harness, with a GL context of w x h for its
// drawing and a neutral instance.
class GameFixture : public testing::Test {
protected:
    explicit GameFixture(int w = 320, int h = 240) : gl(w, h) {}
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        RunTest::UseLinkedGame(harness);
        ASSERT_TRUE(harness.Start()) << harness.Console();
        self = RunTest::RunHarness::Create(kNeutralObject, 0, 0);
        ASSERT_NE(self, nullptr);
    }

    GLTest::OffscreenGL gl;
    RunTest::RunHarness harness;
    CInstance* self = nullptr;
};

}  // namespace EffectsTest
