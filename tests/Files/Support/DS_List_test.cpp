#include "Files/Support/DS_List.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsList = DsContainerTest;

// The elements of a list as short texts, joined by ",".
std::string Items(int id)
{
    CDS_List* list = DsList_Get(id);
    if (!list) return "<no list>";
    std::string out;
    for (int i = 0; i < list->Size(); ++i) {
        if (i) out += ",";
        out += Show(*list->GetItem(i));
    }
    return out;
}

int NewList(std::initializer_list<RValue> values)
{
    int id = DsList_Create();
    for (const RValue& v : values) {
        DsList_Get(id)->Add(&v);
        RValue copy = v;
        RValue_Release(&copy);
    }
    return id;
}

// --- Storage -------------------------------------------------------------------------------

TEST_F(DsList, AppendsGrowBySixteenThenByAnEighth)
{
    int id = DsList_Create();
    CDS_List* list = DsList_Get(id);
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        Do("ds_list_add", {R(id), R(i)});
        if (capacities.empty() || capacities.back() != list->Capacity()) capacities.push_back(list->Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
    EXPECT_EQ(CallReal("ds_list_size", {R(id)}), 200.0);
    for (int i = 0; i < 200; i += 37) EXPECT_EQ(CallShow("ds_list_find_value", {R(id), R(i)}), std::to_string(i));
    // Spare storage that was never used holds real 0.
    EXPECT_EQ(Show(list->m_pSlots[203]), "0");
}

TEST_F(DsList, ArraysOwnedByElementsFollowThemWhenTheStorageMoves)
{
    int id = DsList_Create();
    CDS_List* list = DsList_Get(id);
    RValue row = RValue_MakeUndefined();
    MakeRow(&row, {7.0});
    row.pRefArray->m_pOwner = nullptr;  // an ownerless array: the element becomes its owner
    list->Add(&row);
    RValue_Release(&row);
    ASSERT_EQ(list->GetItem(0)->pRefArray->m_pOwner, list->GetItem(0));
    for (int i = 0; i < 300; ++i) Do("ds_list_add", {R(id), R(i)});       // several moves of the block
    Do("ds_list_insert", {R(id), R(0), R(-1)});                           // shifted up
    EXPECT_EQ(list->GetItem(1)->pRefArray->m_pOwner, list->GetItem(1));
    Do("ds_list_delete", {R(id), R(0)});                                  // and down again
    EXPECT_EQ(list->GetItem(0)->pRefArray->m_pOwner, list->GetItem(0));
    Do("ds_list_sort", {R(id), R(1)});  // reals first, the array (never equal) moves to the front
    RValue* a = nullptr;
    for (int i = 0; i < list->Size(); ++i)
        if ((list->GetItem(i)->kind & KIND_MASK) == VALUE_ARRAY) a = list->GetItem(i);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pRefArray->m_pOwner, a);
}

TEST_F(DsList, InsertReplaceAndDeleteIgnorePositionsOutsideTheList)
{
    int id = NewList({R(10), R(20), R(30)});
    Do("ds_list_insert", {R(id), R(3), R(40)});   // at the count: appends
    Do("ds_list_insert", {R(id), R(5), R(99)});   // beyond: nothing
    Do("ds_list_insert", {R(id), R(-1), R(99)});  // negative: nothing
    Do("ds_list_insert", {R(id), R(0), R(5)});
    EXPECT_EQ(Items(id), "5,10,20,30,40");
    Do("ds_list_replace", {R(id), R(5), R(99)});
    Do("ds_list_replace", {R(id), R(-1), R(99)});
    Do("ds_list_replace", {R(id), R(1), Str("ten")});
    EXPECT_EQ(Items(id), "5,\"ten\",20,30,40");
    Do("ds_list_delete", {R(id), R(5)});
    Do("ds_list_delete", {R(id), R(-1)});
    Do("ds_list_delete", {R(id), R(0)});
    EXPECT_EQ(Items(id), "\"ten\",20,30,40");
    // The vacated last slot holds real 0.
    EXPECT_EQ(Show(DsList_Get(id)->m_pSlots[4]), "0");
    EXPECT_FALSE(TakeReport());
    EXPECT_EQ(CallShow("ds_list_find_value", {R(id), R(4)}), "undefined");
    EXPECT_EQ(CallShow("ds_list_find_value", {R(id), R(-1)}), "undefined");
    EXPECT_FALSE(TakeReport());
}

