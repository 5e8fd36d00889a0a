#pragma once
// The layer that lets compiled game code read like the scripts it stands for.
//
// Every compiled event, timeline moment and creation code starts with
//
//     void qvl_Object_obj_fade_black_Create_0(CInstance* self, CInstance* other)
//     {
//         GAME_CODE(g);                             // frame, self and other
//         g.Line(2);
//         g.SetBuiltin(GameVar::image_alpha, 0);   // a built-in variable of self
//         g.Self(GameVar::target) = 0;             // a game variable of self
//         if (Game_Truth(g.Global(GameVar::gConsole))) ...
//         for (CInstance* node : g.With(GameObj::obj_PARENT_selectNode)) {  // with (obj_PARENT_selectNode)
//             g.Self(GameVar::stat1) = g.Global(GameVar::LvlDATA).Read(g.Self(GameVar::packN).Int(), 0);
//         }
//     }
//
// and every script with GAME_SCRIPT(g), which adds the arguments and the
// result.  What the code does:
//
// - its stack-trace frame (CGameFrame): linked in front of the game's head on
//   entry and unlinked on every exit, so that an error report lists one
//   "called from" line per running compiled function;
// - game variables by their link record (GameVar::name): Self, Other and
//   Global give the value cell itself (read, assigned, incremented or indexed
//   in place); Var and SetVar reach another target: an object index (a read
//   takes its first instance, a write sets every one, descendants included),
//   an instance id, all (-3), self (-1), other (-2) or global (-5);
// - built-in variables by their record (their built-in index): Builtin and
//   SetBuiltin on self, BuiltinOf and SetBuiltinOf on another target;
// - array elements at row x 32000 + column: Read (no element is made) and
//   Write (the array is made, copied or grown as needed);
// - numbers compared within the runtime's epsilon (1e-10), values with
//   CompareValues, a value true above 0.5 (Game_Equal ... Game_Truth);
// - with-blocks as loops (With), self and other restored at the loop's end
//   however it ends;
// - built-in functions by their record (Call), scripts as plain calls
//   (Script); a script that assigns to its arguments copies them first
//   (CopyArguments).
//
// Values the code keeps are CValue (released when they go); cells are CCell
// (a view of a value that lives elsewhere).

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/RValue_Operators.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"

// The game's stack-trace head: the innermost running compiled function.  The
// link descriptor hands its address to the runner (word 8).
extern StackTraceNode* g_GameStackTraceHead;

class CCell;
class CValue;

// --- Cold paths (Game_Support.cpp) ------------------------------------------------------------

// Reports that a record names no game variable (a built-in, or a name the
// runner has not resolved) and gives a scratch cell, so that a game that goes
// on after the error writes nowhere that matters.
RValue* Game_NotGameVariable(const LinkNameRecord& var);
// Reports a variable access on a missing instance (self or other).
RValue* Game_NoInstance(const LinkNameRecord& var);
// The number an instance target stands for: a value truncated to an int32.
int32_t Game_Target(const RValue& v);
// An undefined scratch value for an argument the caller did not give.
RValue* Game_MissingArgument();

// --- Values --------------------------------------------------------------------------------------

// A value the game code owns: released when it goes out of scope.  Copies are
// counted copies (strings and arrays shared); a temporary RValue (the result
// of a value operator) is taken over, an lvalue RValue is copied.
class CValue {
public:
    CValue() { m_v = RValue_MakeUndefined(); }
    CValue(double d) { m_v = RValue_MakeReal(d); }
    CValue(int i) { m_v = RValue_MakeReal(double(i)); }
    CValue(int64_t i) { m_v = RValue_MakeReal(double(i)); }
    CValue(bool b) { m_v = RValue_MakeReal(b ? 1.0 : 0.0); }
    CValue(const char* text)
    {
        m_v = RValue_MakeUndefined();
        RValue_InitString(&m_v, text);
    }
    CValue(const RValue& v) { RValue_Copy(&m_v, &v); }
    CValue(RValue&& v) { RValue_Move(&m_v, &v); }
    inline CValue(const CCell& c);
    CValue(const CValue& v) { RValue_Copy(&m_v, &v.m_v); }
    CValue(CValue&& v) noexcept { RValue_Move(&m_v, &v.m_v); }
    ~CValue() { RValue_Release(&m_v); }

