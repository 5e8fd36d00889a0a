// The instance record: defaults, binding, queued object, depth and
// activation changes, copy, save record and dump.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"
#include "Platform/MemoryManager.h"

namespace {

// The fixture sprite is 32x32 with its origin at the centre and four frames.
class InstanceRecord : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        sprite = SpriteFixtures::AddSolid("spr_a", 32, 32, 16, 16, tagQKRECT{0, 0, 31, 31}, 4, false);
    }

    // The instances of the room's active list, first to last.
    std::vector<CInstance*> ActiveList() const
    {
        std::vector<CInstance*> list;
        // Walks i_active_next from the room's first active instance, so the vector shows the
        // current depth order.
        for (CInstance* i = room->m_Active.first; i; i = i->i_active_next) list.push_back(i);
        return list;
    }

    static std::vector<CInstance*> Listed(const ObjectInstanceList& list)
    {
        std::vector<CInstance*> out;
        // Follows the node chain of a per-type instance list from its head.
        for (ObjectInstanceNode* n = list.head; n; n = n->next) out.push_back(n->instance);
        return out;
    }

    int sprite = -1;
};

TEST_F(InstanceRecord, DefaultsComeFromTheObjectType)
{
    // The third argument gives the type depth 5, which the instance copies into both i_depth and
    // i_depth_key.
    int a = AddType("obj_a", -1, 5);
    CObjectType* t = Object_Get(a);
    t->m_spriteIndex = sprite;
    t->m_maskIndex = 2;
    t->m_flags = OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT | OBJECT_FLAG_COLLISIONS;
    // The pass stamp becomes the creation stamp. It is put back to 0 at the end so later tests see
    // the usual value.
    g_PassStamp = 77;
    CInstance* inst = Make(a, 3, 4);
    EXPECT_EQ(inst->i_objindex, a);
    EXPECT_EQ(inst->i_object, t);
    EXPECT_EQ(inst->i_spriteindex, sprite);
    EXPECT_EQ(inst->i_maskindex, 2);
    EXPECT_FLOAT_EQ(inst->i_depth, 5);
    EXPECT_FLOAT_EQ(inst->i_depth_key, 5);
    EXPECT_TRUE(inst->i_solid);
    // The flags set above do not include visibility, so the instance starts invisible.
    EXPECT_FALSE(inst->i_visible);
    EXPECT_TRUE(inst->i_persistent);
    EXPECT_TRUE(inst->i_bbox_dirty);
    EXPECT_EQ(inst->i_creation_stamp, 77u);
    EXPECT_FLOAT_EQ(inst->i_x, 3);
    EXPECT_FLOAT_EQ(inst->i_xstart, 3);
    EXPECT_FLOAT_EQ(inst->i_yprevious, 4);
    EXPECT_FLOAT_EQ(inst->i_imagescalex, 1);
    EXPECT_FLOAT_EQ(inst->i_imagespeed, 1);
    EXPECT_FLOAT_EQ(inst->i_imagealpha, 1);
    EXPECT_EQ(inst->i_imageblend, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(inst->i_gravitydir, 270);
    // All twelve alarms start unset at -1.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(inst->i_timer[i], -1);
    EXPECT_EQ(inst->i_pathindex, -1);
    EXPECT_FLOAT_EQ(inst->i_pathscale, 1);
    EXPECT_EQ(inst->i_timelineindex, -1);
    EXPECT_FLOAT_EQ(inst->i_timelinespeed, 1);
    EXPECT_EQ(inst->i_mouse_over, 2);
    EXPECT_EQ(inst->i_layer, -1);
    EXPECT_EQ(inst->i_collision_stamp, -1);
    EXPECT_FALSE(inst->i_with_node.Linked());
    // When unlinked, the with-node points to itself.
    EXPECT_EQ(inst->i_with_node.next, &inst->i_with_node);
    EXPECT_EQ(inst->slot_count, kInstanceSlots);
    // slot_count already reports kInstanceSlots, while no slot storage is allocated yet.
    EXPECT_EQ(inst->slots, nullptr);
    EXPECT_EQ(inst->new_value_kind, int32_t(VALUE_UNSET));
    EXPECT_EQ(inst->unpooled, 1);
    EXPECT_GE(inst->table_index, 0);
    // Creation registers the instance in the object table, in the id map and in its type's
    // instance list.
    EXPECT_EQ(ObjectTable_Get(inst->table_index), inst);
    EXPECT_EQ(InstanceIdMap.Find(inst->i_id), inst);
    EXPECT_EQ(Listed(t->m_instances), std::vector<CInstance*>{inst});
    g_PassStamp = 0;
}

TEST_F(InstanceRecord, WithoutAnObjectType)
{
    CInstance* inst = Make(-1, 1, 2);
    // Without a type the object index reads 0 rather than -1. The box is not flagged dirty, since
    // there is no sprite to measure.
    EXPECT_EQ(inst->i_objindex, 0);
    EXPECT_EQ(inst->i_object, nullptr);
    EXPECT_EQ(inst->i_spriteindex, -1);
    EXPECT_FLOAT_EQ(inst->i_depth, 0);
    EXPECT_FALSE(inst->i_visible);
    EXPECT_FALSE(inst->i_solid);
    EXPECT_FALSE(inst->i_bbox_dirty);

    // Alarm indices outside 0..11 read -1.
    EXPECT_EQ(inst->GetAlarm(12), -1);
    EXPECT_EQ(inst->GetAlarm(-1), -1);
    // Setting alarm 12 is ignored and leaves alarms 1 to 11 untouched.
    inst->SetAlarm(12, 5);
    inst->SetAlarm(0, 5);
    EXPECT_EQ(inst->GetAlarm(0), 5);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(inst->GetAlarm(i), -1);
}

TEST_F(InstanceRecord, ObjectChangeQueuedTwiceMovesTheInstanceOnce)
{
    int a = AddType("obj_a"), b = AddType("obj_b"), c = AddType("obj_c");
    CInstance* inst = Make(a);
    inst->SetObjectIndex(b);
    inst->SetObjectIndex(c);
    // Two changes before an update queue one entry. i_previous_object keeps the first type a, not
    // b, while the index and pointer already name c.
    EXPECT_EQ(PendingObjectChanges.count, 1);
    EXPECT_EQ(inst->i_previous_object, Object_Get(a));
    EXPECT_EQ(inst->i_objindex, c);
    EXPECT_EQ(inst->i_object, Object_Get(c));
    // Type lists change only in UpdateActiveLists, so the instance stays listed under a until
    // then.
    EXPECT_EQ(Object_Get(a)->m_instances.count, 1) << "still listed under its old type";
    EXPECT_EQ(Object_Get(c)->m_instances.count, 0);

    // The update empties both queues, clears the previous object and moves the instance under c.
    // Type b never listed it.
    UpdateActiveLists();
    EXPECT_EQ(PendingObjectChanges.count, 0);
    EXPECT_EQ(PendingDepthChanges.count, 0);
    EXPECT_EQ(inst->i_previous_object, nullptr);
    for (int t : {a, b}) {
        EXPECT_EQ(Object_Get(t)->m_instances.count, 0) << t;
        EXPECT_EQ(Object_Get(t)->m_familyInstances.count, 0) << t;
    }
    EXPECT_EQ(Listed(Object_Get(c)->m_instances), std::vector<CInstance*>{inst});
    EXPECT_EQ(Listed(Object_Get(c)->m_familyInstances), std::vector<CInstance*>{inst});
}

TEST_F(InstanceRecord, ReinsertionByDepthAfterAChange)
{
    int a = AddType("obj_a"), same = AddType("obj_same"), front = AddType("obj_front", -1, -10);
    CInstance* i1 = Make(a);
    CInstance* i2 = Make(a);
    CInstance* i3 = Make(a);
    EXPECT_EQ(ActiveList(), (std::vector<CInstance*>{i1, i2, i3}));
    i2->SetObjectIndex(same);
    UpdateActiveLists();
    // i2 keeps depth 0, so reinsertion places it after i3, the last instance of equal depth.
    EXPECT_EQ(ActiveList(), (std::vector<CInstance*>{i1, i3, i2})) << "after every instance of equal depth";
    i3->SetObjectIndex(front);
    UpdateActiveLists();
    // Depth -10 sorts before depth 0, which moves i3 to the front.
    EXPECT_EQ(ActiveList(), (std::vector<CInstance*>{i3, i1, i2}));
    EXPECT_EQ(room->m_Active.count, 3);

    // A depth change waits for the queue too.
    i3->i_depth = 50;
    // Queuing a depth change leaves the list order and i_depth_key alone until the update, which
    // sorts i3 behind the depth-0 instances.
    PendingDepthChanges.Add(i3);
    EXPECT_EQ(room->m_Active.first, i3);
    UpdateActiveLists();
    EXPECT_EQ(ActiveList(), (std::vector<CInstance*>{i1, i2, i3}));
    EXPECT_FLOAT_EQ(i3->i_depth_key, 50);

    CRoom empty;
    CInstance loose(0, 0, 5, a, false);
    // Inserting into an empty list makes the instance both first and last. UnlinkActive then
    // reports true only while it is linked.
    empty.InsertActiveByDepth(&loose);
    EXPECT_EQ(empty.m_Active.first, &loose);
    EXPECT_EQ(empty.m_Active.last, &loose);
    EXPECT_TRUE(empty.UnlinkActive(&loose));
    EXPECT_FALSE(empty.UnlinkActive(&loose));
}

TEST_F(InstanceRecord, ActivationChangesMoveBetweenListsWithoutDuplicates)
{
    int a = AddType("obj_a"), b = AddType("obj_b");
    CInstance* inst = Make(a);
    CInstance* other = Make(a);
    inst->i_deactivated = true;
    // A queued deactivation moves the instance to m_Deactive and out of its type list at the
    // update.
    PendingActivations.Add(inst);
    UpdateActiveLists();
    EXPECT_EQ(room->m_Active.count, 1);
    EXPECT_EQ(room->m_Deactive.first, inst);
    EXPECT_EQ(Listed(Object_Get(a)->m_instances), std::vector<CInstance*>{other});

    // Changed and re-activated in the same stage: listed once, in the new type.
    inst->SetObjectIndex(b);
    inst->i_deactivated = false;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    EXPECT_EQ(room->m_Deactive.count, 0);
    EXPECT_EQ(room->m_Active.count, 2);
    // The type change and the reactivation are both applied in one update, and the instance is
    // listed once under b only.
    EXPECT_EQ(Listed(Object_Get(b)->m_instances), std::vector<CInstance*>{inst});
    EXPECT_EQ(Listed(Object_Get(b)->m_familyInstances), std::vector<CInstance*>{inst});
    EXPECT_EQ(Listed(Object_Get(a)->m_instances), std::vector<CInstance*>{other});

    // Changed while deactivated: kept out of every type list until re-activated.
    inst->i_deactivated = true;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    inst->SetObjectIndex(a);
    UpdateActiveLists();
    // While deactivated, the change to a lists nothing: a still holds only other, and b is empty.
    EXPECT_EQ(Object_Get(a)->m_instances.count, 1);
    EXPECT_EQ(Object_Get(b)->m_instances.count, 0);
    inst->i_deactivated = false;
    PendingActivations.Add(inst);
    UpdateActiveLists();
    // Reactivation appends the instance after other in a's list.
    EXPECT_EQ(Listed(Object_Get(a)->m_instances), (std::vector<CInstance*>{other, inst}));
}

TEST_F(InstanceRecord, AssignCopiesStateAndVariables)
{
    int a = AddType("obj_a");
    CInstance* src = Make(a, 10, 20);
    src->i_pathindex = 2;
    src->i_pathposition = 0.25f;
    src->i_pathspeed = 3;
    src->i_pathxstart = 40;
    src->i_pathystart = 50;
    src->SetAlarm(3, 9);
    src->i_mouse_over = 1;
    src->i_created = true;
    RValue_SetString(src->GetVarRef(1), "shared");
    RValue_SetReal(src->GetVarRef(2), 8);

    CInstance* copy = Make(-1);
    int keepId = copy->i_id;
    // Assign copies the id as well, so the copy's own id is restored before the other checks.
    copy->Assign(src, true);
    EXPECT_EQ(copy->i_id, src->i_id);
    copy->SetId(keepId, false);
    EXPECT_FLOAT_EQ(copy->i_x, 10);
    EXPECT_EQ(copy->i_object, src->i_object);
    EXPECT_EQ(copy->i_pathindex, 2);
    EXPECT_FLOAT_EQ(copy->i_pathposition, 0.25f);
    EXPECT_FLOAT_EQ(copy->i_pathspeed, 3);
    EXPECT_FLOAT_EQ(copy->i_pathxstart, 40);
    EXPECT_FLOAT_EQ(copy->i_pathystart, 50);
    EXPECT_EQ(copy->GetAlarm(3), 9);
    EXPECT_EQ(copy->i_mouse_over, 2) << "not copied";
    EXPECT_FALSE(copy->i_created) << "not copied";
    // The copy is listed under the source's type, which now holds two instances.
    EXPECT_EQ(Object_Get(a)->m_instances.count, 2);
    EXPECT_STREQ(copy->GetVarRef(1)->pRefString->m_pString, "shared");
    RValue_SetReal(src->GetVarRef(2), 9);
    EXPECT_DOUBLE_EQ(copy->GetVarRef(2)->val, 8) << "the copy's variables are its own";
}

TEST_F(InstanceRecord, SaveRecordRoundTrips)
{
    int a = AddType("obj_a");
    Object_Get(a)->m_spriteIndex = sprite;
    CInstance* src = Make(a, 12.5f, -3.25f);
    src->SetSpriteIndex(-1);  // stored directly on load, without side effects
    src->i_imageindex = 2.5f;
    src->i_imageblend = 0x123456;
    src->i_depth = -7;
    src->SetHspeed(3);
    src->SetAlarm(11, 40);
    src->i_pathscale = 2;
    src->i_timelinerunning = true;
    src->i_outside_room = true;
    RValue_SetString(src->GetVarRef(0), "saved");
    RValue one = RValue_MakeReal(1);
    RValue_SetWithIndex(src->GetVarRef(3), &one, ArrayIndex_Pack(1, 2));

    // The growable 64-byte buffer lets the record exceed its first size.
    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    src->Serialise(&buffer);
    EXPECT_FALSE(src->i_bbox_dirty) << "the box is brought up to date first";
    // The size is kept so the load can be checked to read exactly the bytes written.
    int32_t size = buffer.m_Position;
    buffer.Seek(0, 0);
    CInstance loaded(0, 0, 0, -1, false);
    // Loading with true also lists the instance under obj_a, which the count of 2 confirms. Since
    // loaded lives on the stack, it is removed from that list before it goes out of scope.
    ASSERT_TRUE(loaded.Deserialise(&buffer, true));
    EXPECT_EQ(buffer.m_Position, size);
    EXPECT_EQ(loaded.i_id, src->i_id);
    EXPECT_EQ(loaded.i_object, Object_Get(a));
    EXPECT_EQ(loaded.i_spriteindex, -1);
    EXPECT_FLOAT_EQ(loaded.i_imageindex, 2.5f);
    EXPECT_EQ(loaded.i_imageblend, 0x123456u);
    EXPECT_FLOAT_EQ(loaded.i_depth, -7);
    EXPECT_FLOAT_EQ(loaded.i_x, 12.5f);
    EXPECT_FLOAT_EQ(loaded.i_y, -3.25f);
    EXPECT_FLOAT_EQ(loaded.i_hspeed, 3);
    EXPECT_FLOAT_EQ(loaded.i_speed, 3);
    EXPECT_EQ(loaded.i_bbox.left, src->i_bbox.left);
    EXPECT_EQ(loaded.i_bbox.bottom, src->i_bbox.bottom);
    EXPECT_EQ(loaded.GetAlarm(11), 40);
    EXPECT_FLOAT_EQ(loaded.i_pathscale, 2);
    EXPECT_TRUE(loaded.i_timelinerunning);
    EXPECT_TRUE(loaded.i_outside_room);
    EXPECT_STREQ(loaded.GetVarRef(0)->pRefString->m_pString, "saved");
    // Writing at row 1 gives the array two rows, and the load restores both.
    EXPECT_EQ(RValue_ArrayRowCount(loaded.GetVarRef(3)), 2);
    // A slot never written reads back as unset.
    EXPECT_EQ(RValue_Kind(*loaded.GetVarRef(5)), VALUE_UNSET);
    EXPECT_EQ(Object_Get(a)->m_instances.count, 2);
    Object_Get(a)->RemoveInstance(&loaded);

    // Every truncation of the record is refused.
    for (int32_t cut = 0; cut < size; cut += 5) {
        Buffer_Standard part(cut, eBuffer_Fixed, 1);
        memcpy(part.m_pData, buffer.m_pData, size_t(cut));
        CInstance again(0, 0, 0, -1, false);
        EXPECT_FALSE(again.Deserialise(&part, false)) << cut;
    }
}

TEST_F(InstanceRecord, LoadWithMoreSlotsThanTheGameWarnsAndReadsThemAll)
{
    int a = AddType("obj_a");
    CInstance* src = Make(a);
    // The record holds two more slots than the game defines. The load prints one warning but still
    // returns true and keeps slot kInstanceSlots + 1.
    src->slot_count = kInstanceSlots + 2;
    RValue_SetReal(src->GetVarRef(kInstanceSlots + 1), 99);
    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    src->Serialise(&buffer);
    buffer.Seek(0, 0);
    CInstance loaded(0, 0, 0, -1, false);
    std::string printed = Capture([&] { EXPECT_TRUE(loaded.Deserialise(&buffer, false)); });
    EXPECT_EQ(printed, "WARNING! game_load variable mismatch - unpredictable results!\n");
    EXPECT_DOUBLE_EQ(loaded.GetVarRef(kInstanceSlots + 1)->val, 99);
}

TEST_F(InstanceRecord, DumpLines)
{
    int a = AddType("obj_a");
    Object_Get(a)->m_spriteIndex = sprite;
    CInstance* inst = Make(a, 3, 4);
    inst->SetAlarm(2, 7);
    TErrStreamConsole c;
    inst->Dump(&c);
    std::string text = c.Text();
    // The sprite shows as index 0 with its name, since spr_a is the only sprite the fixture adds.
    // Spacing and the tab are matched exactly.
    for (const std::string& line :
         {"i_id                   = " + std::to_string(inst->i_id) + "\n",
          std::string("i_spriteindex          = 0(spr_a)\n"), std::string("i_x                    = 3.000000\n"),
          std::string("i_bbox.left            = 0\n"), std::string("i_timer[2]           = 7\n"),
          std::string("i_timelinerunning\t     = 0\n"), std::string("i_timelineloop         = 0\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Fields are dumped in a fixed order: the image index before x, and the last timer before
    // i_marked.
    EXPECT_LT(text.find("i_imageindex"), text.find("i_x "));
    EXPECT_LT(text.find("i_timer[11]"), text.find("i_marked"));
}

TEST_F(InstanceRecord, IdChangesAndFreeAll)
{
    int a = AddType("obj_a");
    CInstance* inst = Make(a);
    int old = inst->i_id;
    // Changing the id with true re-keys the map, so the old id no longer finds the instance.
    inst->SetId(200000, true);
    EXPECT_EQ(InstanceIdMap.Find(200000), inst);
    EXPECT_EQ(InstanceIdMap.Find(old), nullptr);
    Make(a);
    EXPECT_EQ(InstanceIdMap.m_count, 2);
    int entered = ObjectTable_Count();
    room->m_Active = RoomInstanceList{};  // the room forgets them; the map owns them
    // Freeing all clears the id map and removes both instances from the object table and from
    // their type list.
    Instance_FreeAll();
    EXPECT_EQ(InstanceIdMap.m_count, 0);
    EXPECT_EQ(InstanceIdMap.Find(200000), nullptr);
    EXPECT_EQ(ObjectTable_Count(), entered - 2);
    EXPECT_EQ(Object_Get(a)->m_instances.count, 0);
}

// The fields every frame's passes read over all instances lie in two cache
// lines of their own: the movement line (positions, speeds, path, image) and
// the list line (links, object, live flags, image drawing), whatever address
// the instance gets; and the aligned block goes back to the memory manager
// whole when the instance is deleted.
TEST_F(InstanceRecord, TheFrameFieldsLieInTwoCacheLinesOfTheirOwnAndTheBlockIsFreedWhole)
{
    // Maps an address to its 64-byte cache-line number.
    auto line = [](const void* p) { return reinterpret_cast<uintptr_t>(p) / 64; };
    int a = AddType("obj_a");
    MemoryStats before{};
    MemoryManager::GetStats(before);
    std::vector<CInstance*> made;
    for (int i = 0; i < 16; ++i) made.push_back(Make(a, float(i), 0.0f));
    for (CInstance* inst : made) {
        // Each instance starts on a 64-byte boundary, so field offsets decide the line regardless
        // of the instance's address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(inst) % 64, 0u);
        const uintptr_t movement = line(&inst->i_x);
        for (const void* field : {(const void*)&inst->i_y, (const void*)&inst->i_xprevious,
                                  (const void*)&inst->i_yprevious, (const void*)&inst->i_hspeed,
                                  (const void*)&inst->i_vspeed, (const void*)&inst->i_friction,
                                  (const void*)&inst->i_gravity, (const void*)&inst->i_pathindex,
                                  (const void*)&inst->i_pathposition, (const void*)&inst->i_pathpositionprevious,
                                  (const void*)&inst->i_spriteindex, (const void*)&inst->i_imageindex,
                                  (const void*)&inst->i_imagespeed, (const void*)&inst->i_bbox_dirty,
                                  (const void*)&inst->i_timelinerunning})
            EXPECT_EQ(line(field), movement);
        const uintptr_t list = line(&inst->i_active_next);
        EXPECT_NE(list, movement);
        for (const void* field : {(const void*)&inst->i_active_prev, (const void*)&inst->i_object,
                                  (const void*)&inst->i_creation_stamp, (const void*)&inst->i_objindex,
                                  (const void*)&inst->i_imagescalex, (const void*)&inst->i_imagescaley,
                                  (const void*)&inst->i_imageangle, (const void*)&inst->i_imagealpha,
                                  (const void*)&inst->i_imageblend, (const void*)&inst->i_depth,
                                  (const void*)&inst->i_visible, (const void*)&inst->i_marked,
                                  (const void*)&inst->i_deactivated})
            EXPECT_EQ(line(field), list);
    }
    // Teardown unlinks each instance from the room and the id map before deleting it. Afterwards
    // the memory manager's large-block count must match the count taken before creation.
    for (CInstance* inst : made) {
        room->UnlinkActive(inst);
        InstanceIdMap.Delete(inst->i_id, inst);
        delete inst;
    }
    MemoryStats after{};
    MemoryManager::GetStats(after);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);
}

}  // namespace