TEST_F(DsList, SetBeyondTheEndMakesTheSlotsInBetweenElements)
{
    // Storage never used holds real 0.
    int id = DsList_Create();
    Do("ds_list_set", {R(id), R(5), Str("v")});
    EXPECT_EQ(Items(id), "0,0,0,0,0,\"v\"");

    // After a clear the slots hold undefined.
    int cleared = DsList_Create();
    for (int i = 0; i < 8; ++i) Do("ds_list_add", {R(cleared), R(i + 1)});
    Do("ds_list_clear", {R(cleared)});
    Do("ds_list_set", {R(cleared), R(5), Str("v")});
    EXPECT_EQ(Items(cleared), "undefined,undefined,undefined,undefined,undefined,\"v\"");

    // A deleted slot holds real 0 again.
    int single = NewList({R(5)});
    Do("ds_list_delete", {R(single), R(0)});
    Do("ds_list_set", {R(single), R(1), R(7)});
    EXPECT_EQ(Items(single), "0,7");

    int three = NewList({R(10), R(20), R(30)});
    EXPECT_EQ(CallShow("ds_list_set_post", {R(three), R(2), R(31)}), "30");
    EXPECT_EQ(CallShow("ds_list_set_pre", {R(three), R(2), R(32)}), "32");
    EXPECT_EQ(CallShow("ds_list_set_post", {R(three), R(4), R(50)}), "0");  // what the spare slot held
    // A negative index changes nothing and leaves set_post's result alone.
    EXPECT_EQ(CallShow("ds_list_set_post", {R(three), R(-1), R(1)}), "0");
    Do("ds_list_set", {R(three), R(-3), R(1)});
    EXPECT_EQ(Items(three), "10,20,32,0,50");
    // An index that would overflow the count is ignored.
    Do("ds_list_set", {R(three), R(INT_MAX), R(1)});
    EXPECT_EQ(CallReal("ds_list_size", {R(three)}), 5.0);
}

// --- Searching, sorting and shuffling ------------------------------------------------------------

TEST_F(DsList, FindIndexComparesWithThePrecision)
{
    int id = NewList({R(3), R(1.000000001), R(1)});
    EXPECT_EQ(CallReal("ds_list_find_index", {R(id), R(1)}), 1.0);
    Do("ds_set_precision", {R(0)});
    EXPECT_EQ(CallReal("ds_list_find_index", {R(id), R(1)}), 2.0);
    EXPECT_EQ(CallReal("ds_list_find_index", {R(id), R(2)}), -1.0);
    EXPECT_EQ(CallReal("ds_list_find_index", {R(id), Str("3")}), -1.0);  // a string is not a number
}

TEST_F(DsList, TheEmptyTextFindsStringsWithoutTextOrRecord)
{
    // A string read back from a text with length 0 holds no text.
    int id = DsList_Create();
    ReadText("ds_list_read", id, HexInt(302) + HexInt(2) + HexReal(4) + HexInt(VALUE_STRING) + HexInt(0));
    ASSERT_EQ(Items(id), "4,\"<no text>\"");
    EXPECT_EQ(CallReal("ds_list_find_index", {R(id), Str("")}), 1.0);

    // A string value without any record.
    RValue noRecord = RValue_MakeUndefined();
    noRecord.kind = VALUE_STRING;
    noRecord.pRefString = nullptr;
    int other = NewList({R(1), Str("a")});
    DsList_Get(other)->Add(&noRecord);
    EXPECT_EQ(CallReal("ds_list_find_index", {R(other), Str("")}), 2.0);
    RValue args[2] = {R(id), noRecord};
    RValue found = CallWith("ds_list_find_index", args, 2);
    EXPECT_EQ(Show(found), "1");
}

