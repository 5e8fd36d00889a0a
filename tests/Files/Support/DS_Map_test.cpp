#include "Files/Support/DS_Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Values.h"
#include "ds_test_support.h"

namespace {

using DsMap = DsTest;

// Two different texts with the same CRC-32: two keys in one bucket with one
// hash.
const char* const kCollideA = "kl98cu";
// The collision test asserts this equality before relying on it, so a changed hash function fails
// there instead of passing silently.
const char* const kCollideB = "kpvdba";

// The keys of a map in find_first / find_next order, as texts.
std::vector<std::string> WalkForward(int id)
{
    std::vector<std::string> keys;
    RValue key = Call("ds_map_find_first", {R(id)});
    // The guard stops a walk that loops, so the test fails rather than hangs; the walk ends when
    // find_next answers undefined.
    for (int guard = 0; (key.kind & KIND_MASK) != VALUE_UNDEFINED && guard < 100000; ++guard) {
        keys.push_back(TextOf(key));
        RValue next = Call("ds_map_find_next", {R(id), key});  // the call releases key
        key = next;
    }
    // The final key is the undefined end value; it is released like any other.
    RValue_Release(&key);
    return keys;
}

std::vector<std::string> WalkBackward(int id)
{
    std::vector<std::string> keys;
    RValue key = Call("ds_map_find_last", {R(id)});
    for (int guard = 0; (key.kind & KIND_MASK) != VALUE_UNDEFINED && guard < 100000; ++guard) {
        keys.push_back(TextOf(key));
        // Same ownership as the forward walk: the call consumes the key it was given, so only the
        // last result needs releasing.
        RValue previous = Call("ds_map_find_previous", {R(id), key});
        key = previous;
    }
    RValue_Release(&key);
    return keys;
}

// "key=value" for every pair in iteration order.
std::string Pairs(int id)
{
    CDS_Map* map = DsMap_Get(id);
    if (!map) return "<no map>";
    std::string out;
    // Walks nodes directly, in the map's own order, so two maps with equal Pairs text also agree
    // on iteration order.
    for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n)) {
        if (!out.empty()) out += ",";
        out += TextOf(n->m_key) + "=" + TextOf(n->m_value);
    }
    return out;
}

// The same, sorted (for pairs whose order follows their hashes).
std::string SortedPairs(int id)
{
    CDS_Map* map = DsMap_Get(id);
    if (!map) return "<no map>";
    std::vector<std::string> items;
    for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n))
        items.push_back(TextOf(n->m_key) + "=" + TextOf(n->m_value));
    std::sort(items.begin(), items.end());
    std::string out;
    // Joins with commas, with no comma before the first item.
    for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

std::string Write(int id)
{
    // The text result is copied out before the string value is released.
    RValue text = Call("ds_map_write", {R(id)});
    std::string out = TextOfString(text);
    RValue_Release(&text);
    return out;
}

void Read(int id, const std::string& text)
{
    RValue r = Call("ds_map_read", {R(id), Str(text.c_str())});
    RValue_Release(&r);
}

void Do(const char* name, std::initializer_list<RValue> args)
{
    RValue r = Call(name, args);
    RValue_Release(&r);
}

std::string FindValue(int id, RValue key)
{
    RValue v = Call("ds_map_find_value", {R(id), key});
    // Undefined is shown as "<undefined>", so a missing key is not mistaken for a stored text.
    std::string out = (v.kind & KIND_MASK) == VALUE_UNDEFINED ? "<undefined>" : TextOf(v);
    RValue_Release(&v);
    return out;
}

// --- Keys ----------------------------------------------------------------------------------

TEST_F(DsMap, NumbersOfEveryKindWithTheSameValueAreOneKey)
{
    int m = DsMap_Create();
    // add answers 1 when it adds a pair and 0 when the key is present. Real 3, int32 3 and int64 3
    // are one key, and the first value stays.
    EXPECT_EQ(CallReal("ds_map_add", {R(m), R(3.0), Str("real")}), 1.0);
    EXPECT_EQ(CallReal("ds_map_add", {R(m), RValue_MakeInt32(3), Str("int32")}), 0.0);
    EXPECT_EQ(CallReal("ds_map_add", {R(m), RValue_MakeInt64(3), Str("int64")}), 0.0);
    EXPECT_EQ(FindValue(m, RValue_MakeInt64(3)), "real");
    EXPECT_EQ(CallReal("ds_map_add", {R(m), R(1.0), Str("one")}), 1.0);
    // true is the same key as 1, so this add is refused too.
    EXPECT_EQ(CallReal("ds_map_add", {R(m), RValue_MakeBool(true), Str("true")}), 0.0);
    // 1 and 1.000000001 hash apart, so they are two keys although they compare
    // equal at the default precision.
    EXPECT_EQ(CallReal("ds_map_add", {R(m), R(1.000000001), Str("near one")}), 1.0);
    // Three keys: 3, 1 and 1.000000001.
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 3.0);
    EXPECT_EQ(FindValue(m, R(1.000000001)), "near one");
    EXPECT_EQ(FindValue(m, R(1.0)), "one");
    EXPECT_EQ(FindValue(m, Str("3")), "<undefined>");  // a string is never a number
}

TEST_F(DsMap, KeysWhoseHashesCollideAreTwoPairs)
{
    // If this assertion failed, the rest of the test would not exercise a collision.
    ASSERT_EQ(CRC32_String(kCollideA), CRC32_String(kCollideB));
    int m = DsMap_Create();
    Do("ds_map_set", {R(m), Str(kCollideA), R(1)});
    Do("ds_map_set", {R(m), Str(kCollideB), R(2)});  // must not overwrite the first
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 2.0);
    EXPECT_EQ(FindValue(m, Str(kCollideA)), "1");
    EXPECT_EQ(FindValue(m, Str(kCollideB)), "2");
    // add on a present key answers 0; replace on a present key answers 1 and leaves the colliding
    // key's value alone.
    EXPECT_EQ(CallReal("ds_map_add", {R(m), Str(kCollideB), R(3)}), 0.0);
    EXPECT_EQ(CallReal("ds_map_replace", {R(m), Str(kCollideB), R(4)}), 1.0);
    EXPECT_EQ(FindValue(m, Str(kCollideA)), "1");

    // Deleting the second key leaves the first, and the other way round.
    Do("ds_map_delete", {R(m), Str(kCollideB)});
    EXPECT_EQ(Pairs(m), std::string(kCollideA) + "=1");
    Do("ds_map_set", {R(m), Str(kCollideB), R(5)});
    Do("ds_map_delete", {R(m), Str(kCollideA)});
    EXPECT_EQ(Pairs(m), std::string(kCollideB) + "=5");
    Do("ds_map_delete", {R(m), Str(kCollideA)});  // absent: nothing happens
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 1.0);
}

