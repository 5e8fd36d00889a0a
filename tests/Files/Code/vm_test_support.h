#pragma once
// Shared pieces of the bytecode engine tests: stack items as test data, a
// hand-made value stack for calling one handler at a time, and a fixture that
// catches the engine's fatal errors in-process.
//
// Error capture: a game started by another game ends back to the launcher
// instead of exiting, so VMError there records its report (g_pLastError) and
// returns; the handler then stops its run.  Tests read the message from the
// report.  The real exit (status -1) is tested with EXPECT_EXIT separately.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/Object_Base.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "memory_test_support.h"
#include "support/VMAssembler.h"

namespace vmtest {

// --- Stack items as test data ----------------------------------------------

struct Item {
    uint32_t type = VMT_REAL;
    double d = 0;
    float f = 0;
    int64_t i = 0;
    bool str = false;     // a string item or a variable holding a string
    bool absent = false;  // a string without a record
    std::string s;
    RValue v = RValue_MakeUndefined();  // a variable item (its payload for kinds without setters)
    bool array = false;                 // a variable holding a new array with [0] = v.val
};

inline Item R(double d)
{
    Item it;
    it.type = VMT_REAL;
    it.d = d;
    return it;
}
inline Item Fl(float f)
{
    Item it;
    it.type = VMT_FLOAT;
    it.f = f;
    return it;
}
inline Item I(int32_t i)
{
    Item it;
    it.type = VMT_INT32;
    it.i = i;
    return it;
}
inline Item L(int64_t i)
{
    Item it;
    it.type = VMT_INT64;
    it.i = i;
    return it;
}
inline Item B(int32_t word)
{
    Item it;
    it.type = VMT_BOOL;
    it.i = word;
    return it;
}
inline Item S(const char* text)
{
    Item it;
    it.type = VMT_STRING;
    it.str = true;
    if (text)
        it.s = text;
    else
        it.absent = true;
    return it;
}
inline Item T(uint32_t type)  // an item of a type code that has no stack bytes
{
    Item it;
    it.type = type;
    return it;
}
inline Item V(RValue v)
{
    Item it;
    it.type = VMT_VAR;
    it.v = v;
    return it;
}
inline Item VR(double d) { return V(RValue_MakeReal(d)); }
inline Item VI(int32_t i) { return V(RValue_MakeInt32(i)); }
inline Item VL(int64_t i) { return V(RValue_MakeInt64(i)); }
inline Item VB(bool b) { return V(RValue_MakeBool(b)); }
inline Item VU() { return V(RValue_MakeUndefined()); }
inline Item VKind(uint32_t kind, int64_t payload = 0)
{
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return V(v);
}
inline Item VS(const char* text)
{
    Item it = S(text);
    it.type = VMT_VAR;
    return it;
}
inline Item VArray(double first)
{
    Item it;
    it.type = VMT_VAR;
    it.array = true;
    it.d = first;
    return it;
}

// The same number as a variable of the matching kind (R, I, L items).
inline Item AsVar(const Item& it)
{
    switch (it.type) {
    case VMT_REAL:
        return VR(it.d);
    case VMT_INT32:
        return VI(int32_t(it.i));
    case VMT_INT64:
        return VL(it.i);
    case VMT_STRING:
        return it.absent ? VS(nullptr) : VS(it.s.c_str());
    default:
        return it;
    }
}

inline RefString* MakeRefString(const std::string& s)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, s.c_str());
    return v.pRefString;  // the value's reference moves to the caller
}

// --- A value stack for calling handlers directly -----------------------------

class HandlerStack {
public:
    HandlerStack()
    {
        m_run.pStack = m_block;
        m_run.stackSize = sizeof m_block;
        m_run.pFrame = m_block + sizeof m_block;
        m_run.pInitialFrame = m_run.pFrame;
        sp = VM_ItemsBase(&m_run);
    }
    ~HandlerStack() { Clear(); }
    HandlerStack(const HandlerStack&) = delete;
    HandlerStack& operator=(const HandlerStack&) = delete;