TEST_F(DsList, SortIsAnInsertionSortStableAscendingAndReversingEqualsDescending)
{
    int mixed = NewList({R(3), Str("s"), R(1)});
    Do("ds_list_sort", {R(mixed), R(1)});
    EXPECT_EQ(Items(mixed), "1,3,\"s\"");
    Do("ds_list_sort", {R(mixed), R(0)});
    EXPECT_EQ(Items(mixed), "\"s\",3,1");

    // 2 and 2.000000001 are equal at the default precision: the two "2"s.
    int equal = NewList({R(1), R(2), R(2.000000001)});
    Do("ds_list_sort", {R(equal), R(0)});
    EXPECT_EQ(Items(equal), "2.000000001,2,1");
    Do("ds_list_sort", {R(equal), R(1)});
    EXPECT_EQ(Items(equal), "1,2.000000001,2");  // ascending keeps the order of equals

    // Marks travel with their values.
    int map = DsMap_Create();
    int marked = NewList({R(9), R(map)});
    Do("ds_list_mark_as_map", {R(marked), R(1)});
    Do("ds_list_sort", {R(marked), R(1)});
    EXPECT_EQ(Items(marked), "map:" + std::to_string(map) + ",9");
}

TEST_F(DsList, ShuffleFollowsTheSeedAndDrawsSixteenTimesPerElement)
{
    auto shuffled = [](int seed) {
        int id = DsList_Create();
        for (int i = 0; i < 20; ++i) DsList_AddReal(id, i);
        Random_SetSeed(seed);
        Do("ds_list_shuffle", {R(id)});
        std::string items = Items(id);
        DsList_Destroy(id);
        return items;
    };
    std::string first = shuffled(1234);
    EXPECT_EQ(shuffled(1234), first);
    EXPECT_NE(first, shuffled(99));
    EXPECT_NE(first, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19");
    std::multiset<std::string> before, after;
    for (int i = 0; i < 20; ++i) before.insert(std::to_string(i));
    for (size_t start = 0, comma; start <= first.size(); start = comma + 1) {
        comma = first.find(',', start);
        if (comma == std::string::npos) comma = first.size();
        after.insert(first.substr(start, comma - start));
    }
    EXPECT_EQ(after, before);

    // 3 elements draw 3 * 8 * 2 numbers; an empty list draws none.
    int three = NewList({R(1), R(2), R(3)});
    int empty = DsList_Create();
    Random_SetSeed(5);
    Do("ds_list_shuffle", {R(empty)});
    Do("ds_list_shuffle", {R(three)});
    uint32_t next = Random_UInt32();
    Random_SetSeed(5);
    for (int i = 0; i < 48; ++i) Random_UInt32();
    EXPECT_EQ(Random_UInt32(), next);
}

// --- Nested containers -------------------------------------------------------------------------

TEST_F(DsList, MarkedElementsOwnTheirContainers)
{
    int map = DsMap_Create();
    int id = NewList({R(map), Str("text")});
    EXPECT_EQ(CallShow("ds_list_mark_as_map", {R(id), R(0)}), std::to_string(map));  // handed back plain
    EXPECT_EQ(Items(id), "map:" + std::to_string(map) + ",\"text\"");
    EXPECT_EQ(CallShow("ds_list_find_value", {R(id), R(0)}), std::to_string(map));
    // Only reals carry marks; an index outside the list marks nothing.
    EXPECT_EQ(CallShow("ds_list_mark_as_list", {R(id), R(1)}), "\"text\"");
    EXPECT_EQ(CallShow("ds_list_mark_as_list", {R(id), R(2)}), "undefined");
    EXPECT_EQ(Items(id), "map:" + std::to_string(map) + ",\"text\"");

    // Deleting the element keeps the map; clearing the list destroys it.
    int keep = NewList({R(map)});
    Do("ds_list_mark_as_map", {R(keep), R(0)});
    Do("ds_list_delete", {R(keep), R(0)});
    EXPECT_NE(DsMap_Get(map), nullptr);
    Do("ds_list_clear", {R(id)});
    EXPECT_EQ(DsMap_Get(map), nullptr);
    EXPECT_EQ(DsMap_Create(), map);  // its id is free again

    // A list destroys the lists it owns, depth first.
    int outer = DsList_Create(), inner = DsList_Create(), innermost = DsList_Create();
    DsList_AddReal(outer, inner);
    Do("ds_list_mark_as_list", {R(outer), R(0)});
    DsList_AddReal(inner, innermost);
    Do("ds_list_mark_as_list", {R(inner), R(0)});
    Do("ds_list_destroy", {R(outer)});
    EXPECT_EQ(DsList_Get(inner), nullptr);
    EXPECT_EQ(DsList_Get(innermost), nullptr);
}

TEST_F(DsList, AListThatMarksItselfIsClearedAndDestroyedOnce)
{
    int id = DsList_Create();
    DsList_AddReal(id, id);
    Do("ds_list_mark_as_list", {R(id), R(0)});
    Do("ds_list_clear", {R(id)});
    ASSERT_NE(DsList_Get(id), nullptr);
    EXPECT_EQ(CallReal("ds_list_size", {R(id)}), 0.0);

    DsList_AddReal(id, id);
    Do("ds_list_mark_as_list", {R(id), R(0)});
    int bystander = DsList_Create();
    Do("ds_list_destroy", {R(id)});
    EXPECT_EQ(DsList_Get(id), nullptr);
    EXPECT_NE(DsList_Get(bystander), nullptr);
    EXPECT_FALSE(TakeReport());
}

TEST_F(DsList, CopiesHoldPlainIdsAndStaleMarksNeverDestroyANewerContainer)
{
    int map = DsMap_Create();
    int owner = NewList({R(map), R(5)});
    Do("ds_list_mark_as_map", {R(owner), R(0)});
    int copy = DsList_Create();
    Do("ds_list_copy", {R(copy), R(owner)});
    EXPECT_EQ(Items(copy), std::to_string(map) + ",5");
    EXPECT_EQ(DsList_Get(copy)->Capacity(), DsList_Get(owner)->Capacity());
    Do("ds_list_destroy", {R(copy)});
    EXPECT_NE(DsMap_Get(map), nullptr) << "the copy destroyed a map it does not own";
    Do("ds_list_destroy", {R(owner)});
    EXPECT_EQ(DsMap_Get(map), nullptr);

    // The owned list is destroyed directly and its id handed out again
    // before the owner is cleared: the newer list survives.
    int holder = DsList_Create();
    int nested = DsList_Create();
    DsList_AddReal(holder, nested);
    Do("ds_list_mark_as_list", {R(holder), R(0)});
    Do("ds_list_destroy", {R(nested)});
    int newer = DsList_Create();
    ASSERT_EQ(newer, nested);
    Do("ds_list_clear", {R(holder)});
    EXPECT_NE(DsList_Get(newer), nullptr);

    // A copy onto itself keeps the list; copying replaces without destroying
    // what the target's elements marked.
    int self = NewList({R(1), R(2)});
    Do("ds_list_copy", {R(self), R(self)});
    EXPECT_EQ(Items(self), "1,2");
    int kept = DsMap_Create();
    int target = NewList({R(kept)});
    Do("ds_list_mark_as_map", {R(target), R(0)});
    Do("ds_list_copy", {R(target), R(self)});
    EXPECT_EQ(Items(target), "1,2");
    EXPECT_NE(DsMap_Get(kept), nullptr);
}

// --- Text forms ---------------------------------------------------------------------------------

TEST_F(DsList, WritesTheCurrentFormAndReadsItBack)
{
    int one = NewList({R(1)});
    EXPECT_EQ(Written("ds_list_write", one), "2E0100000100000000000000000000000000F03F");

    int id = DsList_Create();
    RValue row = RValue_MakeUndefined();
    MakeRow(&row, {1.5, -2});
    Do("ds_list_add", {R(id), R(2.5), Str("caf\xC3\xA9"), Str(""), RValue_MakeInt32(-7),
                       RValue_MakeInt64(1234567890123ll), RValue_MakeBool(true), RValue_MakeUndefined(), row});
    for (int i = 0; i < 30; ++i) Do("ds_list_add", {R(id), R(i)});
    std::string text = Written("ds_list_write", id);
    int back = DsList_Create();
    ReadText("ds_list_read", back, text);
    // The empty text comes back as a string without text (it is written
    // with length 0); everything else as it was.
    std::string expected = Items(id);
    expected.replace(expected.find(",\"\","), 4, ",\"<no text>\",");
    EXPECT_EQ(Items(back), expected);
    EXPECT_EQ(DsList_Get(back)->Capacity(), 38);  // exactly the count read
    EXPECT_EQ(Written("ds_list_write", back), text);
    RValue* array = DsList_Get(back)->GetItem(7);
    ASSERT_EQ(array->kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(array->pRefArray->m_pOwner, array);
}

TEST_F(DsList, OlderFormsReadInTheirModes)
{
    // Version 301, the older typed form: int32 keeps its kind with payload 0.
    int typed = DsList_Create();
    ReadText("ds_list_read", typed, HexInt(301) + HexInt(3) + HexReal(1.5) + HexString("ab") + HexInt(VALUE_INT32));
    EXPECT_EQ(Items(typed), "1.5,\"ab\",i32:0");

    // The legacy flag: kind word, float64 and string always present.
    std::string oldest = HexInt(302) + HexInt(2) + HexInt(VALUE_REAL) + HexBytes("\0\0\0\0\0\0\x04\x40", 8) +
                         HexInt(0) + HexInt(VALUE_STRING) + HexBytes("\0\0\0\0\0\0\0\0", 8) + HexInt(2) +
                         HexBytes("hi", 2);
    int legacy = DsList_Create();
    RValue flag = R(1);
    ReadText("ds_list_read", legacy, oldest, &flag);
    EXPECT_EQ(Items(legacy), "2.5,\"hi\"");
    // A flag of 0 reads the same bytes in the current form: the second value
    // is then the empty string's length word taken as a real's kind word.
    RValue noFlag = R(0);
    ReadText("ds_list_read", legacy, oldest, &noFlag);
    EXPECT_EQ(Items(legacy), "2.5,4.940656458e-324");
}

TEST_F(DsList, TextsThatCannotBeUsedLeaveTheListAsItWas)
{
    int map = DsMap_Create();
    int id = NewList({R(map), R(7)});
    Do("ds_list_mark_as_map", {R(id), R(0)});
    std::string before = Items(id);
    int capacity = DsList_Get(id)->Capacity();
    const std::string good = HexInt(302) + HexInt(1) + HexReal(3);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"a stack's text", HexInt(102) + HexInt(0)},
        {"version only", HexInt(302)},
        {"negative count", HexInt(302) + HexInt(-1)},
        {"count beyond the data", HexInt(302) + HexInt(1000000) + HexReal(1)},
        {"huge count", HexInt(302) + HexInt(INT_MAX)},
        {"value cut short", good.substr(0, good.size() - 2)},
        {"string longer than the data", HexInt(302) + HexInt(1) + HexInt(VALUE_STRING) + HexInt(1000)},
        {"not hex", "ZZZZ"},
    };
    for (const Case& c : cases) {
        ReadText("ds_list_read", id, c.text);
        EXPECT_EQ(Items(id), before) << c.what;
        EXPECT_EQ(DsList_Get(id)->Capacity(), capacity) << c.what;
        EXPECT_NE(DsMap_Get(map), nullptr) << c.what;
    }
    // A non-string text reads nothing.
    Do("ds_list_read", {R(id), R(302)});
    EXPECT_EQ(Items(id), before);
    EXPECT_FALSE(TakeReport());

    // A good text replaces the elements and destroys what they owned.
    ReadText("ds_list_read", id, good);
    EXPECT_EQ(Items(id), "3");
    EXPECT_EQ(DsMap_Get(map), nullptr);
}

