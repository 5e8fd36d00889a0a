// A run-time room's instance lists (depth order, activation changes, the
// deletion pass) and its legacy tiles.

#include <gtest/gtest.h>

#include <vector>

#include "tests/Files/Room/room_test_support.h"

namespace {

// Tests a run-time room's instance lists and its legacy tiles, using the RoomWorld fixture's
// `room`, AddType, Make and Capture. CreateInstanceAtDepth places instances into m_Active by
// depth. UpdateActivation moves instances whose i_deactivated flag changed between m_Active and
// m_Deactive. DeleteMarkedInstances removes marked instances and empties PendingDepthChanges. Each
// list is a doubly linked chain through i_active_next and i_active_prev with a count, and each
// member points back to its list through i_room_list; ExpectLinked checks all three. The tile
// tests work on standalone CRoom objects built from the Tile helper.
class RoomLists : public RoomWorld {
protected:
    // Follows i_active_next from first until null, so an empty list gives an empty vector.
    std::vector<CInstance*> List(const RoomInstanceList& list)
    {
        std::vector<CInstance*> out;
        for (CInstance* i = list.first; i; i = i->i_active_next) out.push_back(i);
        return out;
    }
    // Walks the list backwards too, so a broken back link shows.
    void ExpectLinked(const RoomInstanceList& list)
    {
        // The backward walk inserts at the front, so it comes out in forward order; the two
        // vectors match only if every prev link mirrors a next link.
        std::vector<CInstance*> forward = List(list), backward;
        for (CInstance* i = list.last; i; i = i->i_active_prev) backward.insert(backward.begin(), i);
        EXPECT_EQ(forward, backward);
        // The stored count must equal the number of links actually walked.
        EXPECT_EQ(int32_t(forward.size()), list.count);
        // A member whose i_room_list names another list was moved without its back pointer being
        // updated.
        for (CInstance* i : forward) EXPECT_EQ(i->i_room_list, &list);
    }
};

// Depths 10, 0, 20, 0 and -5 are created in that order and expected as -5, 0 (first), 0 (second),
// 10, 20. An instance with the same depth as an earlier one goes after it.
TEST_F(RoomLists, ActiveListFollowsDepthWithLaterEqualsAfterEarlier)
{
    int a = AddType("obj_a");
    CInstance* d10 = room->CreateInstanceAtDepth(0, 0, 10, a);
    CInstance* d0a = room->CreateInstanceAtDepth(0, 0, 0, a);
    CInstance* d20 = room->CreateInstanceAtDepth(0, 0, 20, a);
    CInstance* d0b = room->CreateInstanceAtDepth(0, 0, 0, a);
    CInstance* m5 = room->CreateInstanceAtDepth(0, 0, -5, a);
    EXPECT_EQ(List(room->m_Active), (std::vector<CInstance*>{m5, d0a, d0b, d10, d20}));
    ExpectLinked(room->m_Active);
    // d20 is created between d0a and d0b and takes the id in between, so the ids differ by 2.
    EXPECT_EQ(d0b->i_id, d0a->i_id + 2) << "ids from the counter";
    EXPECT_EQ(InstanceIdMap.Find(d20->i_id), d20);
    // With a null layer, creation gives nullptr.
    EXPECT_EQ(room->CreateInstanceOnLayer(0, 0, nullptr, a), nullptr);
}

TEST_F(RoomLists, DeactivatedListKeepsTheOrderOfDeactivation)
{
    int a = AddType("obj_a");
    CInstance* i1 = Make(a);
    CInstance* i2 = Make(a);
    CInstance* i3 = Make(a);
    // Two separate activation passes deactivate i3 and then i1, so m_Deactive keeps that order
    // rather than the order of creation.
    i3->i_deactivated = true;
    room->UpdateActivation();
    i1->i_deactivated = true;
    room->UpdateActivation();
    EXPECT_EQ(List(room->m_Deactive), (std::vector<CInstance*>{i3, i1}));
    EXPECT_EQ(List(room->m_Active), std::vector<CInstance*>{i2});
    ExpectLinked(room->m_Deactive);
    // The type's m_instances holds only active instances: three made, two deactivated, one left.
    EXPECT_EQ(Object_Get(a)->m_instances.count, 1) << "out of the type's lists";

    // On reactivation, i3 goes back into m_Active after i2.
    i3->i_deactivated = false;
    room->UpdateActivation();
    EXPECT_EQ(List(room->m_Active), (std::vector<CInstance*>{i2, i3})) << "re-inserted by depth";
    EXPECT_EQ(List(room->m_Deactive), std::vector<CInstance*>{i1});
    ExpectLinked(room->m_Active);
    EXPECT_EQ(Object_Get(a)->m_instances.count, 2);
}

TEST_F(RoomLists, DeletionPassDeletesMarkedActiveInstancesOnly)
{
    int a = AddType("obj_a");
    CInstance* keep = Make(a);
    CInstance* gone = Make(a);
    CInstance* parked = Make(a);
    CInstance* both = Make(a);
    // Ids are saved before the pass, because the pointers to deleted instances must not be read
    // afterwards.
    int32_t goneId = gone->i_id, parkedId = parked->i_id, bothId = both->i_id;
    parked->i_deactivated = true;
    room->UpdateActivation();

    // Deactivated and destroyed before the activation change moved it: still
    // in the active list, so the pass deletes it from there.
    both->i_deactivated = true;
    // Both flags are set in the same step, before any UpdateActivation, so `both` is still linked
    // into m_Active when the pass runs.
    both->i_marked = true;
    gone->i_marked = true;
    // Queuing `gone` checks that the pass also drains PendingDepthChanges, which is expected to be
    // empty afterwards.
    PendingDepthChanges.Add(gone);
    // Marked while in the deactivated list: it stays there, undeleted.
    parked->i_marked = true;

    // Only marked instances in m_Active are deleted: gone and both. The marked parked instance is
    // left in place.
    DeleteMarkedInstances(room);
    EXPECT_EQ(List(room->m_Active), std::vector<CInstance*>{keep});
    EXPECT_EQ(List(room->m_Deactive), std::vector<CInstance*>{parked});
    EXPECT_EQ(room->m_Deactive.count, 1);
    EXPECT_EQ(InstanceIdMap.Find(goneId), nullptr);
    EXPECT_EQ(InstanceIdMap.Find(bothId), nullptr);
    // The deactivated instance keeps its id in the map even though it is marked.
    EXPECT_EQ(InstanceIdMap.Find(parkedId), parked);
    EXPECT_EQ(PendingDepthChanges.count, 0);
    ExpectLinked(room->m_Active);

    // Until it is activated again: then the next pass deletes it.
    parked->i_deactivated = false;
    // Reactivation moves the still-marked instance back into m_Active, where the next pass finds
    // it.
    room->UpdateActivation();
    EXPECT_EQ(room->m_Deactive.count, 0);
    DeleteMarkedInstances(room);
    EXPECT_EQ(InstanceIdMap.Find(parkedId), nullptr);
    EXPECT_EQ(List(room->m_Active), std::vector<CInstance*>{keep});
}

TEST_F(RoomLists, MarkedDeactivatedInstanceGoesWithTheRoom)
{
    int a = AddType("obj_a");
    // A separate room, so its Reset does not touch the fixture's room.
    CRoom other;
    CInstance* inst = other.CreateInstance(0, 0, a);
    int32_t id = inst->i_id;
    inst->i_deactivated = true;
    other.UpdateActivation();
    inst->i_marked = true;
    // The pass skips the deactivated list, so the marked instance survives it.
    DeleteMarkedInstances(&other);
    EXPECT_EQ(other.m_Deactive.count, 1);
    other.Reset();  // deletes it (the sanitizers see a leak or a double delete)
    EXPECT_EQ(other.m_Deactive.count, 0);
    // Reset also unregisters the id and takes the instance out of its type's list.
    EXPECT_EQ(InstanceIdMap.Find(id), nullptr);
    EXPECT_EQ(Object_Get(a)->m_instances.count, 0);
}

TEST_F(RoomLists, MassDeletionRebuildsTheTreeOnce)
{
    int a = AddType("obj_a");
    struct Case {
        int32_t destroyed;
        bool rtree;
        int rebuilds;
    };
    // The cases place the rebuild threshold between 250 and 251 destroyed instances. 251 with the
    // R-tree on gives one free and one rebuild; 250 gives none, and 251 with the R-tree off gives
    // none.
    for (const Case& c : {Case{251, true, 1}, Case{250, true, 0}, Case{251, false, 0}}) {
        SCOPED_TRACE(c.destroyed);
        // g_RTreeMode is global, so it is set back to false after the loop and later tests start
        // with it off.
        g_RTreeMode = c.rtree;
        Make(a)->i_marked = true;
        g_InstancesDestroyed = c.destroyed;
        // The stats are cumulative across the run, so each case compares deltas.
        int64_t frees = RTree_GetStats().frees, rebuilds = RTree_GetStats().rebuilds;
        DeleteMarkedInstances(room);
        EXPECT_EQ(RTree_GetStats().frees - frees, c.rebuilds);
        EXPECT_EQ(RTree_GetStats().rebuilds - rebuilds, c.rebuilds);
        // Each pass resets the destroyed counter to zero, whatever the mode.
        EXPECT_EQ(g_InstancesDestroyed, 0);
        EXPECT_EQ(room->m_Active.count, 0);
    }
    g_RTreeMode = false;
}

TEST_F(RoomLists, DumpListsAddressDepthAndName)
{
    int a = AddType("obj_dump");
    room->CreateInstanceAtDepth(0, 0, 2.5f, a);
    // Capture returns what DumpActiveList printed.
    std::string text = Capture([&] { room->DumpActiveList(); });
    // rfind with position 0 is a starts-with check on the header line.
    EXPECT_EQ(text.rfind("Dump active list\n", 0), 0u) << text;
    // Each row is tab-separated and shows the depth with six decimals, then the type name.
    EXPECT_NE(text.find("\t2.500000\tobj_dump\n"), std::string::npos) << text;
}

// --- Legacy tiles -------------------------------------------------------------------------------

CRoomTile Tile(float x, float y, int32_t w, int32_t h, float depth, float xscale = 1, float yscale = 1)
{
    // The other CRoomTile fields keep their default values.
    CRoomTile t;
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    t.depth = depth;
    t.xscale = xscale;
    t.yscale = yscale;
    return t;
}

TEST_F(RoomLists, FindTileAtEdgesTiesAndDepth)
{
    CRoom r;
    int32_t t0 = r.AppendTile(Tile(0, 0, 10, 10, 5));
    struct Probe {
        float x, y;
        int32_t expected;
    };
    // The area is half-open. At 0,0 and 9.99,9.99 the point is inside, at x 10 or y 10 it is
    // outside, and just left of 0 it misses.
    for (const Probe& p : {Probe{0, 0, t0}, Probe{9.99f, 9.99f, t0}, Probe{10, 5, -1}, Probe{5, 10, -1},
                           Probe{-0.01f, 5, -1}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(r.FindTileAt(5, p.x, p.y), p.expected);
    }
    EXPECT_EQ(r.FindTileAt(6, 1, 1), -1) << "another depth";

    // Mirrored by a negative scale: the area runs from x - 10 to x.
    int32_t mirrored = r.AppendTile(Tile(40, 0, 10, 10, 5, -1, 1));
    EXPECT_EQ(r.FindTileAt(5, 30, 1), mirrored);
    EXPECT_EQ(r.FindTileAt(5, 40, 1), -1);

    // Overlaps: the nearer centre wins; equal distances give the lower index.
    CRoom s;
    int32_t big = s.AppendTile(Tile(0, 0, 20, 20, 0));  // centre 10,10
    int32_t small = s.AppendTile(Tile(2, 2, 4, 4, 0));  // centre 4,4
    // At 3,3 the small tile's centre (4,4) is about 1.4 away and the big tile's centre (10,10) is
    // about 9.9 away, so the small tile wins.
    EXPECT_EQ(s.FindTileAt(0, 3, 3), small);
    // 9,9 lies outside the small tile's 2 to 6 area, so only the big tile holds it.
    EXPECT_EQ(s.FindTileAt(0, 9, 9), big);
    int32_t twin = s.AppendTile(Tile(0, 0, 20, 20, 0));
    // The twin has the same area and centre, so the distances tie and the lower index (big) is
    // returned.
    EXPECT_EQ(s.FindTileAt(0, 15, 15), big);
    EXPECT_NE(twin, big);
    s.HideTileLayer(0);
    EXPECT_EQ(s.FindTileAt(0, 15, 15), big) << "visible or not";
}

TEST_F(RoomLists, TileIdsCacheAndDeletion)
{
    CRoom r;
    // Tile ids continue from the global last tile id, one for each append.
    int32_t last = Room_GetLastTileId();
    int32_t i0 = r.AppendTile(Tile(0, 0, 8, 8, 1));
    int32_t i1 = r.AppendTile(Tile(8, 0, 8, 8, 2));
    EXPECT_EQ(r.m_pTiles[i0].id, last + 1);
    EXPECT_EQ(r.m_pTiles[i1].id, last + 2);
    // The first append allocates 10 slots.
    EXPECT_EQ(r.m_tileCapacity, 10);
    // m_tileCache holds the index of the tile last appended or found. The successful FindTile
    // below moves it to i0.
    EXPECT_EQ(r.m_tileCache, i1);
    EXPECT_EQ(r.FindTile(last + 1), i0);
    EXPECT_EQ(r.m_tileCache, i0);
    EXPECT_EQ(r.FindTile(12345), -1);

    r.DeleteTile(i0);
    // Deleting index 0 moves i1 down to index 0.
    EXPECT_EQ(r.FindTile(last + 2), 0) << "later tiles moved down";
    r.DeleteTile(5);  // outside: nothing
    EXPECT_EQ(r.m_tileCount, 1);
    r.DeleteTile(0);
    // Deleting the last tile frees the array and zeroes the capacity, so the next append allocates
    // 10 slots again.
    EXPECT_EQ(r.m_pTiles, nullptr) << "the last delete frees the array";
    EXPECT_EQ(r.m_tileCapacity, 0);
    r.AppendTile(Tile(0, 0, 1, 1, 0));
    EXPECT_EQ(r.m_tileCapacity, 10);
    for (int i = 0; i < 10; ++i) r.AppendTile(Tile(0, 0, 1, 1, 0));
    // The capacity grows by 10: 11 tiles need 20 slots.
    EXPECT_EQ(r.m_tileCapacity, 20);
}

TEST_F(RoomLists, TileLayersShiftDeleteAndSort)
{
    CRoom r;
    r.AppendTile(Tile(0, 0, 10, 10, 1));    // 0
    r.AppendTile(Tile(0, 0, 10, 10, 3));    // 1
    r.AppendTile(Tile(20, 0, 10, 10, 1));   // 2
    r.AppendTile(Tile(100, 0, 10, 10, 1));  // 3
    // Only depth-1 tiles move by 5, 7. Tile 2 goes from 20,0 to 25,7, and the depth-3 tile stays
    // put.
    r.ShiftTileLayer(1, 5, 7);
    EXPECT_FLOAT_EQ(r.m_pTiles[2].x, 25);
    EXPECT_FLOAT_EQ(r.m_pTiles[2].y, 7);
    EXPECT_FLOAT_EQ(r.m_pTiles[1].x, 0);

    int32_t id3 = r.m_pTiles[3].id;
    // After the shift, tile 0 covers x 5 to 15 and tile 3 starts at 105, so only tile 2 (x 25 to
    // 35, y 7 to 17) holds the point.
    r.DeleteTilesAt(1, 26, 8);  // only tile 2 holds the point
    ASSERT_EQ(r.m_tileCount, 3);
    EXPECT_EQ(r.m_pTiles[2].id, id3) << "order kept";

    // Tiles sorted by descending depth only once out of order, stably.
    r.SortTiles();
    // Before sorting the depths are 1, 3, 1 (id3). A stable descending sort gives 3, 1, 1 (id3).
    EXPECT_FLOAT_EQ(r.m_pTiles[0].depth, 3);
    EXPECT_FLOAT_EQ(r.m_pTiles[1].depth, 1);
    EXPECT_EQ(r.m_pTiles[2].id, id3);
    // Layer depth 1 becomes 9, giving 3, 9, 9 (id3), which sorts to 9, 9 (id3), 3.
    r.SetTileLayerDepth(1, 9);
    r.SortTiles();
    EXPECT_FLOAT_EQ(r.m_pTiles[0].depth, 9);
    EXPECT_EQ(r.m_pTiles[1].id, id3);
    EXPECT_FLOAT_EQ(r.m_pTiles[2].depth, 3);

    r.ShowTileLayer(9);
    r.HideTileLayer(3);
    // Hiding depth 3 clears visible on the last tile only.
    EXPECT_FALSE(r.m_pTiles[2].visible);
    EXPECT_TRUE(r.m_pTiles[0].visible);
    r.DeleteTileLayer(9);
    ASSERT_EQ(r.m_tileCount, 1);
    r.DeleteTileLayer(3);
    EXPECT_EQ(r.m_pTiles, nullptr);
}

}  // namespace
