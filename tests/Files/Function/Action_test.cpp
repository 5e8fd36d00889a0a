// The legacy action library: the relative flag, moves, alarms, lives and the
// event they raise, questions, instance creation with motion, the particle
// slots and the high-score box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/State/Run_Globals.h"
#include "Platform/MemoryManager.h"
#include "event_test_support.h"
#include "game_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::RealAs;
using EventTest::On;

// Collects each instance whose no-lives event ran, in the order the events ran.
std::vector<CInstance*> g_noLives;
// Start at -1 so that a create event that never ran leaves a value no test expects.
float g_createSpeed = -1, g_createDirection = -1;

void HandlerNoLives(CInstance* self, CInstance*) { g_noLives.push_back(self); }
void HandlerCreate(CInstance* self, CInstance*)
{
    g_createSpeed = self->i_speed;
    g_createDirection = self->i_direction;
}

// The enumerators index g_table, and CODE_COUNT sizes it for the provider template that SetUp
// installs.
enum Code { CODE_NO_LIVES, CODE_CREATE, CODE_COUNT };
const CompiledCodeEntry g_table[CODE_COUNT] = {
    COMPILED_EVENT("qvl_no_lives", HandlerNoLives),
    COMPILED_EVENT("qvl_create", HandlerCreate),
};
class Actions : public GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        // The action built-ins are registered before linking; Code_Link_Load must return a table,
        // or every test that raises an event would find no handlers.
        InitActionFunctions();
        Code_Link_SetProvider(EventTest::Fill<g_table, CODE_COUNT>);
        ASSERT_NE(Code_Link_Load(), nullptr);
        g_noLives.clear();
        g_ActionRelative = false;
        // Three lives make the first action_set_life to 0 a real loss, and a 640 x 480 room bounds
        // action_move_random.
        g_Lives = 3;
        room->m_width = 640;
        room->m_height = 480;
    }
    void TearDown() override
    {
        g_ActionRelative = false;
        // The particle systems are destroyed only when the action library has made one.
        if (Action_ParticleSystem() != -1) ParticleSystem_DestroyAll();
        Particle_FreeTypes();
        // Re-running the init drops the action particle system, so ParticleSlots starts with
        // Action_ParticleSystem at -1.
        InitActionFunctions();  // forgets the action system
        GameWorld::TearDown();
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
    }

};

TEST_F(Actions, RelativeFlagAddsThePosition)
{
    CInstance* inst = Make(AddType("obj_mover"), 100, 50);
    // Absolute first, giving x 10; once relative is on, the same call adds 10 to 10, giving 20.
    CallAs(inst, inst, "action_move_to", {10, 0});
    EXPECT_EQ(inst->i_x, 10.0f);
    EXPECT_EQ(inst->i_y, 0.0f);
    CallAs(inst, inst, "action_set_relative", {1});
    CallAs(inst, inst, "action_move_to", {10, 0});
    EXPECT_EQ(inst->i_x, 20.0f);
    // Relative speeds add to the current speed, 0 + 2 + 3 = 5; after relative is turned off, 3
    // simply replaces it.
    CallAs(inst, inst, "action_set_hspeed", {2});
    CallAs(inst, inst, "action_set_hspeed", {3});
    EXPECT_EQ(inst->i_hspeed, 5.0f);
    CallAs(inst, inst, "action_set_relative", {0});
    CallAs(inst, inst, "action_set_hspeed", {3});
    EXPECT_EQ(inst->i_hspeed, 3.0f);
}

TEST_F(Actions, MoveDirectionsText)
{
    CInstance* inst = Make(AddType("obj_dir"));
    // The nine-character string picks directions: its last character gives direction 45 at speed
    // 4, and its middle character gives speed 0 and direction 0.
    CallAs(inst, inst, "action_move", {"000000001", 4});
    EXPECT_EQ(inst->i_direction, 45.0f);
    EXPECT_EQ(inst->i_speed, 4.0f);
    CallAs(inst, inst, "action_move", {"000010000", 4});
    EXPECT_EQ(inst->i_speed, 0.0f);
    EXPECT_EQ(inst->i_direction, 0.0f);
    // A string of eight characters is rejected with a message.
    std::string out = Capture([&] { CallAs(inst, inst, "action_move", {"00000001", 4}); });
    EXPECT_NE(out.find("Wrong argument to action_move()."), std::string::npos) << out;
    // No '1' at all: nothing changes.
    inst->SetSpeed(2);
    CallAs(inst, inst, "action_move", {"000000000", 9});
    EXPECT_EQ(inst->i_speed, 2.0f);
}

