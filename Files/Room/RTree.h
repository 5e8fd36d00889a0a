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
// Nodes come from blocks of `blockSize` nodes allocated through the memory
// manager, with a free list of released nodes; the blocks are freed with the
// tree.

#include <cstddef>
#include <cstdint>

#include "Platform/MemoryManager.h"

template <class DATATYPE, class ELEMTYPE, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree {
    static_assert(TMINNODES >= 1 && TMINNODES * 2 <= TMAXNODES, "the split needs room for two minimal nodes");

public:
    struct Rect {
        ELEMTYPE min[2];
        ELEMTYPE max[2];
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;    // inner nodes
        DATATYPE data;  // leaves
    };
    struct Node {
        int count;
        int level;  // 0 for a leaf; -1 until placed
        Branch branch[TMAXNODES];
        bool IsLeaf() const { return level == 0; }
    };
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

    // Counts and visits the leaves whose rectangles overlap `rect`; returns
    // the count (the entries seen before a callback stopped the search).
    int Search(const Rect& rect, Callback callback, void* context) const
    {
        int hits = 0;
        SearchNode(m_root, rect, &hits, callback, context);
        return hits;
    }
    // The same from a given node; false when a callback stopped the search.
    bool SearchNode(const Node* node, const Rect& rect, int* hits, Callback callback, void* context) const
    {
        if (!node->IsLeaf()) {
            // The count is read again after every visit.
            for (int i = 0; i < node->count; ++i)
                if (Overlap(rect, node->branch[i].rect))
                    if (!SearchNode(node->branch[i].child, rect, hits, callback, context)) return false;
            return true;
        }
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            ++*hits;
            if (callback && !callback(node->branch[i].data, context)) return false;
        }
        return true;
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

    // Calls f(data) for every leaf entry.
    template <class F>
    void ForEachLeaf(F&& f) const
    {
        ForEachNode(m_root, f);
    }

    // Checks the tree's shape: every non-root node holds TMINNODES to
    // TMAXNODES branches, levels step down by one, and every inner branch's
    // rectangle is its child's cover.  For tests.
    bool Validate() const
    {
        if (m_root->count < 0 || m_root->count > TMAXNODES) return false;
        if (!m_root->IsLeaf() && m_root->count < 2) return false;
        return ValidateNode(m_root);
    }

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
    }

