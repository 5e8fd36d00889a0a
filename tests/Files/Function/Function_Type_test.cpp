/*
 * Checks the type-test and array built-ins against a fixture array of one row holding 10, 20 and
 * 30. Stores write through to the shared array, so later calls and every other copy of the
 * variable see them. Two-dimensional access uses either a second index or one packed index of row
 * × 32000 + column. Negative indexes and wrong argument counts must store nothing, and misuse is
 * reported with the exact messages shown.
 */
#include <string>
#include <vector>

#include "Files/Code/RValue_Array.h"
#include "builtin_test_support.h"

namespace {

class Arrays : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        a = RValue_MakeUndefined();
        MakeRow(&a, {10, 20, 30});
    }
    void TearDown() override
    {
        RValue_Release(&a);
        BuiltinTest::TearDown();
    }
    // Reads an element straight through RValue_ArrayElement, without going through a built-in.
    double Element(int32_t index)
    {
        RValue* e = RValue_ArrayElement(&a, index);
        return e->val;
    }
    RValue a;  // the script variable the calls read: each call gets a copy of it
};

TEST_F(Arrays, TypeTestsCompareTheWholeKindWord)
{
    RValue values[] = {RValue_MakeBool(true), RValue_MakeReal(5),       Str("5"),
                       a,                     RValue_MakeUndefined(),   RValue_MakeInt32(5),
                       RValue_MakeInt64(5),   RValue_MakePtr(nullptr),  RValue{{0.0}, 0, VALUE_VEC3},
                       RValue{{0.0}, 0, VALUE_VEC4}, RValue{{0.0}, 0, VALUE_MATRIX}};
    const char* tests[] = {"is_bool",      "is_real",  "is_string", "is_array", "is_undefined", "is_int32",
                           "is_int64",     "is_ptr",   "is_vec3",   "is_vec4",  "is_matrix"};
    // Each of the 11 tests must answer 1 only for the value at its own position, the diagonal of
    // the 11 x 11 grid.
    for (int t = 0; t < 11; ++t)
        for (int v = 0; v < 11; ++v)
            EXPECT_EQ(CallReal(tests[t], {values[v]}), t == v ? 1.0 : 0.0) << tests[t] << " of value " << v;
    // Only the string made here is released; a stays owned by the fixture.
    RValue_Release(&values[2]);

    RValue marked = RValue_MakeReal(3);
    marked.kind |= 0x40000000u;  // a held-list marker
    // With the marker bit set the kind word no longer equals the real kind, so is_real answers 0.
    EXPECT_EQ(CallReal("is_real", {marked}), 0.0);
    EXPECT_EQ(CallReal("is_real"), 0.0) << "no argument";
}

TEST_F(Arrays, Sizes)
{
    EXPECT_EQ(CallReal("array_length_1d", {a}), 3);
    EXPECT_EQ(CallReal("array_height_2d", {a}), 1);
    EXPECT_EQ(CallReal("array_length_2d", {a, 0}), 3);
    EXPECT_EQ(CallReal("array_length_2d", {a, 1}), 0);
    EXPECT_EQ(CallReal("array_length_2d", {a, -1}), 0);
    EXPECT_EQ(CallReal("array_height_2d", {a, 0}), 0) << "exactly one argument";
    EXPECT_EQ(CallReal("array_length_1d", {5}), 0);
    EXPECT_EQ(CallReal("array_height_2d", {"x"}), 0);
}

