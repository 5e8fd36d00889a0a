#pragma once
// A two-dimensional R-tree of rectangles with a datum per leaf entry, the
// quadratic split of Guttman's paper, and node pools.
//
// Rectangles hold integer corners {min x, min y, max x, max y} with
// inclusive edges: two rectangles overlap when each one's max is at least
// the other's min on both axes.  Areas (for the insertion choice and the
// split) are computed in ELEMTYPEREAL.
//
// A node holds up to TMAXNODES branches and, except the root, at least
// TMINNODES.  Leaves have level 0; the root's level is the tree's height.
// Every inner branch's rectangle holds its child's rectangles: insertion and
// removal keep it their exact cover, an entry that moves within its leaf's
// rectangle leaves it as it was.  A node
// keeps its branches' rectangles as four rows of coordinates side by side
// (a search tests all of a node's branches at once, reading nothing else),
// then their children or data, a word per leaf entry that a user's stamp
// makes valid (MarkEntry: where a smaller rectangle lies inside the entry's),
// and a link to its parent.  Nodes come from
// blocks of `blockSize` cache-line aligned nodes allocated through the memory
// manager, with a free list of released nodes; the blocks are freed with the
// tree.
//
// PLACEMENT is told where every leaf entry lies whenever it is stored or
// moved (Placed(data, leaf, index)), so that a holder of the datum can update
// or remove its entry in place (Update, RemoveAt) instead of searching for it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/MemoryManager.h"

// Leaf entries are not followed.
struct RTreeNoPlacement {
    template <class D>
    static void Placed(const D&, void*, int)
    {
    }
};

template <class DATATYPE, class ELEMTYPE, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES,
          class PLACEMENT = RTreeNoPlacement>
class RTree {
    static_assert(TMINNODES >= 1 && TMINNODES * 2 <= TMAXNODES, "the split needs room for two minimal nodes");
    static_assert(TMAXNODES < 32, "a node's branches fit one bit mask");
    static_assert(std::is_trivially_copyable_v<DATATYPE>, "leaf data shares its storage with the children");
    // Coordinates per array: the branches rounded up to whole groups of four.
    static constexpr int kLanes = (TMAXNODES + 3) / 4 * 4;

public:
    struct Rect {
        ELEMTYPE min[2];
        ELEMTYPE max[2];
    };
    struct Node;
    // A branch as it is handed around (insertion, split, re-insertion).
    struct Branch {
        Rect rect;
        Node* child;    // inner nodes
        DATATYPE data;  // leaves
    };
    // Where each row of coordinates starts in a node's `coords`.
    static constexpr int kMinX = 0, kMinY = TMAXNODES, kMaxX = 2 * TMAXNODES, kMaxY = 3 * TMAXNODES;
    // A leaf entry's word when it is not marked (MarkEntry).  A marked
    // entry's word holds the insets of its four edges, a byte each (min x,
    // min y, max x, max y from the low byte up), none above kMaxInset.
    static constexpr uint32_t kNoTag = ~0u;
    static constexpr int kMaxInset = 254;
    struct alignas(64) Node {
        // The branches' rectangles as four rows of coordinates (min x, min y,
        // max x, max y): branch i is {coords[kMinX + i], coords[kMinY + i],
        // coords[kMaxX + i], coords[kMaxY + i]}.  The rows are read in whole
        // groups of four, the last one into the padding; the lanes past the
        // branch count are ignored.
        ELEMTYPE coords[4 * TMAXNODES + kLanes - TMAXNODES];
        union {
            Node* child[TMAXNODES];    // inner nodes
            DATATYPE data[TMAXNODES];  // leaves
        };
        uint32_t tag[TMAXNODES];  // leaves: each entry's insets, valid while `mark` is (MarkEntry)
        Node* parent;
        int16_t count;
        int8_t level;   // 0 for a leaf; -1 until placed
        int8_t slot;    // its index among its parent's branches
        uint32_t mark;  // the user's stamp (MarkEntry), 0 when made
        bool IsLeaf() const { return level == 0; }
        Rect RectAt(int i) const
        {
            return Rect{{coords[kMinX + i], coords[kMinY + i]}, {coords[kMaxX + i], coords[kMaxY + i]}};
        }
        void SetRect(int i, const Rect& r)
        {
            coords[kMinX + i] = r.min[0];
            coords[kMinY + i] = r.min[1];
            coords[kMaxX + i] = r.max[0];
            coords[kMaxY + i] = r.max[1];
        }
    };
    static_assert(offsetof(Node, tag) / 64 == (offsetof(Node, mark) + sizeof(uint32_t) - 1) / 64 &&
                      offsetof(Node, parent) / 64 == offsetof(Node, tag) / 64,
                  "a leaf's words, its parent link and its stamp share a cache line (MarkEntry)");
    // Called for each leaf found; returning false stops the search.
    using Callback = bool (*)(DATATYPE data, void* context);

    explicit RTree(int blockSize = 1024) : m_blockSize(blockSize > 0 ? blockSize : 1)
    {
        m_root = AllocNode();
        m_root->level = 0;
    }
    virtual ~RTree() { FreeBlocks(); }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    static Rect MakeRect(ELEMTYPE x1, ELEMTYPE y1, ELEMTYPE x2, ELEMTYPE y2)
    {
        Rect r;
        r.min[0] = x1 < x2 ? x1 : x2;
        r.max[0] = x1 < x2 ? x2 : x1;
        r.min[1] = y1 < y2 ? y1 : y2;
        r.max[1] = y1 < y2 ? y2 : y1;
        return r;
    }

    void Insert(const Rect& rect, const DATATYPE& data)
    {
        Branch b;
        b.rect = rect;
        b.child = nullptr;
        b.data = data;
        InsertRect(b, &m_root, 0);
    }

