// Variable lists: keyed lookups, the unset-variable option, the save form and
// the diagnostic dump.

#include <gtest/gtest.h>

#include <string>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Variable/Variable_List.h"

namespace {

// Fixture with one list. TearDown empties it, frees the code variable names and turns the unset
// option off, since all three outlive a single test.
class VariableListTest : public testing::Test {
protected:
    void TearDown() override
    {
        list.Clear();
        Code_Variable_Free();
        g_UnsetVariableOption = false;
    }

    // Dumps into a console that collects text and returns that text.
    static std::string DumpOf(const CVariableList& l)
    {
        TErrStreamConsole c;
        l.Dump(&c);
        return c.Text();
    }

    // Counts non-overlapping matches by resuming each search after the previous one; for example,
    // "aaaa" holds "aa" twice.
    static int Occurrences(const std::string& text, const std::string& piece)
    {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
        return n;
    }

    CVariableList list;
};

TEST_F(VariableListTest, FindMatchesNamesByTextOnly)
{
    // A number key whose hash equals the name's CRC-32 is not a name.
    int32_t crc = int32_t(CRC32_String("hp"));
    // A real key equal to the CRC-32 of hp gets that value as its hash, as the assert shows, so it
    // lands in hp's bucket.
    RValue numberKey = RValue_MakeReal(double(crc));
    RVariable* number = Variable_NewByKey(&numberKey);
    ASSERT_EQ(number->m_hash, crc);
    list.Add(number);
    // Find compares names only, so the number key with the same hash is not returned.
    EXPECT_EQ(list.Find("hp"), nullptr);

    // Two names filed under the same hash are told apart by their text.
    RVariable* hp = Variable_NewByName("hp");
    list.Add(hp);
    RVariable* impostor = Variable_NewByName("mp");
    // Forcing mp's hash to hp's puts both names in one bucket, with mp added ahead of hp.
    impostor->m_hash = crc;
    list.Add(impostor);  // at the head of the bucket, before "hp"
    EXPECT_EQ(list.Find("hp"), hp);
    EXPECT_EQ(list.Count(), 3);

    EXPECT_EQ(list.FindByValue(&numberKey), number);
    RValue near = RValue_MakeReal(double(crc) + 1e-9);
    // Real keys compare within an epsilon, so a difference of 1e-9 still finds the record.
    EXPECT_EQ(list.FindByValue(&near), number) << "numbers match within the epsilon";
}

TEST_F(VariableListTest, SetValueCreatesAndIndexesRecords)
{
    RValue seven = RValue_MakeReal(7);
    // Storing element 5 of row 0 creates an integer-keyed record whose value is an array of length
    // 6.
    list.SetValue(100003, ArrayIndex_Pack(0, 5), &seven);
    RVariable* r = list.FindById(100003);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_key.kind, VALUE_INT32);
    // Integer ids hash to their low six bits: 100003 & 63 is 35.
    EXPECT_EQ(r->m_hash, 100003 & 63);
    EXPECT_EQ(RValue_Kind(r->m_value), VALUE_ARRAY);
    EXPECT_EQ(RValue_ArrayLength(&r->m_value), 6);

    RValue out = RValue_MakeUndefined();
    EXPECT_TRUE(list.GetValue(100003, 5, &out));
    EXPECT_DOUBLE_EQ(out.val, 7);
    // Index 9 is past length 6, so the read fails and raises g_ArrayIndexFlag.
    EXPECT_FALSE(list.GetValue(100003, 9, &out)) << "element out of range";
    EXPECT_TRUE(g_ArrayIndexFlag);
    RValue_Release(&out);
    EXPECT_TRUE(list.Contains(100003));
    EXPECT_FALSE(list.Contains(100004));
}

TEST_F(VariableListTest, MissingEntryFollowsTheUnsetVariableOption)
{
    struct Case {
        bool option;
        double value;
        bool result;
    };
    // Option off: a missing entry reads as real 0 and succeeds. Option on: it reads as 12345678.9
    // and fails. Either way the old string in out is replaced and g_NoInstanceFlag is cleared.
    for (Case c : {Case{false, 0.0, true}, Case{true, 12345678.9, false}}) {
        g_UnsetVariableOption = c.option;
        RValue out = RValue_MakeUndefined();
        RValue_SetString(&out, "old content is released");
        g_NoInstanceFlag = true;
        EXPECT_EQ(list.GetValue(100001, ARRAY_INDEX_NONE, &out), c.result);
        EXPECT_EQ(out.kind, VALUE_REAL);
        EXPECT_DOUBLE_EQ(out.val, c.value);
        EXPECT_FALSE(g_NoInstanceFlag);
    }
}

