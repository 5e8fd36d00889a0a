/*
 * Holds the ten level packs' data and the world-map routines built on it. A pack's Create runs the
 * parent's defaults through action_inherited, and then Worlds_CreatePack copies the pack's record
 * into the node and into global per-pack arrays. Every Step places the node on its ring with
 * Worlds_PlaceOnMoon. On alternate steps the goal rule and the grade counts turn saved completion
 * into unlock flags and percentages. Pointers and pods are nodes too, made by their own helpers
 * and linked to pack nodes by instance id.
 */
#include "game/worlds/Worlds_Nodes.h"

#include <cmath>

#include "Files/Function/Function_Maths.h"

namespace Worlds {

namespace {
// An empty connection, so Connect leaves the parent's -4 in place.
constexpr CConnection kNone{};
// Id stores the id of the object's first instance. Gift does the same only when an instance
// exists, so a missing gift leaves that side at -4.
constexpr CConnection Id(int32_t object) { return {CLink::Id, object}; }
constexpr CConnection Gift(int32_t object) { return {CLink::GiftIfPresent, object}; }
}  // namespace

// Every desc text ends in one space.
const CWorldPack kWorldPacks[10] = {
    {0, "RESEARCH STATION GAMMA", "Tutorial Level Pack ", "There was a time when they took to the stars...", "SSG",
     143, 106, 2, 0, 0, false, kNone, Id(kTitan), kNone, kNone, {}, 0},
    {1, "Titan", "Level One Transient Moon ", "Fleeing Cronus, they sought out other orbits.", "Titan", 144, 108, 2,
     1, 16, true, Id(kTutorial), {CLink::ObjectIndex, kEuropa}, kNone, kNone, {}, 0},
    {2, "Europa", "Level Two Shell Moon ", "Despite attempts at the yolk, the breach will come from within.",
     "Europa", 145, 110, 2, 2, 0, false, Id(kTitan), Gift(kGiftStrange), Id(kIo), Id(kColony), {{kTitan, 0.4}}, 1},
    {3, "Io", "Level Three Tidal Moon ", "Subjugated by Zeus Himself, we learn of impermanence.", "Io", 146, 112, 1,
     2, 0, true, kNone, kNone, kNone, Id(kEuropa), {{kEuropa, 0.4}}, 1},
    {4, "Colony M76", "Level Four Respite ", "And miles to go before I sleep...", "Colony", 147, 114, 3, 2, 0, false,
     kNone, Id(kAmalthea), Id(kEuropa), Gift(kGiftTurtle), {{kEuropa, 0.5}, {kIo, 0.4}}, 2},
    {5, "Amalthea", "Level Five Asteroid Moon ", "One last port for the bestormed", "Amalthea", 148, 116, 3, 3, 0,
     true, Id(kColony), Id(kSSB), kNone, kNone, {{kEuropa, 0.5}, {kIo, 0.5}, {kColony, 0.5}}, 3},
    {6, "Space Station Beta", "Level Six Research Centre ", "Until the stars were all they saw...", "SSB", 149, 106,
     3, 4, 0, false, Id(kAmalthea), kNone, Id(kGanymede), kNone, {{kAmalthea, 0.5}}, 1},
    {7, "Ganymede", "Level Seven Excavated Moon ", "Once a being of ice, its mass now floats the universe", "Ganymede",
     150, 118, 2, 4, 0, true, kNone, Id(kSSA), kNone, Id(kSSB), {}, 0},
    {8, "Space Station Alpha", "Level Eight Bastion ", "And they lost sight of shore.", "SSA", 151, 106, 2, 5, 0,
     false, Id(kGanymede), kNone, Id(kHegemon), Gift(kGiftZeus), {{kSSB, 0.5}, {kGanymede, 0.5}}, 2},
    {9, "HEGEMON", "Level Nine Limit ", "And miles to go before I sleep.", "Hegemon", 152, 120, 1, 5, 0, true,
     Gift(kGiftClassic), kNone, kNone, Id(kSSA), {{kAmalthea, 0.7}, {kSSB, 0.7}, {kGanymede, 0.7}, {kSSA, 0.5}}, 4},
};

}  // namespace Worlds

using namespace Worlds;

// The handlers gate on this: "MAIN" skips the map's drawing, and "SELECT" enables clicks, the
// return to the lobby and the unlock checks.
bool Worlds_StateIs(const char* state) { return Game_Equal(CGameCode::Global(GameVar::LEVEL_STATE), state); }

