// Watching the built-ins that compiled game code calls: a CallSpy puts a
// recorder in place of the named built-ins (after the runner registered
// them), notes every call with its arguments, passes it on to the real
// routine unless told not to, and can give a fixed result instead.  The real
// routines come back when the spy goes.  One spy at a time.
//
//     GameCalls::CallSpy spy({"draw_vertex", "draw_primitive_begin"}, GameCalls::kRecordOnly);
//     ... run game code ...
//     EXPECT_EQ(spy.Count("draw_vertex"), 19);
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"

namespace GameCalls {

// One argument as the built-in received it: a text, or a number (a pointer,
// such as a texture value, as its address, so that two of them compare).
struct Value {
    bool isText = false;
    double real = 0;
    std::string text;
};

struct Record {
    std::string name;
    std::vector<Value> args;
    double Real(size_t i) const { return i < args.size() ? args[i].real : -999999; }
    std::string Text(size_t i) const { return i < args.size() ? args[i].text : "<missing>"; }
};

enum Mode { kForward, kRecordOnly };

class CallSpy {
public:
    CallSpy(std::initializer_list<const char*> names, Mode mode = kForward) : m_mode(mode)
    {
        Active() = this;
        for (const char* name : names) {
            int id = -1;
            if (!Code_Function_Find(name, &id)) continue;
            const char* n = nullptr;
            BuiltinRoutine routine = nullptr;
            int argc = 0;
            Code_Function_GetEntry(id, &n, &routine, &argc);
            m_originals[name] = routine;
            Code_Function_Replace(name, &CallSpy::Routine);
        }
    }
    ~CallSpy()
    {
        for (const auto& [name, routine] : m_originals) Code_Function_Replace(name.c_str(), routine);
        Active() = nullptr;
    }
    CallSpy(const CallSpy&) = delete;
    CallSpy& operator=(const CallSpy&) = delete;

    // The built-in gives this number instead of calling the real routine.
    void Returns(const std::string& name, double value) { m_results[name] = value; }
    // Every call noted, in order.
    const std::vector<Record>& Calls() const { return m_calls; }
    std::vector<Record> CallsOf(const std::string& name) const
    {
        std::vector<Record> out;
        for (const Record& r : m_calls)
            if (r.name == name) out.push_back(r);
        return out;
    }
    int Count(const std::string& name) const { return int(CallsOf(name).size()); }
    // The names of the calls, in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const Record& r : m_calls) out.push_back(r.name);
        return out;
    }
    void Clear() { m_calls.clear(); }

private:
    static CallSpy*& Active()
    {
        static CallSpy* active = nullptr;
        return active;
    }
    static void Routine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        CallSpy* spy = Active();
        const std::string name = g_CurrentBuiltinName ? g_CurrentBuiltinName : "";
        Record record{name, {}};
        for (int i = 0; i < argc; ++i) {
            Value v;
            if ((args[i].kind & KIND_MASK) == VALUE_STRING) {
                v.isText = true;
                if (args[i].pRefString && args[i].pRefString->m_pString) v.text = args[i].pRefString->m_pString;
            } else if ((args[i].kind & KIND_MASK) == VALUE_PTR) {
                v.real = double(reinterpret_cast<intptr_t>(args[i].ptr));  // a texture: its address
            } else if ((args[i].kind & KIND_MASK) == VALUE_UNSET) {
                v.real = std::nan("");  // a variable never set: reading it as a number is an error
            } else {
                v.real = RValue_ToReal(&args[i]);
            }
            record.args.push_back(v);
        }
        spy->m_calls.push_back(record);
        if (auto fixed = spy->m_results.find(name); fixed != spy->m_results.end()) {
            RValue_SetReal(result, fixed->second);
            return;
        }
        if (spy->m_mode == kForward) {
            auto original = spy->m_originals.find(name);
            if (original != spy->m_originals.end() && original->second)
                original->second(result, self, other, argc, args);
        }
    }

    Mode m_mode;
    std::map<std::string, BuiltinRoutine> m_originals;
    std::map<std::string, double> m_results;
    std::vector<Record> m_calls;
};

}  // namespace GameCalls