TEST_F(VariableListTest, RecordsAreRecycledThroughThePool)
{
    RValue v = RValue_MakeReal(1);
    for (int i = 0; i < 10; ++i) list.SetValue(100000 + i, ARRAY_INDEX_NONE, &v);
    list.Clear();
    // After Clear the ten records sit in the pool. Adding ten again takes them from there: the
    // made count stays and the free count drops by 10.
    int made = Variable_PoolMadeCount();
    int free = Variable_PoolFreeCount();
    EXPECT_GE(free, 10);
    for (int i = 0; i < 10; ++i) list.SetValue(100000 + i, ARRAY_INDEX_NONE, &v);
    EXPECT_EQ(Variable_PoolMadeCount(), made) << "no new record while the pool has some";
    EXPECT_EQ(Variable_PoolFreeCount(), free - 10);
}

TEST_F(VariableListTest, AssignMakesAnIndependentCopy)
{
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, "shared text");
    list.SetValue(100000, ARRAY_INDEX_NONE, &text);
    list.SetValue(100064, ARRAY_INDEX_NONE, &text);  // same bucket: a chain of two
    CVariableList copy;
    // Assign copies each record, so changing a value in the copy leaves the original's string in
    // place.
    copy.Assign(&list);
    EXPECT_EQ(copy.Count(), 2);
    RValue one = RValue_MakeReal(1);
    copy.SetValue(100000, ARRAY_INDEX_NONE, &one);
    RValue out = RValue_MakeUndefined();
    list.GetValue(100000, ARRAY_INDEX_NONE, &out);
    EXPECT_EQ(RValue_Kind(out), VALUE_STRING);
    RValue_Release(&out);
    RValue_Release(&text);
}

TEST_F(VariableListTest, SaveFormRoundTripsAfterARemoval)
{
    int hp = Code_Variable_Find("hp");
    int mp = Code_Variable_Find("mp");
    int name = Code_Variable_Find("name");
    RValue v = RValue_MakeReal(30);
    list.SetValue(hp, ARRAY_INDEX_NONE, &v);
    v.val = 12;
    list.SetValue(mp, ARRAY_INDEX_NONE, &v);
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, "Ada");
    list.SetValue(name, ARRAY_INDEX_NONE, &text);
    RValue_Release(&text);
    // mp is removed before saving, so the save carries only the two records left.
    list.Remove(list.FindById(mp));
    EXPECT_EQ(list.Count(), 2);

    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    list.Serialise(&buffer);
    buffer.Seek(0, 0);
    CVariableList loaded;
    RValue junk = RValue_MakeReal(99);
    loaded.SetValue(mp, ARRAY_INDEX_NONE, &junk);  // emptied by the load
    // The load empties the list first, so the junk mp record is gone afterwards.
    ASSERT_TRUE(loaded.Load(&buffer));
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_FALSE(loaded.Contains(mp));
    RValue out = RValue_MakeUndefined();
    ASSERT_TRUE(loaded.GetValue(hp, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 30);
    ASSERT_TRUE(loaded.GetValue(name, ARRAY_INDEX_NONE, &out));
    EXPECT_STREQ(out.pRefString->m_pString, "Ada");
    RValue_Release(&out);
}

TEST_F(VariableListTest, LoadWarnsAboutAVariableTheGameNoLongerHas)
{
    int gone = Code_Variable_Find("gone");
    int kept = Code_Variable_Find("kept");
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, "skipped");
    list.SetValue(gone, ARRAY_INDEX_NONE, &v);
    RValue_Release(&v);
    v = RValue_MakeReal(5);
    list.SetValue(kept, ARRAY_INDEX_NONE, &v);
    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    list.Serialise(&buffer);
    buffer.Seek(0, 0);

    // The game now knows "kept" under another slot and "gone" not at all.
    Code_Variable_Free();
    // Registering new_first first gives kept a different id than when it was saved, so the load
    // has to match records by name.
    Code_Variable_Find("new_first");
    int keptNow = Code_Variable_Find("kept");
    CVariableList loaded;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loaded.Load(&buffer));
    std::string out = testing::internal::GetCapturedStdout();
    // A saved name the game no longer knows is skipped with a warning on stdout, and the load
    // still succeeds.
    EXPECT_NE(out.find("WARNING: Load game failed to find variable \"gone\"\n"), std::string::npos) << out;
    EXPECT_EQ(loaded.Count(), 1);
    RValue got = RValue_MakeUndefined();
    ASSERT_TRUE(loaded.GetValue(keptNow, ARRAY_INDEX_NONE, &got));
    EXPECT_DOUBLE_EQ(got.val, 5);
}

