#pragma once
// Records the calls that compiled game code makes to chosen built-ins: while a
// CallLog lives, each named built-in's routine is replaced by a recorder that
// notes the name and the arguments and then runs the real routine, so that the
// drawing still happens.  Arguments are kept as reals: a pointer (a texture
// value) as its address, so that two textures compare; NaN for any other value
// that is no number.  One log at a time.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"

namespace EffectsTest {

struct CallRecord {
    std::string name;
    std::vector<double> args;
};

class CallLog {
public:
    explicit CallLog(const std::vector<std::string>& names)
    {
        Active() = this;
        for (const std::string& name : names) {
            int id = -1;
            if (!Code_Function_Find(name.c_str(), &id)) continue;
            const char* n = nullptr;
            BuiltinRoutine routine = nullptr;
            int argc = 0;
            Code_Function_GetEntry(id, &n, &routine, &argc);
            m_real[name] = routine;
            Code_Function_Replace(name.c_str(), Record);
        }
    }
    ~CallLog()
    {
        for (const auto& [name, routine] : m_real) Code_Function_Replace(name.c_str(), routine);
        Active() = nullptr;
    }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    std::vector<CallRecord> calls;

    // The calls of one built-in, in order.
    std::vector<CallRecord> Of(const std::string& name) const
    {
        std::vector<CallRecord> out;
        for (const CallRecord& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
    // The names of the calls, in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const CallRecord& c : calls) out.push_back(c.name);
        return out;
    }
    void Clear() { calls.clear(); }

private:
    static CallLog*& Active()
    {
        static CallLog* active = nullptr;
        return active;
    }
    static void Record(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        CallLog* log = Active();
        const std::string name = g_CurrentBuiltinName ? g_CurrentBuiltinName : "";
        if (!log) return;
        CallRecord c{name, {}};
        for (int i = 0; i < argc; ++i) {
            const uint32_t kind = args[i].kind & KIND_MASK;
            const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
            if (number)
                c.args.push_back(RValue_ToReal(&args[i]));
            else if (kind == VALUE_PTR)
                c.args.push_back(double(reinterpret_cast<intptr_t>(args[i].ptr)));
            else
                c.args.push_back(std::nan(""));
        }
        log->calls.push_back(std::move(c));
        auto it = log->m_real.find(name);
        if (it != log->m_real.end() && it->second) it->second(result, self, other, argc, args);
    }

    std::map<std::string, BuiltinRoutine> m_real;
};

}  // namespace EffectsTest