TEST_F(DsMap, ReferenceKeysMatchByIdentity)
{
    int m = DsMap_Create();
    RValue a = RValue_MakeUndefined(), b = RValue_MakeUndefined();
    // Two arrays with equal contents are still two keys, because array keys match by identity.
    MakeRow(&a, {1.0, 2.0});
    MakeRow(&b, {1.0, 2.0});  // same content, another array
    RValue aCopy;
    RValue_Copy(&aCopy, &a);  // another value holding the same array

    RValue key;
    // Each call consumes its key argument, so a fresh copy goes in before every call and the
    // originals stay valid for the releases at the end.
    RValue_Copy(&key, &a);
    EXPECT_EQ(CallReal("ds_map_add", {R(m), key, Str("first")}), 1.0);
    RValue_Copy(&key, &b);
    EXPECT_EQ(CallReal("ds_map_add", {R(m), key, Str("second")}), 1.0);
    RValue_Copy(&key, &aCopy);
    EXPECT_EQ(FindValue(m, key), "first");
    RValue_Copy(&key, &aCopy);
    EXPECT_EQ(CallReal("ds_map_exists", {R(m), key}), 1.0);
    RValue_Copy(&key, &aCopy);
    EXPECT_EQ(CallReal("ds_map_replace", {R(m), key, Str("replaced")}), 1.0);
    RValue_Copy(&key, &b);
    EXPECT_EQ(FindValue(m, key), "second");
    RValue_Copy(&key, &aCopy);
    // set through another value holding array a hits a's pair, so the size stays 2 and the lookup
    // through a sees "set".
    Do("ds_map_set", {R(m), key, Str("set")});
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 2.0);
    RValue_Copy(&key, &a);
    EXPECT_EQ(FindValue(m, key), "set");
    RValue_Copy(&key, &aCopy);
    // Deleting through the copy removes a's pair only; b's pair survives.
    Do("ds_map_delete", {R(m), key});
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 1.0);
    RValue_Copy(&key, &b);
    EXPECT_EQ(FindValue(m, key), "second");

    // Pointers: the same address is the same key.
    int x = 0, y = 0;
    Do("ds_map_add", {R(m), RValue_MakePtr(&x), R(10)});
    Do("ds_map_add", {R(m), RValue_MakePtr(&y), R(20)});
    EXPECT_EQ(FindValue(m, RValue_MakePtr(&x)), "10");
    EXPECT_EQ(FindValue(m, RValue_MakePtr(&y)), "20");
    Do("ds_map_delete", {R(m), RValue_MakePtr(&x)});
    EXPECT_EQ(FindValue(m, RValue_MakePtr(&x)), "<undefined>");

    RValue_Release(&aCopy);
    RValue_Release(&a);
    RValue_Release(&b);
}

// --- Iteration -----------------------------------------------------------------------------

TEST_F(DsMap, FindFirstAndNextVisitEveryKeyOnceInBucketOrder)
{
    int m = DsMap_Create();
    std::vector<RValue> keys;
    // 300 real keys from 0 to 149.5 in steps of 0.5, followed by the special keys.
    for (int i = 0; i < 300; ++i) keys.push_back(R(i * 0.5));
    keys.push_back(R(1.000000001));  // compares equal to 1 but is its own key
    keys.push_back(Str(kCollideA));
    keys.push_back(Str(kCollideB));
    // (No undefined key: find_next answers undefined at the end of the walk.)
    RValue array = RValue_MakeUndefined();
    MakeRow(&array, {7.0});
    keys.push_back(array);
    for (RValue& k : keys) {
        // add consumes its arguments, so a copy is passed and the vector keeps its own values to
        // release at the end.
        RValue copy;
        RValue_Copy(&copy, &k);
        Do("ds_map_add", {R(m), copy, R(1)});
    }
    ASSERT_EQ(CallReal("ds_map_size", {R(m)}), double(keys.size()));

    std::vector<std::string> forward = WalkForward(m);
    EXPECT_EQ(forward.size(), keys.size());
    std::set<std::string> distinct(forward.begin(), forward.end());
    EXPECT_EQ(distinct.size(), keys.size());

    // Bucket order: the low 12 bits of the key hashes never go down.
    CDS_Map* map = DsMap_Get(m);
    // With the default 4096 buckets, a node's bucket is the low 12 bits of its hash. For example,
    // a hash ending in 0x005 must come before one ending in 0x7FF.
    uint32_t last = 0;
    for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n)) {
        // The stored hash matches the hash recomputed from the key, so no node is filed under a
        // stale hash.
        EXPECT_EQ(n->m_hash, CDS_Map::KeyHash(&n->m_key));
        EXPECT_GE(n->m_hash & 4095u, last);
        last = n->m_hash & 4095u;
    }

    std::vector<std::string> backward = WalkBackward(m);
    // The backward walk, reversed, must list the same keys in the same order.
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);

    // The ends and absent keys give undefined.
    RValue r = Call("ds_map_find_next", {R(m), Str("absent")});
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNDEFINED));
    RValue first = Call("ds_map_find_first", {R(m)});
    // first is consumed by this call; previous of the first key is undefined.
    r = Call("ds_map_find_previous", {R(m), first});
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNDEFINED));
    int empty = DsMap_Create();
    r = Call("ds_map_find_first", {R(empty)});
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNDEFINED));
    r = Call("ds_map_find_last", {R(empty)});
    EXPECT_EQ(r.kind, uint32_t(VALUE_UNDEFINED));

    for (RValue& k : keys) RValue_Release(&k);
}

