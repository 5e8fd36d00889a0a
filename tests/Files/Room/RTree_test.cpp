// The R-tree template (insertion with the quadratic split, removal with
// re-insertion, rectangle and line searches) against brute force, and the
// instance R-tree's hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "Files/Room/RTree.h"
#include "Files/Room/Room_RTree.h"
#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

using Tree = RTree<int, int, float, 6, 2>;

struct Entry {
    Tree::Rect rect;
    int id;
};

bool Collect(int id, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(id);
    return true;
}

std::vector<int> Search(const Tree& tree, const Tree::Rect& r)
{
    std::vector<int> found;
    int hits = tree.Search(r, Collect, &found);
    EXPECT_EQ(hits, int(found.size()));
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<int> BruteForce(const std::vector<Entry>& entries, const Tree::Rect& r)
{
    std::vector<int> found;
    for (const Entry& e : entries)
        if (Tree::Overlap(e.rect, r)) found.push_back(e.id);
    std::sort(found.begin(), found.end());
    return found;
}

Tree::Rect RandomRect(std::mt19937& rng, int world, int maxSize)
{
    std::uniform_int_distribution<int> pos(-world, world), size(0, maxSize);
    int x = pos(rng), y = pos(rng);
    return Tree::MakeRect(x, y, x + size(rng), y + size(rng));
}

TEST(RTree, RandomInsertsSearchesAndRemovalsMatchBruteForce)
{
    std::mt19937 rng(12345);
    Tree tree(16);  // small blocks: the pool grows many times
    std::vector<Entry> entries;
    for (int id = 0; id < 3000; ++id) {
        Entry e{RandomRect(rng, 1000, 60), id};
        tree.Insert(e.rect, e.id);
        entries.push_back(e);
        if (id % 250 == 0) {
            ASSERT_TRUE(tree.Validate(true)) << id;
        }
    }
    ASSERT_TRUE(tree.Validate(true));
    EXPECT_EQ(tree.Count(), 3000);
    EXPECT_GE(tree.Height(), 4) << "3000 entries at most 6 a node";
    for (int q = 0; q < 200; ++q) {
        Tree::Rect r = RandomRect(rng, 1100, 300);
        ASSERT_EQ(Search(tree, r), BruteForce(entries, r)) << q;
    }

    // Remove two thirds in random order; every third removal is asked under
    // a wrong rectangle, which only the retry under the whole tree finds.
    std::shuffle(entries.begin(), entries.end(), rng);
    for (int i = 0; i < 2000; ++i) {
        Entry e = entries.back();
        entries.pop_back();
        if (i % 3 == 0) {
            Tree::Rect wrong = Tree::MakeRect(5000, 5000, 5001, 5001);
            ASSERT_FALSE(tree.Remove(wrong, e.id, false));
            ASSERT_TRUE(tree.Remove(wrong, e.id, true));
        } else {
            ASSERT_TRUE(tree.Remove(e.rect, e.id, false));
        }
        if (i % 100 == 0) {
            ASSERT_TRUE(tree.Validate(true)) << i;
        }
    }
    ASSERT_TRUE(tree.Validate(true));
    EXPECT_EQ(tree.Count(), 1000);
    for (int q = 0; q < 200; ++q) {
        Tree::Rect r = RandomRect(rng, 1100, 300);
        ASSERT_EQ(Search(tree, r), BruteForce(entries, r)) << q;
    }
    EXPECT_FALSE(tree.Remove(Tree::MakeRect(-2000, -2000, 2000, 2000), 999999, true)) << "not in the tree";

    // Emptying the tree brings the root back to a leaf.
    for (const Entry& e : entries) ASSERT_TRUE(tree.Remove(e.rect, e.id, false));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Height(), 0);
    EXPECT_TRUE(tree.Validate());
    tree.Insert(Tree::MakeRect(1, 1, 2, 2), 7);
    EXPECT_EQ(Search(tree, Tree::MakeRect(2, 2, 3, 3)), std::vector<int>{7}) << "edges are inclusive";
    EXPECT_TRUE(Search(tree, Tree::MakeRect(3, 3, 4, 4)).empty());
}

// A tree whose entries tell where they lie, as the instance tree's do.
struct Where {
    void* leaf = nullptr;
    int index = -1;
};
std::vector<Where> g_where;
struct TrackPlacement {
    static void Placed(int id, void* leaf, int index) { g_where[size_t(id)] = Where{leaf, index}; }
};
using TrackedTree = RTree<int, int, float, 6, 2, TrackPlacement>;