    // Removes the leaf entry holding `data` from the subtrees that overlap
    // `rect`; when it is not found there and `retry` is set, searches again
    // under the cover of the whole tree.  True when an entry was removed.
    bool Remove(const Rect& rect, const DATATYPE& data, bool retry)
    {
        if (RemoveRect(rect, data)) return true;
        if (!retry || m_root->count == 0) return false;
        return RemoveRect(NodeCover(m_root), data);
    }

    // Removes the entry at `index` of the leaf `leaf` (where PLACEMENT last
    // placed it), with the same condensing as Remove.
    void RemoveAt(void* leaf, int index)
    {
        Node* node = static_cast<Node*>(leaf);
        DisconnectBranch(node, index);
        Eliminated eliminated;
        // Up the path: a node left with too few branches is cut out, the
        // others' rectangles shrink to their covers.  Once a node keeps its
        // branches and its cover, nothing above it changes.
        for (Node* parent = node->parent; parent; node = parent, parent = node->parent) {
            int k = IndexInParent(node);
            if (node->count >= TMINNODES) {
                Rect cover = NodeCover(node);
                if (Equal(cover, parent->RectAt(k))) break;
                parent->SetRect(k, cover);
            } else {
                if (eliminated.count < kMaxDepth) eliminated.nodes[eliminated.count++] = node;
                DisconnectBranch(parent, k);
            }
        }
        Condense(eliminated);
    }

    // Gives the entry at `index` of `leaf` the rectangle `rect`.  A rectangle
    // that still fits the leaf's own rectangle changes nothing else in the
    // tree: the entry keeps its place and the rectangles above it stay as
    // they are (they still hold it).  Any other is removed and inserted
    // again.
    void Update(void* leaf, int index, const Rect& rect)
    {
        Node* node = static_cast<Node*>(leaf);
        Node* parent = node->parent;
        // The root leaf has no rectangle to fit.
        if (parent && !Contains(parent->RectAt(IndexInParent(node)), rect)) {
            DATATYPE data = node->data[index];
            RemoveAt(node, index);
            Insert(rect, data);
            return;
        }
        node->SetRect(index, rect);
    }

    // Counts and visits the leaves whose rectangles overlap `rect`; returns
    // the count (the entries seen before a callback stopped the search).
    int Search(const Rect& rect, Callback callback, void* context) const
    {
        int hits = 0;
        Visit(rect, [&](const DATATYPE& data) {
            ++hits;
            return !callback || callback(data, context);
        });
        return hits;
    }

    // Calls f(data) for every leaf whose rectangle overlaps `rect`, in the
    // order Search visits them, until f returns false; false then.  f must
    // not change the tree.
    template <class F>
    bool Visit(const Rect& rect, F&& f) const
    {
        return VisitNode(m_root, rect, [&f](const DATATYPE& data, const Rect&) { return f(data); });
    }
    // The same with each entry's rectangle: f(data, rect).
    template <class F>
    bool VisitEntries(const Rect& rect, F&& f) const
    {
        return VisitNode(m_root, rect, f);
    }

    // Visits the leaves whose rectangles the segment meets: the segment runs
    // left to right; a branch is entered when the segment, clipped to the
    // branch's x range [min x, max x + 1), has a y range meeting
    // [min y, max y + 1).  Returns the count of leaves met.
    int LineSearch(float x1, float y1, float x2, float y2, Callback callback, void* context) const
    {
        if (x2 < x1) {
            float t = x1;
            x1 = x2;
            x2 = t;
            t = y1;
            y1 = y2;
            y2 = t;
        }
        int hits = 0;
        LineSearchNode(m_root, x1, y1, x2, y2, &hits, callback, context);
        return hits;
    }

    // Drops every entry; the tree is an empty leaf again (the node blocks
    // stay for reuse).
    void RemoveAll()
    {
        FreeSubtree(m_root);
        m_root = AllocNode();
        m_root->level = 0;
    }

    const Node* Root() const { return m_root; }
    // The root's level: 0 for a tree that is a single leaf.
    int Height() const { return m_root->level; }
    // Entries in the tree (walks it).
    int Count() const { return CountNode(m_root); }

    // Calls f(data) for every leaf entry, depth first.
    template <class F>
    void ForEachLeaf(F&& f) const
    {
        ForEachNode(m_root, [&f](const DATATYPE* data, int count) {
            for (int i = 0; i < count; ++i) f(data[i]);
        });
    }
    // The same a leaf at a time: f(data of its entries, their count).
    template <class F>
    void ForEachLeafNode(F&& f) const
    {
        ForEachNode(m_root, f);
    }

    // Checks the tree's shape: every non-root node holds TMINNODES to
    // TMAXNODES branches, levels step down by one, every inner branch's
    // rectangle holds its child's cover (with `exactCovers`, is it), and every
    // child links back to its parent and its place there.  For tests.
    bool Validate(bool exactCovers = false) const
    {
        if (m_root->count < 0 || m_root->count > TMAXNODES || m_root->parent) return false;
        if (!m_root->IsLeaf() && m_root->count < 2) return false;
        return ValidateNode(m_root, exactCovers);
    }