// The iteration order is that of the map's bucket count however large the
// map grows and whatever is deleted on the way: bucket by bucket, each in
// insertion order.  Checked against a model of that order for several
// bucket counts, for maps that pass every growth step of the table and of
// the lookup index, with deletions, re-insertions and Set in between.
TEST_F(DsMap, TheBucketOrderHoldsAtEverySizeAndThroughDeletions)
{
    struct Model {
        std::string text;
        uint32_t bucket;
        long long seq;
    };
    std::mt19937 random(7);
    const std::pair<int, int> shapes[] = {{4096, 12}, {4096, 17}, {4096, 20000}, {1, 16}, {1, 20000},
                                          {3, 20000}, {100, 20000}, {65536, 3000}};
    for (auto [buckets, n] : shapes) {
        SCOPED_TRACE(testing::Message() << buckets << " buckets, " << n << " pairs");
        CDS_Map map(buckets);
        const uint32_t mask = uint32_t(buckets - 1);
        std::vector<Model> live;
        long long seq = 0;
        auto keyOf = [](int i) { return i % 3 == 0 ? Str(("k" + std::to_string(i)).c_str()) : R(i * 0.25); };
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            std::vector<Model> expect = live;
            std::stable_sort(expect.begin(), expect.end(), [](const Model& a, const Model& b) {
                return a.bucket != b.bucket ? a.bucket < b.bucket : a.seq < b.seq;
            });
            ASSERT_EQ(map.Size(), int(expect.size()));
            size_t i = 0;
            for (CDS_MapNode* n = map.FirstNode(); n; n = map.NextNode(n), ++i) {
                ASSERT_LT(i, expect.size());
                ASSERT_EQ(TextOf(n->m_key), expect[i].text) << "at " << i;
            }
            ASSERT_EQ(i, expect.size());
            for (CDS_MapNode* n = map.LastNode(); n; n = map.PreviousNode(n)) {
                ASSERT_GT(i, 0u);
                ASSERT_EQ(TextOf(n->m_key), expect[--i].text);
            }
        };
        for (int i = 0; i < n; ++i) {
            RValue k = keyOf(i), v = R(i);
            ASSERT_TRUE(map.Add(&k, &v));
            live.push_back({TextOf(k), CDS_Map::KeyHash(&k) & mask, seq++});
            RValue_Release(&k);
            if (i == 5 || i == 40 || i == 700) check("growing");
        }
        check("grown");
        // Every other key of a random third goes, some come back (at the
        // end of their buckets), and Set on a present key keeps its place.
        std::vector<Model> kept;
        for (const Model& m : live) {
            if (random() % 3 != 0) {
                kept.push_back(m);
                continue;
            }
            RValue k = m.text[0] == 'k' ? Str(m.text.c_str()) : R(std::stod(m.text));
            ASSERT_TRUE(map.Delete(&k)) << m.text;
            EXPECT_EQ(map.Find(&k), nullptr);
            if (random() % 2 == 0) {
                RValue v = R(-1);
                map.Set(&k, &v);
                kept.push_back({m.text, m.bucket, seq++});
            }
            RValue_Release(&k);
        }
        live = kept;
        for (size_t j = 0; j < live.size(); j += 97) {
            RValue k = live[j].text[0] == 'k' ? Str(live[j].text.c_str()) : R(std::stod(live[j].text));
            RValue v = R(5);
            map.Set(&k, &v);
            ASSERT_NE(map.Find(&k), nullptr);
            RValue_Release(&k);
        }
        check("after deletions");
        // A copy into a map of another bucket count takes that map's order.
        CDS_Map other(buckets == 4096 ? 64 : 4096);
        other.Copy(&map);
        std::vector<Model> copied;
        for (CDS_MapNode* node = map.FirstNode(); node; node = map.NextNode(node))
            copied.push_back({TextOf(node->m_key), node->m_hash & uint32_t(other.BucketCount() - 1), seq++});
        std::stable_sort(copied.begin(), copied.end(),
                         [](const Model& a, const Model& b) { return a.bucket < b.bucket; });
        size_t j = 0;
        for (CDS_MapNode* node = other.FirstNode(); node; node = other.NextNode(node), ++j)
            ASSERT_EQ(TextOf(node->m_key), copied[j].text);
        EXPECT_EQ(j, copied.size());
    }
}

// A map allocates for the pairs it holds, not for its bucket count: no
// table while it has up to 16 pairs, then a table that doubles with the
// pairs up to a slot per bucket, and a lookup index of a chain or two a pair.
TEST_F(DsMap, WhatAMapAllocatesFollowsItsPairs)
{
    int id = int(CallReal("ds_map_create"));
    CDS_Map* map = DsMap_Get(id);
    EXPECT_EQ(map->BucketCount(), 4096);
    EXPECT_EQ(map->TableSlots(), 0);
    EXPECT_EQ(map->IndexChains(), 0);
    struct Row {
        int pairs;
        int slots;       // table slots at this many pairs
        int chainsFrom;  // index chains at least, and at most twice this
    } rows[] = {{1, 0, 0}, {16, 0, 0}, {17, 16, 17}, {100, 64, 100}, {1000, 512, 1000},
                {10000, 4096, 10000}, {100000, 4096, 100000}};
    int added = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pairs);
        for (; added < r.pairs; ++added) Do("ds_map_add", {R(id), R(added), R(added)});
        EXPECT_EQ(map->TableSlots(), r.slots);
        if (r.chainsFrom == 0) {
            EXPECT_EQ(map->IndexChains(), 0);
        } else {
            EXPECT_GE(map->IndexChains(), r.chainsFrom);
            EXPECT_LE(map->IndexChains(), 2 * r.chainsFrom);
        }
    }
    Do("ds_map_clear", {R(id)});
    EXPECT_EQ(map->TableSlots(), 0) << "an emptied map starts small again";
    EXPECT_EQ(map->IndexChains(), 0);

    // The largest bucket count costs a few keys no more than the default.
    int wide = int(CallReal("ds_map_create", {R(1 << 22)}));
    for (int i = 0; i < 30; ++i) Do("ds_map_add", {R(wide), R(i), R(i)});
    EXPECT_EQ(DsMap_Get(wide)->BucketCount(), 1 << 22);
    EXPECT_EQ(DsMap_Get(wide)->TableSlots(), 16);
    EXPECT_EQ(FindValue(wide, R(29)), "29");
}

// Keys made to share one CRC-32 (which is linear: any string of blocks each
// one of two texts of one CRC and one length has the CRC of every other such
// string) find their pairs and stay distinct pairs, and the index then files
// the pairs by a seeded hash of their bytes, so that they do not all wait in
// one chain.  Ordinary keys, however many, never bring that about.
TEST_F(DsMap, KeysSharingOneHashStayDistinctInALargeMap)
{
    int id = DsMap_Create();
    for (int i = 0; i < 200; ++i) Do("ds_map_add", {R(id), R(i), R(i)});
    std::vector<std::string> colliding;
    for (int bits = 0; bits < 1024; ++bits) {
        std::string key;
        for (int b = 0; b < 10; ++b) key += (bits >> b & 1) ? kCollideB : kCollideA;
        colliding.push_back(key);
    }
    ASSERT_EQ(CRC32_String(colliding[0].c_str()), CRC32_String(colliding[1023].c_str()));
    CDS_Map* map = DsMap_Get(id);
    EXPECT_FALSE(map->IndexSeeded());
    for (size_t i = 0; i < colliding.size(); ++i) Do("ds_map_add", {R(id), Str(colliding[i].c_str()), R(double(i))});
    EXPECT_TRUE(map->IndexSeeded());
    EXPECT_EQ(CallReal("ds_map_size", {R(id)}), 1224.0);
    for (size_t i = 0; i < colliding.size(); i += 37) ASSERT_EQ(FindValue(id, Str(colliding[i].c_str())), std::to_string(i));
    Do("ds_map_delete", {R(id), Str(colliding[5].c_str())});
    EXPECT_EQ(FindValue(id, Str(colliding[5].c_str())), "<undefined>");
    EXPECT_EQ(FindValue(id, Str(colliding[6].c_str())), "6");
    for (int i = 0; i < 200; ++i) ASSERT_EQ(FindValue(id, R(i)), std::to_string(i));
    EXPECT_EQ(map->FindText(colliding[7].c_str())->m_value.val, 7.0);

    CDS_Map ordinary;
    for (int i = 0; i < 100000; ++i) {
        RValue k = i % 2 ? R(i * 0.5) : Str(("key" + std::to_string(i)).c_str()), v = R(i);
        ordinary.Add(&k, &v);
        RValue_Release(&k);
    }
    EXPECT_FALSE(ordinary.IndexSeeded());
}

