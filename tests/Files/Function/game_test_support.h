#pragma once
// Calling the game group's built-ins with a self and an other, as compiled
// game code does, and a small world of instances in a current room with the
// group registered.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Game.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"

namespace GameTest {

// One argument: a real or a text.
struct GArg {
    bool text = false;
    double real = 0;
    std::string str;
    GArg(double d) : real(d) {}
    GArg(int i) : real(i) {}
    GArg(const char* t) : text(true), str(t) {}
};

// A call's result, released when it goes.
struct GResult {
    RValue v = RValue_MakeUndefined();
    GResult() = default;
    explicit GResult(const RValue& start) : v(start) {}
    ~GResult() { RValue_Release(&v); }
    GResult(const GResult&) = delete;
    GResult& operator=(const GResult&) = delete;
    GResult(GResult&& o) noexcept { RValue_Move(&v, &o.v); }
    uint32_t Kind() const { return v.kind & KIND_MASK; }
    double Real() const { return v.val; }
};

inline BuiltinRoutine Routine(const char* name, int* registeredArgc = nullptr)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) return nullptr;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    if (registeredArgc) *registeredArgc = argc;
    return routine;
}

// Calls the built-in with exactly the arguments given (in a block of that
// size, so that a read past them is caught by the address checker); the
// result starts as `start` (the bridge hands real 0).
inline GResult CallAs(CInstance* self, CInstance* other, const char* name, std::initializer_list<GArg> args = {},
                      RValue start = RValue_MakeReal(0.0))
{
    GResult r(start);
    BuiltinRoutine routine = Routine(name);
    EXPECT_NE(routine, nullptr) << name << " is not registered";
    if (!routine) return r;
    RValue* values = args.size() ? new RValue[args.size()] : nullptr;
    size_t i = 0;
    for (const GArg& a : args) {
        values[i] = RValue_MakeReal(a.real);
        if (a.text) RValue_InitString(&values[i], a.str.c_str());
        ++i;
    }
    const char* saved = g_CurrentBuiltinName;
    g_CurrentBuiltinName = name;
    routine(&r.v, self, other, int(args.size()), values);
    g_CurrentBuiltinName = saved;
    for (size_t k = 0; k < args.size(); ++k) RValue_Release(&values[k]);
    delete[] values;
    return r;
}

inline double RealAs(CInstance* self, CInstance* other, const char* name, std::initializer_list<GArg> args = {})
{
    GResult r = CallAs(self, other, name, args);
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
    return r.Real();
}

}  // namespace GameTest

// Instances in a current room (640 x 480) with the game group registered.
class GameWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Code_Function_Free();
        InitGameFunctions();
    }
    void TearDown() override
    {
        Code_Function_Free();
        InstanceWorld::TearDown();
        RTree_Free();
        g_LayerMode = false;
    }

    // An object type with a square sprite of `size` pixels whose origin is
    // its top-left corner (an instance at (x, y) covers x .. x + size - 1).
    int BoxType(const char* name, int size = 16, bool solid = false, int parent = -1)
    {
        int sprite = SpriteFixtures::AddSolid(name, size, size, 0, 0, tagQKRECT{0, 0, size - 1, size - 1}, 1, false);
        int type = AddType(name, parent);
        Object_Get(type)->m_spriteIndex = sprite;
        if (solid) Object_Get(type)->m_flags |= OBJECT_FLAG_SOLID;
        return type;
    }

    double Ask(CInstance* self, const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        return GameTest::RealAs(self, nullptr, name, args);
    }
};