    // Stamps `mark` on the leaf and the nodes above it, up to the first that
    // has it already, and marks the entry at `index` of the leaf with the
    // rectangle `within`, which lies inside the entry's: the walk of the tree
    // against itself (ForEachOverlappingPair) compares the entry by it.  It
    // is kept as the insets of its edges from the entry's, each at most
    // kMaxInset, so that the rectangle compared holds `within` (an edge of
    // `within` outside the entry's rectangle leaves that edge of the entry's).
    // The leaf's other entries are not marked until they are marked with the
    // same stamp.
    static void MarkEntry(void* leaf, int index, uint32_t mark, const Rect& within)
    {
        MarkEntry(leaf, index, mark, static_cast<const Node*>(leaf)->RectAt(index), within);
    }
    // The same for a caller that keeps the entry's rectangle itself: `entry`
    // must be the rectangle the tree holds for the entry.  The leaf's
    // rectangles are then not read: only the line of the leaf that holds its
    // words, its parent link and its stamp (MarkLine).
    static void MarkEntry(void* leaf, int index, uint32_t mark, const Rect& entry, const Rect& within)
    {
        static_assert(std::is_integral_v<ELEMTYPE>, "insets are whole units");
        Node* node = static_cast<Node*>(leaf);
        assert(Equal(entry, node->RectAt(index)));
        if (node->mark != mark)
            for (uint32_t& t : node->tag) t = kNoTag;
        node->tag[index] = Insets(entry, within);
        for (; node && node->mark != mark; node = node->parent) node->mark = mark;
    }
    // The word MarkEntry keeps: the insets of `within`'s edges from
    // `entry`'s, each from 0 to kMaxInset, a byte each.
    static uint32_t Insets(const Rect& entry, const Rect& within)
    {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<ELEMTYPE, int32_t>) {
            static_assert(sizeof(Rect) == 16, "a rectangle is one vector: min x, min y, max x, max y");
            // The four edges at once: the outer and inner of each pair of
            // edges (mins: the entry's outside; maxes: `within`'s).
            const __m128 e = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&entry)));
            const __m128 w = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&within)));
            const __m128i outer = _mm_castps_si128(_mm_shuffle_ps(e, w, _MM_SHUFFLE(3, 2, 1, 0)));
            const __m128i inner = _mm_castps_si128(_mm_shuffle_ps(w, e, _MM_SHUFFLE(3, 2, 1, 0)));
            // Where inner > outer the difference, taken as unsigned, is
            // exact even when the signed one wraps; it is capped unsigned.
            const __m128i inside = _mm_cmpgt_epi32(inner, outer);
            const __m128i d = _mm_sub_epi32(inner, outer);
            const __m128i flip = _mm_set1_epi32(INT32_MIN);
            const __m128i cap = _mm_set1_epi32(kMaxInset);
            const __m128i over = _mm_cmpgt_epi32(_mm_xor_si128(d, flip), _mm_xor_si128(cap, flip));
            const __m128i v =
                _mm_and_si128(inside, _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, d)));
            // 0..kMaxInset in each lane: to bytes, lane 0 lowest.
            const __m128i words = _mm_packs_epi32(v, v);
            return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        } else
#endif
        {
            auto inset = [](ELEMTYPE outer, ELEMTYPE inner) {
                const int64_t d = int64_t(inner) - int64_t(outer);
                return uint32_t(d < 0 ? 0 : d > kMaxInset ? kMaxInset : d);
            };
            return inset(entry.min[0], within.min[0]) | inset(entry.min[1], within.min[1]) << 8 |
                   inset(within.max[0], entry.max[0]) << 16 | inset(within.max[1], entry.max[1]) << 24;
        }
    }

    // The address of the cache line of a node that MarkEntry reads and
    // writes (for a caller that asks for it ahead).
    static const void* MarkLine(const void* leaf)
    {
        return reinterpret_cast<const char*>(leaf) + offsetof(Node, tag) / 64 * 64;
    }

    // The rectangle the join compares for a marked entry: its rectangle
    // narrowed by the insets MarkEntry gave it.
    static Rect NarrowedRect(const Rect& entry, uint32_t insets)
    {
        Rect r;
        r.min[0] = ELEMTYPE(entry.min[0] + ELEMTYPE(insets & 0xFF));
        r.min[1] = ELEMTYPE(entry.min[1] + ELEMTYPE((insets >> 8) & 0xFF));
        r.max[0] = ELEMTYPE(entry.max[0] - ELEMTYPE((insets >> 16) & 0xFF));
        r.max[1] = ELEMTYPE(entry.max[1] - ELEMTYPE(insets >> 24));
        return r;
    }

    // Whether the entry at `indexA` of `leafA` comes before the one at
    // `indexB` of `leafB` in the order a search visits the entries it finds
    // (depth first, each node's branches in their order).
    static bool VisitedBefore(const void* leafA, int indexA, const void* leafB, int indexB)
    {
        const Node* a = static_cast<const Node*>(leafA);
        const Node* b = static_cast<const Node*>(leafB);
        if (a == b) return indexA < indexB;
        // Leaves lie at one depth: up both paths to where they meet.
        while (a->parent != b->parent) {
            a = a->parent;
            b = b->parent;
        }
        return a->slot < b->slot;
    }

    // Calls f(a, b, a marked, b marked) once for every unordered pair of
    // leaf entries at least one of which was marked with `mark` (MarkEntry)
    // and whose rectangles overlap, a marked entry's rectangle narrowed by
    // its insets: one walk of the tree against itself.  f must not change
    // the tree.
    template <class F>
    void ForEachOverlappingPair(uint32_t mark, F&& f) const
    {
        if (m_root->count > 0) JoinWithin(m_root, mark, f);
    }

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
    }

