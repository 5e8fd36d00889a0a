// Array.prototype's methods: the generic ones over "length" and index
// properties, and the store methods over the element store.

#include "Files/Javascript/JS_ArrayMethods.h"
#include "js_test_support.h"

namespace {

// What the recording callback saw, one "element@index" per call, and what it
// answers (a real; NaN: the element itself).
std::vector<std::string> g_calls;
double g_answer = 0;
// Set by every Record call to the object form of the `this` it received. SetUp resets it to null,
// so a test can tell whether a this argument was passed through.
QKObjectBase* g_thisSeen = nullptr;
// The array the Shrink comparator truncates. It must be assigned before sort runs with Shrink,
// because Shrink reads it on each comparison.
QKObjectBase* g_shrink = nullptr;

// Holes are reported as "<hole>" before any conversion, so an unset slot and a slot holding
// undefined read differently. Every other value goes through JS_ToString, and a conversion with no
// text gives "?".
std::string TextOf(const RValue* v)
{
    if (JS_IsUnset(v)) return "<hole>";
    RValue s = RValue_MakeUndefined();
    JS_ToString(&s, v);
    std::string t = JS_TextOf(&s) ? JS_TextOf(&s) : "?";
    // The converted string is released only after its text has been copied into `t`, so the
    // returned std::string does not depend on `s`.
    RValue_Release(&s);
    return t;
}

// Builds one g_calls entry per call by joining the texts of its arguments with "@". For forEach
// over a slot 5 holding 9 this gives "9@5"; a comparator's two arguments give "a@b".
void Record(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    g_thisSeen = JS_AsObject(self);
    std::string call;
    for (int i = 0; i < argc; ++i) {
        // Arguments that are Array objects are left out, so the array an iteration method passes
        // after the element and index never appears in the record.
        if (JS_Kind(&args[i]) == VALUE_OBJECT && JS_ClassIs(JS_ObjectOf(&args[i]), "Array")) continue;
        call += (i ? "@" : "") + TextOf(&args[i]);
    }
    g_calls.push_back(call);
    // With g_answer NaN and at least one argument, the result is a copy of the first argument, the
    // element. Otherwise it is the real g_answer, so 0 acts as false and 1 as true for every, some
    // and filter.
    if (std::isnan(g_answer) && argc > 0)
        RValue_Assign(result, &args[0]);
    else
        RValue_SetReal(result, g_answer);
}

// Callbacks of reduce: the accumulator and the element joined by "+".
void Join2(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // args[0] is the accumulator and args[1] the element. For reduce over a, b, c with no initial
    // value, the calls give "a+b" and then "a+b+c".
    RValue_SetString(result, (TextOf(&args[0]) + "+" + TextOf(&args[1])).c_str());
}
void Difference(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Reads the raw `val` fields, so it is only meaningful for real elements. A negative result
    // puts the first argument earlier, which sorts the array ascending.
    RValue_SetReal(result, args[0].val - args[1].val);
}
// Raises a TypeError from inside a callback, so the tests can check that the error reaches the
// caller with its own message.
void Throw(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("from the callback"); }
// A comparator that empties the array it sorts.
void Shrink(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Each call sets g_shrink's length to 0 through the length setter, which shrinks its store,
    // then answers -1. The sort has to stop without reading the slots that were freed.
    RValue zero = RValue_MakeReal(0);
    JS_Array_SetLength(nullptr, JS_AsInstance(g_shrink), nullptr, 1, &zero);
    RValue_SetReal(result, -1);
}

// SetUp clears the three recording globals, because they would otherwise carry calls, an answer or
// a seen `this` from one test into the next.
class JSArrayMethods : public JSWorld {
protected:
    void SetUp() override
    {
        JSWorld::SetUp();
        g_calls.clear();
        g_answer = 0;
        g_thisSeen = nullptr;
    }
    // An array literal.
    QKObjectBase* Literal(std::vector<RValue> items)
    {
        // The array is built by the runtime's array-literal routine with `items` as its arguments.
        // The object of the kept result is what gets returned.
        RValue a = RValue_MakeUndefined();
        F_JS_NewArray(&a, nullptr, nullptr, int(items.size()), items.data());
        return JS_ObjectOf(&Keep(a));
    }
    QKObjectBase* Reals(std::vector<double> values)
    {
        std::vector<RValue> items;
        // Each double becomes a real value, so Reals({}) gives an empty array.
        for (double d : values) items.push_back(RValue_MakeReal(d));
        return Literal(items);
    }
    // new Array(n): n holes.
    QKObjectBase* Holes(double n) { return JS_ObjectOf(&CallRoutine(JS_Array_Construct, Global(), {RValue_MakeReal(n)})); }
    static QKObjectBase* Fn(BuiltinRoutine r) { return JS_NewNativeFunction(r, 0, false); }
    RValue& Call(QKObjectBase* self, const char* method, std::vector<RValue> args = {})
    {
        // The method is always looked up on Array.prototype, not on `self`. This lets the generic
        // methods run on ordinary objects that have only a "length" and index properties.
        return CallMethod(self, g_JSBuiltins.arrayPrototype, method, args);
    }
    // The elements of an Array as texts (holes as "<hole>").
    static std::vector<std::string> Elements(QKObjectBase* a)
    {
        std::vector<std::string> out;
        // Reads the element store directly, with slot_count as the bound. An object with no store
        // yields an empty list.
        QKObjectBase* store = JS_Array_StoreOf(a);
        for (int i = 0; store && i < store->slot_count; ++i) out.push_back(TextOf(&store->slots[i]));
        return out;
    }
    std::vector<std::string> Elements(const RValue& a) { return Elements(JS_ObjectOf(&a)); }
    using Texts = std::vector<std::string>;
};

TEST_F(JSArrayMethods, JoinToStringAndToLocaleString)
{
    EXPECT_EQ(Text(Call(Holes(3), "join")), "") << "missing elements also drop the separator after them";
    EXPECT_EQ(Text(Call(Reals({1, 2, 3}), "join")), "1,2,3");
    // An explicit undefined separator is used as the text "undefined", unlike calling with no
    // separator, which joins with a comma.
    EXPECT_EQ(Text(Call(Reals({1, 2, 3}), "join", {RValue_MakeUndefined()})), "1undefined2undefined3");
    EXPECT_EQ(Text(Call(Reals({1, 2}), "join", {Str(" - ")})), "1 - 2");
    // Undefined and null elements each contribute an empty text, so three elements give "--1".
    EXPECT_EQ(Text(Call(Literal({RValue_MakeUndefined(), Null(), RValue_MakeReal(1)}), "join", {Str("-")})), "--1");
    QKObjectBase* gap = Reals({1, 2, 3});
    // Slot 1 is unset, and join drops both the hole and its separator, giving "1,3" rather than
    // "1,,3".
    JS_SetUnset(&JS_Array_StoreOf(gap)->slots[1]);
    EXPECT_EQ(Text(Call(gap, "join")), "1,3");
    EXPECT_EQ(Text(Call(Reals({}), "join")), "");

    EXPECT_EQ(Text(Call(Reals({1, 2}), "toString")), "1,2");
    EXPECT_EQ(Text(Call(Reals({1.5, 2}), "toLocaleString")), "1.5,2");
    // An ordinary object has no join, so Array.prototype.toString falls back to the Object one.
    EXPECT_EQ(Text(Call(JS_NewOrdinaryObject(), "toString")), "[object Object]") << "no join: Object's toString";

    // The generic methods work on any object with a "length".
    QKObjectBase* like = JS_NewOrdinaryObject();
    like->AddReal("length", 2, 7);
    like->AddString("0", "a", 7);
    like->AddString("1", "b", 7);
    EXPECT_EQ(Text(Call(like, "join")), "a,b");

    // Values with no string conversion (no toString or valueOf anywhere).
    RValue bare = CallMethod(g_JSBuiltins.objectConstructor, g_JSBuiltins.objectConstructor, "create", {Null()});
    EXPECT_EQ(Throws([&] { Call(Reals({1}), "join", {bare}); }),
              "TypeError: Array.join : toString on seperator caused exception");
    EXPECT_EQ(Throws([&] { Call(Literal({bare}), "join"); }),
              "TypeError: Array.join : toString on element caused exception");
    QKObjectBase* throwing = JS_NewOrdinaryObject();
    throwing->AddObject("toLocaleString", Fn(Throw), 6);
    EXPECT_EQ(Throws([&] { Call(Literal({Obj(throwing)}), "toLocaleString"); }), "TypeError: from the callback");
}

TEST_F(JSArrayMethods, ConcatClosesHolesAndTurnsOtherItemsIntoText)
{
    QKObjectBase* holes = Holes(3);
    // Slot 1 gets 7 and slot 0 is unset, so both 0 and 2 are holes. Concat copies only the 7:
    // [1,2] plus 3, 7 and "x" gives five elements.
    JS_Array_WriteElement(JS_Array_StoreOf(holes), 1, &Keep(RValue_MakeReal(7)));
    JS_SetUnset(&JS_Array_StoreOf(holes)->slots[0]);
    RValue r = Call(Reals({1, 2}), "concat", {RValue_MakeReal(3), Obj(holes), Str("x")});
    EXPECT_EQ(Elements(r), (Texts{"1", "2", "3", "7", "x"}));
    EXPECT_EQ(JS_Kind(&JS_Array_StoreOf(JS_ObjectOf(&r))->slots[2]), uint32_t(VALUE_STRING))
        << "a number item becomes its text";
}

TEST_F(JSArrayMethods, PushPopShiftUnshiftResizeTheStore)
{
    QKObjectBase* a = Reals({1, 2});
    // Push returns the new length: two elements plus two pushed gives 4.
    EXPECT_EQ(Call(a, "push", {RValue_MakeReal(3), RValue_MakeReal(4)}).val, 4.0);
    EXPECT_EQ(Elements(a), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(Call(a, "pop").val, 4.0);
    EXPECT_EQ(Elements(a), (Texts{"1", "2", "3"})) << "the length setter shrinks the store";
    EXPECT_EQ(Call(a, "shift").val, 1.0);
    EXPECT_EQ(Elements(a), (Texts{"2", "3"}));
    EXPECT_EQ(Call(a, "unshift", {RValue_MakeReal(0), RValue_MakeReal(1)}).val, 4.0);
    EXPECT_EQ(Elements(a), (Texts{"0", "1", "2", "3"}));
    EXPECT_EQ(JS_Array_StoreOf(a)->slots[0].flags, 6u);
    // Unshift with no arguments leaves the array as it is and returns the unchanged length, 4.
    EXPECT_EQ(Call(a, "unshift").val, 4.0);

    QKObjectBase* empty = Reals({});
    EXPECT_EQ(JS_Kind(&Call(empty, "pop")), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(JS_Kind(&Call(empty, "shift")), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Get(empty, "length").val, 0.0);

    // A runtime array held by an element follows it when the store moves.
    RValue inner = RValue_MakeUndefined();
    F_JS_NewQVLArray(&inner, nullptr, nullptr, 1, &Keep(RValue_MakeReal(5)));
    QKObjectBase* holder = Literal({inner});
    RValue_Release(&inner);
    RValue* held = &JS_Array_StoreOf(holder)->slots[0];
    // The runtime array's owner is pointed back at the slot holding it. Unshifting three values
    // moves that slot from 0 to 3, and the owner must follow it to the new slot.
    held->pRefArray->m_pOwner = held;
    Call(holder, "unshift", {RValue_MakeReal(1), RValue_MakeReal(2), RValue_MakeReal(3)});
    RValue* moved = &JS_Array_StoreOf(holder)->slots[3];
    ASSERT_EQ(JS_Kind(moved), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(moved->pRefArray->m_pOwner, moved);

    QKObjectBase* like = JS_NewOrdinaryObject();
    like->AddReal("length", 1, 7);
    // On a plain object with length 1, push writes property "1" and sets length to 2.
    EXPECT_EQ(Call(like, "push", {Str("x")}).val, 2.0);
    EXPECT_EQ(Text(Get(like, "1")), "x");
    EXPECT_EQ(Get(like, "length").val, 2.0);
}

TEST_F(JSArrayMethods, ReverseSliceAndSplice)
{
    QKObjectBase* a = Reals({1, 2, 3, 4, 5});
    EXPECT_EQ(JS_ObjectOf(&Call(a, "reverse")), a);
    EXPECT_EQ(Elements(a), (Texts{"5", "4", "3", "2", "1"}));
    QKObjectBase* gap = Reals({1, 2, 3});
    JS_SetUnset(&JS_Array_StoreOf(gap)->slots[0]);
    Call(gap, "reverse");
    // The unset first slot reaches the end as undefined, not as a hole.
    EXPECT_EQ(Elements(gap), (Texts{"3", "2", "undefined"})) << "a deleted element reads undefined";

    QKObjectBase* s = Reals({1, 2, 3, 4});
    struct {
        std::vector<RValue> args;
        Texts elements;
    } slices[] = {
        {{}, {"1", "2", "3", "4"}},
        {{RValue_MakeReal(1)}, {"2", "3", "4"}},
        {{RValue_MakeReal(-2)}, {"3", "4"}},
        {{RValue_MakeReal(1), RValue_MakeReal(3)}, {"2", "3"}},
        {{RValue_MakeReal(1), RValue_MakeReal(-1)}, {"2", "3"}},
        {{RValue_MakeReal(3), RValue_MakeReal(1)}, {}},
    };
    // Negative bounds count from the end of the array. On length 4, a start of -2 becomes 2,
    // giving "3","4", and an end of -1 becomes 3, giving "2","3". A start past the end yields
    // nothing.
    for (auto& c : slices) EXPECT_EQ(Elements(Call(s, "slice", c.args)), c.elements);
    EXPECT_EQ(Elements(s), (Texts{"1", "2", "3", "4"})) << "slice leaves the source alone";

    QKObjectBase* t = Reals({1, 2, 3, 4, 5});
    // splice(1, 2) on [1..5] removes and returns 2 and 3, leaving 1, 4, 5.
    EXPECT_EQ(Elements(Call(t, "splice", {RValue_MakeReal(1), RValue_MakeReal(2)})), (Texts{"2", "3"}));
    EXPECT_EQ(Elements(t), (Texts{"1", "4", "5"}));
    EXPECT_EQ(Elements(Call(t, "splice", {RValue_MakeReal(1), RValue_MakeReal(0), Str("x"), Str("y")})), Texts{});
    EXPECT_EQ(Elements(t), (Texts{"1", "x", "y", "4", "5"}));
    // A start of -2 on length 5 becomes 3, so "4" is removed and "z" takes its place.
    EXPECT_EQ(Elements(Call(t, "splice", {RValue_MakeReal(-2), RValue_MakeReal(1), Str("z")})), (Texts{"4"}));
    EXPECT_EQ(Elements(t), (Texts{"1", "x", "y", "z", "5"}));
    // The count of 99 is clipped to the 5 elements that remain, emptying the array.
    EXPECT_EQ(Elements(Call(t, "splice", {RValue_MakeReal(0), RValue_MakeReal(99)})).size(), 5u);
    EXPECT_EQ(Get(t, "length").val, 0.0);
    EXPECT_EQ(Elements(Call(Reals({1}), "splice")), Texts{}) << "missing start and count are 0";
}

TEST_F(JSArrayMethods, SortWithTheDefaultComparisonAndAComparator)
{
    QKObjectBase* a = Literal({RValue_MakeReal(3), RValue_MakeUndefined(), RValue_MakeReal(1)});
    EXPECT_EQ(JS_ObjectOf(&Call(a, "sort")), a);
    // The default sort puts undefined after every other value and compares the rest by their text.
    // That is why 10 sorts before 9 further down.
    EXPECT_EQ(Elements(a), (Texts{"1", "3", "undefined"}));
    QKObjectBase* text = Reals({9, 10, 1});
    Call(text, "sort");
    EXPECT_EQ(Elements(text), (Texts{"1", "10", "9"})) << "text order";
    QKObjectBase* mixed = Literal({Str("b"), RValue_MakeReal(2), Str("a"), RValue_MakeBool(true)});
    Call(mixed, "sort");
    EXPECT_EQ(Elements(mixed), (Texts{"2", "a", "b", "true"}));

    QKObjectBase* numbers = Reals({5, -1, 10, 3, 3, 0});
    Call(numbers, "sort", {Obj(Fn(Difference))});
    EXPECT_EQ(Elements(numbers), (Texts{"-1", "0", "3", "3", "5", "10"}));
    g_answer = 0.5;  // counts as equal
    QKObjectBase* pair = Reals({2, 1});
    Call(pair, "sort", {Obj(Fn(Record))});
    // With two elements exactly one comparison is made, and its 0.5 answer leaves the order
    // unchanged.
    EXPECT_EQ(Elements(pair), (Texts{"2", "1"}));
    EXPECT_EQ(g_calls, (Texts{"1@2"})) << "the slot being placed, then the pivot";

    // An explicitly passed undefined, a number or a plain object all fail as non-callable
    // comparators. Only an absent argument selects the default order.
    for (RValue bad : {RValue_MakeUndefined(), RValue_MakeReal(1), Obj(JS_NewOrdinaryObject())})
        EXPECT_EQ(Throws([&] { Call(Reals({2, 1}), "sort", {bad}); }),
                  "TypeError: Could not call comparison function from Array.prototype.sort");
    EXPECT_EQ(Throws([&] { Call(Reals({2, 1}), "sort", {Obj(Fn(Throw))}); }), "TypeError: from the callback");
    RValue bare = CallMethod(g_JSBuiltins.objectConstructor, g_JSBuiltins.objectConstructor, "create", {Null()});
    EXPECT_EQ(Throws([&] { Call(Literal({RValue_MakeReal(1), bare}), "sort"); }),
              "TypeError: Could not convert array entry to string in call to Array.prototype.sort.");

    // A comparator that empties the array ends the sort without touching
    // slots that are gone.
    g_shrink = Reals({4, 3, 2, 1, 0});
    EXPECT_EQ(JS_ObjectOf(&Call(g_shrink, "sort", {Obj(Fn(Shrink))})), g_shrink);
    EXPECT_EQ(Get(g_shrink, "length").val, 0.0);
}

TEST_F(JSArrayMethods, IndexOfAndLastIndexOfUseTheirOwnEquality)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    // Positions: 0 holds 1, 1 NaN, 2 -0, 3 "1", 4 true, 5 null, 6 undefined, 7 o, 8 int32 5, and 9
    // holds 1 again.
    QKObjectBase* a = Literal({RValue_MakeReal(1), RValue_MakeReal(std::nan("")), RValue_MakeReal(-0.0), Str("1"),
                               RValue_MakeBool(true), Null(), RValue_MakeUndefined(), Obj(o), RValue_MakeInt32(5),
                               RValue_MakeReal(1)});
    struct {
        const char* method;
        std::vector<RValue> args;
        double index;
    } cases[] = {
        {"indexOf", {RValue_MakeReal(std::nan(""))}, -1},
        {"indexOf", {RValue_MakeReal(0)}, 2},
        {"indexOf", {Str("1")}, 3},
        {"indexOf", {RValue_MakeBool(true)}, 4},
        {"indexOf", {Null()}, 5},
        {"indexOf", {}, 6},
        {"indexOf", {Obj(o)}, 7},
        {"indexOf", {RValue_MakeReal(5)}, -1},  // a real never matches an int32 element
        {"indexOf", {RValue_MakeInt32(5)}, -1},
        {"indexOf", {RValue_MakeReal(1), RValue_MakeReal(1)}, 9},
        {"indexOf", {RValue_MakeReal(1), RValue_MakeReal(-1)}, -1},  // a negative start does not count back
        {"indexOf", {RValue_MakeReal(1), RValue_MakeReal(10)}, -1},
        {"lastIndexOf", {RValue_MakeReal(1)}, 9},
        {"lastIndexOf", {RValue_MakeReal(1), RValue_MakeReal(8)}, 0},
        {"lastIndexOf", {RValue_MakeReal(1), RValue_MakeReal(100)}, 9},
        {"lastIndexOf", {RValue_MakeReal(1), RValue_MakeReal(-1)}, -1},
    };
    for (auto& c : cases) EXPECT_EQ(Call(a, c.method, c.args).val, c.index) << c.method << " case " << &c - cases;
    EXPECT_EQ(Call(Holes(3), "indexOf", {RValue_MakeUndefined()}).val, -1.0) << "holes never match";
    EXPECT_EQ(Call(Reals({}), "lastIndexOf", {}).val, -1.0);
}

TEST_F(JSArrayMethods, TheIterationFamily)
{
    QKObjectBase* f = Fn(Record);
    Call(Holes(3), "forEach", {Obj(f)});
    EXPECT_TRUE(g_calls.empty()) << "holes are skipped";

    QKObjectBase* grown = Reals({});
    // Writing index "5" on an empty array grows it to length 6. Slots 0 to 4 hold undefined, so
    // forEach visits all six.
    JS_Put(grown, &Keep(RValue_MakeReal(9)), "5", false);
    Call(grown, "forEach", {Obj(f)});
    EXPECT_EQ(g_calls.size(), 6u) << "elements written past the end leave undefined, not holes";
    EXPECT_EQ(g_calls[0], "undefined@0");
    EXPECT_EQ(g_calls[5], "9@5");

    QKObjectBase* a = Reals({1, 2, 3});
    QKObjectBase* thisArg = JS_NewOrdinaryObject();
    g_calls.clear();
    g_answer = 1;
    // A this argument that is an object is passed to the callback as `this`. The answer 1 makes
    // every visit all three elements and return true.
    EXPECT_EQ(Call(a, "every", {Obj(f), Obj(thisArg)}).val, 1.0);
    EXPECT_EQ(g_thisSeen, thisArg);
    EXPECT_EQ(g_calls.size(), 3u);
    g_calls.clear();
    EXPECT_EQ(Call(a, "some", {Obj(f), RValue_MakeReal(1)}).val, 1.0);
    EXPECT_EQ(g_thisSeen, nullptr) << "a this argument that is not an object is not used";
    EXPECT_EQ(g_calls.size(), 1u) << "some stops at the first true result";
    g_answer = 0;
    g_calls.clear();
    // Every returns a boolean and stops at the first false answer, after one call.
    RValue every = Call(a, "every", {Obj(f)});
    EXPECT_EQ(JS_Kind(&every), uint32_t(VALUE_BOOL));
    EXPECT_EQ(every.val, 0.0);
    EXPECT_EQ(g_calls.size(), 1u);
    // On an empty array, every returns true and some returns false, and neither calls the
    // callback.
    EXPECT_EQ(Call(Reals({}), "every", {Obj(f)}).val, 1.0);
    EXPECT_EQ(Call(Reals({}), "some", {Obj(f)}).val, 0.0);

    QKObjectBase* sparse = Reals({1, 2, 3});
    JS_SetUnset(&JS_Array_StoreOf(sparse)->slots[1]);
    g_answer = std::nan("");  // answers with the element
    // When map answers with each element, the hole at slot 1 stays a hole in the result.
    EXPECT_EQ(Elements(Call(sparse, "map", {Obj(f)})), (Texts{"1", "<hole>", "3"}));
    g_answer = 1;
    EXPECT_EQ(Elements(Call(sparse, "map", {Obj(f)})), (Texts{"1", "<hole>", "1"}));
    // Filter skips the hole and keeps the elements whose answer is truthy.
    EXPECT_EQ(Elements(Call(sparse, "filter", {Obj(f)})), (Texts{"1", "3"}));
    g_answer = 0;
    EXPECT_EQ(Elements(Call(sparse, "filter", {Obj(f)})), Texts{});
    EXPECT_EQ(JS_Kind(&Call(a, "forEach", {Obj(f)})), uint32_t(VALUE_UNDEFINED));

    // For each iteration method, a missing callback and a non-callable object raise the same
    // message. A throwing callback's own error passes through unchanged.
    for (const char* method : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
        std::string message = std::string("TypeError: Could not call comparison function from Array.prototype.") + method;
        EXPECT_EQ(Throws([&] { Call(a, method); }), message);
        EXPECT_EQ(Throws([&] { Call(a, method, {Obj(JS_NewOrdinaryObject())}); }), message);
        EXPECT_EQ(Throws([&] { Call(a, method, {Obj(Fn(Throw))}); }), "TypeError: from the callback") << method;
    }
}

TEST_F(JSArrayMethods, ReduceAndReduceRight)
{
    QKObjectBase* j = Fn(Join2);
    QKObjectBase* a = Literal({Str("a"), Str("b"), Str("c")});
    EXPECT_EQ(Text(Call(a, "reduce", {Obj(j)})), "a+b+c");
    // The initial value "0" becomes the first accumulator, so every element is joined after it.
    EXPECT_EQ(Text(Call(a, "reduce", {Obj(j), Str("0")})), "0+a+b+c");
    EXPECT_EQ(Text(Call(a, "reduceRight", {Obj(j)})), "c+b+a");
    EXPECT_EQ(Text(Call(a, "reduceRight", {Obj(j), Str("0")})), "0+c+b+a");
    JS_SetUnset(&JS_Array_StoreOf(a)->slots[1]);
    // With slot 1 unset, reduce skips it and joins only "a" and "c".
    EXPECT_EQ(Text(Call(a, "reduce", {Obj(j)})), "a+c") << "holes are skipped";

    g_calls.clear();
    // An empty array with no initial value returns undefined and never calls the callback.
    EXPECT_EQ(JS_Kind(&Call(Reals({}), "reduce", {Obj(Fn(Record))})), uint32_t(VALUE_UNDEFINED));
    EXPECT_TRUE(g_calls.empty());
    // A hole where the accumulator starts gives undefined, never the absent mark.
    EXPECT_EQ(JS_Kind(&Call(Holes(2), "reduce", {Obj(j)})), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JSArrayMethods, StoreMethodsNeedAnArray)
{
    // A plain object with a length but no element store. Every store method called on it, or on
    // Array.prototype itself, fails with "TypeError: NoMessage".
    QKObjectBase* like = JS_NewOrdinaryObject();
    like->AddReal("length", 2, 7);
    QKObjectBase* f = Fn(Record);
    for (const char* method : {"sort", "unshift", "indexOf", "lastIndexOf", "every", "some", "forEach", "map",
                               "filter", "reduce", "reduceRight"}) {
        EXPECT_EQ(Throws([&] { Call(like, method, {Obj(f)}); }), "TypeError: NoMessage") << method;
        EXPECT_EQ(Throws([&] { Call(g_JSBuiltins.arrayPrototype, method, {Obj(f)}); }), "TypeError: NoMessage")
            << method << " on Array.prototype";
    }
    // None of the failing calls reached the callback.
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