// --- Ids, arguments and C builders -------------------------------------------------------------

TEST_F(DsList, BadIdsAreReportedAndDestroyingTwiceIsQuiet)
{
    const char* oneArg[] = {"ds_list_clear", "ds_list_size", "ds_list_empty", "ds_list_shuffle", "ds_list_write"};
    for (const char* name : oneArg) {
        RValue r = Call(name, {R(3)});
        EXPECT_EQ(Show(r), "0") << name;  // the result as the caller prepared it
        RValue_Release(&r);
        EXPECT_TRUE(TakeReport()) << name;
    }
    int id = DsList_Create();
    Do("ds_list_add", {R(id)});  // the id alone
    EXPECT_TRUE(TakeReport());
    Do("ds_list_copy", {R(id), R(5)});
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(CallReal("ds_list_empty", {R(id)}), 1.0);
    Do("ds_list_destroy", {R(id)});
    Do("ds_list_destroy", {R(id)});
    EXPECT_FALSE(TakeReport());
    Do("ds_list_destroy", {R(40)});
    EXPECT_TRUE(TakeReport());
    // Ids are reused from the first empty slot.
    EXPECT_EQ(CallReal("ds_list_create"), double(id));
}

TEST_F(DsList, CBuildersAppendEachKind)
{
    int map = DsMap_Create();
    int id = DsList_Create();
    DsList_AddInt(id, 3);
    DsList_AddInt64(id, 1ll << 40);
    DsList_AddReal(id, 0.5);
    DsList_AddString(id, "s");
    DsList_AddMap(id, map);
    EXPECT_EQ(Items(id), "3,i64:1099511627776,0.5,\"s\",map:" + std::to_string(map));
    DsList_Clear(id);
    EXPECT_EQ(DsMap_Get(map), nullptr);
    DsList_AddReal(77, 1);
    EXPECT_TRUE(TakeReport());

    // JSON decoding reserves an id first and stores its list afterwards.
    int reserved = DsList_AllocIndex();
    g_DsListPool.Store(reserved, new CDS_List());
    EXPECT_NE(DsList_Get(reserved), nullptr);
}

}  // namespace

