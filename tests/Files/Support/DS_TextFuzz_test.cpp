// Mutated container texts fed to every reader: each read either leaves its
// container as it was or gives one that works, never sizes storage beyond
// what the text holds, and never crashes (run it under AddressSanitizer).

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsTextFuzz = DsContainerTest;

// Values of every kind with a stream form, arrays nested two deep.
std::vector<RValue> SampleValues()
{
    std::vector<RValue> v;
    v.push_back(R(1.5));
    v.push_back(Str("text"));
    v.push_back(Str(""));
    v.push_back(RValue_MakeInt32(-3));
    v.push_back(RValue_MakeInt64(1ll << 50));
    v.push_back(RValue_MakeBool(true));
    v.push_back(RValue_MakeUndefined());
    RValue row = RValue_MakeUndefined();
    MakeRow(&row, {1, 2, 3});
    RValue nested = RValue_MakeUndefined();
    RValue_SetWithIndex(&nested, &row, 0);
    RValue_SetWithIndex(&nested, &v[1], ArrayIndex_Pack(1, 2));
    RValue_Release(&row);
    v.push_back(nested);
    return v;
}

struct Mutator {
    std::mt19937 rng{20240611u};

    size_t Pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }

    // One to four edits of the decoded bytes, coded back into hex.
    std::string Mutate(const std::vector<uint8_t>& seed)
    {
        std::vector<uint8_t> b = seed;
        static const int32_t kExtremes[] = {0, -1, 1, 2, 255, 0x7FFFFFFF, INT_MIN, 0x10000, 65536 * 16, 1000000};
        int edits = 1 + int(Pick(4));
        for (int e = 0; e < edits; ++e) {
            switch (Pick(6)) {
            case 0:  // flip a byte
                if (!b.empty()) b[Pick(b.size())] = uint8_t(rng());
                break;
            case 1:  // cut the end
                b.resize(Pick(b.size() + 1));
                break;
            case 2:  // drop a few bytes
                if (!b.empty()) {
                    size_t at = Pick(b.size());
                    b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + Pick(8))));
                }
                break;
            case 3:  // insert random bytes
            {
                size_t at = Pick(b.size() + 1);
                std::vector<uint8_t> extra(1 + Pick(8));
                for (uint8_t& x : extra) x = uint8_t(rng());
                b.insert(b.begin() + long(at), extra.begin(), extra.end());
                break;
            }
            case 4:  // an extreme count, size or kind at a word boundary
            {
                if (b.size() < 4) break;
                size_t at = Pick(b.size() / 4) * 4;
                int32_t v = kExtremes[Pick(sizeof kExtremes / sizeof kExtremes[0])];
                memcpy(&b[at], &v, 4);
                break;
            }
            default:  // a kind word of another kind (marks included)
            {
                if (b.size() < 4) break;
                size_t at = Pick(b.size() / 4) * 4;
                static const uint32_t kinds[] = {0, 1, 2, 3, 5, 7, 10, 13, 6, 0x40000000u, 0x80000000u, 0xFFFFFF};
                uint32_t k = kinds[Pick(sizeof kinds / sizeof kinds[0])];
                memcpy(&b[at], &k, 4);
                break;
            }
            }
        }
        std::string text = HexBytes(b.data(), b.size());
        if (Pick(10) == 0 && !text.empty()) text[Pick(text.size())] = "G:z "[Pick(4)];  // not a hex digit
        return text;
    }
};

