#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

// The level cursor starts on the tutorial, browsing, its panel's texts, bars
// and unlock animation at their start.  The cursor's frame changes only as
// the Step sets it.
void qvl_Object_obj_selector_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_blend, 16711935);
    // The world-map controller makes the cursor before the room's nodes
    // exist: then there is no tutorial yet and the first Step finds the
    // node under the cursor.
    g.Self(GameVar::target) = Game_Greater(g.Call(GameFn::instance_number, kTutorial).Real(), 0)
                                  ? g.BuiltinOf(kTutorial, GameVar::id)
                                  : CValue(kNoone);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::canClick) = 1;
    g.Self(GameVar::selected) = 0;
    g.Self(GameVar::server_move) = 0;
    g.Self(GameVar::server_confirm) = 0;
    g.Self(GameVar::server_select_x) = 0;
    g.Self(GameVar::server_select_y) = 0;
    g.Self(GameVar::target_pack_number) = -1;
    g.Self(GameVar::mouseScale) = 1;
    Worlds_ResetPanel(g);
    g.Self(GameVar::unlockFade) = 0;
    g.Self(GameVar::unlockTurn) = -45;
    g.Self(GameVar::unlockScale) = 1;
    g.Self(GameVar::canKey) = 1;
    g.Self(GameVar::completion1A) = 0;
    g.Self(GameVar::completion1B) = 0;
    g.Self(GameVar::completion2A) = 0;
    g.Self(GameVar::completion2B) = 0;
    // The first time round the panel stays hidden 40 frames longer.
    g.Self(GameVar::flavourAlpha) = -1;
}
