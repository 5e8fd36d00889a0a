/*
 * Sets the defaults each world node starts from before a child's Create overwrites them. A node
 * starts with no neighbours or goals and nothing completed, as a 24-level pack with 4 rare levels,
 * and its own sprite is saved for the Step to restore.
 */
#include "game/worlds/Worlds_Nodes.h"

// The defaults every world node starts from; each child then sets its own.
void qvl_Object_obj_PARENT_selectNode_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::connection_r) = Worlds::kNoone;
    g.Self(GameVar::connection_u) = Worlds::kNoone;
    g.Self(GameVar::connection_l) = Worlds::kNoone;
    g.Self(GameVar::connection_d) = Worlds::kNoone;
    g.Self(GameVar::cheat) = 0;
    g.Self(GameVar::wiggleFlag) = 1;
    // The alarm also resets the count to 14, which gives fifteen swings per burst.
    g.Self(GameVar::wiggleCount) = 14;
    g.Self(GameVar::lockHeight) = 0;
    // At 0 the first Step runs the unlock check, because the Step flips the flag before testing it
    // for 1.
    g.Self(GameVar::checkUnlocks) = 0;
    g.Self(GameVar::isGift) = 0;
    // All ten goal slots start at -4. The goal rule counts goals up to the first -4.
    for (int k = 0; k < 10; ++k) {
        g.Self(GameVar::goalTarget).Write(k) = Worlds::kNoone;
        g.Self(GameVar::goalPercent).Write(k) = 0;
    }
    g.Self(GameVar::completion1APercentage) = 0.01;
    g.Self(GameVar::completion1BPercentage) = 0.01;
    g.Self(GameVar::completion2APercentage) = 0.01;
    g.Self(GameVar::completion2BPercentage) = 0.01;
    g.Self(GameVar::completion1A) = 0;
    g.Self(GameVar::completion1B) = 0;
    g.Self(GameVar::completion2A) = 0;
    g.Self(GameVar::completion2B) = 0;
    g.Self(GameVar::target) = Worlds::kNoone;
    g.Self(GameVar::target2) = Worlds::kNoone;
    g.Self(GameVar::wiggle) = 0;
    g.Self(GameVar::title) = "Temp";
    g.Self(GameVar::desc) = "Temp";
    g.Self(GameVar::flavour) = "Temp";
    g.Self(GameVar::mySprite) = g.Builtin(GameVar::sprite_index);
    g.Self(GameVar::levelCount) = 24;
    g.Self(GameVar::rareCount) = 4;
    g.Self(GameVar::windowSprite) = 141;
    g.Self(GameVar::nodeLayer) = 0;
    g.Self(GameVar::nodeNumber) = 0;
}