    CValue& operator=(const CValue& v)
    {
        RValue_Assign(&m_v, &v.m_v);
        return *this;
    }
    CValue& operator=(CValue&& v) noexcept
    {
        if (this != &v) {
            RValue_Release(&m_v);
            RValue_Move(&m_v, &v.m_v);
        }
        return *this;
    }

    RValue* Get() { return &m_v; }
    const RValue* Get() const { return &m_v; }
    operator const RValue&() const { return m_v; }
    double Real() const { return RValue_ToReal(&m_v); }
    int32_t Int() const { return RValue_ToInt32(&m_v); }
    bool Truth() const { return RValue_ToReal(&m_v) > 0.5; }
    bool IsString() const { return RValue_Kind(m_v) == VALUE_STRING; }
    bool IsUndefined() const { return RValue_Kind(m_v) == VALUE_UNDEFINED; }
    // The text of a string value ("" for no text or another kind).
    const char* Text() const
    {
        return RValue_Kind(m_v) == VALUE_STRING && m_v.pRefString && m_v.pRefString->m_pString
                   ? m_v.pRefString->m_pString
                   : "";
    }
    // Element [index] (row 0) or [row, column] for reading.
    const RValue& Read(int32_t index) const { return *RValue_ArrayElement(const_cast<RValue*>(&m_v), index); }
    const RValue& Read(int32_t row, int32_t column) const { return Read(ArrayIndex_Pack(row, column)); }

private:
    RValue m_v;
};

// --- Cells ---------------------------------------------------------------------------------------

// A value cell that lives elsewhere: a variable slot or an array element.
// Copying a cell copies the view; assigning to a cell assigns the value.
class CCell {
public:
    explicit CCell(RValue* v) : m_v(v) {}
    CCell(const CCell&) = default;

    RValue* Get() const { return m_v; }
    operator const RValue&() const { return *m_v; }
    double Real() const { return RValue_ToReal(m_v); }
    int32_t Int() const { return RValue_ToInt32(m_v); }
    bool Truth() const { return RValue_ToReal(m_v) > 0.5; }
    // The text of a string value ("" for no text or another kind).
    const char* Text() const { return TextOf(*m_v); }
    // False for a variable never written (the runtime's unset value).
    bool IsSet() const { return RValue_Kind(*m_v) != VALUE_UNSET; }

    CCell& operator=(const CCell& c)
    {
        RValue_Assign(m_v, c.m_v);
        return *this;
    }
    CCell& operator=(const RValue& v)
    {
        RValue_Assign(m_v, &v);
        return *this;
    }
    CCell& operator=(const CValue& v) { return *this = *v.Get(); }
    CCell& operator=(double d)
    {
        RValue_SetReal(m_v, d);
        return *this;
    }
    CCell& operator=(int i) { return *this = double(i); }
    CCell& operator=(bool b) { return *this = b ? 1.0 : 0.0; }
    CCell& operator=(const char* text)
    {
        RValue_SetString(m_v, text);
        return *this;
    }
    CCell& operator+=(double d)
    {
        *m_v += d;
        return *this;
    }
    CCell& operator+=(const RValue& v)
    {
        *m_v += v;
        return *this;
    }
    CCell& operator+=(const char* text)
    {
        *m_v += text;
        return *this;
    }
    CCell& operator-=(double d)
    {
        RValue r = RValue_MakeReal(d);
        *m_v -= r;
        return *this;
    }
    CCell& operator-=(const RValue& v)
    {
        *m_v -= v;
        return *this;
    }
    CCell& operator*=(double d)
    {
        RValue r = RValue_MakeReal(d);
        *m_v *= r;
        return *this;
    }
    CCell& operator*=(const RValue& v)
    {
        *m_v *= v;
        return *this;
    }
    CCell& operator/=(double d)
    {
        RValue r = RValue_MakeReal(d);
        *m_v /= r;
        return *this;
    }
    CCell& operator/=(const RValue& v)
    {
        *m_v /= v;
        return *this;
    }
    CCell& operator++()
    {
        ++*m_v;
        return *this;
    }
    CCell& operator--()
    {
        --*m_v;
        return *this;
    }