    void Push(const Item& it)
    {
        switch (it.type) {
        case VMT_REAL:
            sp -= 8;
            memcpy(sp, &it.d, 8);
            break;
        case VMT_FLOAT: {
            uint64_t slot = 0;
            memcpy(&slot, &it.f, 4);
            sp -= 8;
            memcpy(sp, &slot, 8);
            break;
        }
        case VMT_INT32:
        case VMT_BOOL: {
            uint64_t slot = uint32_t(int32_t(it.i));
            sp -= 8;
            memcpy(sp, &slot, 8);
            break;
        }
        case VMT_INT64:
            sp -= 8;
            memcpy(sp, &it.i, 8);
            break;
        case VMT_STRING: {
            RefString* s = it.absent ? nullptr : MakeRefString(it.s);
            sp -= 8;
            memcpy(sp, &s, 8);
            break;
        }
        case VMT_VAR: {
            sp -= 16;
            RValue* v = reinterpret_cast<RValue*>(sp);
            if (it.array) {
                *v = RValue_MakeUndefined();
                RValue element = RValue_MakeReal(it.d);
                RValue_SetWithIndex(v, &element, 0);
                if (v->pRefArray->m_pOwner == v) v->pRefArray->m_pOwner = nullptr;
            } else if (it.str) {
                v->flags = 0;
                v->kind = VALUE_STRING;
                v->pRefString = it.absent ? nullptr : MakeRefString(it.s);
            } else {
                *v = it.v;
            }
            break;
        }
        default:
            break;  // no stack bytes
        }
    }

    // Calls the handler with the top items; returns false when the run stopped.
    bool Call(VMHandler handler, uint32_t op)
    {
        sp = handler(op, sp, nullptr, &m_run);
        return !m_run.stopped;
    }

    size_t Depth() const { return size_t(VM_ItemsBase(&m_run) - sp); }
    double TopReal() const
    {
        double d;
        memcpy(&d, sp, 8);
        return d;
    }
    float TopFloat() const
    {
        float f;
        memcpy(&f, sp, 4);
        return f;
    }
    int32_t TopInt32() const
    {
        int32_t i;
        memcpy(&i, sp, 4);
        return i;
    }
    int64_t TopInt64() const
    {
        int64_t i;
        memcpy(&i, sp, 8);
        return i;
    }
    RefString* TopString() const
    {
        RefString* s;
        memcpy(&s, sp, 8);
        return s;
    }
    RValue* TopValue() { return reinterpret_cast<RValue*>(sp); }

    // Releases what the stack holds, by the types the test says are there.
    void Drop(uint32_t type)
    {
        if (type == VMT_VAR) {
            RValue_Release(TopValue());
            sp += 16;
        } else if (type == VMT_STRING) {
            RefString_Release(TopString());
            sp += 8;
        } else if (type <= VMT_BOOL) {
            sp += 8;
        }
    }
    void Clear() { sp = VM_ItemsBase(&m_run); }

    VMExec& Run() { return m_run; }
    uint8_t* sp;

private:
    alignas(16) uint8_t m_block[4096];
    VMExec m_run{};
};

inline uint32_t Word(uint32_t opcode, uint32_t t1, uint32_t t2, uint32_t low16 = 0)
{
    return (opcode << 24) | (t2 << 20) | (t1 << 16) | (low16 & 0xFFFF);
}
// A two-operand word: t2 is the left (lower) item, t1 the right (top) one.
inline uint32_t Binary(uint32_t opcode, const Item& left, const Item& right, uint32_t low16 = 0)
{
    return Word(opcode, right.type, left.type, low16);
}

inline std::string Describe(const Item& it)
{
    char buf[96];
    switch (it.type) {
    case VMT_REAL:
        snprintf(buf, sizeof buf, "real %g", it.d);
        break;
    case VMT_FLOAT:
        snprintf(buf, sizeof buf, "float %g", double(it.f));
        break;
    case VMT_INT32:
        snprintf(buf, sizeof buf, "int32 %lld", static_cast<long long>(it.i));
        break;
    case VMT_INT64:
        snprintf(buf, sizeof buf, "int64 %lld", static_cast<long long>(it.i));
        break;
    case VMT_BOOL:
        snprintf(buf, sizeof buf, "bool %lld", static_cast<long long>(it.i));
        break;
    case VMT_STRING:
        snprintf(buf, sizeof buf, "string %s", it.absent ? "(absent)" : ("\"" + it.s + "\"").c_str());
        break;
    case VMT_VAR:
        if (it.array)
            snprintf(buf, sizeof buf, "var array");
        else if (it.str)
            snprintf(buf, sizeof buf, "var string %s", it.absent ? "(absent)" : it.s.c_str());
        else
            snprintf(buf, sizeof buf, "var kind %u (%g / %lld)", it.v.kind & KIND_MASK, it.v.val,
                     static_cast<long long>(it.v.v64));
        break;
    default:
        snprintf(buf, sizeof buf, "type %u", it.type);
        break;
    }
    return buf;
}