bool CollectTracked(int id, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(id);
    return true;
}

// FNV-1a over the tree's shape: every node depth first, its level, count
// and branches' rectangles, and the leaves' entries.
template <class T>
void HashShape(const typename T::Node* node, uint64_t* h)
{
    auto mix = [h](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            *h ^= uint64_t(v >> (8 * i)) & 0xFF;
            *h *= 1099511628211ull;
        }
    };
    mix(node->level);
    mix(node->count);
    for (int i = 0; i < node->count; ++i) {
        const typename T::Rect r = node->RectAt(i);
        mix(r.min[0]);
        mix(r.min[1]);
        mix(r.max[0]);
        mix(r.max[1]);
        if (node->IsLeaf())
            mix(node->data[i]);
        else
            HashShape<T>(node->child[i], h);
    }
}

// A fixed run of insertions, moves (Update) and removals (RemoveAt) with a
// generator of its own; some rectangles lie far out, where areas round.
uint64_t ShapeAfterAFixedRun()
{
    uint64_t state = 88172645463325252ull;
    auto next = [&state](uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state % bound);
    };
    const int n = 4000;
    g_where.assign(n, Where{});
    std::vector<TrackedTree::Rect> rects(n);
    std::vector<bool> present(n, false);
    TrackedTree tree(16);
    // Half on a grid of equal squares, where enlargements and areas tie.
    auto place = [&](int id) {
        const uint32_t kind = next(50);
        int32_t x, y, w, h;
        if (kind == 0) {
            x = int32_t(next(2000000000u)) - 1000000000;
            y = int32_t(next(2000000000u)) - 1000000000;
            w = int32_t(next(40));
            h = int32_t(next(40));
        } else if (kind < 25) {
            x = int32_t(next(30)) * 8;
            y = int32_t(next(30)) * 8;
            w = h = 7;
        } else {
            x = int32_t(next(2000)) - 200;
            y = int32_t(next(1500)) - 100;
            w = int32_t(next(40));
            h = int32_t(next(40));
        }
        rects[size_t(id)] = TrackedTree::MakeRect(x, y, x + w, y + h);
    };
    for (int id = 0; id < n; ++id) {
        place(id);
        tree.Insert(rects[size_t(id)], id);
        present[size_t(id)] = true;
    }
    for (int step = 0; step < 6000; ++step) {
        const int id = int(next(n));
        if (!present[size_t(id)]) continue;
        if (next(4) == 0) {
            place(id);
        } else {
            TrackedTree::Rect& r = rects[size_t(id)];
            const int32_t dx = int32_t(next(9)) - 4, dy = int32_t(next(9)) - 4;
            r = TrackedTree::MakeRect(r.min[0] + dx, r.min[1] + dy, r.max[0] + dx, r.max[1] + dy);
        }
        tree.Update(g_where[size_t(id)].leaf, g_where[size_t(id)].index, rects[size_t(id)]);
    }
    for (int step = 0; step < 2500; ++step) {
        const int id = int(next(n));
        if (!present[size_t(id)]) continue;
        tree.RemoveAt(g_where[size_t(id)].leaf, g_where[size_t(id)].index);
        present[size_t(id)] = false;
    }
    uint64_t h = 14695981039346656037ull;
    HashShape<TrackedTree>(tree.Root(), &h);
    return h;
}

// The tree's shape is what the insertion choice (least enlargement, then
// least area, then the first branch) and the quadratic split make of a run
// of operations; the order in which searches and the walk of the tree
// against itself find entries, and so the order of collision events,
// follows it.  Any change to how the tree is built must leave this
// fingerprint of a fixed run as it is.
TEST(RTree, AFixedRunOfOperationsGivesTheTreeItsKnownShape)
{
    EXPECT_EQ(ShapeAfterAFixedRun(), 0x96c8699a0603db66ull);
}