private:
    struct Block {
        Block* next;
    };

    Node* m_root = nullptr;
    Node* m_freeList = nullptr;  // linked through parent
    Block* m_blocks = nullptr;
    int m_blockSize;
    int m_blockUsed = 0;  // nodes handed out from the newest block

    Node* AllocNode()
    {
        Node* node;
        if (m_freeList) {
            node = m_freeList;
            m_freeList = node->parent;
        } else {
            if (!m_blocks || m_blockUsed >= m_blockSize) {
                // The nodes start on a cache line after the header.  Zeroed:
                // a node's unused coordinates are read (and ignored) by the
                // overlap test.
                size_t bytes = alignof(Node) + size_t(m_blockSize) * sizeof(Node);
                Block* block = static_cast<Block*>(MEM_ALLOC(bytes, true));
                block->next = m_blocks;
                m_blocks = block;
                m_blockUsed = 0;
            }
            node = FirstNode(m_blocks) + m_blockUsed++;
        }
        node->count = 0;
        node->level = -1;
        node->parent = nullptr;
        node->mark = 0;
        return node;
    }

    static Node* FirstNode(Block* block)
    {
        uintptr_t at = reinterpret_cast<uintptr_t>(block + 1);
        at = (at + alignof(Node) - 1) & ~uintptr_t(alignof(Node) - 1);
        return reinterpret_cast<Node*>(at);
    }

    void FreeNode(Node* node)
    {
        node->parent = m_freeList;
        m_freeList = node;
    }

    void FreeSubtree(Node* node)
    {
        if (!node->IsLeaf())
            for (int i = 0; i < node->count; ++i) FreeSubtree(node->child[i]);
        FreeNode(node);
    }

    void FreeBlocks()
    {
        while (m_blocks) {
            Block* next = m_blocks->next;
            MEM_FREE(m_blocks);
            m_blocks = next;
        }
        m_root = nullptr;
        m_freeList = nullptr;
        m_blockUsed = 0;
    }

    static ELEMTYPEREAL Area(const Rect& r)
    {
        return ELEMTYPEREAL(r.max[0] - r.min[0]) * ELEMTYPEREAL(r.max[1] - r.min[1]);
    }

    static Rect Combine(const Rect& a, const Rect& b)
    {
        Rect r;
        for (int i = 0; i < 2; ++i) {
            r.min[i] = a.min[i] < b.min[i] ? a.min[i] : b.min[i];
            r.max[i] = a.max[i] > b.max[i] ? a.max[i] : b.max[i];
        }
        return r;
    }

    static bool Contains(const Rect& outer, const Rect& r)
    {
        return outer.min[0] <= r.min[0] && outer.min[1] <= r.min[1] && r.max[0] <= outer.max[0] &&
               r.max[1] <= outer.max[1];
    }

    static bool Equal(const Rect& a, const Rect& b)
    {
        return a.min[0] == b.min[0] && a.min[1] == b.min[1] && a.max[0] == b.max[0] && a.max[1] == b.max[1];
    }

    static Rect NodeCover(const Node* node)
    {
        Rect r = node->RectAt(0);
        for (int i = 1; i < node->count; ++i) {
            const Rect b = node->RectAt(i);
            r.min[0] = b.min[0] < r.min[0] ? b.min[0] : r.min[0];
            r.min[1] = b.min[1] < r.min[1] ? b.min[1] : r.min[1];
            r.max[0] = b.max[0] > r.max[0] ? b.max[0] : r.max[0];
            r.max[1] = b.max[1] > r.max[1] ? b.max[1] : r.max[1];
        }
        return r;
    }

    static int IndexInParent(const Node* node) { return node->slot; }

    static Branch BranchAt(const Node* node, int i)
    {
        Branch b;
        b.rect = node->RectAt(i);
        b.child = node->IsLeaf() ? nullptr : node->child[i];
        b.data = node->IsLeaf() ? node->data[i] : DATATYPE();
        return b;
    }

    // Stores the branch at `i`: a child learns its parent, a leaf entry's
    // holder where it lies.
    static void Store(Node* node, int i, const Branch& b)
    {
        node->SetRect(i, b.rect);
        if (node->IsLeaf()) {
            node->data[i] = b.data;
            PLACEMENT::Placed(node->data[i], node, i);
        } else {
            node->child[i] = b.child;
            b.child->parent = node;
            b.child->slot = int8_t(i);
        }
    }

    // The area of each branch's rectangle and how much it grows to take
    // `rect` (four branches per step where the coordinates allow).
    static void Growths(const Rect& rect, const Node* node, ELEMTYPEREAL* area, ELEMTYPEREAL* increase)
    {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<ELEMTYPE, int32_t> && std::is_same_v<ELEMTYPEREAL, float>) {
            const __m128i qMinX = _mm_set1_epi32(rect.min[0]), qMinY = _mm_set1_epi32(rect.min[1]);
            const __m128i qMaxX = _mm_set1_epi32(rect.max[0]), qMaxY = _mm_set1_epi32(rect.max[1]);
            auto lesser = [](__m128i a, __m128i b) {
                __m128i aBigger = _mm_cmpgt_epi32(a, b);
                return _mm_or_si128(_mm_and_si128(aBigger, b), _mm_andnot_si128(aBigger, a));
            };
            auto greater = [](__m128i a, __m128i b) {
                __m128i aBigger = _mm_cmpgt_epi32(a, b);
                return _mm_or_si128(_mm_and_si128(aBigger, a), _mm_andnot_si128(aBigger, b));
            };
            for (int i = 0; i < kLanes; i += 4) {
                auto load = [node, i](int row) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(node->coords + row + i));
                };
                __m128i minX = load(kMinX), minY = load(kMinY);
                __m128i maxX = load(kMaxX), maxY = load(kMaxY);
                __m128 own = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(maxX, minX)),
                                        _mm_cvtepi32_ps(_mm_sub_epi32(maxY, minY)));
                __m128 both = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(greater(maxX, qMaxX), lesser(minX, qMinX))),
                                         _mm_cvtepi32_ps(_mm_sub_epi32(greater(maxY, qMaxY), lesser(minY, qMinY))));
                _mm_storeu_ps(area + i, own);
                _mm_storeu_ps(increase + i, _mm_sub_ps(both, own));
            }
            return;
        }