// The message of the last fatal error report ("" when none), and the report
// state reset for the next one.
inline std::string TakeVMError()
{
    std::string message;
    if (g_ErrorEnding && g_pLastError && g_pLastError->m_pString) {
        std::string report = g_pLastError->m_pString;
        size_t start = report.find(":\n\n\n");
        if (start != std::string::npos) {
            start += 4;
            size_t end = report.find("\n", start);
            // Messages that end in a line break keep it.
            while (end != std::string::npos && end + 1 < report.size() && report[end + 1] == '\n') ++end;
            message = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
    }
    g_ErrorEnding = false;
    New_Room = ROOM_CHANGE_NONE;
    return message;
}


// --- Fixture ---------------------------------------------------------------

class VMTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ShowErrors = false;
        g_ErrorsAbort = false;
        g_ErrorSilent = false;
        g_RunFailed = false;
        g_ErrorEnding = false;
        g_LaunchedByGame = true;  // errors return (see above)
        g_ObjectMode = false;
        New_Room = ROOM_CHANGE_NONE;
        // The error kinds of the object model, so that a script exception
        // that nothing catches is reported with its kind and message.
        if (!g_JSBuiltins.typeErrorPrototype) JS_Error_InitKinds();
    }
    void TearDown() override
    {
        g_LaunchedByGame = false;
        g_ErrorEnding = false;
        g_ErrorSilent = false;
        JS_ClearPendingThrow();
        VMAsm_ClearScripts();
        VMAsm_ClearStrings();
    }

    std::string TakeError() { return TakeVMError(); }

    // Assembles and runs; the result value receives the top value.
    RValue Run(const std::string& source, bool* ok = nullptr)
    {
        std::string error;
        auto program = VMAsm_Assemble(source, &error);
        EXPECT_TRUE(program) << error;
        RValue result = RValue_MakeUndefined();
        if (!program) return result;
        bool ran = program->Run(&result);
        if (ok) *ok = ran;
        return result;
    }

    // Keeps the console lines of expected errors out of the test log (GoogleTest
    // writes its own failures to standard output too, so only around a call).
    struct Quiet {
        Quiet() { testing::internal::CaptureStdout(); }
        ~Quiet() { testing::internal::GetCapturedStdout(); }
    };

    // Runs a program once, which settles what a first run keeps for good (the
    // prepared code, the last error's report), then `times` more between two
    // snapshots of the memory manager's blocks.
    struct Repeated {
        std::string firstError;  // the report of the first run ("" for none)
        bool sameErrors = true;  // every later run ended with the same report
        RValue result = RValue_MakeReal(-1);  // the last run's result (released here when counted)
        MemorySnapshot before, after;
    };
    // The script objects a run makes (the error object of a throw) are
    // garbage once it ends: they are freed after each run, as the collector
    // of script objects would.
    static std::vector<QKObjectBase*> LiveObjects()
    {
        std::vector<QKObjectBase*> live;
        for (int32_t i = 0; i < ObjectTable_Capacity(); ++i)
            if (QKObjectBase* o = ObjectTable_Get(i)) live.push_back(o);
        return live;
    }
    static void RunAndCollect(const VMProgram& program, RValue* result)
    {
        std::vector<QKObjectBase*> before = LiveObjects();
        program.Run(result);
        for (QKObjectBase* o : LiveObjects())
            if (std::find(before.begin(), before.end(), o) == before.end()) QKObjectBase::Free(o);
    }
    Repeated RunRepeatedly(const VMProgram& program, int times)
    {
        Repeated r;
        Quiet quiet;
        RunAndCollect(program, &r.result);
        r.firstError = TakeError();
        RValue_Release(&r.result);
        r.before = TakeMemorySnapshot();
        for (int i = 0; i < times; ++i) {
            RValue_Release(&r.result);
            r.result = RValue_MakeReal(-1);
            RunAndCollect(program, &r.result);
            r.sameErrors = r.sameErrors && TakeError() == r.firstError;
        }
        // The last result is counted as given back.
        RValue last = r.result;
        RValue_Release(&r.result);
        r.after = TakeMemorySnapshot();
        r.result = RValue_IsReleasable(last) ? RValue_MakeUndefined() : last;
        return r;
    }
};

// --- Handler rows ----------------------------------------------------------

