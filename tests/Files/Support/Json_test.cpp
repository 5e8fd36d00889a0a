// JSON text of maps and lists, and maps made from JSON text.

#include <json-c/json.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Json_Convert.h"
#include "ds_test_support.h"
#include "support/RunnerTestUtil.h"

namespace {

using Json = DsTest;

// A result of "<no text>" means the encoder wrote nothing, as for an id that names no map.
std::string Encode(int mapId) { return MapJson(mapId); }

// Adds a value under a key of any kind (both copied).
void Put(int mapId, RValue key, RValue value)
{
    // The map must exist, as its pointer is used unchecked. Both arguments are released after the
    // map has taken its copies, so a caller gives up what it passes in: a string such as c.key in
    // EncodedForms is not to be read again.
    DsMap_Get(mapId)->Add(&key, &value);
    RValue_Release(&key);
    RValue_Release(&value);
}

// A container is held as a real that carries its id, and only the mark tells it from a plain
// number. The id is not looked up here, so a test can mark one that names nothing.
RValue Marked(int id, uint32_t mark)
{
    RValue v = RValue_MakeReal(id);
    DsValue_SetMark(&v, mark);
    return v;
}

// The value under a string key (null when absent).
const RValue* Get(int mapId, const char* key)
{
    // Null stands for a bad id as well as for a missing key. The pointer leads into the map's own
    // node, so it is good only while that pair stays in the map.
    CDS_Map* map = DsMap_Get(mapId);
    CDS_MapNode* node = map ? map->FindText(key) : nullptr;
    return node ? &node->m_value : nullptr;
}

TEST_F(Json, EncodedForms)
{
    // Real keys are cut toward zero, so 2.7 gives "2" and -3.9 gives "-3", not "-4". The int64
    // 4294967297 is 2^32 + 1, which would come out as 1 if it passed through 32 bits.
    struct Case {
        const char* name;
        RValue key;
        RValue value;
        const char* json;
    } cases[] = {
        {"real", Str("a"), R(1), "{ \"a\": 1.000000 }"},
        {"real key", R(2.7), R(0.5), "{ \"2\": 0.500000 }"},
        {"negative real key", R(-3.9), Str("x"), "{ \"-3\": \"x\" }"},
        {"undefined", Str("u"), RValue_MakeUndefined(), "{ \"u\": { } }"},
        {"bool", Str("b"), RValue_MakeBool(true), "{ \"b\": true }"},
        {"int32", Str("i"), RValue_MakeInt32(-7), "{ \"i\": -7 }"},
        {"int64 stays whole", Str("big"), RValue_MakeInt64(4294967297ll), "{ \"big\": 4294967297 }"},
        {"escapes", Str("s"), Str("q\"/\\\b\t\n\r\x01\x0c\x7f"), "{ \"s\": \"q\\\"\\/\\\\\\b\\t\\n\\r\\u0001\\u000c\x7f\" }"},
    };
    for (Case& c : cases) {
        // A fresh map for each case keeps the expected text down to one pair.
        int id = DsMap_Create();
        Put(id, c.key, c.value);
        EXPECT_EQ(Encode(id), c.json) << c.name;
        DsMap_Destroy(id);
    }
    int empty = DsMap_Create();
    EXPECT_EQ(Encode(empty), "{ }");
    EXPECT_EQ(Encode(999), "<no text>") << "a bad id leaves the text as it was";
}

TEST_F(Json, NestedListsAndMapsAndPointers)
{
    int top = DsMap_Create(), list = DsList_Create(), inner = DsMap_Create(), empty = DsList_Create();
    DsList_AddReal(list, 1);
    DsList_AddReal(list, 2);
    DsMap_AddReal(inner, "k", 3);
    DsList_AddMap(list, inner);
    // Put stores the value as it gets it, so the list's id has to be marked by hand; unmarked, it
    // would be written as a number.
    Put(top, Str("l"), Marked(list, DS_MARK_LIST));
    EXPECT_EQ(Encode(top), "{ \"l\": [ 1.000000, 2.000000, { \"k\": 3.000000 } ] }");
    int holder = DsMap_Create();
    Put(holder, Str("e"), Marked(empty, DS_MARK_LIST));
    EXPECT_EQ(Encode(holder), "{ \"e\": [ ] }");

    // A map holding itself, and a marked id that names nothing, give null.
    int self = DsMap_Create();
    Put(self, Str("me"), Marked(self, DS_MARK_MAP));
    EXPECT_EQ(Encode(self), "{ \"me\": null }");
    // Takes the cycle out while the map is still alive: a map owns the containers marked in it, so
    // tearing this one down would lead back to itself.
    DsMap_Get(self)->RemoveAll();
    int dangling = DsMap_Create();
    Put(dangling, Str("gone"), Marked(777, DS_MARK_LIST));
    EXPECT_EQ(Encode(dangling), "{ \"gone\": null }");

    // A pointer's text fits whatever the pointer (no cut, no overflow).
    int p = DsMap_Create();
    // With all 16 hex digits in use this is the longest text a 64-bit pointer can have: 18
    // characters with the "0x".
    Put(p, Str("p"), RValue_MakePtr(reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFFFFFFFF0ull))));
    EXPECT_EQ(Encode(p), "{ \"p\": \"0xfffffffffffffff0\" }");
}