TEST_F(Arrays, StoresReachEveryHolderOfTheArray)
{
    RValue other;
    RValue_Copy(&other, &a);  // a second variable sharing the array
    // Storing at index 5 grows the row from 3 to 6; the gap at 3 and 4 is filled with real 0, as
    // the loop checks.
    EXPECT_EQ(Call("array_set", {a, 5, 1}).Kind(), uint32_t(VALUE_UNDEFINED)) << "no result";
    EXPECT_EQ(CallReal("array_length_1d", {a}), 6);
    EXPECT_EQ(CallReal("array_length_1d", {other}), 6);
    for (int i : {3, 4}) {
        Result e = Call("array_get", {a, i});
        EXPECT_EQ(e.Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(e.Real(), 0.0);
        EXPECT_EQ(CallReal("is_real", {e.v}), 1.0);
    }
    EXPECT_EQ(Element(5), 1.0);

    // The _post form returns the old value 10 and the _pre form the new 12; both store.
    EXPECT_EQ(CallReal("array_set_post", {a, 0, 11}), 10.0);
    EXPECT_EQ(Element(0), 11.0);
    EXPECT_EQ(CallReal("array_set_pre", {a, 0, 12}), 12.0);
    EXPECT_EQ(Element(0), 12.0);

    // A string stored is counted, not copied; the fixture checks the counts.
    RValue s = Str("kept");
    Call("array_set", {a, 1, s});
    // The count of 2 is s and the array slot, and other reads back that same string object.
    EXPECT_EQ(s.pRefString->m_refCount, 2);
    Result back = Call("array_get", {other, 1});
    EXPECT_EQ(back.v.pRefString, s.pRefString);
    RValue_Release(&s);
    RValue_Release(&other);
}

TEST_F(Arrays, TwoDimensionalIndexes)
{
    Call("array_set_2D", {a, 1, 0, 7});
    EXPECT_EQ(CallReal("array_height_2d", {a}), 2);
    // Row 1, column 0 packs to 1 × 32000 + 0 = 32000.
    EXPECT_EQ(CallReal("array_get", {a, 32000}), 7) << "packed index row * 32000 + column";
    EXPECT_EQ(CallReal("array_get_2D", {a, 1, 0}), 7);
    // The _pre form returns 8 after storing it; the _post form then returns that old 8 while
    // storing 9.
    EXPECT_EQ(CallReal("array_set_2D_pre", {a, 1, 1, 8}), 8);
    EXPECT_EQ(CallReal("array_set_2D_post", {a, 1, 1, 9}), 8);
    EXPECT_EQ(CallReal("array_get_2D", {a, 1, 1}), 9);
    EXPECT_EQ(CallReal("array_length_2d", {a, 1}), 2);
    EXPECT_EQ(CallReal("array_get_2D", {a, 4, 4}), 0) << "out of range reads real 0";
    // Without three arguments or an array, the result stays as the caller made it.
    EXPECT_EQ(Call("array_get_2D", {a, 1}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Call("array_get_2D", {5, 1, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Call("array_get", {5, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
}

TEST_F(Arrays, NegativeRowsAndColumnsStoreNothing)
{
    // A negative row or column must not reach the memory before the row
    // table: nothing is touched.
    const std::vector<std::vector<Arg>> oneD = {{a, -1, 5}, {a, -32000, 5}, {a, -32001, 5}, {a, INT32_MIN + 1, 5}};
    // Each set form is tried with every index; array_set_post returns 0 because nothing was
    // stored.
    for (const auto& args : oneD) {
        Call("array_set", args);
        Call("array_set_pre", args);
        EXPECT_EQ(CallReal("array_set_post", args), 0.0);
    }
    Call("array_set_2D", {a, -1, 0, 5});
    Call("array_set_2D", {a, -60000, -3, 5});
    Call("array_set_2D", {a, 0, -1, 5});
    EXPECT_EQ(CallReal("array_height_2d", {a}), 1);
    EXPECT_EQ(CallReal("array_length_1d", {a}), 3);
    // The text shows the single row untouched, so no store landed anywhere.
    EXPECT_EQ(TextOf(a), "{ { 10,20,30 },  }");
    EXPECT_FALSE(g_ArrayIndexFlag) << "the built-ins leave no failure behind for their caller";
}

TEST_F(Arrays, MisuseIsReported)
{
    EXPECT_SCRIPT_ERROR(Call("array_get", {a, 7}), "array_get :: Index [0,7] out of range [1,3]");
    // 32000 unpacks to row 1, column 0, past the only row.
    EXPECT_SCRIPT_ERROR(Call("array_get", {a, 32000}), "array_get :: Index [1,0] out of range [1,-1]");
    EXPECT_SCRIPT_ERROR(Call("array_set", {5, 0, 1}), "array_set :: argument 0 is not an array");
    EXPECT_SCRIPT_ERROR(Call("array_set", {a, 0}), "array_set :: takes 3 arguments");
    EXPECT_SCRIPT_ERROR(Call("array_set_pre", {"x", 0, 1}), "array_set :: argument 0 is not an array");
    EXPECT_SCRIPT_ERROR(Call("array_set_2D", {a, 0, 1}), "array_set_2d :: takes 4 arguments");
    EXPECT_SCRIPT_ERROR(Call("array_set_2D_post", {1, 0, 1, 2}), "array_set_2d :: argument 0 is not an array");
    EXPECT_SCRIPT_ERROR(Call("array_set_post", {1, 0, 2}), "trying to index a variable which is not an array");

    // Where errors are only recorded nothing is stored.
    SilentErrors silent;
    // Calls with too few arguments, with errors only recorded, leave the array as it was.
    Call("array_set", {a, 0});
    Call("array_set_2D", {a, 0, 0});
    EXPECT_EQ(TextOf(a), "{ { 10,20,30 },  }");
    EXPECT_TRUE(silent.Raised());
}

}  // namespace
