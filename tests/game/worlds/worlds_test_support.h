// The real game for the world map's tests: the menus' fixture (Corvane in an
// empty room of its own, null audio, a 1280 x 720 display, the progress of a
// first start), then the menu room entered and the world map shown.  The
// level cursor takes the node under it as its `target` in each step: a test
// that needs another target writes it and runs the events it checks
// directly (or before the cursor's step reads it).
#pragma once

#include <string>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "game/worlds/Worlds_Nodes.h"
#include "tests/game/menus/menus_test_support.h"

namespace WorldsTest {

using namespace MenusTest;

using namespace Worlds;

// What the game's own list does not name.
enum : int32_t {
    kColonyPointerR = 139,
    kAmaltheaPointerL = 140,
    kAmaltheaPointerR = 141,
    kSSBPointerL = 142,
    kKey = 144,
    kNodeSprite = 109,
};

constexpr int kEscape = 27;
constexpr int kFace2 = 32770;

inline double Real(CInstance* instance, const LinkNameRecord& var) { return Var(instance, var).Real(); }
inline double Id(CInstance* instance) { return Builtin(instance, GameVar::id); }

// A progress table of ten one-character entries from a text ("1100000000").
inline void SetFlags(const LinkNameRecord& table, const char* flags)
{
    for (int p = 0; p < 10; ++p) {
        const char c[2] = {flags[p], 0};
        Global(table).Write(p) = c;
    }
}

class WorldsGame : public MenusGame {
protected:
    // The game up, the progress seeded, the menu room entered and the world
    // map shown (the menu room itself starts on the main screen).
    void StartMap(bool gl = false)
    {
        StartGame(gl);
        if (HasFatalFailure()) return;
        BeforeEnter();
        Enter(2);
        if (HasFatalFailure()) return;
        Global(GameVar::LEVEL_STATE) = "SELECT";
        Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
        moon = First(kMoon);
        selector = First(kSelector);
        ASSERT_NE(moon, nullptr);
        ASSERT_NE(selector, nullptr);
        Var(selector, GameVar::target) = Id(First(kTutorial));
        Var(selector, GameVar::canClick) = 1;
        for (int slot = 0; slot < 4; ++slot) Global(GameVar::a_player_accounts).Write(slot) = PointerNull();
    }

    // What a test changes before the room's Create events run.
    virtual void BeforeEnter() {}

    CValue PointerNull() const
    {
        CGameCode g("test", moon, nullptr);
        return g.Builtin(GameVar::pointer_null);
    }

    // The moon held still: no sway, its turn at its goal.
    void HoldMoon()
    {
        Var(moon, GameVar::sinInc) = 0;
        Var(moon, GameVar::sinThing) = 0;
        Var(moon, GameVar::selectAngleActual) = Var(moon, GameVar::selectAngle).Real();
    }

    // A left press on a node, as the runner raises it on the instance.
    void Click(CInstance* node) { PerformEvent(node, node, node->i_objindex, EVENT_MOUSE, 4); }

    CInstance* moon = nullptr;
    CInstance* selector = nullptr;
};

}  // namespace WorldsTest