TEST_F(Json, KeysThatGiveOneMemberNameGiveOneMember)
{
    int id = DsMap_Create();
    Put(id, Str("2"), Str("text key"));
    // The map keeps this pair apart from the one above, since a real and a string are different
    // keys. They meet only in the text, where 2.2 is cut to "2".
    Put(id, R(2.2), Str("real key"));
    std::string json = Encode(id);
    // The pair later in the map's order wins.
    CDS_Map* map = DsMap_Get(id);
    // The test does not assume which kind of key sorts first but asks the map. With two pairs, the
    // node after the first is the last one written.
    const RValue* later = &map->NextNode(map->FirstNode())->m_value;
    EXPECT_EQ(json, "{ \"2\": \"" + TextOfString(*later) + "\" }");
}

TEST_F(Json, DecodingWrapsWhatIsNotAnObject)
{
    int id = Json_Decode("{\"a\":1,\"b\":[1,{\"c\":null}],\"d\":null}");
    ASSERT_GE(id, 0);
    EXPECT_EQ(Get(id, "a")->val, 1);
    // A null member is left out of a map, which is also why the map made from {"c":null} has size
    // 0 below. In a list a null keeps its place instead, so that later items don't shift.
    EXPECT_EQ(Get(id, "d"), nullptr);
    const RValue* b = Get(id, "b");
    ASSERT_EQ(DsValue_NestedKind(b), DS_MARK_LIST);
    CDS_List* list = DsList_Get(int(b->val));
    ASSERT_EQ(list->Size(), 2);
    EXPECT_EQ(list->GetItem(0)->val, 1);
    ASSERT_EQ(DsValue_NestedKind(list->GetItem(1)), DS_MARK_MAP);
    EXPECT_EQ(DsMap_Get(int(list->GetItem(1)->val))->Size(), 0);

    struct Case {
        const char* text;
        const char* value;  // the string under "default"
    } strings[] = {{"hello", "hello"}, {"", ""}, {"{bad}", "{bad}"}, {"  [1,2", "  [1,2"}};
    // Text that does not parse still gives a map, with the whole text, leading blanks included, as
    // a string under "default".
    for (const Case& c : strings) {
        int m = Json_Decode(c.text);
        ASSERT_GE(m, 0) << c.text;
        EXPECT_EQ(TextOfString(*Get(m, "default")), c.value) << c.text;
    }

    int wrapped = Json_Decode(" [1, null] ");
    const RValue* d = Get(wrapped, "default");
    ASSERT_EQ(DsValue_NestedKind(d), DS_MARK_LIST);
    CDS_List* items = DsList_Get(int(d->val));
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(items->GetItem(1)->val, 0) << "a null element is real 0";

    // The quote ends the wrapped string after the a and leaves the b outside it.
    EXPECT_EQ(Json_Decode("a\"b"), -1) << "not even the wrapped text parses";

    // A number argument is formatted first.
    RValue three = R(3);
    RValue result = RValue_MakeUndefined();
    // The text "3.00" is itself a JSON number, yet it ends up under "default" as a string.
    F_JsonDecode(&result, nullptr, nullptr, 1, &three);
    EXPECT_EQ(TextOfString(*Get(int(result.val), "default")), "3.00");
}

TEST_F(Json, NestedContainersGetTheirIdsFirst)
{
    int top = Json_Decode("{\"a\":{\"b\":{}}}");
    // A map gets its id after the maps inside it: the innermost is 0, "a" is 1 and the top is 2.
    // The exact numbers hold only if the pool is empty when the test starts.
    EXPECT_EQ(top, 2);
    const RValue* a = Get(top, "a");
    EXPECT_EQ(int(a->val), 1);
    EXPECT_EQ(int(Get(1, "b")->val), 0);
    DsMap_Destroy(top);
    EXPECT_EQ(DsMap_Get(0), nullptr) << "the top map owns the nested ones";
    EXPECT_EQ(DsMap_Get(1), nullptr);
}