TEST_F(Actions, RelativeAlarmAddsOnlyToARunningAlarm)
{
    CInstance* inst = Make(AddType("obj_alarm"));
    CallAs(inst, inst, "action_set_relative", {1});
    // Alarm -1 is not running, so the relative set gives 5, not 4; a running alarm of 3 becomes 3
    // + 5 = 8.
    inst->SetAlarm(0, -1);
    CallAs(inst, inst, "action_set_alarm", {5, 0});
    EXPECT_EQ(inst->GetAlarm(0), 5);
    inst->SetAlarm(0, 3);
    CallAs(inst, inst, "action_set_alarm", {5, 0});
    EXPECT_EQ(inst->GetAlarm(0), 8);
}

TEST_F(Actions, LosingTheLastLifeRaisesOtherSixOnce)
{
    int type = AddType("obj_life");
    On(type, EVENT_OTHER, 6, CODE_NO_LIVES);
    CInstance* a = Make(type);
    CInstance* b = Make(type);
    // Going from 3 to 0 lives raises other event 6 once for every instance of the type, in
    // creation order.
    CallAs(a, a, "action_set_life", {0});
    ASSERT_EQ(g_noLives.size(), 2u);
    EXPECT_EQ(g_noLives[0], a);
    EXPECT_EQ(g_noLives[1], b);
    // Lives are already 0, so setting 0 again raises nothing.
    CallAs(a, a, "action_set_life", {0});
    EXPECT_EQ(g_noLives.size(), 2u) << "lives were not above 0";
    EXPECT_EQ(RealAs(a, a, "action_if_life", {0, 0}), 1.0);
    EXPECT_EQ(RealAs(a, a, "action_if_life", {1, 1}), 1.0);
}

TEST_F(Actions, Questions)
{
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_variable", {2, 3, 3}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_variable", {2, 3, 4}), 0.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_variable", {2, 2, 0}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_variable", {"a", "b", 1}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_dice", {1}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_dice", {0.5}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_cd_present"), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_cd_playing"), 0.0);
    // action_if gives back the value itself.
    GameTest::GResult r = CallAs(nullptr, nullptr, "action_if", {"yes"});
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_STRING));
    CInstance* inst = Make(AddType("obj_grid"), 32, 48);
    // At (32, 48) both coordinates are multiples of 16, so the answer is 1; with 10, 32 % 10 is 2,
    // so it is 0.
    EXPECT_EQ(RealAs(inst, inst, "action_if_aligned", {16, 16}), 1.0);
    EXPECT_EQ(RealAs(inst, inst, "action_if_aligned", {10, 0}), 0.0);
}

TEST_F(Actions, CreateWithMotionSetsItBeforeTheCreateEvent)
{
    int type = AddType("obj_bullet");
    On(type, EVENT_CREATE, 0, CODE_CREATE);
    CInstance* self = Make(AddType("obj_gun"), 100, 100);
    CallAs(self, self, "action_set_relative", {1});
    // Relative placement adds the offsets to the creator: (100 + 5, 100 + 6) = (105, 106). The
    // create event already sees speed 7 and direction 90.
    CallAs(self, self, "action_create_object_motion", {type, 5, 6, 7, 90});
    EXPECT_EQ(g_createSpeed, 7.0f);
    EXPECT_EQ(g_createDirection, 90.0f);
    // The newest instance is last in the room's active list.
    CInstance* made = room->m_Active.last;
    ASSERT_NE(made, self);
    EXPECT_EQ(made->i_x, 105.0f);
    EXPECT_EQ(made->i_y, 106.0f);
    std::string out = Capture([&] { CallAs(self, self, "action_create_object", {4242, 0, 0}); });
    EXPECT_NE(out.find("Creating instance for non-existing object: 4242"), std::string::npos);
}

TEST_F(Actions, MoveRandomWithARoomWideBoxStaysAtItsLeft)
{
    int type = BoxType("obj_wide", 16);
    // A box exactly as wide as the room: one place across.
    int sprite = Object_Get(type)->m_spriteIndex;
    // The box runs from 0 to the room width of 640, so the only x that fits is 0.
    Sprite_Get(sprite)->m_bbox = tagQKRECT{0, 0, 640, 15};
    CInstance* inst = Make(type, 5, 30);
    inst->i_spriteindex = sprite;
    // Marking the box dirty makes the instance recompute it from the widened sprite box.
    inst->i_bbox_dirty = true;
    // The placement is random, so several tries check that x stays at 0 and that y stays within 0
    // to 464 on multiples of 8.
    for (int i = 0; i < 5; ++i) {
        CallAs(inst, inst, "action_move_random", {0, 8});
        EXPECT_EQ(inst->i_x, 0.0f);
        EXPECT_GE(inst->i_y, 0.0f);
        EXPECT_LE(inst->i_y, 480.0f - 16.0f);
        EXPECT_EQ(int(inst->i_y) % 8, 0);
    }
}