TEST_F(DsMap, FindNextOfAnAbsentKeyStepsFromAKeyThatComparesEqual)
{
    int m = DsMap_Create();
    Do("ds_map_add", {R(m), R(1.0), R(0)});
    Do("ds_map_add", {R(m), Str("z"), R(0)});
    std::vector<std::string> forward = WalkForward(m);
    ASSERT_EQ(forward.size(), 2u);
    // 1.000000001 is not a key, but compares equal to the key 1.
    RValue r = Call("ds_map_find_next", {R(m), R(1.000000001)});
    RValue expected = Call("ds_map_find_next", {R(m), R(1.0)});
    EXPECT_EQ(TextOf(r), TextOf(expected));
    RValue_Release(&r);
    RValue_Release(&expected);
}

// --- Adding, replacing, setting --------------------------------------------------------------

TEST_F(DsMap, AddReplaceAndSetResults)
{
    int m = DsMap_Create();
    EXPECT_EQ(CallReal("ds_map_add", {R(m), Str("k"), R(1)}), 1.0);
    EXPECT_EQ(CallReal("ds_map_add", {R(m), Str("k"), R(2)}), 0.0);
    EXPECT_EQ(FindValue(m, Str("k")), "1");
    EXPECT_EQ(CallReal("ds_map_replace", {R(m), Str("new"), R(3)}), 0.0);
    EXPECT_EQ(CallReal("ds_map_replace", {R(m), Str("new"), R(4)}), 1.0);
    EXPECT_EQ(FindValue(m, Str("new")), "4");

    // Both calls answer 5: the first when the key is new, the second although it passes 6.
    RValue post = Call("ds_map_set_post", {R(m), Str("fresh"), R(5)});
    EXPECT_EQ(TextOf(post), "5");
    RValue_Release(&post);
    post = Call("ds_map_set_post", {R(m), Str("fresh"), R(6)});
    EXPECT_EQ(TextOf(post), "5");
    RValue_Release(&post);
    RValue pre = Call("ds_map_set_pre", {R(m), Str("fresh"), Str("seven")});
    EXPECT_EQ(TextOfString(pre), "seven");
    RValue_Release(&pre);
    EXPECT_EQ(FindValue(m, Str("fresh")), "seven");

    // set with an int32 key over the real key keeps one pair, with the new key.
    Do("ds_map_set", {R(m), R(9), Str("real")});
    Do("ds_map_set", {R(m), RValue_MakeInt32(9), Str("int")});
    RValue nine = RValue_MakeInt32(9);
    CDS_MapNode* n = DsMap_Get(m)->Find(&nine);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_key.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(TextOfString(n->m_value), "int");

    EXPECT_EQ(CallReal("ds_map_exists", {R(m), Str("k")}), 1.0);
    // Text keys are case-sensitive.
    EXPECT_EQ(CallReal("ds_map_exists", {R(m), Str("K")}), 0.0);
    EXPECT_EQ(CallReal("ds_map_empty", {R(m)}), 0.0);
    Do("ds_map_clear", {R(m)});
    EXPECT_EQ(CallReal("ds_map_empty", {R(m)}), 1.0);
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 0.0);
}

TEST_F(DsMap, StoredStringsAndArraysAreSharedNotDuplicated)
{
    int m = DsMap_Create();
    RValue text = Str("shared");
    RValue copy;
    RValue_Copy(&copy, &text);
    Do("ds_map_add", {R(m), Str("k"), copy});
    // Adding shares the string, which only raises its count. The lookup answers the same string
    // object, and deleting the pair drops the map's reference.
    EXPECT_EQ(text.pRefString->m_refCount, 2);  // ours and the map's
    RValue got = Call("ds_map_find_value", {R(m), Str("k")});
    EXPECT_EQ(got.pRefString, text.pRefString);
    RValue_Release(&got);
    Do("ds_map_delete", {R(m), Str("k")});
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    RValue_Release(&text);
}

