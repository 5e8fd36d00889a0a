#pragma once
// The world of the built-in variable tests: the instance world (built-in
// table, object table, current room) plus reads and writes by variable name
// through the variable access of compiled code, handlers that count the
// events a write raises, and the reset of the run-wide state the global
// variables touch.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Object/instance_test_support.h"

// An owned value for a write: a real or a new string, released at the end.
struct WriteValue {
    RValue v;
    WriteValue(double d) : v(RValue_MakeReal(d)) {}
    WriteValue(int i) : v(RValue_MakeReal(i)) {}
    WriteValue(const char* text) : v(RValue_MakeUndefined()) { RValue_SetString(&v, text); }
    WriteValue(const RValue& value) : v(RValue_MakeUndefined()) { RValue_Copy(&v, &value); }
    ~WriteValue() { RValue_Release(&v); }
    WriteValue(const WriteValue&) = delete;
    WriteValue& operator=(const WriteValue&) = delete;
};

// Event handlers the tests attach: each call is recorded.
struct EventHit {
    CInstance* self;
    int type;
    int number;
};
inline std::vector<EventHit> g_EventHits;

inline void RecordEventHit(CInstance* self, CInstance*)
{
    g_EventHits.push_back({self, Current_Event_Type, Current_Event_Number});
}
inline const CompiledCodeEntry g_BuiltinVariablesCode[1] = {COMPILED_EVENT("qvl_record_hit", RecordEventHit)};
inline LinkNameRecord* const g_BuiltinVariablesNoNames[] = {nullptr};
inline StackTraceNode* g_BuiltinVariablesHead = nullptr;
inline void BuiltinVariablesFill(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    d->codeCount = 1;
    d->codeTable = g_BuiltinVariablesCode;
    d->variableNames = g_BuiltinVariablesNoNames;
    d->functionNames = g_BuiltinVariablesNoNames;
    d->stackTraceHead = &g_BuiltinVariablesHead;
}

class BuiltinVariablesWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_EventHits.clear();
        Code_Link_SetProvider(BuiltinVariablesFill);
        ASSERT_NE(Code_Link_Load(), nullptr);
        ResetRunState();
        for (RValue& a : m_args) a = RValue_MakeUndefined();
    }
    void TearDown() override
    {
        for (RValue& a : m_args) RValue_Release(&a);
        g_pCurrentArguments = nullptr;
        g_CurrentArgumentCount = 0;
        ResetRunState();
        InstanceWorld::TearDown();
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
    }

    // The run-wide values the global variables read and write, at their
    // start values.
    static void ResetRunState()
    {
        g_TransitionKind = 0;
        g_Score = 0;
        g_Lives = -1;
        g_Health = 100.0;
        g_ShowScore = true;
        g_ShowLives = g_ShowHealth = false;
        g_ScoreDisplayChosen = false;
        Run_FreeCaptions();
        g_CursorSprite = -1;
        g_Fps = 0;
        g_FpsReal = 0.0f;
        g_StepDeltaTime = 0;
        g_FrameTiming = false;
        GameTimer_Init(&g_FrameTimer, 0.0);
        g_AsyncLoad = -1;
        g_ActionRelative = false;
        g_ErrorOccurred = false;
        if (g_pLastError) RefString_Release(g_pLastError);
        g_pLastError = nullptr;
        IO_Clear();
        IO_MouseState = IOMouseState{};
        g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
        g_CurrentViewIndex = 0;
        Current_Event_Type = Current_Event_Number = Current_Event_Object = Current_Event_Action = 0;
    }

public:
    static int Id(const char* name)
    {
        int id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Variable_SetValue / Variable_GetValue by name.
    static bool Set(CInstance* inst, const char* name, const WriteValue& value, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue v;
        RValue_Copy(&v, &value.v);
        bool result = Variable_SetValue(inst, Id(name), index, &v);
        RValue_Release(&v);
        return result;
    }
    // The value read (undefined when the read fails); release it.
    static RValue Get(CInstance* inst, const char* name, int32_t index = ARRAY_INDEX_NONE, bool* ok = nullptr)
    {
        RValue out = RValue_MakeUndefined();
        bool result = Variable_GetValue(inst, Id(name), index, &out);
        if (ok) *ok = result;
        return out;
    }
    // A read that must succeed with a real.
    static double Real(CInstance* inst, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        bool ok = false;
        RValue out = Get(inst, name, index, &ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(RValue_Kind(out), VALUE_REAL) << name;
        double d = RValue_Kind(out) == VALUE_REAL ? out.val : std::nan("");
        RValue_Release(&out);
        return d;
    }
    // A read that must succeed with a string.
    static std::string Text(CInstance* inst, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        bool ok = false;
        RValue out = Get(inst, name, index, &ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(RValue_Kind(out), VALUE_STRING) << name;
        std::string text = RValue_Kind(out) == VALUE_STRING && out.pRefString && out.pRefString->m_pString
                               ? out.pRefString->m_pString
                               : "<not a string>";
        RValue_Release(&out);
        return text;
    }
    // A variable that refuses writes: the write gives false and the read is
    // the same before and after.
    static void ExpectReadOnly(CInstance* inst, const char* name)
    {
        RValue before = Get(inst, name);
        EXPECT_FALSE(Set(inst, name, 123.0)) << name << " is read-only";
        RValue after = Get(inst, name);
        EXPECT_EQ(RValue_Kind(before), RValue_Kind(after)) << name;
        if (RValue_Kind(before) == VALUE_REAL && RValue_Kind(after) == VALUE_REAL) {
            EXPECT_EQ(before.val, after.val) << name;
        }
        RValue_Release(&before);
        RValue_Release(&after);
    }
    // Global variables are read without an instance.
    static bool SetG(const char* name, const WriteValue& value, int32_t index = ARRAY_INDEX_NONE)
    {
        return Set(nullptr, name, value, index);
    }
    static double RealG(const char* name, int32_t index = ARRAY_INDEX_NONE) { return Real(nullptr, name, index); }
    static std::string TextG(const char* name, int32_t index = ARRAY_INDEX_NONE) { return Text(nullptr, name, index); }

protected:
    // A handler on the object type for (type, subtype) that records its calls.
    static void OnEvent(int object, int type, int subtype)
    {
        ObjectEventTable& table = Object_Get(object)->m_events[type];
        if (subtype >= table.count) {
            table.events = static_cast<CEvent**>(MemoryManager::Resize(
                reinterpret_cast<void**>(&table.events), size_t(subtype + 1) * sizeof(CEvent*), __FILE__, __LINE__));
            for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
            table.count = subtype + 1;
        }
        if (!table.events[subtype]) table.events[subtype] = new CEvent();
        table.events[subtype]->Init(0);
    }

    // The arguments the argument variables see: count values 0, 10, 20, ...
    void SetArguments(int count)
    {
        for (int i = 0; i < 20; ++i) RValue_SetReal(&m_args[i], i * 10.0);
        m_argCount = count;
        g_pCurrentArguments = m_args;
        g_CurrentArgumentCount = count;
    }

    RValue m_args[20];
    int m_argCount = 0;
};