TEST_F(Actions, ParticleSlots)
{
    std::string out = Capture([] { CallAs(nullptr, nullptr, "action_partemit_burst", {0, 0, 5}); });
    EXPECT_NE(out.find("The particle emitter must first be created."), std::string::npos) << out;
    // A slot outside 0..15 does nothing at all.
    CallAs(nullptr, nullptr, "action_partsyst_destroy");
    CallAs(nullptr, nullptr, "action_parttype_life", {16, 10, 20});
    CallAs(nullptr, nullptr, "action_partemit_create", {-1, 0, 0, 10, 0, 10});
    EXPECT_EQ(Action_ParticleSystem(), -1);
    // A valid type slot creates the action system on demand, together with a particle type in slot
    // 2.
    CallAs(nullptr, nullptr, "action_parttype_life", {2, 10, 20});
    EXPECT_NE(Action_ParticleSystem(), -1);
    EXPECT_TRUE(ParticleType_Exists(Action_ParticleTypeSlot(2)));
    CallAs(nullptr, nullptr, "action_partemit_create", {1, 0, 0, 10, 0, 10});
    EXPECT_NE(Action_EmitterSlot(1), -1);
    // Emitter 1 bursts four particles of the type in slot 2.
    CallAs(nullptr, nullptr, "action_partemit_burst", {1, 2, 4});
    EXPECT_EQ(ParticleSystem_ParticleCount(Action_ParticleSystem()), 4);
    // Emptying the slots keeps the system.
    CallAs(nullptr, nullptr, "action_partsyst_create", {-5});
    EXPECT_EQ(Action_EmitterSlot(1), -1);
    EXPECT_EQ(Action_ParticleTypeSlot(2), -1);
    EXPECT_EQ(ParticleSystem_ParticleCount(Action_ParticleSystem()), 0);
    // A destroyed emitter empties its slot.
    CallAs(nullptr, nullptr, "action_partemit_create", {3, 0, 0, 10, 0, 10});
    CallAs(nullptr, nullptr, "action_partemit_destroy", {3});
    EXPECT_EQ(Action_EmitterSlot(3), -1);
}

TEST_F(Actions, HighscoreBoxAndKillObject)
{
    int box[4];
    // A 200 x 200 box is centred: (640 - 200) / 2 = 220 and (480 - 200) / 2 = 140, so it ends at
    // 420 and 340.
    Action_HighscoreBox(640, 480, box);
    EXPECT_EQ(box[0], 220);
    EXPECT_EQ(box[1], 140);
    EXPECT_EQ(box[2], 420);
    EXPECT_EQ(box[3], 340);
    // Odd sizes halve with the remainder dropped, 441 / 2 = 220, so the box does not move.
    Action_HighscoreBox(641, 481, box);
    EXPECT_EQ(box[0], 220);
    EXPECT_EQ(box[3], 340);
    CInstance* inst = Make(AddType("obj_doomed"));
    CallAs(inst, inst, "action_kill_object");
    // Killing the caller marks the instance and flags it destroyed at once.
    EXPECT_TRUE(inst->i_marked);
    EXPECT_TRUE(inst->i_destroyed);
}

TEST_F(Actions, ScoreAndCaption)
{
    g_Score = 10;
    CallAs(nullptr, nullptr, "action_set_relative", {1});
    // With relative on, the score rises from 10 by 5 to 15.
    CallAs(nullptr, nullptr, "action_set_score", {5});
    EXPECT_EQ(g_Score, 15);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_score", {20, 1}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "action_if_score", {15, 0}), 1.0);
    // The arguments are show/label pairs for score, lives and health; lives is off, so its label
    // is not checked.
    CallAs(nullptr, nullptr, "action_set_caption", {1, "Points: ", 0, "Lives: ", 1, "HP: "});
    EXPECT_TRUE(g_ShowScore);
    EXPECT_FALSE(g_ShowLives);
    EXPECT_STREQ(g_pCaptionScore->m_pString, "Points: ");
    EXPECT_STREQ(g_pCaptionHealth->m_pString, "HP: ");
}

}  // namespace