// Moves by Update (small steps that mostly stay within their leaf's box,
// jumps that never do) and removals by RemoveAt, against brute force; the
// shape stays valid and every entry stays where the tree says.
TEST(RTree, UpdateAndRemoveAtKeepTheTreeExact)
{
    std::mt19937 rng(777);
    TrackedTree tree(8);
    const int n = 2000;
    g_where.assign(n, Where{});
    std::vector<Tree::Rect> rects(n);
    std::vector<bool> present(n, true);
    for (int id = 0; id < n; ++id) {
        rects[size_t(id)] = RandomRect(rng, 800, 12);
        tree.Insert(TrackedTree::Rect{{rects[size_t(id)].min[0], rects[size_t(id)].min[1]},
                                      {rects[size_t(id)].max[0], rects[size_t(id)].max[1]}},
                    id);
    }
    auto convert = [](const Tree::Rect& r) { return TrackedTree::Rect{{r.min[0], r.min[1]}, {r.max[0], r.max[1]}}; };
    auto check = [&](int round) {
        ASSERT_TRUE(tree.Validate()) << round;
        int live = 0;
        for (int id = 0; id < n; ++id) {
            if (!present[size_t(id)]) continue;
            ++live;
            const auto* leaf = static_cast<const TrackedTree::Node*>(g_where[size_t(id)].leaf);
            int at = g_where[size_t(id)].index;
            ASSERT_TRUE(leaf && leaf->IsLeaf() && at >= 0 && at < leaf->count) << id;
            ASSERT_EQ(leaf->data[at], id);
            TrackedTree::Rect r = leaf->RectAt(at);
            ASSERT_EQ(r.min[0], rects[size_t(id)].min[0]);
            ASSERT_EQ(r.max[1], rects[size_t(id)].max[1]);
        }
        ASSERT_EQ(tree.Count(), live);
        for (int q = 0; q < 50; ++q) {
            Tree::Rect r = RandomRect(rng, 900, 150);
            std::vector<int> found, expect;
            tree.Search(convert(r), CollectTracked, &found);
            std::sort(found.begin(), found.end());
            for (int id = 0; id < n; ++id)
                if (present[size_t(id)] && Tree::Overlap(rects[size_t(id)], r)) expect.push_back(id);
            ASSERT_EQ(found, expect) << round << " " << q;
        }
    };
    std::uniform_int_distribution<int> pick(0, n - 1), step(-3, 3), jump(-800, 800);
    int stayed = 0, moved = 0;
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 400; ++k) {
            int id = pick(rng);
            if (!present[size_t(id)]) continue;
            Tree::Rect& r = rects[size_t(id)];
            bool far = k % 10 == 0;
            int dx = far ? jump(rng) : step(rng), dy = far ? jump(rng) : step(rng);
            r = Tree::MakeRect(r.min[0] + dx, r.min[1] + dy, r.max[0] + dx, r.max[1] + dy);
            Where before = g_where[size_t(id)];
            tree.Update(before.leaf, before.index, convert(r));
            bool same = g_where[size_t(id)].leaf == before.leaf && g_where[size_t(id)].index == before.index;
            (same ? stayed : moved)++;
        }
        for (int k = 0; k < 20; ++k) {
            int id = pick(rng);
            if (!present[size_t(id)]) continue;
            tree.RemoveAt(g_where[size_t(id)].leaf, g_where[size_t(id)].index);
            present[size_t(id)] = false;
        }
        check(round);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(stayed, 1000) << "small steps mostly keep their place";
    EXPECT_GT(moved, 500);
}