private:
    struct Block {
        Block* next;
        size_t pad;  // keeps the nodes after the header pointer-aligned twice over
    };

    Node* m_root = nullptr;
    Node* m_freeList = nullptr;  // linked through branch[0].child
    Block* m_blocks = nullptr;
    int m_blockSize;
    int m_blockUsed = 0;  // nodes handed out from the newest block

    Node* AllocNode()
    {
        Node* node;
        if (m_freeList) {
            node = m_freeList;
            m_freeList = node->branch[0].child;
        } else {
            if (!m_blocks || m_blockUsed >= m_blockSize) {
                size_t bytes = sizeof(Block) + size_t(m_blockSize) * sizeof(Node);
                Block* block = static_cast<Block*>(MEM_ALLOC(bytes, false));
                block->next = m_blocks;
                m_blocks = block;
                m_blockUsed = 0;
            }
            node = reinterpret_cast<Node*>(m_blocks + 1) + m_blockUsed++;
        }
        node->count = 0;
        node->level = -1;
        return node;
    }

    void FreeNode(Node* node)
    {
        node->branch[0].child = m_freeList;
        m_freeList = node;
    }

    void FreeSubtree(Node* node)
    {
        if (!node->IsLeaf())
            for (int i = 0; i < node->count; ++i) FreeSubtree(node->branch[i].child);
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

    static Rect NodeCover(const Node* node)
    {
        Rect r = node->branch[0].rect;
        for (int i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
        return r;
    }

    // The branch whose rectangle needs the least enlargement to take `rect`
    // (ties: the smaller area).
    static int PickBranch(const Rect& rect, const Node* node)
    {
        int best = 0;
        ELEMTYPEREAL bestIncrease = 0, bestArea = 0;
        for (int i = 0; i < node->count; ++i) {
            ELEMTYPEREAL area = Area(node->branch[i].rect);
            ELEMTYPEREAL increase = Area(Combine(rect, node->branch[i].rect)) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        return best;
    }

    // Adds the branch; when the node is full it is split and *newNode gets
    // the second half (true).
    bool AddBranch(const Branch& branch, Node* node, Node** newNode)
    {
        if (node->count < TMAXNODES) {
            node->branch[node->count++] = branch;
            return false;
        }
        SplitNode(node, branch, newNode);
        return true;
    }

    static void DisconnectBranch(Node* node, int index)
    {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    // Inserts the branch at `level` under *root, growing the tree by a level
    // when the root splits.
    void InsertRect(const Branch& branch, Node** root, int level)
    {
        Node* newNode = nullptr;
        if (InsertRectRec(branch, *root, &newNode, level)) {
            Node* newRoot = AllocNode();
            newRoot->level = (*root)->level + 1;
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

    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level)
    {
        if (node->level > level) {
            int index = PickBranch(branch.rect, node);
            Node* other = nullptr;
            if (!InsertRectRec(branch, node->branch[index].child, &other, level)) {
                node->branch[index].rect = Combine(branch.rect, node->branch[index].rect);
                return false;
            }
            node->branch[index].rect = NodeCover(node->branch[index].child);
            Branch b;
            b.rect = NodeCover(other);
            b.child = other;
            b.data = DATATYPE();
            return AddBranch(b, node, newNode);
        }
        return AddBranch(branch, node, newNode);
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
        for (int i = 0; i < TMAXNODES; ++i) p.buffer[i] = node->branch[i];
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
        node->level = second->level = level;
        for (int i = 0; i < total; ++i) {
            Node* target = p.group[i] == 0 ? node : second;
            target->branch[target->count++] = p.buffer[i];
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
        // Nodes left with too few branches were cut out: their branches go
        // back in at their own level.
        for (int n = 0; n < eliminated.count; ++n) {
            Node* node = eliminated.nodes[n];
            for (int i = 0; i < node->count; ++i) InsertRect(node->branch[i], &m_root, node->level);
            FreeNode(node);
        }
        // A root with a single child gives way to it.
        while (m_root->count == 1 && !m_root->IsLeaf()) {
            Node* child = m_root->branch[0].child;
            FreeNode(m_root);
            m_root = child;
        }
        return true;
    }

    bool RemoveRectRec(const Rect& rect, const DATATYPE& data, Node* node, Eliminated* eliminated)
    {
        if (node->IsLeaf()) {
            for (int i = 0; i < node->count; ++i) {
                if (node->branch[i].data == data) {
                    DisconnectBranch(node, i);
                    return true;
                }
            }
            return false;
        }
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            Node* child = node->branch[i].child;
            if (!RemoveRectRec(rect, data, child, eliminated)) continue;
            if (child->count >= TMINNODES) {
                node->branch[i].rect = NodeCover(child);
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
    bool LineSearchNode(const Node* node, float x1, float y1, float x2, float y2, int* hits, Callback callback,
                        void* context) const
    {
        for (int i = 0; i < node->count; ++i) {
            if (!LineMeets(node->branch[i].rect, x1, y1, x2, y2)) continue;
            if (node->IsLeaf()) {
                ++*hits;
                if (callback && !callback(node->branch[i].data, context)) return false;
            } else if (!LineSearchNode(node->branch[i].child, x1, y1, x2, y2, hits, callback, context)) {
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
        for (int i = 0; i < node->count; ++i) n += CountNode(node->branch[i].child);
        return n;
    }

    template <class F>
    static void ForEachNode(const Node* node, F& f)
    {
        for (int i = 0; i < node->count; ++i) {
            if (node->IsLeaf())
                f(node->branch[i].data);
            else
                ForEachNode(node->branch[i].child, f);
        }
    }

    bool ValidateNode(const Node* node) const
    {
        if (node->IsLeaf()) return true;
        for (int i = 0; i < node->count; ++i) {
            const Node* child = node->branch[i].child;
            if (child->level != node->level - 1) return false;
            if (child->count < TMINNODES || child->count > TMAXNODES) return false;
            Rect cover = NodeCover(child);
            const Rect& r = node->branch[i].rect;
            if (cover.min[0] != r.min[0] || cover.min[1] != r.min[1] || cover.max[0] != r.max[0] ||
                cover.max[1] != r.max[1])
                return false;
            if (!ValidateNode(child)) return false;
        }
        return true;
    }
};