#endif
        for (int i = 0; i < node->count; ++i) {
            Rect r = node->RectAt(i);
            area[i] = Area(r);
            increase[i] = Area(Combine(rect, r)) - area[i];
        }
    }

    // The branch whose rectangle needs the least enlargement to take `rect`
    // (ties: the smaller area; then the first).
    static int PickBranch(const Rect& rect, const Node* node)
    {
        ELEMTYPEREAL area[kLanes], increase[kLanes];
        Growths(rect, node, area, increase);
        int best = 0;
        if constexpr (std::is_same_v<ELEMTYPEREAL, float>) {
            // Areas and enlargements are never negative (an enlarged
            // rectangle holds the branch's), so their bits order as they
            // do: one key per branch, compared without a branch.
            auto key = [&](int i) {
                uint32_t inc, own;
                memcpy(&inc, &increase[i], 4);
                memcpy(&own, &area[i], 4);
                return uint64_t(inc) << 32 | own;
            };
            uint64_t bestKey = key(0);
            for (int i = 1; i < node->count; ++i) {
                uint64_t k = key(i);
                best = k < bestKey ? i : best;
                bestKey = k < bestKey ? k : bestKey;
            }
        } else {
            for (int i = 1; i < node->count; ++i)
                if (increase[i] < increase[best] || (increase[i] == increase[best] && area[i] < area[best])) best = i;
        }
        return best;
    }

    // Adds the branch; when the node is full it is split and *newNode gets
    // the second half (true).
    bool AddBranch(const Branch& branch, Node* node, Node** newNode)
    {
        if (node->count < TMAXNODES) {
            Store(node, node->count++, branch);
            return false;
        }
        SplitNode(node, branch, newNode);
        return true;
    }

    // The last branch takes the place of the one at `index`.
    static void DisconnectBranch(Node* node, int index)
    {
        int last = node->count - 1;
        if (index != last) Store(node, index, BranchAt(node, last));
        --node->count;
    }

    // Inserts the branch at `level` under *root, growing the tree by a level
    // when the root splits.
    void InsertRect(const Branch& branch, Node** root, int level)
    {
        Node* newNode = nullptr;
        if (InsertRectRec(branch, *root, &newNode, level)) {
            Node* newRoot = AllocNode();
            newRoot->level = int8_t((*root)->level + 1);
            Branch b;
            b.rect = NodeCover(*root);
            b.child = *root;
            b.data = DATATYPE();
            AddBranch(b, newRoot, nullptr);
            b.rect = NodeCover(newNode);
            b.child = newNode;
            AddBranch(b, newRoot, nullptr);
            *root = newRoot;
        }
    }

    // Inserts the branch at `level` of the subtree under `node`: at each
    // level on the way down the branch that grows least takes it; on the way
    // back up, a node that split gives its parent a branch for the new node
    // and the branch to the old one shrinks to its cover, a node that took
    // the branch whole widens its parent's branch to hold it.  True when
    // `node` itself split (*newNode: the new half).
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level)
    {
        struct Step {
            Node* node;
            int index;
        } path[kMaxDepth];
        int depth = 0;
        for (; node->level > level && depth < kMaxDepth; ++depth) {
            const int index = PickBranch(branch.rect, node);
            path[depth] = Step{node, index};
            node = node->child[index];
        }
        Node* other = nullptr;
        bool split = AddBranch(branch, node, &other);
        while (depth > 0) {
            const Step& up = path[--depth];
            if (!split) {
                const Rect widened = Combine(branch.rect, up.node->RectAt(up.index));
                // A branch that holds it already: so does every one above
                // it, which holds this one.
                if (Equal(widened, up.node->RectAt(up.index))) break;
                up.node->SetRect(up.index, widened);
                continue;
            }
            up.node->SetRect(up.index, NodeCover(up.node->child[up.index]));
            Branch b;
            b.rect = NodeCover(other);
            b.child = other;
            b.data = DATATYPE();
            Node* half = nullptr;
            split = AddBranch(b, up.node, &half);
            other = half;
        }
        if (split && newNode) *newNode = other;
        return split;
    }

    // --- Quadratic split ---------------------------------------------------------------
    struct Partition {
        static constexpr int kTotal = TMAXNODES + 1;
        Branch buffer[kTotal];
        int group[kTotal];  // -1 unassigned
        int count[2];
        Rect cover[2];
        ELEMTYPEREAL area[2];
    };

    void SplitNode(Node* node, const Branch& extra, Node** newNode)
    {
        Partition p;
        for (int i = 0; i < TMAXNODES; ++i) p.buffer[i] = BranchAt(node, i);
        p.buffer[TMAXNODES] = extra;
        const int total = Partition::kTotal;
        for (int i = 0; i < total; ++i) p.group[i] = -1;
        p.count[0] = p.count[1] = 0;

        // Seeds: the two entries that waste the most area together.
        int seed0 = 0, seed1 = 1;
        ELEMTYPEREAL worst = 0;
        bool first = true;
        ELEMTYPEREAL areas[Partition::kTotal];
        for (int i = 0; i < total; ++i) areas[i] = Area(p.buffer[i].rect);
        for (int i = 0; i < total - 1; ++i) {
            for (int j = i + 1; j < total; ++j) {
                ELEMTYPEREAL waste = Area(Combine(p.buffer[i].rect, p.buffer[j].rect)) - areas[i] - areas[j];
                if (first || waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    first = false;
                }
            }
        }
        Classify(p, seed0, 0, true);
        Classify(p, seed1, 1, true);

        // The rest one by one, the entry with the greatest preference for one
        // group first, each to the group whose cover grows least.
        while (p.count[0] + p.count[1] < total && p.count[0] < total - TMINNODES &&
               p.count[1] < total - TMINNODES) {
            ELEMTYPEREAL biggest = -1;
            int chosen = -1, better = 0;
            for (int i = 0; i < total; ++i) {
                if (p.group[i] != -1) continue;
                ELEMTYPEREAL growth0 = Area(Combine(p.buffer[i].rect, p.cover[0])) - p.area[0];
                ELEMTYPEREAL growth1 = Area(Combine(p.buffer[i].rect, p.cover[1])) - p.area[1];
                ELEMTYPEREAL diff = growth1 - growth0;
                int group = 0;
                if (diff < 0) {
                    diff = -diff;
                    group = 1;
                }
                if (chosen < 0 || diff > biggest) {
                    biggest = diff;
                    chosen = i;
                    better = group;
                } else if (diff == biggest && p.count[group] < p.count[better]) {
                    chosen = i;
                    better = group;
                }
            }
            Classify(p, chosen, better, false);
        }
        // One group took so many that the other needs all the rest to reach
        // the minimum.
        if (p.count[0] + p.count[1] < total) {
            int group = p.count[0] >= total - TMINNODES ? 1 : 0;
            for (int i = 0; i < total; ++i)
                if (p.group[i] == -1) Classify(p, i, group, false);
        }

        int level = node->level;
        Node* second = AllocNode();
        node->count = 0;
        node->level = second->level = int8_t(level);
        for (int i = 0; i < total; ++i) {
            Node* target = p.group[i] == 0 ? node : second;
            Store(target, target->count++, p.buffer[i]);
        }
        if (newNode) *newNode = second;
    }

    static void Classify(Partition& p, int index, int group, bool seed)
    {
        p.group[index] = group;
        if (seed || p.count[group] == 0)
            p.cover[group] = p.buffer[index].rect;
        else
            p.cover[group] = Combine(p.buffer[index].rect, p.cover[group]);
        p.area[group] = Area(p.cover[group]);
        ++p.count[group];
    }

    // --- Removal ------------------------------------------------------------------------
    static constexpr int kMaxDepth = 64;

    struct Eliminated {
        Node* nodes[kMaxDepth];
        int count = 0;
    };

    bool RemoveRect(const Rect& rect, const DATATYPE& data)
    {
        Eliminated eliminated;
        if (!RemoveRectRec(rect, data, m_root, &eliminated)) return false;
        Condense(eliminated);
        return true;
    }

    // After a removal: nodes left with too few branches were cut out, their
    // branches go back in at their own level; a root with a single child
    // gives way to it.
    void Condense(Eliminated& eliminated)
    {
        for (int n = 0; n < eliminated.count; ++n) {
            Node* node = eliminated.nodes[n];
            for (int i = 0; i < node->count; ++i) InsertRect(BranchAt(node, i), &m_root, node->level);
            FreeNode(node);
        }
        while (m_root->count == 1 && !m_root->IsLeaf()) {
            Node* child = m_root->child[0];
            FreeNode(m_root);
            m_root = child;
            m_root->parent = nullptr;
        }
    }

    bool RemoveRectRec(const Rect& rect, const DATATYPE& data, Node* node, Eliminated* eliminated)
    {
        if (node->IsLeaf()) {
            for (int i = 0; i < node->count; ++i) {
                if (node->data[i] == data) {
                    DisconnectBranch(node, i);
                    return true;
                }
            }
            return false;
        }
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->RectAt(i))) continue;
            Node* child = node->child[i];
            if (!RemoveRectRec(rect, data, child, eliminated)) continue;
            if (child->count >= TMINNODES) {
                node->SetRect(i, NodeCover(child));
            } else {
                // One node per level at most joins the list on one removal,
                // and the tree is never deeper than kMaxDepth.
                if (eliminated->count < kMaxDepth) eliminated->nodes[eliminated->count++] = child;
                DisconnectBranch(node, i);
            }
            return true;
        }
        return false;
    }

    // --- Walks --------------------------------------------------------------------------
    // The branches of a node that overlap `rect`, one bit each: all of them
    // are tested at once, without a branch per test.
    // A search rectangle, with its coordinates spread over four lanes each
    // where the overlap test takes four branches at a time.
    struct Query {
        Rect rect;
#if defined(__SSE2__)
        __m128i minX, minY, maxX, maxY;
#endif
        explicit Query(const Rect& r) : rect(r)
        {
#if defined(__SSE2__)
            minX = _mm_set1_epi32(int32_t(r.min[0]));
            minY = _mm_set1_epi32(int32_t(r.min[1]));
            maxX = _mm_set1_epi32(int32_t(r.max[0]));
            maxY = _mm_set1_epi32(int32_t(r.max[1]));
#endif
        }
    };

    // The lanes of four rows of coordinates, `kStride` apart, whose
    // rectangles overlap the query, one bit each (lanes past the branches in
    // use must be masked off by the caller).
    template <int kStride>
    static unsigned RowsOverlap(const ELEMTYPE* coords, const Query& q)
    {
        unsigned mask = 0;
#if defined(__SSE2__)
        if constexpr (std::is_same_v<ELEMTYPE, int32_t>) {
            // Four lanes per step: a rectangle misses when one of its edges
            // lies beyond the opposite edge of the query.
            for (int i = 0; i < kLanes; i += 4) {
                auto load = [coords, i](int row) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(coords + row * kStride + i));
                };
                __m128i miss = _mm_or_si128(
                    _mm_or_si128(_mm_cmpgt_epi32(q.minX, load(2)), _mm_cmpgt_epi32(load(0), q.maxX)),
                    _mm_or_si128(_mm_cmpgt_epi32(q.minY, load(3)), _mm_cmpgt_epi32(load(1), q.maxY)));
                mask |= unsigned(~_mm_movemask_ps(_mm_castsi128_ps(miss)) & 0xF) << i;
            }
            return mask;
        } else