// The walk of the tree against itself gives every pair of entries of which
// one was marked with the stage's stamp and whose rectangles overlap, a
// marked entry's narrowed to the rectangle it was marked with (its insets
// kept up to 254, so a wider one is compared a little larger; an edge marked
// outside the entry keeps the entry's), once each, with which of the two are
// marked; entries marked in an earlier stage are not marked.
TEST(RTree, TheSelfJoinComparesMarkedEntriesByTheirMarkedRectanglesAndGivesEachPairOnce)
{
    std::mt19937 rng(99);
    TrackedTree tree(8);
    const int n = 1200;
    g_where.assign(n, Where{});
    std::vector<Tree::Rect> rects(n);
    for (int id = 0; id < n; ++id) {
        // Every fiftieth entry is wide enough for insets past 254.
        rects[size_t(id)] = RandomRect(rng, 400, id % 50 == 0 ? 700 : 25);
        const Tree::Rect& r = rects[size_t(id)];
        tree.Insert(TrackedTree::Rect{{r.min[0], r.min[1]}, {r.max[0], r.max[1]}}, id);
    }
    // Stage 1 marks every third entry, stage 2 every fifth and then none.
    for (uint32_t stamp : {1u, 2u, 3u}) {
        SCOPED_TRACE(stamp);
        std::vector<bool> marked(n, false);
        // What the join is expected to compare for each entry.
        std::vector<Tree::Rect> compared = rects;
        for (int id = 0; id < n; ++id) {
            marked[size_t(id)] = stamp == 1 ? id % 3 == 0 : stamp == 2 ? id % 5 == 0 : false;
            if (!marked[size_t(id)]) continue;
            const Tree::Rect& r = rects[size_t(id)];
            std::uniform_int_distribution<int> inX(r.min[0], r.max[0]), inY(r.min[1], r.max[1]);
            Tree::Rect within = Tree::MakeRect(inX(rng), inY(rng), inX(rng), inY(rng));
            // Every seventh marked one reaches out of its entry on the left.
            if (id % 7 == 0) within.min[0] = r.min[0] - 5;
            auto clampInset = [](int d) { return d < 0 ? 0 : d > 254 ? 254 : d; };
            compared[size_t(id)] = Tree::Rect{{r.min[0] + clampInset(within.min[0] - r.min[0]),
                                               r.min[1] + clampInset(within.min[1] - r.min[1])},
                                              {r.max[0] - clampInset(r.max[0] - within.max[0]),
                                               r.max[1] - clampInset(r.max[1] - within.max[1])}};
            TrackedTree::MarkEntry(g_where[size_t(id)].leaf, g_where[size_t(id)].index, stamp,
                                   TrackedTree::Rect{{within.min[0], within.min[1]}, {within.max[0], within.max[1]}});
        }
        std::set<std::pair<int, int>> got;
        bool flagsRight = true;
        int calls = 0;
        tree.ForEachOverlappingPair(stamp, [&](int a, int b, bool markedA, bool markedB) {
            ++calls;
            got.insert(std::make_pair(std::min(a, b), std::max(a, b)));
            flagsRight &= markedA == marked[size_t(a)] && markedB == marked[size_t(b)];
        });
        std::set<std::pair<int, int>> expect;
        int narrowedAway = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (!marked[size_t(i)] && !marked[size_t(j)]) continue;
                if (Tree::Overlap(compared[size_t(i)], compared[size_t(j)]))
                    expect.insert(std::make_pair(i, j));
                else if (Tree::Overlap(rects[size_t(i)], rects[size_t(j)]))
                    ++narrowedAway;
            }
        EXPECT_EQ(calls, int(got.size())) << "each pair once";
        EXPECT_EQ(got, expect);
        EXPECT_TRUE(flagsRight);
        if (stamp < 3) {
            EXPECT_GT(expect.size(), 100u) << "dense enough to test something";
            EXPECT_GT(narrowedAway, 100) << "the marked rectangles leave pairs out";
        }
    }
}