TEST_F(Json, RoundTripsKeepValuesAndDepth)
{
    int id = DsMap_Create();
    Put(id, Str("big"), RValue_MakeInt64(4294967297ll));
    Put(id, Str("neg"), RValue_MakeInt64(-4294967297ll));
    DsMap_AddString(id, "s", "line\nbreak \"q\"");
    std::string json = Encode(id);
    int back = Json_Decode(json.c_str());
    EXPECT_EQ(Get(back, "big")->val, 4294967297.0);
    EXPECT_EQ(Get(back, "neg")->val, -4294967297.0);
    EXPECT_EQ(TextOfString(*Get(back, "s")), "line\nbreak \"q\"");
    // Compares from the first decoded map on, not from the one built by hand, because an int64 may
    // come back as another kind of value.
    EXPECT_EQ(Encode(back), Encode(Json_Decode(Encode(back).c_str())));

    // Far deeper than the JSON library's own default limit of 32.
    std::string deep = "{\"x\":";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}";
    // Json_Decode would hide a refused depth by wrapping the text under "default"; this call gives
    // -1 instead. The -1 passed in asks for a new map.
    int nested = DsMap_FromJsonText(deep.c_str(), -1);
    ASSERT_GE(nested, 0);
    std::string again = Encode(nested);
    // "{ "x": " and " }" around 199 arrays of "[ ... ]" and the innermost "[ ]".
    EXPECT_EQ(again.size(), size_t(9 + 199 * 4 + 3)) << again.substr(0, 40);
}

// Reals that are not finite are written as words the decoder takes back to
// the same reals, in maps and lists alike; finite reals keep "%lf".
TEST_F(Json, RealsThatAreNotFiniteRoundTrip)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A null json skips the text check: "%lf" writes 1e300 with 301 digits before the point. The
    // sign of -0.0 is proved by its text alone, since -0.0 == 0.0 holds in the comparison of
    // values.
    struct Case {
        double value;
        const char* json;
    } cases[] = {
        {inf, "{ \"x\": Infinity }"},
        {-inf, "{ \"x\": -Infinity }"},
        {nan, "{ \"x\": NaN }"},
        {-nan, "{ \"x\": NaN }"},
        {1e300, nullptr},
        {-0.0, "{ \"x\": -0.000000 }"},
        {0.1, "{ \"x\": 0.100000 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int id = DsMap_Create();
        DsMap_AddReal(id, "x", c.value);
        std::string json = Encode(id);
        if (c.json) {
            EXPECT_EQ(json, c.json);
        }
        int back = Json_Decode(json.c_str());
        ASSERT_GE(back, 0) << json;
        const RValue* v = Get(back, "x");
        // Had the text failed to parse, the decoder would have wrapped it under "default" and "x"
        // would be missing.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, VALUE_REAL);
        // NaN is not equal even to itself, so it needs its own check.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v->val));
        else
            EXPECT_EQ(v->val, c.value);
        DsMap_Destroy(back);
        DsMap_Destroy(id);
    }

    // A map of all three, one of them in a nested list, saved and read back.
    int id = DsMap_Create();
    DsMap_AddReal(id, "inf", inf);
    DsMap_AddReal(id, "-inf", -inf);
    DsMap_AddReal(id, "nan", nan);
    int list = DsList_Create();
    RValue item = RValue_MakeReal(-inf);
    DsList_Get(list)->Add(&item);
    DsMap_AddList(id, "list", list);
    std::string json = Encode(id);
    int back = Json_Decode(json.c_str());
    ASSERT_GE(back, 0) << json;
    EXPECT_EQ(Get(back, "inf")->val, inf);
    EXPECT_EQ(Get(back, "-inf")->val, -inf);
    EXPECT_TRUE(std::isnan(Get(back, "nan")->val));
    CDS_List* backList = DsList_Get(int(Get(back, "list")->val));
    ASSERT_NE(backList, nullptr);
    ASSERT_EQ(backList->Size(), 1);
    EXPECT_EQ(backList->GetItem(0)->val, -inf);
    EXPECT_EQ(Encode(back), json);
}

// Counts only the time this thread spends on the processor, so other load on the machine hardly
// disturbs the measurement.
double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Reads a line such as "VmRSS:   1234 kB": the number parser skips the blanks and stops before the
// unit. The field name must include its colon; 0 means it was not found.
int64_t StatusKB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, strlen(field), field) == 0) return std::stoll(line.substr(strlen(field)));
    return 0;
}