    // Element [index] (row 0) or [row, column] for reading: nothing is made;
    // an index outside the array is reported and reads as 0.
    const RValue& Read(int32_t index) const { return *RValue_ArrayElement(m_v, index); }
    const RValue& Read(int32_t row, int32_t column) const { return Read(ArrayIndex_Pack(row, column)); }
    // The element for writing: a value that is no array becomes one, a
    // shared array is copied first, rows and columns grow as needed.
    CCell Write(int32_t index) const { return CCell(RValue_ArrayElementForWrite(m_v, index)); }
    CCell Write(int32_t row, int32_t column) const { return Write(ArrayIndex_Pack(row, column)); }

private:
    static const char* TextOf(const RValue& v)
    {
        return RValue_Kind(v) == VALUE_STRING && v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString
                                                                                          : "";
    }
    RValue* m_v;
};

inline CValue::CValue(const CCell& c) { RValue_Copy(&m_v, c.Get()); }

// --- Comparisons ---------------------------------------------------------------------------------
// Numbers within the runtime's epsilon (1e-10 unless math_set_epsilon
// changed it): a = b when |a - b| <= epsilon, a > b when a - b > epsilon.
// Values compare with CompareValues at that epsilon: reals (and bools) by
// their difference, strings by their bytes, values of different kinds are
// unequal.

inline bool Game_Equal(double a, double b) { return Compare_RealDifference(a - b, COMPARE_EQ); }
inline bool Game_NotEqual(double a, double b) { return Compare_RealDifference(a - b, COMPARE_NE); }
inline bool Game_Less(double a, double b) { return Compare_RealDifference(a - b, COMPARE_LT); }
inline bool Game_LessEqual(double a, double b) { return Compare_RealDifference(a - b, COMPARE_LE); }
inline bool Game_Greater(double a, double b) { return Compare_RealDifference(a - b, COMPARE_GT); }
inline bool Game_GreaterEqual(double a, double b) { return Compare_RealDifference(a - b, COMPARE_GE); }

// Three-way comparison of two values: negative, zero (equal) or positive.
int Game_Compare(const RValue& a, const RValue& b);
inline bool Game_Equal(const RValue& a, const RValue& b) { return Game_Compare(a, b) == 0; }
inline bool Game_NotEqual(const RValue& a, const RValue& b) { return Game_Compare(a, b) != 0; }
inline bool Game_Less(const RValue& a, const RValue& b) { return Game_Compare(a, b) < 0; }
inline bool Game_LessEqual(const RValue& a, const RValue& b) { return Game_Compare(a, b) <= 0; }
inline bool Game_Greater(const RValue& a, const RValue& b) { return Game_Compare(a, b) > 0; }
inline bool Game_GreaterEqual(const RValue& a, const RValue& b) { return Game_Compare(a, b) >= 0; }
// A value against a number (a real value compares as two numbers do).
inline int Game_Compare(const RValue& a, double b)
{
    RValue r = RValue_MakeReal(b);
    return Game_Compare(a, r);
}
// (Any number type, so that a literal 0 is a number, not a null text.)
template <class N>
concept GameNumber = std::is_arithmetic_v<N>;
inline bool Game_Equal(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) == 0; }
inline bool Game_NotEqual(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) != 0; }
inline bool Game_Less(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) < 0; }
inline bool Game_LessEqual(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) <= 0; }
inline bool Game_Greater(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) > 0; }
inline bool Game_GreaterEqual(const RValue& a, GameNumber auto b) { return Game_Compare(a, double(b)) >= 0; }
// A value against a text (string tests such as a_players[i] == "LOCKED").
inline bool Game_Equal(const RValue& a, const char* text) { return Game_Equal(a, CValue(text)); }
inline bool Game_NotEqual(const RValue& a, const char* text) { return !Game_Equal(a, text); }