#endif
        {
            const Rect& rect = q.rect;
            for (int i = 0; i < TMAXNODES; ++i) {
                const ELEMTYPE* c = coords;
                unsigned hit = unsigned(rect.min[0] <= c[2 * kStride + i]) & unsigned(c[i] <= rect.max[0]) &
                               unsigned(rect.min[1] <= c[3 * kStride + i]) & unsigned(c[kStride + i] <= rect.max[1]);
                mask |= hit << i;
            }
        }
        return mask;
    }

    // The branches of a node that overlap `rect`, one bit each: all of them
    // are tested at once, without a branch per test.
    static unsigned OverlapMask(const Node* node, const Query& q)
    {
        static_assert(kMinY == TMAXNODES && kMaxX == 2 * TMAXNODES && kMaxY == 3 * TMAXNODES, "rows in order");
        return RowsOverlap<TMAXNODES>(node->coords, q) & ((1u << node->count) - 1u);
    }

    // A leaf's entries as the self-join compares them: the marked ones (one
    // bit each) narrowed by their insets, the others as they are; rows of
    // coordinates kLanes apart.
    struct Narrowed {
        alignas(16) ELEMTYPE coords[4 * kLanes];
        unsigned marked;
        Rect RectAt(int i) const
        {
            return Rect{{coords[i], coords[kLanes + i]}, {coords[2 * kLanes + i], coords[3 * kLanes + i]}};
        }
    };

    static void Narrow(const Node* leaf, uint32_t mark, Narrowed* n)
    {
        uint32_t tags[kLanes];
        for (uint32_t& t : tags) t = kNoTag;
        // Another stamp's words are not this stage's: nothing is marked.
        if (leaf->mark == mark) memcpy(tags, leaf->tag, sizeof leaf->tag);
        unsigned marked = 0;
#if defined(__SSE2__)
        if constexpr (std::is_same_v<ELEMTYPE, int32_t>) {
            const __m128i byte = _mm_set1_epi32(0xFF);
            for (int i = 0; i < kLanes; i += 4) {
                auto load = [leaf, i](int row) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaf->coords + row + i));
                };
                auto store = [n, i](int row, __m128i v) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(n->coords + row * kLanes + i), v);
                };
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags + i));
                const __m128i none = _mm_cmpeq_epi32(t, _mm_set1_epi32(-1));
                const __m128i insets = _mm_andnot_si128(none, t);
                store(0, _mm_add_epi32(load(kMinX), _mm_and_si128(insets, byte)));
                store(1, _mm_add_epi32(load(kMinY), _mm_and_si128(_mm_srli_epi32(insets, 8), byte)));
                store(2, _mm_sub_epi32(load(kMaxX), _mm_and_si128(_mm_srli_epi32(insets, 16), byte)));
                store(3, _mm_sub_epi32(load(kMaxY), _mm_srli_epi32(insets, 24)));
                marked |= unsigned(~_mm_movemask_ps(_mm_castsi128_ps(none)) & 0xF) << i;
            }
        } else
