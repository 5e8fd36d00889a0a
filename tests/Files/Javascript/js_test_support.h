#pragma once
// A world for the tests of the script object model: the instance world
// (built-in variables, the global-variables object, a room) with object mode
// on, the runtime built-ins registered and the built-in graph built.
//
// A script exception that nothing catches is reported and returns (the game
// counts as started by another game); ThrownText() reads what was thrown and
// clears the state for the next case.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Compare.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Main.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"
#include "Files/Object/instance_test_support.h"

class JSWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_ObjectMode = true;
        int id;
        if (!Code_Function_Find("@@typeof@@", &id)) JS_RegisterRuntimeFunctions();
        JS_InitBuiltinObjects();
        JS_ClearPendingThrow();
    }

    void TearDown() override
    {
        for (RValue& v : m_kept) RValue_Release(&v);
        m_kept.clear();
        JS_ClearPendingThrow();
        Variable_Scope_SetChain(nullptr, 0);
        g_JSBuiltins = {};
        InstanceWorld::TearDown();
    }

    QKObjectBase* Global() { return JS_AsObject(g_pGlobal); }

    // Values that the fixture releases at the end (the reference stays valid).
    RValue& Keep(RValue v)
    {
        m_kept.push_back(v);
        return m_kept.back();
    }
    // A string value (kept: never release it, never Keep it again).
    RValue& Str(const char* text)
    {
        RValue v = RValue_MakeUndefined();
        RValue_SetString(&v, text);
        return Keep(v);
    }
    static RValue Obj(QKObjectBase* o) { return JS_MakeObjectValue(o); }
    static RValue Null()
    {
        RValue v = RValue_MakeUndefined();
        v.kind = VALUE_NULL;
        return v;
    }
    static RValue Unset() { return JS_MakeUnset(); }

    // A property read along the chain with accessors resolved (kept: never
    // release it, never Keep it again).
    RValue& Get(QKObjectBase* o, const char* name)
    {
        RValue v = JS_MakeUnset();
        JS_GetPropertyValue(o, &v, name);
        return Keep(v);
    }
    QKObjectBase* GetObject(QKObjectBase* o, const char* name)
    {
        RValue v = Get(o, name);
        return JS_ObjectOf(&v);
    }
    static std::string Text(const RValue& v)
    {
        const char* t = JS_TextOf(&v);
        return t ? t : "<not a string>";
    }
    // The string conversion of a value.
    std::string ToText(const RValue& v)
    {
        RValue s = RValue_MakeUndefined();
        int code = JS_ToString(&s, &v);
        std::string t = code == JS_CONVERT_OK ? Text(s) : "<failed>";
        RValue_Release(&s);
        return t;
    }

    // What was thrown, as "Kind: message" for an error object and its string
    // form otherwise ("" when nothing is pending); the state is cleared.
    std::string ThrownText()
    {
        std::string text;
        if (JS_ExceptionState.pending) {
            RValue value = JS_ExceptionState.value;
            if (QKObjectBase* e = JS_ObjectOf(&value)) {
                RValue name = Get(e, "name");
                RValue message = Get(e, "message");
                text = Text(name) + ": " + Text(message);
            } else {
                text = ToText(value);
            }
        }
        JS_ClearPendingThrow();
        g_ErrorEnding = false;
        New_Room = ROOM_CHANGE_NONE;
        return text;
    }
    // Runs `f` with the console quiet; the text of what it threw.
    std::string Throws(const std::function<void()>& f)
    {
        testing::internal::CaptureStdout();
        f();
        testing::internal::GetCapturedStdout();
        return ThrownText();
    }
    // A routine's result for the given this object and arguments (kept).
    RValue& CallRoutine(BuiltinRoutine routine, QKObjectBase* self, std::vector<RValue> args = {})
    {
        RValue result = RValue_MakeUndefined();
        routine(&result, JS_AsInstance(self), JS_AsInstance(self), int(args.size()), args.empty() ? nullptr : args.data());
        return Keep(result);
    }
    // A property's function called with `self` as this (kept).
    RValue& CallMethod(QKObjectBase* self, QKObjectBase* holder, const char* name, std::vector<RValue> args = {})
    {
        RValue f = Get(holder, name);
        RValue result = RValue_MakeUndefined();
        JS_CallFunctionValue(self, &result, &f, int(args.size()), args.empty() ? nullptr : args.data());
        return Keep(result);
    }

private:
    std::deque<RValue> m_kept;
};