TEST_F(VariableListTest, TruncatedOrCorruptSaveIsRefusedAndLeavesTheListEmpty)
{
    int hp = Code_Variable_Find("hp");
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, "a longer string value");
    list.SetValue(hp, ARRAY_INDEX_NONE, &v);
    RValue_Release(&v);
    Buffer_Standard full(64, eBuffer_Grow, 1);
    list.Serialise(&full);
    int32_t size = full.m_Position;

    // Every third cut from 4 bytes on must be refused and leave the fresh list with no records.
    for (int32_t cut = 4; cut < size; cut += 3) {
        Buffer_Standard part(cut, eBuffer_Fixed, 1);
        memcpy(part.m_pData, full.m_pData, size_t(cut));
        CVariableList loaded;
        EXPECT_FALSE(loaded.Load(&part)) << "cut at " << cut;
        EXPECT_EQ(loaded.Count(), 0);
    }
    // A count far beyond the bytes that follow.
    Buffer_Standard bad(16, eBuffer_Fixed, 1);
    RValue n = RValue_MakeReal(1000000);
    bad.Write(eBuffer_S32, &n);
    bad.Seek(0, 0);
    CVariableList loaded;
    // A count of one million with only a few bytes after it must be refused.
    EXPECT_FALSE(loaded.Load(&bad));
}

TEST_F(VariableListTest, DumpPrintsEachKind)
{
    struct Case {
        RValue value;
        const char* printed;
    };
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, "hi");
    RValue unset = RValue_MakeUndefined();
    unset.kind = VALUE_UNSET;
    RValue null = RValue_MakeUndefined();
    null.kind = VALUE_NULL;
    // Whole reals print without decimals, other reals with six places, strings in quotes, and null
    // prints nothing after the equals sign.
    const Case cases[] = {
        {RValue_MakeReal(3), "3"},          {RValue_MakeReal(-2.5), "-2.500000"},
        {text, "\"hi\""},                   {RValue_MakeUndefined(), "undefined"},
        {RValue_MakeInt32(-7), "-7"},       {RValue_MakeInt64(1LL << 40), "1099511627776"},
        {RValue_MakeBool(true), "true"},    {RValue_MakeBool(false), "false"},
        {unset, "unset"},                   {null, ""},
    };
    int id = Code_Variable_Find("v");
    for (const Case& c : cases) {
        // Cleared per case, so each dump holds exactly one line.
        list.Clear();
        list.SetValue(id, ARRAY_INDEX_NONE, &c.value);
        // Each record dumps as name(id) = value on its own line.
        EXPECT_EQ(DumpOf(list), std::string("v(") + std::to_string(id) + ") = " + c.printed + "\n");
    }
    RValue_Release(&text);
}

TEST_F(VariableListTest, DumpOfALargeArrayStopsAtThirtyRowsAndColumns)
{
    int id = Code_Variable_Find("grid");
    RValue one = RValue_MakeReal(1);
    for (int row = 0; row < 40; ++row) list.SetValue(id, ArrayIndex_Pack(row, 0), &one);
    // Forty rows of one element, with row 0 widened to forty elements.
    list.SetValue(id, ArrayIndex_Pack(0, 39), &one);  // row 0 has 40 elements
    std::string text = DumpOf(list);
    // Only 30 rows are printed, and the rest are replaced by " ... " before the closing brace.
    EXPECT_EQ(Occurrences(text, "},  "), 30);
    EXPECT_NE(text.find("},   ...  }\n"), std::string::npos) << text.substr(text.size() - 40);
    // Row 0: 30 elements, then " ... ".
    EXPECT_EQ(text.find("grid("), 0u);
    EXPECT_NE(text.find(" ... },  "), std::string::npos);
    // Row 0 shows 30 elements, so 29 separators appear before its closing brace.
    EXPECT_EQ(Occurrences(text.substr(0, text.find("},  ")), " ,"), 29);

    list.Clear();
    list.SetValue(id, ArrayIndex_Pack(0, 1), &one);
    // A small array prints in full. Element 0 shows 0 because it was filled in when element 1 was
    // set.
    EXPECT_EQ(DumpOf(list), "grid(" + std::to_string(id) + ") = { { 0 ,1},   }\n");
}

}  // namespace