#endif
        {
            for (int i = 0; i < TMAXNODES; ++i) {
                const bool on = tags[i] != kNoTag;
                const Rect r = on ? NarrowedRect(leaf->RectAt(i), tags[i]) : leaf->RectAt(i);
                n->coords[i] = r.min[0];
                n->coords[kLanes + i] = r.min[1];
                n->coords[2 * kLanes + i] = r.max[0];
                n->coords[3 * kLanes + i] = r.max[1];
                marked |= unsigned(on) << i;
            }
        }
        n->marked = marked & ((1u << leaf->count) - 1u);
    }

    // Depth first, each node's branches in order (the order of a recursive
    // walk), without recursion: the nodes on the way down wait on a stack
    // with the branches still to visit.  The callback must not change the
    // tree.
    template <class F>
    static bool VisitNode(const Node* root, const Rect& rect, const F& f)
    {
        const Query q(rect);
        struct Pending {
            const Node* node;
            unsigned mask;
        } stack[kMaxDepth];
        int depth = 0;
        const Node* node = root;
        unsigned mask = OverlapMask(node, q);
        for (;;) {
            if (node->IsLeaf()) {
                for (; mask; mask &= mask - 1) {
                    int i = __builtin_ctz(mask);
                    if (!f(node->data[i], node->RectAt(i))) return false;
                }
            } else if (mask) {
                const Node* child = node->child[__builtin_ctz(mask)];
                mask &= mask - 1;
                if (mask) stack[depth++] = Pending{node, mask};
                node = child;
                mask = OverlapMask(node, q);
                continue;
            }
            if (depth == 0) return true;
            --depth;
            node = stack[depth].node;
            mask = stack[depth].mask;
        }
    }

    // The pairs inside one node's subtree.
    template <class F>
    static void JoinWithin(const Node* node, uint32_t mark, F& f)
    {
        if (node->mark != mark) return;
        const int n = node->count;
        if (node->IsLeaf()) {
            Narrowed leaf;
            Narrow(node, mark, &leaf);
            const unsigned all = (1u << n) - 1u;
            for (int i = 0; i + 1 < n; ++i) {
                const unsigned later = all & ~((2u << i) - 1u);
                const bool markedI = (leaf.marked >> i) & 1u;
                // An entry that is not marked pairs only with marked ones.
                const unsigned partners = later & (markedI ? ~0u : leaf.marked);
                if (!partners) continue;
                for (unsigned m = RowsOverlap<kLanes>(leaf.coords, Query(leaf.RectAt(i))) & partners; m; m &= m - 1) {
                    const int j = __builtin_ctz(m);
                    f(node->data[i], node->data[j], markedI, bool((leaf.marked >> j) & 1u));
                }
            }
            return;
        }
        // The children are all read (their marks) below: their memory is
        // asked for at once, while the first ones are walked.
        for (int i = 0; i < n; ++i) Prefetch(node->child[i]);
        for (int i = 0; i < n; ++i) JoinWithin(node->child[i], mark, f);
        for (int i = 0; i + 1 < n; ++i) {
            const Rect a = node->RectAt(i);
            const bool markedA = node->child[i]->mark == mark;
            for (unsigned m = OverlapMask(node, Query(a)) & ~((2u << i) - 1u); m; m &= m - 1) {
                const int j = __builtin_ctz(m);
                if (!markedA && node->child[j]->mark != mark) continue;
                JoinBetween(node->child[i], node->child[j], Intersection(a, node->RectAt(j)), mark, f);
            }
        }
    }

    // The pairs with one entry under `a` and one under `b`, two different
    // subtrees one of which is marked, whose rectangles and those above them
    // all meet in `clip`: every such pair meets inside it, so only branches
    // that meet it are followed.  The higher of the two (the first on equal
    // levels) is opened, each of its branches that meets the clip in turn,
    // with the clip cut down to that branch's rectangle.
    template <class F>
    static void JoinBetween(const Node* a, const Node* b, const Rect& clip, uint32_t mark, F& f)
    {
        if (a->IsLeaf() && b->IsLeaf()) {
            Narrowed na, nb;
            Narrow(a, mark, &na);
            Narrow(b, mark, &nb);
            const Query q(clip);
            const unsigned inClipA = RowsOverlap<kLanes>(na.coords, q) & ((1u << a->count) - 1u);
            unsigned inClipB = RowsOverlap<kLanes>(nb.coords, q) & ((1u << b->count) - 1u);
            // Neither side has a marked entry in the clip: nothing to pair.
            if (!(inClipA & na.marked) && !(inClipB & nb.marked)) return;
            for (; inClipB; inClipB &= inClipB - 1) {
                const int j = __builtin_ctz(inClipB);
                const bool markedB = (nb.marked >> j) & 1u;
                const unsigned partners = inClipA & (markedB ? ~0u : na.marked);
                if (!partners) continue;
                for (unsigned m = RowsOverlap<kLanes>(na.coords, Query(nb.RectAt(j))) & partners; m; m &= m - 1) {
                    const int i = __builtin_ctz(m);
                    f(a->data[i], b->data[j], bool((na.marked >> i) & 1u), markedB);
                }
            }
            return;
        }
        const bool openA = a->level >= b->level;
        const Node* open = openA ? a : b;
        const Node* other = openA ? b : a;
        const bool otherMarked = other->mark == mark;
        const unsigned meeting = OverlapMask(open, Query(clip));
        // The children to be walked are asked for at once.
        for (unsigned hits = meeting; hits; hits &= hits - 1) Prefetch(open->child[__builtin_ctz(hits)]);
        for (unsigned hits = meeting; hits; hits &= hits - 1) {
            const int i = __builtin_ctz(hits);
            const Node* child = open->child[i];
            if (!otherMarked && child->mark != mark) continue;
            const Rect cut = Intersection(clip, open->RectAt(i));
            if (openA)
                JoinBetween(child, other, cut, mark, f);
            else
                JoinBetween(other, child, cut, mark, f);
        }
    }

    // The rectangle two overlapping rectangles share.
    static Rect Intersection(const Rect& a, const Rect& b)
    {
        Rect r;
        for (int k = 0; k < 2; ++k) {
            r.min[k] = a.min[k] > b.min[k] ? a.min[k] : b.min[k];
            r.max[k] = a.max[k] < b.max[k] ? a.max[k] : b.max[k];
        }
        return r;
    }

    bool LineSearchNode(const Node* node, float x1, float y1, float x2, float y2, int* hits, Callback callback,
                        void* context) const
    {
        for (int i = 0; i < node->count; ++i) {
            if (!LineMeets(node->RectAt(i), x1, y1, x2, y2)) continue;
            if (node->IsLeaf()) {
                ++*hits;
                if (callback && !callback(node->data[i], context)) return false;
            } else if (!LineSearchNode(node->child[i], x1, y1, x2, y2, hits, callback, context)) {
                return false;
            }
        }
        return true;
    }

    // x1 <= x2.
    static bool LineMeets(const Rect& r, float x1, float y1, float x2, float y2)
    {
        float left = float(r.min[0]), right = float(r.max[0]) + 1.0f;
        if (x2 < left || x1 >= right) return false;
        float ya = y1, yb = y2;
        if (x2 > x1) {
            float slope = (y2 - y1) / (x2 - x1);
            if (x1 < left) ya = y1 + (left - x1) * slope;
            if (x2 > right) yb = y1 + (right - x1) * slope;
        }
        float lo = ya < yb ? ya : yb, hi = ya < yb ? yb : ya;
        return lo < float(r.max[1]) + 1.0f && hi >= float(r.min[1]);
    }

    static int CountNode(const Node* node)
    {
        if (node->IsLeaf()) return node->count;
        int n = 0;
        for (int i = 0; i < node->count; ++i) n += CountNode(node->child[i]);
        return n;
    }

    // Each child's memory is asked for while its elder sibling is visited.
    template <class F>
    static void ForEachNode(const Node* node, const F& f)
    {
        if (node->IsLeaf()) {
            f(node->data, node->count);
            return;
        }
        for (int i = 0; i < node->count; ++i) {
            if (i + 1 < node->count) Prefetch(node->child[i + 1]);
            ForEachNode(node->child[i], f);
        }
    }

    static void Prefetch(const Node* node)
    {
        const char* p = reinterpret_cast<const char*>(node);
        for (size_t at = 0; at < sizeof(Node); at += 64) __builtin_prefetch(p + at);
    }

    bool ValidateNode(const Node* node, bool exactCovers) const
    {
        if (node->IsLeaf()) return true;
        for (int i = 0; i < node->count; ++i) {
            const Node* child = node->child[i];
            if (child->parent != node || child->slot != i) return false;
            if (child->level != node->level - 1) return false;
            if (child->count < TMINNODES || child->count > TMAXNODES) return false;
            Rect cover = NodeCover(child);
            if (exactCovers ? !Equal(cover, node->RectAt(i)) : !Contains(node->RectAt(i), cover)) return false;
            if (!ValidateNode(child, exactCovers)) return false;
        }
        return true;
    }
};