std::vector<uint8_t> Decode(const std::string& hex)
{
    CStream s(0);
    Stream_FromHex(&s, hex.c_str());
    return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

struct Kind {
    const char* name;
    const char* read;
    const char* write;
    int (*create)();
    // Storage the container holds, in slots or cells.
    int64_t (*storage)(int id);
    // Operations that walk the whole container.
    void (*exercise)(int id);
};

int CreateVia(const char* name) { return int(CallReal(name)); }
int NewGridForFuzz() { return int(CallReal("ds_grid_create", {R(3), R(2)})); }

const Kind kKinds[] = {
    {"list", "ds_list_read", "ds_list_write", [] { return DsList_Create(); },
     [](int id) { return int64_t(DsList_Get(id)->Capacity()); },
     [](int id) {
         Do("ds_list_sort", {R(id), R(1)});
         Do("ds_list_add", {R(id), R(1)});
         Do("ds_list_find_index", {R(id), Str("")});
     }},
    {"stack", "ds_stack_read", "ds_stack_write", [] { return CreateVia("ds_stack_create"); },
     [](int id) { return int64_t(DsStack_Get(id)->Capacity()); },
     [](int id) {
         for (int i = 0; i < 4; ++i) Do("ds_stack_pop", {R(id)});
         Do("ds_stack_push", {R(id), R(1)});
     }},
    {"queue", "ds_queue_read", "ds_queue_write", [] { return CreateVia("ds_queue_create"); },
     [](int id) { return int64_t(DsQueue_Get(id)->m_capacity); },
     [](int id) {
         for (int i = 0; i < 40; ++i) Do("ds_queue_dequeue", {R(id)});
         for (int i = 0; i < 20; ++i) Do("ds_queue_enqueue", {R(id), R(i)});
         Do("ds_queue_tail", {R(id)});
     }},
    {"grid", "ds_grid_read", "ds_grid_write", [] { return NewGridForFuzz(); },
     [](int id) { return int64_t(DsGrid_Get(id)->m_Width) * DsGrid_Get(id)->m_Height; },
     [](int id) {
         Do("ds_grid_get_max", {R(id), R(0), R(0), R(INT_MAX), R(INT_MAX)});
         Do("ds_grid_sort", {R(id), R(0), R(1)});
         Do("ds_grid_set_disk", {R(id), R(1), R(1), R(3), R(2)});
         Do("ds_grid_resize", {R(id), R(3), R(3)});
     }},
    {"priority", "ds_priority_read", "ds_priority_write", [] { return CreateVia("ds_priority_create"); },
     [](int id) { return int64_t(DsPriority_Get(id)->m_valueCapacity); },
     [](int id) {
         Do("ds_priority_find_max", {R(id)});
         for (int i = 0; i < 4; ++i) Do("ds_priority_delete_min", {R(id)});
         Do("ds_priority_add", {R(id), R(1), R(2)});
     }},
    {"map", "ds_map_read", "ds_map_write", [] { return DsMap_Create(); }, [](int id) { return int64_t(DsMap_Get(id)->Size()); },
     [](int id) {
         RValue key = Call("ds_map_find_first", {R(id)});
         for (int i = 0; i < 64 && (key.kind & KIND_MASK) != VALUE_UNDEFINED; ++i) {
             RValue next = Call("ds_map_find_next", {R(id), key});
             key = next;
         }
         RValue_Release(&key);
     }},
};

// A populated container of the kind and its written text.
std::string SeedText(const Kind& k)
{
    int id = k.create();
    std::vector<RValue> values = SampleValues();
    for (size_t i = 0; i < values.size(); ++i) {
        RValue& v = values[i];
        if (!strcmp(k.name, "list")) DsList_Get(id)->Add(&v);
        if (!strcmp(k.name, "stack")) DsStack_Get(id)->Push(&v);
        if (!strcmp(k.name, "queue")) DsQueue_Get(id)->Enqueue(&v);
        if (!strcmp(k.name, "priority")) DsPriority_Get(id)->Add(&v, &values[(i + 3) % values.size()]);
        if (!strcmp(k.name, "grid")) RValue_Assign(DsGrid_Get(id)->Cell(int(i % 3), int(i / 3) % 2), &v);
        if (!strcmp(k.name, "map")) {
            RValue key = R(double(i));
            DsMap_Get(id)->Add(&key, &v);
        }
    }
    if (!strcmp(k.name, "queue")) DsQueue_Get(id)->Dequeue();
    for (RValue& v : values) RValue_Release(&v);
    return Written(k.write, id);
}

TEST_F(DsTextFuzz, MutatedTextsNeverCrashAnyReaderNorSizeStorageBeyondTheText)
{
    Mutator m;
    std::vector<std::string> failures;
    for (const Kind& k : kKinds) {
        std::vector<uint8_t> seed = Decode(SeedText(k));
        ASSERT_GT(seed.size(), 16u) << k.name;
        int id = k.create();
        int changed = 0;
        // Reading marked or unknown kinds prints a line each: kept quiet.
        testing::internal::CaptureStdout();
        for (int round = 0; round < 1500; ++round) {
            std::string text = m.Mutate(seed);
            int64_t before = k.storage(id);
            int mode = round % 3;  // no flag, legacy flag, flag 0
            RValue flag = R(mode == 1 ? 1 : 0);
            ReadText(k.read, id, text, mode ? &flag : nullptr);
            ClearLastError();
            // Whatever was read fits the text: at least a kind word per slot.
            int64_t after = k.storage(id);
            if (after != before) ++changed;
            if (after != before && after * 4 > int64_t(text.size() / 2))
                failures.push_back(std::string(k.name) + " storage " + std::to_string(after) + " from " + text);
            // The container works: it is walked, changed and written again,
            // and its own text reads back.
            k.exercise(id);
            std::string again = Written(k.write, id);
            int copy = k.create();
            ReadText(k.read, copy, again);
            // (A map's order follows its key hashes, and an array key hashes
            // by its record, so a map is compared by its size.)
            bool same = strcmp(k.name, "map") ? Written(k.write, copy) == again
                                              : DsMap_Get(copy)->Size() == DsMap_Get(id)->Size();
            if (!same) failures.push_back(std::string(k.name) + " rewrite of " + again);
            ClearLastError();
            if (round % 100 == 99) {
                // Start again from a fresh container now and then.
                Ds_FreeAll();
                id = k.create();
            }
        }
        testing::internal::GetCapturedStdout();
        // Failures are collected while the console output is captured.
        for (size_t i = 0; i < failures.size() && i < 5; ++i) ADD_FAILURE() << failures[i];
        failures.clear();
        // Some mutations must still be read (the storage then changes), or
        // the readers' accepting paths went untried.
        EXPECT_GT(changed, 10) << k.name;
        Ds_FreeAll();
    }
}

}  // namespace