TEST_F(DsMap, BadIdsAreReported)
{
    int m = DsMap_Create();
    struct Case {
        const char* name;
        int argc;
    } cases[] = {
        {"ds_map_clear", 1},     {"ds_map_size", 1},       {"ds_map_empty", 1},       {"ds_map_add", 3},
        {"ds_map_set", 3},       {"ds_map_replace", 3},    {"ds_map_delete", 2},      {"ds_map_exists", 2},
        {"ds_map_find_value", 2}, {"ds_map_find_first", 1}, {"ds_map_find_next", 2},   {"ds_map_write", 1},
        {"ds_map_read", 2},      {"ds_map_add_list", 3},   {"ds_map_set_post", 3},    {"ds_map_copy", 2},
    };
    for (const Case& c : cases) {
        // -1 and 5 are both taken as ids with no map; each call must print the report. args always
        // holds three values, so all three are released whatever argc the call used.
        for (double bad : {-1.0, 5.0}) {
            RValue args[3] = {R(bad), Str("k"), R(1)};
            testing::internal::CaptureStdout();
            RValue r = CallWith(c.name, args, c.argc);
            std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("Data structure with index does not exist."), std::string::npos) << c.name;
            RValue_Release(&r);
            for (RValue& a : args) RValue_Release(&a);
        }
    }
    // The source of a copy is checked as well.
    testing::internal::CaptureStdout();
    // The target 7 is not checked here; the missing source 7 is what triggers the report.
    Do("ds_map_copy", {R(m), R(7)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("does not exist"), std::string::npos);

    // Destroying an id in range whose map is gone says nothing; out of range
    // reports.
    DsMap_Create();
    // The second map this test creates is destroyed by id 1; destroying id 1 again prints nothing,
    // while 40 is out of range and reports.
    Do("ds_map_destroy", {R(1)});
    testing::internal::CaptureStdout();
    Do("ds_map_destroy", {R(1)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    Do("ds_map_destroy", {R(40)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("does not exist"), std::string::npos);

    // ds_map_set_pre writes its result before the check.
    testing::internal::CaptureStdout();
    // The id 9 has no map, yet the call still answers the value 42.
    RValue pre = Call("ds_map_set_pre", {R(9), Str("k"), R(42)});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TextOf(pre), "42");
}

TEST_F(DsMap, CreateHonoursABucketCount)
{
    // A positive argument sets the bucket count and 0 selects 4096. An odd count such as 3 still
    // holds and walks all 20 keys.
    int m = int(CallReal("ds_map_create", {R(16)}));
    EXPECT_EQ(DsMap_Get(m)->BucketCount(), 16);
    int d = int(CallReal("ds_map_create", {R(0)}));
    EXPECT_EQ(DsMap_Get(d)->BucketCount(), 4096);
    int odd = int(CallReal("ds_map_create", {R(3)}));
    for (int i = 0; i < 20; ++i) Do("ds_map_add", {R(odd), R(i), R(i)});
    EXPECT_EQ(CallReal("ds_map_size", {R(odd)}), 20.0);
    EXPECT_EQ(WalkForward(odd).size(), 20u);
}

// --- Nested containers -----------------------------------------------------------------------

TEST_F(DsMap, ClearDestroysANestedListAndDeleteDoesNot)
{
    int m = DsMap_Create();
    int list = DsList_Create();
    // The arguments are kept in an array so the test can see, after the call, that add_list marked
    // the caller's list value. Only the key string needs releasing.
    RValue args[3] = {R(m), Str("items"), R(list)};
    EXPECT_EQ(CallWith("ds_map_add_list", args, 3).val, 1.0);
    EXPECT_EQ(args[2].kind, DS_MARK_LIST);  // the caller's value carries the mark
    RValue_Release(&args[1]);

    // The stored value is marked; the lookup hands back a plain real.
    RValue got = Call("ds_map_find_value", {R(m), Str("items")});
    // The lookup strips the mark: it answers an unmarked real holding the list's id.
    EXPECT_EQ(got.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(got.flags, 0u);
    EXPECT_EQ(got.val, double(list));
    EXPECT_EQ(DsMap_Get(m)->FindText("items")->m_value.kind, DS_MARK_LIST);

    // delete drops the pair without destroying the list; clear destroys a marked list and frees
    // its id.
    Do("ds_map_delete", {R(m), Str("items")});
    EXPECT_NE(DsList_Get(list), nullptr);

    DsMap_AddList(m, "again", list);
    Do("ds_map_clear", {R(m)});
    EXPECT_EQ(DsList_Get(list), nullptr);
    EXPECT_EQ(CallReal("ds_exists", {R(list), R(DS_KIND_LIST)}), 0.0);
    EXPECT_EQ(DsList_Create(), list);  // the id is free again

    // Destroying a map destroys its nested maps, depth first.
    int outer = DsMap_Create(), inner = DsMap_Create(), innermost = DsList_Create();
    DsMap_AddList(inner, "l", innermost);
    RValue a[3] = {R(outer), Str("m"), R(inner)};
    // add_map marks inner as owned by outer, so destroying outer reaches inner and then inner's
    // list.
    RValue r = CallWith("ds_map_add_map", a, 3);
    EXPECT_EQ(r.val, 1.0);
    RValue_Release(&a[1]);
    Do("ds_map_destroy", {R(outer)});
    EXPECT_EQ(DsMap_Get(outer), nullptr);
    EXPECT_EQ(DsMap_Get(inner), nullptr);
    EXPECT_EQ(DsList_Get(innermost), nullptr);
}

TEST_F(DsMap, AddListAndMapCheckTheirValue)
{
    int m = DsMap_Create();
    int list = DsList_Create();
    struct Case {
        const char* name;
        RValue value;
        const char* message;
    } cases[] = {
        {"ds_map_add_list", R(5), "Invalid list index for value"},
        {"ds_map_add_list", RValue_MakeInt32(0), "Invalid list index for value"},
        {"ds_map_add_list", Str("0"), "Invalid list index for value"},
        {"ds_map_add_list", RValue_MakeUndefined(), "Invalid list index for value"},
        {"ds_map_replace_list", R(-1), "Invalid list index for value"},
        {"ds_map_add_map", R(3), "Invalid map index for value"},
        {"ds_map_replace_map", R(9), "Invalid map index for value"},
    };
    for (Case& c : cases) {
        // Each case must answer "0", print its message and add nothing, so the map is still empty
        // after the loop.
        RValue args[3] = {R(m), Str("k"), c.value};
        testing::internal::CaptureStdout();
        RValue r = CallWith(c.name, args, 3);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TextOf(r), "0") << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
        for (RValue& a : args) RValue_Release(&a);
    }
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 0.0);

    // A value that already carries a mark is refused (its kind word is not 0).
    RValue args[3] = {R(m), Str("k"), R(list)};
    EXPECT_EQ(CallWith("ds_map_add_list", args, 3).val, 1.0);
    testing::internal::CaptureStdout();
    // The first call added the pair and marked args[2]; passing the same array again fails on that
    // mark.
    EXPECT_EQ(CallWith("ds_map_add_list", args, 3).val, 0.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid list index"), std::string::npos);
    RValue_Release(&args[1]);

    // replace_list: 1 when the key was there, 0 when added.
    int other = DsList_Create();
    RValue rep[3] = {R(m), Str("k"), R(other)};
    // The key "k" exists, so replace_list answers 1. The value is then rebuilt unmarked, because
    // the call marked it, before a new key is tried, which answers 0.
    EXPECT_EQ(CallWith("ds_map_replace_list", rep, 3).val, 1.0);
    rep[2] = R(other);
    RValue_Release(&rep[1]);
    rep[1] = Str("k2");
    EXPECT_EQ(CallWith("ds_map_replace_list", rep, 3).val, 0.0);
    RValue_Release(&rep[1]);
}

TEST_F(DsMap, CopiesHoldPlainIdsSoANestedListIsDestroyedOnceAndNeverANewerOne)
{
    int a = DsMap_Create(), b = DsMap_Create();
    int list = DsList_Create();
    DsMap_AddList(a, "l", list);
    Do("ds_map_copy", {R(b), R(a)});
    const RValue& copied = DsMap_Get(b)->FindText("l")->m_value;
    // The copy holds an unmarked real, so clearing b must leave the list alive; only a, which
    // marked it, destroys it.
    EXPECT_EQ(copied.kind, uint32_t(VALUE_REAL));  // marks are not copied
    EXPECT_EQ(copied.flags, 0u);
    EXPECT_EQ(copied.val, double(list));
    Do("ds_map_clear", {R(b)});
    EXPECT_NE(DsList_Get(list), nullptr) << "the copy destroyed the list it does not own";
    Do("ds_map_copy", {R(b), R(a)});

    // Clearing a destroys the list. The next list reuses its id, and b's unmarked copy of that id
    // must not destroy the new list.
    Do("ds_map_clear", {R(a)});
    EXPECT_EQ(DsList_Get(list), nullptr);
    int newer = DsList_Create();
    ASSERT_EQ(newer, list);  // the id was handed out again
    Do("ds_map_clear", {R(b)});
    EXPECT_NE(DsList_Get(newer), nullptr) << "the stale mark destroyed an unrelated list";
}

TEST_F(DsMap, ContainersThatHoldThemselvesAreDestroyedOnce)
{
    // A map that holds itself: clear keeps it alive, destroy ends it once.
    int m = DsMap_Create();
    RValue self[3] = {R(m), Str("me"), R(m)};
    EXPECT_EQ(CallWith("ds_map_add_map", self, 3).val, 1.0);
    RValue_Release(&self[1]);
    // Clearing the map that holds itself empties it without destroying it. After the pair is
    // re-added, one destroy removes the map.
    Do("ds_map_clear", {R(m)});
    EXPECT_NE(DsMap_Get(m), nullptr);
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 0.0);
    RValue again[3] = {R(m), Str("me"), R(m)};
    CallWith("ds_map_add_map", again, 3);
    RValue_Release(&again[1]);
    Do("ds_map_destroy", {R(m)});
    EXPECT_EQ(DsMap_Get(m), nullptr);

    // A map and a list that hold each other.
    int map = DsMap_Create(), list = DsList_Create();
    DsMap_AddList(map, "l", list);
    DsList_AddMap(list, map);
    // Clearing the map destroys the list that holds it, while the map itself survives. Later,
    // destroying the list reaches the map through the list's marked entry.
    Do("ds_map_clear", {R(map)});
    EXPECT_EQ(DsList_Get(list), nullptr);
    EXPECT_NE(DsMap_Get(map), nullptr);
    list = DsList_Create();
    DsMap_AddList(map, "l", list);
    DsList_AddMap(list, map);
    DsList_Destroy(list);
    EXPECT_EQ(DsMap_Get(map), nullptr);
    EXPECT_EQ(DsList_Get(list), nullptr);
}

TEST_F(DsMap, CopyKeepsOrderAndMarksAndCopyingOntoItselfKeepsTheMap)
{
    int src = DsMap_Create();
    for (int i = 0; i < 10; ++i) Do("ds_map_add", {R(src), R(i), Str(std::to_string(i * i).c_str())});
    // The target has 4 buckets and an old pair. The copy replaces the old pair, and each key still
    // finds its value.
    int dst = int(CallReal("ds_map_create", {R(4)}));  // other bucket count
    Do("ds_map_add", {R(dst), Str("old"), R(1)});
    Do("ds_map_copy", {R(dst), R(src)});
    EXPECT_EQ(CallReal("ds_map_size", {R(dst)}), 10.0);
    EXPECT_EQ(FindValue(dst, Str("old")), "<undefined>");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(FindValue(dst, R(i)), std::to_string(i * i));

    std::string before = Pairs(src);
    // Copying a map onto itself must not empty it; its pairs and their order stay the same.
    Do("ds_map_copy", {R(src), R(src)});
    EXPECT_EQ(Pairs(src), before);
}

// --- Text forms --------------------------------------------------------------------------------

TEST_F(DsMap, WriteGivesTheHexStreamForm)
{
    int m = DsMap_Create();
    // An empty map is two four-byte words shown as hex, low byte first: the version and a pair
    // count of 0. One pair adds a count of 1, then the key record ending in the byte 61 ('a'),
    // then the value record, whose last eight bytes are the real 1.
    EXPECT_EQ(Write(m), "92010000" "00000000");
    Do("ds_map_add", {R(m), Str("a"), R(1)});
    EXPECT_EQ(Write(m), "92010000" "01000000" "01000000" "01000000" "61" "00000000" "000000000000F03F");
}

TEST_F(DsMap, WrittenTextsReadBackToEqualMaps)
{
    int m = DsMap_Create();
    RValue array = RValue_MakeUndefined();
    MakeRow(&array, {1.5, -2.0});
    // A two-byte UTF-8 character, and a string value set from null, both have to survive the text
    // round trip.
    RValue text = Str("caf\xC3\xA9");
    RValue noText = RValue_MakeUndefined();
    RValue_SetString(&noText, nullptr);
    RValue pairs[][2] = {
        {Str("real"), R(3.25)},
        {R(7), text},
        {Str("array"), array},
        {RValue_MakeInt64(1234567890123ll), RValue_MakeInt32(-5)},
        {Str("bool"), RValue_MakeBool(true)},
        {Str("undefined"), RValue_MakeUndefined()},
        {Str("empty"), noText},
        {Str(kCollideA), R(1)},
        {Str(kCollideB), R(2)},
    };
    for (auto& p : pairs) {
        RValue k, v;
        RValue_Copy(&k, &p[0]);
        RValue_Copy(&v, &p[1]);
        Do("ds_map_add", {R(m), k, v});
    }
    std::string written = Write(m);

    int back = DsMap_Create();
    // Reading replaces the whole map, so this stale pair must be gone afterwards.
    Do("ds_map_add", {R(back), Str("stale"), R(0)});
    Read(back, written);
    EXPECT_EQ(Pairs(back), Pairs(m));
    EXPECT_EQ(Write(back), written);
    CDS_Map* b = DsMap_Get(back);
    for (auto& p : pairs) {
        CDS_MapNode* n = b->Find(&p[0]);
        ASSERT_NE(n, nullptr) << TextOf(p[0]);
        // The read must also keep each key's and each value's kind, not just their text.
        EXPECT_EQ(n->m_key.kind, p[0].kind);
        EXPECT_EQ(n->m_value.kind, p[1].kind);
    }

    // Lower-case hex digits read the same.
    std::string lower = written;
    for (char& c : lower) c = char(tolower(c));
    int low = DsMap_Create();
    Read(low, lower);
    EXPECT_EQ(Pairs(low), Pairs(m));

    // Version 401 has the same layout.
    std::string old = "91" + written.substr(2);
    int v401 = DsMap_Create();
    Read(v401, old);
    EXPECT_EQ(Pairs(v401), Pairs(m));

    for (auto& p : pairs) {
        RValue_Release(&p[0]);
        RValue_Release(&p[1]);
    }
}

TEST_F(DsMap, ANestedContainerIsWrittenAsAnUnsupportedKindAndReadsBackUndefined)
{
    int m = DsMap_Create();
    int list = DsList_Create();
    DsMap_AddList(m, "list", list);
    Do("ds_map_add", {R(m), Str("n"), R(2)});
    testing::internal::CaptureStdout();
    std::string written = Write(m);
    // The marked list value is written under its marked kind, which the writer reports as
    // unsupported. Reading it back gives undefined, while the plain pair beside it survives.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to WriteValue for unsupported type 1073741824\n");
    int back = DsMap_Create();
    testing::internal::CaptureStdout();
    Read(back, written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to ReadValue for unsupported type 1073741824\n");
    EXPECT_EQ(FindValue(back, Str("list")), "<undefined>");
    EXPECT_EQ(FindValue(back, Str("n")), "2");
    EXPECT_NE(DsList_Get(list), nullptr);
}

TEST_F(DsMap, TheOldEntryFormIsRead)
{
    // Each entry is a flag digit, then key hex, then value hex. 0 is a real key and a real value;
    // 1 is a text key and a real value; 2 is a real key and a text value; 3 is text for both. Real
    // digits fill from the high end, so "3FF0" reads as 1 and "40" as 2.
    struct Case {
        const char* text;
        const char* pairs;  // "" when the text is refused (the map is left empty)
    } cases[] = {
        {"0:3FF0000000000000:4000000000000000", "1=2"},
        {"0:3FF0000000000000:4000000000000000,", "1=2"},
        {"1:6162:3FF0,", "ab=1"},
        {"3:6162:6364", "ab=cd"},
        {"2:40:6869", "2=hi"},
        {"1:6B:3FF0,1:6B:4000", "k=1"},  // a repeated key keeps its first value
        {"1::", "=0"},                   // empty fields: the empty text and real 0
        {"1:6b:3ff0", "k=1"},            // lower-case digits
        {"1:6B:3FF0:1:6C:4000", "k=1,l=2"},  // ":" also separates entries
        {"1:6B", ""},                     // no value
        {"1:6B3FF0", ""},                 // missing second ":"
        {"x:6B:3FF0", ""},                // flag that is not a digit
        {"1:6B:3FF", ""},                 // odd digits
        {"1:6B:3FF000000000000000", ""},  // a real of more than 16 digits
        {"1:6G:3FF0", ""},                // not a hex digit
        {"1:6B:3FF0,2", ""},              // a second entry cut short
    };
    for (const Case& c : cases) {
        int m = DsMap_Create();
        // A stale pair is added first, so every case also shows that reading replaces what was
        // there.
        Do("ds_map_add", {R(m), Str("stale"), R(0)});
        Read(m, c.text);
        EXPECT_EQ(SortedPairs(m), c.pairs) << c.text;
        Do("ds_map_destroy", {R(m)});
    }
}

TEST_F(DsMap, UnusableTextsLeaveTheMapEmpty)
{
    const char* texts[] = {
        "",                       // fewer than 2 characters
        "9",                      // one character
        "00000000",               // version 0
        "2E01000000000000",       // a list's version
        "920100",                 // no pair count
        "9201000001000000",       // one pair promised, none there
        "92010000FFFFFFFF",       // a negative pair count
        "92010000FFFFFF7F0500000005000000",  // a huge pair count
        "920100000100000001000000FF000000",  // a key string longer than the text
        "9201000001000000050000000000000000",  // a value cut short
    };
    int m = DsMap_Create();
    for (const char* t : texts) {
        // The stale pair is re-added each round, so a refused text must also leave the map empty.
        Do("ds_map_add", {R(m), Str("stale"), R(0)});
        testing::internal::CaptureStdout();
        Read(m, t);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << t;  // reports nothing
        EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 0.0) << t;
    }
    // A map read from text does not destroy what its old values marked.
    int list = DsList_Create();
    DsMap_AddList(m, "l", list);
    // Reading the unusable text empties the map but leaves the list it marked alive.
    Read(m, "x");
    EXPECT_NE(DsList_Get(list), nullptr);
}

TEST_F(DsMap, HexDecodingAtTheMapLevel)
{
    // The byte stream's hex rules, as a map text sees them.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0A1b", {0x0A, 0x1B}},
        {"ABC", {0xAB}},
        {"0G41", {0x10}},
    };
    for (const Case& c : cases) {
        CStream s(0);
        Stream_FromHex(&s, c.text);
        ASSERT_EQ(s.GetSize(), int(c.bytes.size())) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize()), c.bytes) << c.text;
    }
    // A map text with an odd trailing digit reads as without it.
    int m = DsMap_Create();
    Do("ds_map_add", {R(m), Str("a"), R(1)});
    // One trailing odd digit is appended to a valid text; reading must ignore it.
    std::string text = Write(m) + "F";
    int back = DsMap_Create();
    Read(back, text);
    EXPECT_EQ(Pairs(back), "a=1");
}

