#pragma once
// A current room built by hand with every layer built-in registered, and
// short ways to call them: a real result, a one-row array result, the
// console and error text said since the last look.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Room_Layers.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Room/room_test_support.h"

class LayerElementWorld : public RoomWorld {
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        g_LayerMode = true;
        g_LayerTargetRoom = -1;
        Layer_InitPools();
        Code_Function_Free();
        InitLayerFunctions();
    }
    void TearDown() override
    {
        room->FreeActiveList();
        room->FreeDeactivatedList();
        Layer_FreeAll(room);
        Code_Function_Free();
        g_LayerTargetRoom = -1;
        g_LayerTileMask = 0x7FFFFFFFu;
        RoomWorld::TearDown();
    }

    // A layer with a chosen id, as the game data gives them: its id counts
    // among the game data's, so that a layer made at run time never takes
    // it (the run-time counter is never reset, and earlier tests of the
    // process moved it on).
    CLayer* Stored(int32_t id, int32_t depth, const char* name, CRoom* in = nullptr)
    {
        if (id > Layer_GetMaxFileLayerId()) Layer_SetMaxFileLayerId(id);
        CLayer* layer = Layer_PoolTakeLayer();
        layer->m_id = id;
        layer->m_depth = depth;
        layer->m_pName = name;
        Layer_InsertByDepth(in ? in : room, layer);
        return layer;
    }

    static double Real(const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, args);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
        return r.Real();
    }
    // The result's one row ({-12345} when it is no array).
    static std::vector<double> Array(const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, args);
        if (r.Kind() != VALUE_ARRAY) return {-12345};
        EXPECT_EQ(RValue_ArrayRowCount(&r.v), 1) << name << ": one row";
        std::vector<double> out;
        for (int32_t i = 0; i < RValue_ArrayLength(&r.v); ++i) out.push_back(RValue_ArrayElement(&r.v, i)->val);
        return out;
    }
    std::string Log()
    {
        std::string text = console.Text();
        console.Clear();
        return text;
    }

    RunnerTest::ConsoleCapture console;
};