namespace {

// Destroys a list on a thread with a small stack (256 KB): destruction that
// recursed once per level of nesting would overflow it.
void DestroyOnSmallStack(int id)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      DsList_Destroy(*static_cast<int*>(p));
                      return nullptr;
                  },
                  &id),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(DsList, DeepChainsOfOwnedContainersAreDestroyedWithoutDeepRecursion)
{
    // Lists and maps alternately owning the next, 6000 deep.
    int head = DsList_Create();
    int last = head;
    bool lastIsList = true;
    std::vector<int> lists{head}, maps;
    for (int i = 1; i < 6000; ++i) {
        bool nextIsList = i % 2 == 0;
        int next = nextIsList ? DsList_Create() : DsMap_Create();
        (nextIsList ? lists : maps).push_back(next);
        if (lastIsList) {
            DsList_AddReal(last, next);
            DsValue_SetMark(DsList_Get(last)->GetItem(0), nextIsList ? DS_MARK_LIST : DS_MARK_MAP);
        } else {
            DsMap_AddList(last, "next", next);  // the next is always a list here
        }
        last = next;
        lastIsList = nextIsList;
    }
    DestroyOnSmallStack(head);
    for (int id : lists) ASSERT_EQ(DsList_Get(id), nullptr) << id;
    for (int id : maps) ASSERT_EQ(DsMap_Get(id), nullptr) << id;
    EXPECT_FALSE(TakeReport());
}

}  // namespace