// The word a marked entry keeps: each edge's inset from 0 to 254, a byte
// each (min x lowest), whatever the distance, in the vector form for 32-bit
// corners and the plain one for 64-bit corners.
TEST(RTree, MarkedInsetsAreCappedPerEdgeHoweverFarApartTheEdgesLie)
{
    using Wide = RTree<int, int64_t, double, 6, 2>;
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    auto word = [](uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY) {
        return minX | minY << 8 | maxX << 16 | maxY << 24;
    };
    const struct {
        Tree::Rect entry, within;
        uint32_t expected;
    } cases[] = {
        {{{0, 0}, {100, 100}}, {{10, 20}, {90, 70}}, word(10, 20, 10, 30)},
        {{{0, 0}, {10, 10}}, {{-5, -5}, {15, 15}}, word(0, 0, 0, 0)},
        {{{0, 0}, {1000, 1000}}, {{254, 255}, {747, 0}}, word(254, 254, 253, 254)},
        {{{0, 0}, {0, 0}}, {{256, 255}, {-256, -254}}, word(254, 254, 254, 254)},
        {{{-7, 3}, {5, 9}}, {{-7, 4}, {5, 8}}, word(0, 1, 0, 1)},
        // Differences that do not fit 32 bits.
        {{{kMin, kMin}, {kMax, kMax}}, {{kMax, kMin + 1}, {kMin, kMax - 1}}, word(254, 1, 254, 1)},
        {{{kMax, kMax}, {kMin, kMin}}, {{kMin, kMin}, {kMax, kMax}}, word(0, 0, 0, 0)},
        {{{kMax, -1}, {1, kMin}}, {{kMin, kMax}, {kMin, kMax}}, word(0, 254, 254, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry.min[0] << "," << c.entry.min[1] << "," << c.entry.max[0] << ","
                                        << c.entry.max[1] << " / " << c.within.min[0] << "," << c.within.min[1]
                                        << "," << c.within.max[0] << "," << c.within.max[1]);
        EXPECT_EQ(Tree::Insets(c.entry, c.within), c.expected);
        auto wide = [](const Tree::Rect& r) {
            return Wide::Rect{{r.min[0], r.min[1]}, {r.max[0], r.max[1]}};
        };
        EXPECT_EQ(Wide::Insets(wide(c.entry), wide(c.within)), c.expected);
    }
}

// A box that still fits its leaf's box changes nothing but the entry: the
// rectangles above it still hold it and stay as they were.
TEST(RTree, AnUpdateWithinTheLeafsBoxChangesNothingElse)
{
    TrackedTree tree;
    g_where.assign(20, Where{});
    for (int id = 0; id < 20; ++id) tree.Insert(TrackedTree::MakeRect(id * 10, 0, id * 10 + 5, 5), id);
    ASSERT_GT(tree.Height(), 0);
    EXPECT_TRUE(tree.Validate(true)) << "insertions keep exact covers";
    Where before = g_where[3];
    const auto* leaf = static_cast<const TrackedTree::Node*>(before.leaf);
    ASSERT_NE(leaf->parent, nullptr);
    TrackedTree::Rect leafBox = leaf->parent->RectAt(leaf->slot);
    int count = leaf->count;
    // Entry 3 shrinks within its own box, so within its leaf's.
    tree.Update(before.leaf, before.index, TrackedTree::MakeRect(31, 1, 34, 4));
    EXPECT_EQ(g_where[3].leaf, before.leaf);
    EXPECT_EQ(g_where[3].index, before.index);
    EXPECT_EQ(leaf->count, count);
    TrackedTree::Rect after = leaf->parent->RectAt(leaf->slot);
    EXPECT_TRUE(after.min[0] == leafBox.min[0] && after.min[1] == leafBox.min[1] && after.max[0] == leafBox.max[0] &&
                after.max[1] == leafBox.max[1])
        << "the leaf's box is left as it was";
    EXPECT_TRUE(tree.Validate());
    std::vector<int> found;
    tree.Search(TrackedTree::MakeRect(32, 2, 32, 2), CollectTracked, &found);
    EXPECT_EQ(found, std::vector<int>{3});
    // Far away it is taken out and inserted again.
    tree.Update(g_where[3].leaf, g_where[3].index, TrackedTree::MakeRect(5000, 5000, 5005, 5005));
    EXPECT_TRUE(tree.Validate());
    found.clear();
    tree.Search(TrackedTree::MakeRect(5001, 5001, 5001, 5001), CollectTracked, &found);
    EXPECT_EQ(found, std::vector<int>{3});
    found.clear();
    tree.Search(TrackedTree::MakeRect(32, 2, 32, 2), CollectTracked, &found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(tree.Count(), 20);
}

TEST(RTree, SearchStopsWhenTheCallbackSaysSo)
{
    Tree tree;
    for (int i = 0; i < 50; ++i) tree.Insert(Tree::MakeRect(i, 0, i + 10, 10), i);
    int visited = 0;
    auto stopAtThird = [](int, void* context) { return ++*static_cast<int*>(context) < 3; };
    EXPECT_EQ(tree.Search(Tree::MakeRect(0, 0, 100, 100), stopAtThird, &visited), 3);
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(tree.Search(Tree::MakeRect(0, 0, 100, 100), nullptr, nullptr), 50) << "without a callback it counts";
}

TEST(RTree, LineSearch)
{
    Tree tree;
    // A column of boxes 10 wide and 10 high at x 0..9, y 0, 20, 40 ...
    for (int i = 0; i < 10; ++i) tree.Insert(Tree::MakeRect(0, i * 20, 9, i * 20 + 9), i);
    tree.Insert(Tree::MakeRect(100, 100, 109, 109), 100);
    auto line = [&](float x1, float y1, float x2, float y2) {
        std::vector<int> found;
        tree.LineSearch(x1, y1, x2, y2, Collect, &found);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(line(5, -10, 5, 45), (std::vector<int>{0, 1, 2})) << "vertical through the column";
    EXPECT_EQ(line(5, 45, 5, -10), (std::vector<int>{0, 1, 2})) << "direction does not matter";
    EXPECT_EQ(line(-50, 25, 200, 25), (std::vector<int>{1})) << "horizontal through one box";
    EXPECT_TRUE(line(-50, 15, 200, 15).empty()) << "between two boxes";
    EXPECT_EQ(line(9.5f, 0, 9.5f, 5), (std::vector<int>{0})) << "x range is [min x, max x + 1)";
    EXPECT_TRUE(line(10, 0, 10, 5).empty());
    EXPECT_EQ(line(0, 0, 120, 120), (std::vector<int>{0, 100})) << "diagonal";
    // The diagonal from (-10, 30) enters the column's x range [0, 10) at
    // y 20, box 1's top edge, and leaves it at y 10, just below box 0's y
    // range [0, 10).
    EXPECT_EQ(line(-10, 30, 20, 0), (std::vector<int>{1}));
    EXPECT_TRUE(line(20, 0, 30, 200).empty()) << "right of everything";
}

// --- The instance R-tree ----------------------------------------------------------------------

// A box lies inside an entry's rectangle when its corners, put in order, do:
// a box whose corners come in either order on either axis, touching edges,
// and coordinates at the ends of the range.
TEST(InstanceRTreeBoxes, ABoxLiesInsideItsEntryWhateverTheOrderOfItsCorners)
{
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    const tagQKRECT entry{-10, 0, 10, 20};
    const struct {
        tagQKRECT box;
        bool inside;
    } cases[] = {
        {{-10, 0, 10, 20}, true},   {{-9, 1, 9, 19}, true},   {{9, 19, -9, 1}, true},  {{-10, 20, 10, 0}, true},
        {{-11, 0, 10, 20}, false},  {{-10, -1, 10, 20}, false}, {{-10, 0, 11, 20}, false}, {{-10, 0, 10, 21}, false},
        {{11, 5, -5, 6}, false},    {{5, 21, 6, -1}, false},  {{0, 5, -11, 6}, false}, {{0, 5, 1, -1}, false},
        {{kMin, 5, 1, 6}, false},   {{0, 5, kMax, 6}, false}, {{0, kMax, 1, kMin}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.left << "," << c.box.top << "," << c.box.right << "," << c.box.bottom);
        const RTreeRect b = RTree_RectOf(c.box);
        EXPECT_EQ(entry.left <= b.min[0] && entry.top <= b.min[1] && b.max[0] <= entry.right && b.max[1] <= entry.bottom,
                  c.inside)
            << "the table agrees with the ordered corners";
        EXPECT_EQ(RTree_BoxInside(c.box, entry), c.inside);
    }
    const tagQKRECT all{kMin, kMin, kMax, kMax};
    EXPECT_TRUE(RTree_BoxInside(tagQKRECT{kMax, kMin, kMin, kMax}, all));
    EXPECT_FALSE(RTree_BoxInside(tagQKRECT{kMax, kMin, kMin, kMax}, tagQKRECT{kMin, kMin, kMax - 1, kMax}));
}

class InstanceRTree : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_RTreeMode = true;
        int sprite = SpriteFixtures::AddSolid("spr_box", 16, 16, 0, 0, tagQKRECT{0, 0, 15, 15}, 1, false);
        type = AddType("obj_box");
        Object_Get(type)->m_spriteIndex = sprite;
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        RTree_Free();
    }

    static std::vector<CInstance*> At(int x1, int y1, int x2, int y2)
    {
        std::vector<CInstance*> found;
        if (!RTree_Get()) return found;
        RTree_Get()->Search(CInstanceRTree::MakeRect(x1, y1, x2, y2),
                            [](CInstance* inst, void* c) {
                                static_cast<std::vector<CInstance*>*>(c)->push_back(inst);
                                return true;
                            },
                            &found);
        return found;
    }

    int type = -1;
};

TEST_F(InstanceRTree, EntriesFollowTheBoxesLazily)
{
    CInstance* inst = Make(type, 100, 100);
    ASSERT_NE(RTree_Get(), nullptr) << "made with the first instance";
    EXPECT_EQ(At(110, 110, 110, 110), std::vector<CInstance*>{inst});

    inst->SetPosition(300, 300);
    EXPECT_EQ(At(110, 110, 110, 110), std::vector<CInstance*>{inst}) << "only queued so far";
    RTree_UpdateDirtyBounds();
    EXPECT_TRUE(At(110, 110, 110, 110).empty());
    EXPECT_EQ(At(300, 300, 300, 300), std::vector<CInstance*>{inst});

    // A deactivated instance's entry follows it too, so that it is found at
    // once when activated again.
    inst->i_deactivated = true;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    inst->SetPosition(500, 500);
    RTree_UpdateDirtyBounds();
    EXPECT_EQ(At(505, 505, 505, 505), std::vector<CInstance*>{inst});

    // Deleting removes the entry.
    int64_t removals = RTree_GetStats().removals;
    inst->i_deactivated = false;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    inst->i_marked = true;
    DeleteMarkedInstances(room);
    EXPECT_EQ(RTree_GetStats().removals, removals + 1);
    EXPECT_EQ(RTree_Get()->Count(), 0);
}

// Each instance's entry is where the instance says, and its rectangle holds
// the instance's current box, however it moved: by steps within the entry's
// rectangle, within its leaf's box or beyond.
TEST_F(InstanceRTree, EveryInstanceKnowsWhereItsEntryLies)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> pos(0, 2000), step(-3, 3);
    std::vector<CInstance*> made;
    for (int i = 0; i < 300; ++i) made.push_back(Make(type, pos(rng), pos(rng)));
    const int64_t removals = RTree_GetStats().removals;
    for (int frame = 0; frame < 30; ++frame) {
        for (size_t i = 0; i < made.size(); ++i) {
            CInstance* inst = made[i];
            bool jump = (i + size_t(frame)) % 37 == 0;
            inst->SetPosition(jump ? pos(rng) : inst->i_x + step(rng), jump ? pos(rng) : inst->i_y + step(rng));
        }
        RTree_UpdateDirtyBounds();
        ASSERT_TRUE(RTree_Get()->Validate()) << frame;
        for (CInstance* inst : made) {
            ASSERT_TRUE(inst->i_in_rtree);
            const auto* leaf = static_cast<const CInstanceRTree::Node*>(inst->i_rtree_leaf);
            ASSERT_TRUE(leaf && leaf->IsLeaf() && inst->i_rtree_index < leaf->count);
            ASSERT_EQ(leaf->data[inst->i_rtree_index], inst);
            RTreeRect entry = leaf->RectAt(inst->i_rtree_index), box = RTree_RectOf(inst->i_bbox);
            ASSERT_TRUE(entry.min[0] <= box.min[0] && entry.min[1] <= box.min[1] && entry.max[0] >= box.max[0] &&
                        entry.max[1] >= box.max[1]);
        }
    }
    EXPECT_EQ(RTree_GetStats().removals, removals) << "moves remove nothing";
}

