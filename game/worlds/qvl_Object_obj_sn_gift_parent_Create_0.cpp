#include "game/worlds/Worlds_Nodes.h"

// What every character pod shares: closed, its airlock shut and its text out
// of sight, standing in for Europa's data on the panel.  Whether a pod starts
// open is decided by the pod itself from its own character's entry, so that
// one unlocked character never opens (or blocks) the other pods.
void qvl_Object_obj_sn_gift_parent_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::nodeLayer) = 2;
    g.Self(GameVar::nodeNumber) = 2.25;
    g.Self(GameVar::textHeight) = -512;
    g.Self(GameVar::textHeightGoal) = -512;
    g.Self(GameVar::shakeTime) = 0;
    g.Self(GameVar::shakeOffset) = 0;
    g.Self(GameVar::shakeToggle) = 1;
    g.Self(GameVar::isGift) = 1;
    g.Self(GameVar::giftId) = 7;
    g.Self(GameVar::airlock_y) = 0;
    g.Self(GameVar::airlock_y_goal) = 0;
    g.Self(GameVar::airlock_y_max) = 224;
    g.Self(GameVar::isClosed) = 1;

    g.Self(GameVar::goalTarget).Write(0) = Worlds::kTitan;
    g.Self(GameVar::goalPercent).Write(0) = 0.4;
    g.Self(GameVar::windowSprite) = 145;
    g.Self(GameVar::title) = "LOST CHARACTER POD";
    g.Self(GameVar::desc) = "053412 558793 99";
    g.Self(GameVar::flavour) = "";
    g.Self(GameVar::richPresence) = "Europa";
    g.Self(GameVar::myTileSet) = 110;
    g.Self(GameVar::packN) = 2;
    const int32_t pack = g.Self(GameVar::packN).Int();
    g.Global(GameVar::gTilesetArray).Write(pack) = g.Self(GameVar::myTileSet);
    g.Global(GameVar::gLevelCountArray).Write(pack) = g.Self(GameVar::levelCount);
    g.Self(GameVar::stat1) = g.Global(GameVar::LvlDATA).Read(pack, 0);
    g.Self(GameVar::stat2) = g.Global(GameVar::LvlDATA).Read(pack, 1);
}