void Worlds_PlaceOnMoon(CGameCode& g)
{
    // Inside the loop the moon is self and the node running the code is other. So nodeNumber and
    // nodeLayer come from Other, the turn and sway come from Self, and with several moons the node
    // ends at the last one.
    for (CInstance* moon : g.With(kMoon)) {
        (void)moon;
        // Example: nodeNumber 2 with turn 0 and sinThing 0 gives 120 degrees, and nodeLayer 2
        // gives 512 pixels. The node's x then lands 512 × cos 120° = 256 pixels left of the moon.
        const double d = g.Other(GameVar::nodeNumber).Real() * 60 + g.Self(GameVar::selectAngleActual).Real() +
                         1.5 * std::sin(g.Self(GameVar::sinThing).Real());
        const float radius = float(g.Other(GameVar::nodeLayer).Real() * 256);
        g.SetBuiltinOf(TARGET_OTHER, GameVar::x, g.Builtin(GameVar::x).Real() + Math_LengthdirX(radius, float(d)));
        g.SetBuiltinOf(TARGET_OTHER, GameVar::y, g.Builtin(GameVar::y).Real() + Math_LengthdirY(radius, float(d)));
    }
}

namespace {

// Writes one of self's connection variables from a pack record. ObjectIndex stores the object
// index itself rather than an instance id.
void Connect(CGameCode& g, const LinkNameRecord& var, const CConnection& c)
{
    switch (c.kind) {
    case CLink::None:
        return;
    case CLink::ObjectIndex:
        g.Self(var) = c.object;
        return;
    case CLink::GiftIfPresent:
        // With no instance of the gift the link keeps the parent's -4, and the node treats that
        // side as empty.
        if (!Game_Greater(g.Call(GameFn::instance_number, c.object).Real(), 0)) return;
        [[fallthrough]];
    case CLink::Id:
        g.Self(var) = g.BuiltinOf(c.object, GameVar::id);
        return;
    }
}

}  // namespace

void Worlds_CreatePack(CGameCode& g, const CWorldPack& pack)
{
    // This must come first. The parent Create resets every connection, goal and levelCount, so
    // running it later would wipe the pack's data.
    g.Call(GameFn::action_inherited);
    Connect(g, GameVar::connection_l, pack.left);
    Connect(g, GameVar::connection_r, pack.right);
    Connect(g, GameVar::connection_u, pack.up);
    Connect(g, GameVar::connection_d, pack.down);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::nodeLayer) = pack.layer;
    g.Self(GameVar::nodeNumber) = pack.nodeNumber;
    for (int k = 0; k < pack.goalCount; ++k) {
        g.Self(GameVar::goalTarget).Write(k) = pack.goals[k].object;
        g.Self(GameVar::goalPercent).Write(k) = pack.goals[k].percent;
    }
    g.Self(GameVar::windowSprite) = pack.windowSprite;
    g.Self(GameVar::title) = pack.title;
    g.Self(GameVar::desc) = pack.desc;
    g.Self(GameVar::flavour) = pack.flavour;
    g.Self(GameVar::richPresence) = pack.richPresence;
    g.Self(GameVar::myTileSet) = pack.myTileSet;
    g.Self(GameVar::packN) = pack.packN;
    // A levelCount of 0 keeps the parent's 24 (Europa, for example), while Titan sets 16.
    if (pack.levelCount > 0) g.Self(GameVar::levelCount) = pack.levelCount;
    // Reads packN back so the global arrays are indexed by the stored value. The level count
    // recorded is the one in force, whether the default or the pack's own.
    const int32_t n = g.Self(GameVar::packN).Int();
    g.Global(GameVar::gTilesetArray).Write(n) = g.Self(GameVar::myTileSet);
    g.Global(GameVar::gLevelCountArray).Write(n) = g.Self(GameVar::levelCount);
    // Starting at 1 puts this node on the other parity of the Step's alternating check. The Step
    // flips checkUnlocks before testing it, so nodes starting at 0 check on odd steps and these on
    // even ones.
    if (pack.startsOtherPhase) g.Self(GameVar::checkUnlocks) = 1;
    g.Self(GameVar::stat1) = g.Global(GameVar::LvlDATA).Read(n, 0);
    g.Self(GameVar::stat2) = g.Global(GameVar::LvlDATA).Read(n, 1);
}