TEST_F(InstanceRTree, OnlyInstancesOfARoomEnterTheTree)
{
    Make(type, 0, 0);
    CInstance loose(50, 50, 999999, type, false);
    loose.Compute_BoundingBox(true);
    RTree_UpdateDirtyBounds();
    EXPECT_EQ(RTree_Get()->Count(), 1);
    EXPECT_FALSE(loose.i_in_rtree);

    // Without the option nothing is kept.
    g_RTreeMode = false;
    CInstance* plain = Make(type, 0, 0);
    EXPECT_FALSE(plain->i_in_rtree);
    EXPECT_FALSE(plain->i_rtree_node.Linked());
    g_RTreeMode = true;
}

TEST_F(InstanceRTree, RebuildHoldsTheRoomsUnmarkedInstances)
{
    std::vector<CInstance*> made;
    for (int i = 0; i < 40; ++i) made.push_back(Make(type, float(i * 20), 0));
    made[3]->i_marked = true;
    made[4]->i_deactivated = true;
    made[5]->SetPosition(900, 900);  // dirty: the rebuild takes its new box
    RTree_Free();
    EXPECT_EQ(RTree_Get(), nullptr);
    for (CInstance* inst : made) EXPECT_FALSE(inst->i_in_rtree);
    RTree_Rebuild();
    EXPECT_EQ(RTree_Get()->Count(), 39);
    EXPECT_TRUE(RTree_Get()->Validate());
    EXPECT_EQ(At(905, 905, 905, 905), std::vector<CInstance*>{made[5]});
    // Removal after the rebuild finds each entry where the rebuild put it.
    int64_t removals = RTree_GetStats().removals;
    for (CInstance* inst : made) inst->i_marked = true;
    DeleteMarkedInstances(room);
    EXPECT_EQ(RTree_GetStats().removals - removals, 39);
    EXPECT_EQ(RTree_Get()->Count(), 0);
}

}  // namespace