// A condition: true above 0.5.
inline bool Game_Truth(double d) { return d > 0.5; }
inline bool Game_Truth(const RValue& v) { return RValue_ToReal(&v) > 0.5; }

// --- Stack-trace frame ----------------------------------------------------------------------------

// Linked in front of the game's stack-trace head for the lifetime of a
// compiled function, unlinked on every exit (return, exception).
class CGameFrame {
public:
    explicit CGameFrame(const char* name) : m_node{g_GameStackTraceHead, name, 1} { g_GameStackTraceHead = &m_node; }
    ~CGameFrame() { g_GameStackTraceHead = m_node.previous; }
    CGameFrame(const CGameFrame&) = delete;
    CGameFrame& operator=(const CGameFrame&) = delete;

    // The source line now running (the report's "(line %d)").
    void Line(int32_t line) { m_node.line = line; }
    const StackTraceNode& Node() const { return m_node; }

private:
    StackTraceNode m_node;
};

// --- With-blocks -----------------------------------------------------------------------------------

// The range of a with-block: the loop variable is the instance visited, which
// is also the code's self while the body runs (other is the instance that
// entered the block).  The block's end restores self and other, also when the
// loop is left early.
class CWithRange {
public:
    CWithRange(CInstance*& self, CInstance*& other, int32_t target) : m_self(self), m_other(other), m_target(target) {}
    ~CWithRange()
    {
        if (m_begun) WithIteratorEnd(&m_it, &m_self, &m_other);
    }
    CWithRange(const CWithRange&) = delete;
    CWithRange& operator=(const CWithRange&) = delete;

    class Iterator {
    public:
        explicit Iterator(CWithRange* range) : m_range(range) {}
        CInstance* operator*() const { return m_range->m_self; }
        Iterator& operator++()
        {
            if (!WithIteratorNext(&m_range->m_it, &m_range->m_self)) m_range = nullptr;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_range != o.m_range; }

    private:
        CWithRange* m_range;
    };

    Iterator begin()
    {
        if (m_begun) return end();  // one pass only
        m_begun = true;
        bool any = WithIteratorBegin(&m_it, &m_self, &m_other, m_target) > 0;
        return Iterator(any ? this : nullptr);
    }
    Iterator end() { return Iterator(nullptr); }

private:
    CInstance*& m_self;
    CInstance*& m_other;
    int32_t m_target;
    bool m_begun = false;
    WithIterator m_it{};
};

// --- The running code ------------------------------------------------------------------------------

class CGameCode : public CGameFrame {
public:
    CGameCode(const char* name, CInstance* selfInstance, CInstance* otherInstance)
        : CGameFrame(name), self(selfInstance), other(otherInstance)
    {
    }

    CInstance* self;
    CInstance* other;

    // --- Game variables (user slots) ---
    CCell Self(const LinkNameRecord& var) const { return Slot(self, var); }
    CCell Other(const LinkNameRecord& var) const { return Slot(other, var); }
    static CCell Global(const LinkNameRecord& var) { return Slot(g_pGlobal, var); }
    // A game variable of an instance known by pointer.
    static CCell Slot(CInstance* instance, const LinkNameRecord& var)
    {
        int32_t slot = var.id - VARIABLE_ID_USER;
        if (slot < 0) [[unlikely]]
            return CCell(Game_NotGameVariable(var));
        if (!instance) [[unlikely]]
            return CCell(Game_NoInstance(var));
        return CCell(instance->GetVarRefDirect(slot));
    }
    // Read through a target: the first instance it names (undefined when
    // there is none, as the runtime reads a missing instance).
    CValue Var(int32_t target, const LinkNameRecord& var) const;
    CValue Var(const RValue& target, const LinkNameRecord& var) const { return Var(Game_Target(target), var); }
    // Write through a target: every instance it names; none, no effect.
    void SetVar(int32_t target, const LinkNameRecord& var, const CValue& value) const;
    void SetVar(const RValue& target, const LinkNameRecord& var, const CValue& value) const
    {
        SetVar(Game_Target(target), var, value);
    }