TEST_F(DsMap, ACompressedStreamOfAMapRoundTrips)
{
    int m = DsMap_Create();
    for (int i = 0; i < 50; ++i) {
        std::string key = "key" + std::to_string(i);
        DsMap_AddString(m, key.c_str(), std::string(i, 'x').c_str());
    }
    CStream plain(0);
    DsMap_Get(m)->WriteToStream(&plain);
    CStream packed(0);
    ZCompressStream(&packed, &plain);
    packed.SetPosition(0);
    // The decompressed stream is a new object the test owns, so it is deleted at the end.
    CStream* unpacked = ZDecompressStream(&packed);
    ASSERT_NE(unpacked, nullptr);
    int back = DsMap_Create();
    EXPECT_TRUE(DsMap_Get(back)->ReadFromStream(unpacked));
    EXPECT_EQ(Pairs(back), Pairs(m));
    CStream_Delete(unpacked);
}

// --- C builders --------------------------------------------------------------------------------

TEST_F(DsMap, CBuildersMakeResultMaps)
{
    // The count, 4, is followed by that many triples of key, real and text; a null text stores the
    // real and a non-null text stores the text. The repeated "id" keeps its first value, which
    // leaves 3 pairs.
    int m = DsMap_CreateFromEntries(4, "id", 3.0, (const char*)nullptr, "url", 0.0, "http://x", "status", -1.0,
                                    (const char*)nullptr, "id", 9.0, (const char*)nullptr);
    EXPECT_EQ(CallReal("ds_map_size", {R(m)}), 3.0);
    EXPECT_EQ(FindValue(m, Str("id")), "3");  // the first of a repeated key
    EXPECT_EQ(FindValue(m, Str("url")), "http://x");
    EXPECT_EQ(FindValue(m, Str("status")), "-1");
    EXPECT_EQ(DsMap_Get(m)->BucketCount(), 4096);

    DsMapEntry entries[] = {{"a", 1.0, nullptr}, {"b", 0.0, "two"}, {"a", 5.0, nullptr}};
    // The array form follows the same rules, so the repeated key "a" keeps 1.
    int e = DsMap_CreateFromEntryArray(3, entries);
    EXPECT_EQ(FindValue(e, Str("a")), "1");
    EXPECT_EQ(FindValue(e, Str("b")), "two");

    int b = DsMap_Create();
    DsMap_AddInt(b, "int", 7);
    DsMap_AddReal(b, "real", 2.5);
    DsMap_AddInt64(b, "int64", int64_t(1) << 40);
    DsMap_AddString(b, "text", "hello");
    DsMap_AddString(b, "null", nullptr);
    DsMap_AddPointer(b, "ptr", &b);
    DsMap_AddReal(b, "real", 9.0);  // present: unchanged
    CDS_Map* map = DsMap_Get(b);
    // AddInt stores a real, not an int32.
    EXPECT_EQ(map->FindText("int")->m_value.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(map->FindText("int")->m_value.val, 7.0);
    EXPECT_EQ(map->FindText("real")->m_value.val, 2.5);
    EXPECT_EQ(map->FindText("int64")->m_value.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(map->FindText("int64")->m_value.v64, int64_t(1) << 40);
    EXPECT_EQ(TextOfString(map->FindText("text")->m_value), "hello");
    EXPECT_EQ(TextOfString(map->FindText("null")->m_value), "<no text>");
    EXPECT_EQ(map->FindText("ptr")->m_value.ptr, &b);

    // These adders answer true only when they add the pair; a present key gives false and keeps
    // the old value.
    EXPECT_TRUE(DsMap_AddKeyReal(b, "k1", 1.0));
    EXPECT_FALSE(DsMap_AddKeyReal(b, "k1", 2.0));
    EXPECT_TRUE(DsMap_AddKeyString(b, "k2", "v"));
    EXPECT_FALSE(DsMap_AddKeyString(b, "k2", "w"));
    EXPECT_TRUE(DsMap_AddRealKeyReal(b, 4.0, 16.0));
    EXPECT_FALSE(DsMap_AddRealKeyReal(b, 4.0, 17.0));
    EXPECT_TRUE(DsMap_AddRealKeyString(b, 5.0, "five"));
    EXPECT_FALSE(DsMap_AddRealKeyString(b, 5.0, "cinq"));
    // The int32 4 finds the real key 4.
    EXPECT_EQ(FindValue(b, RValue_MakeInt32(4)), "16");
    EXPECT_EQ(FindValue(b, R(5)), "five");

    // The unchecked adders refuse a bad id quietly; the checked ones report.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DsMap_AddKeyReal(99, "x", 1.0));
    EXPECT_FALSE(DsMap_AddKeyString(-1, "x", "y"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    DsMap_AddReal(99, "x", 1.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Data structure with index does not exist."),
              std::string::npos);

    // Lists of result maps, as the platform glue builds them.
    int list = DsList_Create();
    DsList_AddMap(list, e);
    DsList_AddInt64(list, 5);
    DsMap_AddList(b, "results", list);
    DsMap_Destroy(b);
    EXPECT_EQ(DsList_Get(list), nullptr);
    EXPECT_EQ(DsMap_Get(e), nullptr);
    EXPECT_NE(DsMap_Get(m), nullptr);
}

// --- Malformed input -----------------------------------------------------------------------------

TEST_F(DsMap, RandomAndTruncatedTextsNeverCrash)
{
    // Seed texts: maps of every kind of value, then cut, flipped and spliced.
    int m = DsMap_Create();
    RValue array = RValue_MakeUndefined();
    MakeRow(&array, {1.0, 2.0, 3.0});
    RValue nested = RValue_MakeUndefined();
    RValue_SetWithIndex(&nested, &array, 0);
    // Builds a two-level array value, so the written seed text contains a nested array.
    RValue_SetWithIndex(&nested, &array, ArrayIndex_Pack(2, 1));
    Do("ds_map_add", {R(m), Str("array"), nested});
    Do("ds_map_add", {R(m), R(2), Str("two")});
    Do("ds_map_add", {R(m), RValue_MakeInt64(-9), RValue_MakeInt32(4)});
    Do("ds_map_add", {R(m), Str("u"), RValue_MakeUndefined()});
    Do("ds_map_add", {R(m), Str("b"), RValue_MakeBool(false)});
    RValue_Release(&array);
    // The seeds are a written map with many kinds of values, an old entry-form text and a text
    // with a list's version.
    std::vector<std::string> seeds = {Write(m), "0:3FF0000000000000:4000000000000000,3:6162:6364",
                                      "2E0100000100000000000000000000000000F03F"};
    Do("ds_map_destroy", {R(m)});

    std::mt19937 rng(20240611);
    const char digits[] = "0123456789ABCDEFabcdef:,G";
    int target = DsMap_Create();
    int readable = 0;
    // Each round mutates a seed in one of five ways: truncate it, overwrite up to four characters
    // with hex digits, insert a run of one character, erase up to eight characters, or build up to
    // 63 random characters.
    for (int round = 0; round < 4000; ++round) {
        std::string t = seeds[rng() % seeds.size()];
        switch (rng() % 5) {
        case 0:
            t.resize(rng() % (t.size() + 1));
            break;
        case 1:
            // Only the first 16 characters of digits are used here, so overwrites are always valid
            // hex digits.
            for (int k = 0, n = 1 + int(rng() % 4); k < n && !t.empty(); ++k) t[rng() % t.size()] = digits[rng() % 16];
            break;
        case 2:
            // The size minus 1 leaves out the string's terminating zero.
            t.insert(rng() % (t.size() + 1), std::string(1 + rng() % 9, digits[rng() % (sizeof digits - 1)]));
            break;
        case 3:
            t.erase(rng() % (t.size() + 1), 1 + rng() % 8);
            break;
        default: {
            t.clear();
            for (int k = 0, n = int(rng() % 64); k < n; ++k) t += digits[rng() % (sizeof digits - 1)];
            break;
        }
        }
        testing::internal::CaptureStdout();  // unsupported kinds print
        Read(target, t);
        testing::internal::GetCapturedStdout();
        CDS_Map* map = DsMap_Get(target);
        int walked = 0;
        // Counting nodes by walking them must give Size(), so a partial read never leaves the node
        // links inconsistent.
        for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n)) ++walked;
        ASSERT_EQ(walked, map->Size()) << t;
        if (map->Size() > 0) ++readable;
        // Whatever was read can be written again.
        Write(target);
    }
    // At least one mutated text must read as a non-empty map, so the loop tests accepted input as
    // well as refusals.
    EXPECT_GT(readable, 0);
}

}  // namespace