struct Result {
    uint32_t type;  // VMT_REAL, VMT_INT32, VMT_INT64 or VMT_STRING
    double d = 0;
    int64_t i = 0;
    const char* s = nullptr;
};
inline Result RR(double d) { return {VMT_REAL, d, 0, nullptr}; }
inline Result RI(int64_t i) { return {VMT_INT32, 0, i, nullptr}; }
inline Result RL(int64_t i) { return {VMT_INT64, 0, i, nullptr}; }
inline Result RS(const char* s) { return {VMT_STRING, 0, 0, s}; }

struct Row {
    uint32_t opcode;
    Item left, right;
    Result expect;
};

inline VMHandler HandlerOf(uint32_t opcode) { return g_VMHandlers[opcode]; }
inline const char* NameOf(uint32_t opcode)
{
    static const char* names[] = {"mul", "div", "rem", "mod", "add", "sub", "and", "or", "xor", "neg", "not", "shl", "shr", "set"};
    return opcode >= VMOP_MUL && opcode <= VMOP_SET ? names[opcode - VMOP_MUL] : "?";
}

// Checks the top of the stack against the expected result: a variable of the
// result's kind when `var`, otherwise an item of the result's type.
inline void ExpectResult(HandlerStack& st, const Result& e, bool var, const std::string& what)
{
    SCOPED_TRACE(what);
    if (var) {
        ASSERT_EQ(st.Depth(), 16u);
        RValue* v = st.TopValue();
        switch (e.type) {
        case VMT_REAL:
            EXPECT_EQ(v->kind, uint32_t(VALUE_REAL));
            EXPECT_DOUBLE_EQ(v->val, e.d);
            break;
        case VMT_INT32:
            EXPECT_EQ(v->kind, uint32_t(VALUE_INT32));
            EXPECT_EQ(v->v32, e.i);
            break;
        case VMT_INT64:
            EXPECT_EQ(v->kind, uint32_t(VALUE_INT64));
            EXPECT_EQ(v->v64, e.i);
            break;
        default:
            ASSERT_EQ(v->kind, uint32_t(VALUE_STRING));
            ASSERT_TRUE(v->pRefString);
            EXPECT_STREQ(v->pRefString->m_pString, e.s);
            EXPECT_EQ(v->pRefString->m_refCount, 1);
            EXPECT_EQ(v->pRefString->m_size, int32_t(strlen(e.s)));
            break;
        }
        st.Drop(VMT_VAR);
        return;
    }
    ASSERT_EQ(st.Depth(), 8u);
    switch (e.type) {
    case VMT_REAL:
        EXPECT_DOUBLE_EQ(st.TopReal(), e.d);
        break;
    case VMT_INT32:
        EXPECT_EQ(st.TopInt32(), e.i);
        break;
    case VMT_INT64:
        EXPECT_EQ(st.TopInt64(), e.i);
        break;
    default: {
        RefString* s = st.TopString();
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->m_pString, e.s);
        EXPECT_EQ(s->m_refCount, 1);
        EXPECT_EQ(s->m_size, int32_t(strlen(e.s)));
        break;
    }
    }
    st.Drop(e.type == VMT_STRING ? VMT_STRING : VMT_REAL);
}

class VMHandlers : public VMTest {
protected:
    // Runs the row with items, then with each operand (and both) as variables.
    void RunRow(const Row& row)
    {
        for (int form = 0; form < 4; ++form) {
            Item l = (form & 1) ? AsVar(row.left) : row.left;
            Item r = (form & 2) ? AsVar(row.right) : row.right;
            std::string what = std::string(NameOf(row.opcode)) + " " + Describe(l) + ", " + Describe(r);
            HandlerStack st;
            st.Push(l);
            st.Push(r);
            ASSERT_TRUE(st.Call(HandlerOf(row.opcode), Binary(row.opcode, l, r))) << what << ": " << TakeError();
            ExpectResult(st, row.expect, form != 0, what);
        }
    }
    // The message the pair reports; the stack is left empty.
    std::string ErrorOf(uint32_t opcode, const Item& l, const Item& r, uint32_t low16 = 0)
    {
        HandlerStack st;
        st.Push(l);
        st.Push(r);
        bool ok;
        {
            Quiet quiet;
            ok = st.Call(HandlerOf(opcode), Binary(opcode, l, r, low16));
        }
        EXPECT_FALSE(ok) << NameOf(opcode) << " " << Describe(l) << ", " << Describe(r) << " did not fail";
        EXPECT_EQ(st.Depth(), 0u) << "both operands are removed";
        return TakeError();
    }
};

}  // namespace vmtest