// The scale table of decoding: a text of many containers, or of one map
// of many keys, 1x, 10x and 100x the unit.  The processor time (the least
// of three decodes) grows with the units, not with their square, and so
// does the memory: each container or pair costs a small share, not a table
// of thousands of buckets.
TEST_F(Json, DecodingCostGrowsWithTheUnitsNotTheirSquare)
{
    // Each unit ends in a comma, so close supplies one last element to keep the text valid: two
    // units of the first shape give [{},{},{}].
    struct Shape {
        const char* name;
        const char* open;
        std::string (*unit)(int i);
        const char* close;
        int64_t mostBytesPerUnit;
    } shapes[] = {
        {"objects in an array", "[", [](int) { return std::string("{},"); }, "{}]", 2048},
        {"arrays in an array", "[", [](int) { return std::string("[],"); }, "[]]", 2048},
        {"keys of one map", "{", [](int i) { return "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ","; },
         "\"end\":0}", 1024},
    };
    const int unit = 200;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        double seconds[3] = {};
        int64_t bytes[3] = {};
        for (int scale = 0; scale < 3; ++scale) {
            const int n = unit * (scale == 0 ? 1 : scale == 1 ? 10 : 100);
            std::string text = shape.open;
            for (int i = 0; i < n; ++i) text += shape.unit(i);
            text += shape.close;
            double best = 1e9;
            for (int run = 0; run < 3; ++run) {
                {
                    // Writing 5 here makes Linux reset the peak resident size (VmHWM) to the
                    // present size. The inner block closes the stream, so the reset has happened
                    // before the first reading is taken.
                    std::ofstream reset("/proc/self/clear_refs");
                    reset << "5";
                }
                const int64_t resident = StatusKB("VmRSS:");
                const double start = ThreadCpuSeconds();
                int id = Json_Decode(text.c_str());
                best = std::min(best, ThreadCpuSeconds() - start);
                // The largest growth of the three runs counts, because a later run can reuse
                // memory freed by an earlier one and show less.
                bytes[scale] = std::max(bytes[scale], (StatusKB("VmHWM:") - resident) * 1024);
                ASSERT_GE(id, 0);
                DsMap_Destroy(id);
            }
            seconds[scale] = best;
        }
        // Ten times the units should take about 10 times as long, or 100 times if the cost were
        // quadratic; 30 lies between. The floor of 1e-4 s keeps the limit at 3 ms or more when the
        // 10x run is too short to time well.
        EXPECT_LT(seconds[2], 30 * std::max(seconds[1], 1e-4))
            << "1x " << seconds[0] << " s, 10x " << seconds[1] << " s, 100x " << seconds[2] << " s";
        // For the container shapes the limit is 2048 * 20000 bytes plus 8 MiB of slack, about 49
        // million bytes in all.
        EXPECT_LT(bytes[2], shape.mostBytesPerUnit * unit * 100 + (8 << 20))
            << "100x " << bytes[2] << " bytes for " << unit * 100 << " units";
    }
}

TEST_F(Json, FillingAnExistingMapKeepsItsKeys)
{
    int id = DsMap_Create();
    DsMap_AddReal(id, "a", 1);
    // Filling a given map returns -1 even when it works, as no new map is made; success shows only
    // in the map's contents.
    EXPECT_EQ(DsMap_FromJsonText("{\"a\":{\"deep\":1},\"b\":2}", id), -1);
    EXPECT_EQ(Get(id, "a")->val, 1);
    EXPECT_EQ(Get(id, "b")->val, 2);
    EXPECT_EQ(g_DsMapPool.count, 1) << "no map was made for the member that was not taken";
    EXPECT_EQ(DsMap_FromJsonText("{broken", id), -1);
    EXPECT_EQ(DsMap_Get(id)->Size(), 2);
    EXPECT_EQ(DsMap_FromJsonText("[1,2]", -1), -1) << "only an object makes a map";
}

// Mutated JSON texts decode without a fault; whatever decodes encodes again.
TEST_F(Json, MutatedTextsNeverBreakTheConverters)
{
    // The third seed holds numbers past the edges: 2^64 - 1, one below the least int64, and a
    // value too small for a double.
    const std::vector<std::string> seeds = {
        "{\"a\":1,\"b\":[1,{\"c\":null}],\"d\":\"x\\u0041\\n\"}",
        "[1.5e300, -2, true, false, null, \"s\", {\"k\": []}]",
        "{\"n\": 18446744073709551615, \"m\": -9223372036854775809, \"e\": 1e-400}",
    };
    const std::string alphabet = "{}[]\",:\\u0123456789.eE+-tfn ";
    // The fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 3000; ++round) {
        std::string text = RunnerTest::MutateText(seeds[size_t(round) % seeds.size()], alphabet, random, 5);
        int id = Json_Decode(text.c_str());
        if (id >= 0) {
            std::string json = Encode(id);
            // Json_Decode would not do here, since it wraps text that fails to parse and would so
            // hide a bad encoding.
            int back = DsMap_FromJsonText(json.c_str(), -1);
            // Our own text parses again, whatever numbers it holds ("1e999"
            // decodes to an infinity, which must be written readably).
            ASSERT_GE(back, 0) << json;
            EXPECT_EQ(Encode(back), json);
            DsMap_Destroy(back);
            DsMap_Destroy(id);
        }
    }
}

}  // namespace