void Worlds_GoalRule(CGameCode& g, bool keepUnlocked)
{
    // Outside SELECT nothing is written, so the flags keep what the last SELECT step left.
    if (!Worlds_StateIs("SELECT")) return;
    const CValue goals = g.Self(GameVar::goalTarget);
    const CValue shares = g.Self(GameVar::goalPercent);
    const int32_t n = g.Self(GameVar::packN).Int();
    // The goals fill the table from index 0; the first -4 ends them.
    int count = 0;
    while (count < 10 && !Game_Equal(goals.Read(count), kNoone)) ++count;

    // With no goals met stays true, so a goal-less pack like Titan can always unlock. Europa's
    // goal {Titan, 0.4} holds once Titan's completion1APercentage reaches 0.4: 7 of 16 levels
    // gives 0.4375, while 6 gives only 0.375.
    bool met = true;
    for (int k = 0; k < count && met; ++k)
        met = Game_GreaterEqual(g.Var(goals.Read(k), GameVar::completion1APercentage).Real(), RValue_ToReal(&shares.Read(k)));
    if (keepUnlocked) g.Self(GameVar::unlocked) = met;
    // Only ever writes "1" here; this routine never sets "0" back.
    if (met) g.Global(GameVar::localCanUnlock).Write(n) = "1";

    // Covers four player slots. a_world_silver_percent is filled per slot and pack by the node
    // Step's account check, and here it is indexed by the goal node's own packN.
    for (int i = 0; i < 4; ++i) {
        met = true;
        for (int k = 0; k < count && met; ++k) {
            const int32_t goalPack = g.Var(goals.Read(k), GameVar::packN).Int();
            met = Game_GreaterEqual(RValue_ToReal(&g.Global(GameVar::a_world_silver_percent).Read(i, goalPack)),
                                    RValue_ToReal(&shares.Read(k)));
        }
        // Each slot overwrites unlocked, so with keepUnlocked it ends holding slot 3's result.
        if (keepUnlocked) g.Self(GameVar::unlocked) = met;
        g.Global(GameVar::a_can_unlock).Write(i, n) = met ? 1 : 0;
    }
}

// Pointers sit on ring 3 with packN 0. A target2 other than -4 makes the Step show them regardless
// of open neighbours, and a click on one goes on to the node in target.
void Worlds_CreatePointer(CGameCode& g, double nodeNumber, int32_t belongsTo, int32_t faces)
{
    g.Call(GameFn::action_inherited);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::packN) = 0;
    g.Self(GameVar::nodeNumber) = nodeNumber;
    g.Self(GameVar::nodeLayer) = 3;
    g.Self(GameVar::target2) = g.BuiltinOf(belongsTo, GameVar::id);
    g.Self(GameVar::target) = g.BuiltinOf(faces, GameVar::id);
}

void Worlds_CreatePod(CGameCode& g, const LinkNameRecord& link, int32_t pack, double layer, double nodeNumber,
                      const char* title, int32_t giftId)
{
    g.Call(GameFn::action_inherited);
    g.Self(link) = g.BuiltinOf(pack, GameVar::id);
    g.Self(GameVar::nodeLayer) = layer;
    g.Self(GameVar::nodeNumber) = nodeNumber;
    g.Self(GameVar::title) = title;
    g.Self(GameVar::giftId) = giftId;
    // ChrDATA holds "1" for an unlocked character. The pod then jumps straight to its open end
    // state, with the airlock at airlock_y_max and no text height.
    if (Game_Equal(g.Global(GameVar::ChrDATA).Read(g.Self(GameVar::giftId).Int()), "1")) {
        g.Self(GameVar::isClosed) = 0;
        g.Self(GameVar::textHeightGoal) = 0;
        g.Self(GameVar::airlock_y_goal) = g.Self(GameVar::airlock_y_max);
        g.Self(GameVar::airlock_y) = g.Self(GameVar::airlock_y_max);
    }
}

void Worlds_PodStep(CGameCode& g, int32_t pack)
{
    g.Call(GameFn::action_inherited);
    // completion2A counts the pack's completed rare levels, so with the default rareCount of 4 the
    // pod appears once all four are done.
    g.SetBuiltin(GameVar::visible, Game_GreaterEqual(g.Var(pack, GameVar::completion2A).Real(), 4));
}

void Worlds_CountGrades(const CCell& table, int32_t pack, double count, CCell completed, CCell top)
{
    completed = 0;
    top = 0;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        const RValue& grade = table.Read(pack, i);
        // Any value unequal to "0", including a non-string, counts as completed. Only "9" also
        // counts as top grade.
        if (!Game_Equal(grade, "0")) {
            completed += 1;
            if (Game_Equal(grade, "9")) top += 1;
        }
    }
}

void Worlds_ResetPanel(CGameCode& g)
{
    g.Self(GameVar::textCount1) = 0;
    g.Self(GameVar::textCount2) = 0;
    g.Self(GameVar::textCount2B) = 0;
    g.Self(GameVar::barCount1) = 0;
    g.Self(GameVar::barCount2) = 0;
    g.Self(GameVar::barCount3) = 0;
    // These bars start below zero so they trail the others as they count up.
    g.Self(GameVar::barCount4) = -10;
    g.Self(GameVar::barCount5) = -20;
    g.Self(GameVar::flavourAlpha) = 0;
}