    // --- Built-in variables (their index) ---
    CValue Builtin(const LinkNameRecord& var, int32_t index = ARRAY_INDEX_NONE) const
    {
        return BuiltinOf(TARGET_SELF, var, index);
    }
    void SetBuiltin(const LinkNameRecord& var, const CValue& value, int32_t index = ARRAY_INDEX_NONE) const
    {
        SetBuiltinOf(TARGET_SELF, var, value, index);
    }
    CValue BuiltinOf(int32_t target, const LinkNameRecord& var, int32_t index = ARRAY_INDEX_NONE) const;
    void SetBuiltinOf(int32_t target, const LinkNameRecord& var, const CValue& value,
                      int32_t index = ARRAY_INDEX_NONE) const;

    // --- With-blocks ---
    CWithRange With(int32_t target) { return CWithRange(self, other, target); }
    CWithRange With(const RValue& target) { return CWithRange(self, other, Game_Target(target)); }

    // --- Calls ---
    // A built-in function by its record, with the arguments as values.
    template <class... A>
    CValue Call(const LinkNameRecord& fn, const A&... args) const
    {
        CValue values[sizeof...(A) + 1] = {CValue(args)...};
        RValue* pointers[sizeof...(A) + 1];
        for (size_t i = 0; i < sizeof...(A); ++i) pointers[i] = values[i].Get();
        CValue result;
        CallBuiltinFunction(self, other, result.Get(), int(sizeof...(A)), fn.id, pointers);
        return result;
    }
    // A script, called directly with self and other; its result (real 0
    // when the script returns nothing).
    template <class... A>
    CValue Script(CompiledScriptFn script, const A&... args) const
    {
        CValue values[sizeof...(A) + 1] = {CValue(args)...};
        RValue* pointers[sizeof...(A) + 1];
        for (size_t i = 0; i < sizeof...(A); ++i) pointers[i] = values[i].Get();
        CValue result(0.0);
        script(self, other, result.Get(), int(sizeof...(A)), pointers);
        return result;
    }
};

// A compiled script: the code with its arguments and its result.
class CGameScript : public CGameCode {
public:
    CGameScript(const char* name, CInstance* selfInstance, CInstance* otherInstance, RValue* result, int argc,
                RValue** args)
        : CGameCode(name, selfInstance, otherInstance), m_result(result), m_argc(argc < 0 ? 0 : argc), m_args(args)
    {
    }

    int ArgumentCount() const { return m_argc; }
    // argumentN (undefined beyond the arguments given).
    CCell Arg(int n) const
    {
        if (n < 0 || n >= m_argc || !m_args[n]) [[unlikely]]
            return CCell(Game_MissingArgument());
        return CCell(m_args[n]);
    }
    // For a script that assigns to its arguments: from here on the
    // arguments are the script's own copies (LocalArguments_Init), released
    // when the script returns (LocalArguments_Free).
    void CopyArguments()
    {
        if (m_copies) return;
        m_copies.emplace(m_argc, m_args);
        m_args = m_copies->record.args;
    }
    // Sets the script's result and gives the result pointer to return.
    RValue* Return(const CValue& value)
    {
        RValue_Assign(m_result, value.Get());
        return m_result;
    }
    // Leaves the caller's result as it is.
    RValue* Return() { return m_result; }

private:
    RValue* m_result;
    int m_argc;
    RValue** m_args;
    std::optional<LocalArgumentsScope> m_copies;
};

// The first statement of every compiled event, timeline moment and creation
// code: the frame (named after the function) with self and other.
#define GAME_CODE(g) CGameCode g(__func__, self, other)
// The first statement of every compiled script.
#define GAME_SCRIPT(g) CGameScript g(__func__, self, other, result, argc, args)
