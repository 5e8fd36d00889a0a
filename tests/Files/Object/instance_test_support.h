#pragma once
// A small world for the tests of instances, object types and variable access:
// the built-in variables, the global-variables object, an object table that
// tests fill with Object_Add, and a current room whose instances the fixture
// deletes at the end.  Fatal errors are reported on the console and return
// (the game counts as started by another game), so tests can read them.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"

// An open straight path through the points, added to the path table; its
// index.
inline int32_t AddOpenPath(std::initializer_list<PathPoint> points)
{
    int32_t index = Path_Add();
    CPath* path = Path_Get(index);
    path->SetClosed(false);
    for (const PathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
    return index;
}

class InstanceWorld : public testing::Test {
protected:
    static constexpr int kGlobalSlots = 4;
    static constexpr int kInstanceSlots = 6;

    void SetUp() override
    {
        g_Headless = true;
        g_ShowErrors = false;
        g_LaunchedByGame = true;
        g_ErrorEnding = false;
        g_ErrorSilent = false;
        New_Room = ROOM_CHANGE_NONE;
        Variable_BuiltIn_Init();
        Object_InitTable();
        Variable_Global_SetSlotCounts(kGlobalSlots, kInstanceSlots);
        Variable_Global_ResetSetFlags();
        Room_SetLastInstanceId(100000);
        room = new CRoom();
        SetCurrentRoom(room, 0);
    }

    void TearDown() override
    {
        SetCurrentRoom(nullptr, -1);
        Instance_FreeAll();
        delete room;
        room = nullptr;
        PendingObjectChanges.Free();
        PendingDepthChanges.Free();
        PendingActivations.Free();
        Object_FreeAll();
        Variable_Global_Free();
        Variable_Global_FreeMarks();
        Variable_BuiltIn_FreeAll();
        Code_Variable_Free();
        Sprite_Clear();
        Path_Clear();
        TimeLine_FreeAll();
        g_InstanceSlotCount = 0;
        g_ObjectMode = false;
        g_RTreeMode = false;
        g_UnsetVariableOption = false;
        g_LaunchedByGame = false;
        g_ErrorEnding = false;
        g_EventNesting = 0;
        New_Room = ROOM_CHANGE_NONE;
    }

    // A new object type (index = the count so far) with a name and a parent.
    int AddType(const char* name, int parent = -1, int depth = 0)
    {
        int index = Object_Add();
        CObjectType* t = Object_Get(index);
        t->SetName(name);
        t->m_depth = depth;
        if (parent >= 0) {
            EXPECT_TRUE(Object_SetParent(index, parent));
        }
        return index;
    }

    CInstance* Make(int objectIndex, float x = 0, float y = 0) { return room->CreateInstance(x, y, objectIndex); }

    // Runs `f` and returns what it printed; a fatal error it raised is
    // forgotten afterwards, so the next one is reported too.
    static std::string Capture(const std::function<void()>& f)
    {
        testing::internal::CaptureStdout();
        f();
        std::string out = testing::internal::GetCapturedStdout();
        g_ErrorEnding = false;
        New_Room = ROOM_CHANGE_NONE;
        return out;
    }

    static RValue Real(double d) { return RValue_MakeReal(d); }

    CRoom* room = nullptr;
};
