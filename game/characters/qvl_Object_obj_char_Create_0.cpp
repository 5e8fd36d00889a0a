/*
 * Gives each per-character field its starting value: appearance, control, movement on the node
 * grid, shooting, and spawn, death display and network state. Several are sentinels that other
 * events test: 999 in bounce_pointer and hit_mark stands for no bump partner yet, and -4 in target
 * makes the draw event skip its drift offset.
 */
#include "game/support/Game.h"

// A character's starting values; the arena builder writes the player's slot,
// colours, body sprite and character right after.
void qvl_Object_obj_char_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    // Identity and appearance.
    g.Self(GameVar::actual_id) = -1;
    g.Self(GameVar::tempSprite) = -4;
    g.Self(GameVar::r) = 128;
    g.Self(GameVar::g) = 255;
    g.Self(GameVar::b) = 255;
    // The draw event overwrites c_temp from charColourMap on every step, so this value only serves
    // before the first draw.
    g.Self(GameVar::c_temp) = 16777215;
    g.Self(GameVar::playerState) = 0;
    g.SetBuiltin(GameVar::image_index, 0);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::image_xscale_mock) = 1;
    g.Self(GameVar::image_yscale_mock) = 1;
    g.Self(GameVar::x_mock) = 0;
    g.Self(GameVar::y_mock) = 0;
    g.Self(GameVar::shakeTime) = 0;
    g.Self(GameVar::shakeToggle) = 1;
    g.Self(GameVar::shakeAngle) = 0;
    g.Self(GameVar::rotate_speed) = 0;
    g.Self(GameVar::playerFacing) = 1;
    g.Self(GameVar::xTemp) = x;
    g.Self(GameVar::yTemp) = y;
    g.Self(GameVar::anim) = 0;
    g.Self(GameVar::moveSpeedShootBonus) = 0;
    // Control.
    g.Self(GameVar::keyboard_id) = -9;
    g.Self(GameVar::use_alt) = 0;
    g.Self(GameVar::face_buttons) = 1;
    g.Self(GameVar::hold_horiz) = 0;
    g.Self(GameVar::hold_vert) = 0;
    g.Self(GameVar::timer_h) = 0;
    g.Self(GameVar::timer_v) = 0;
    g.Self(GameVar::timer_max) = 20;
    g.Self(GameVar::rumble_timer) = 0;
    // Movement on the node grid.
    g.Self(GameVar::target) = -4;
    g.Self(GameVar::target_x) = x;
    g.Self(GameVar::target_y) = y;
    g.Self(GameVar::is_travelling) = 0;
    g.Self(GameVar::is_falling) = 0;
    // Starts at movespeedMin; with movespeedFinal at 0, the node arrival's look-ahead is max(7,
    // 0), which is 7 pixels.
    g.Self(GameVar::movespeed) = 7;
    g.Self(GameVar::movespeedMin) = 7;
    g.Self(GameVar::movespeedInc) = 0.5;
    g.Self(GameVar::movespeedMax) = 9;
    g.Self(GameVar::movespeedFinal) = 0;
    g.Self(GameVar::movespeedShootBonusSpeed) = 50;
    g.Self(GameVar::didSuperBoop) = 0;
    g.Self(GameVar::wasSuperBooped) = 0;
    g.Self(GameVar::onFallNode) = 0;
    g.Self(GameVar::onFallRumble) = 0;
    g.Self(GameVar::did_bounce) = 0;
    g.Self(GameVar::did_bounce_block) = 0;
    // With 999 here, the first bump with any actual_id counts.
    g.Self(GameVar::bounce_pointer) = 999;
    g.Self(GameVar::hit_mark) = 999;
    // Shooting.
    g.Self(GameVar::can_shoot) = 1;
    g.Self(GameVar::fired) = 0;
    g.Self(GameVar::didShoot) = 0;
    g.Self(GameVar::bullet_speed) = 10;
    // 720 is neither 180 nor 0, so the draw event keeps playerFacing at 1 until the cannon is
    // aimed.
    g.Self(GameVar::cannon_direction) = 720;
    // Spawn, death display and network.
    g.Self(GameVar::spawnTrigger) = 1;
    g.Self(GameVar::spawnObj) = -4;
    g.Self(GameVar::localEvent) = 0;
    g.Self(GameVar::externalEvent) = 0;
    g.Self(GameVar::otherActualID) = -1;
    g.Self(GameVar::diedVis) = 0;
    g.Self(GameVar::diedVisTimer) = 0;
    g.Self(GameVar::resetDiedVisTime) = 1000000;
    g.Self(GameVar::catchVis) = 0;
    g.Self(GameVar::catchVisTimer) = 0;
    g.Self(GameVar::resetCatchVisTime) = 1000000;
    g.Self(GameVar::framesSinceLastUpdate) = 0;
    g.Self(GameVar::numFramesBetweenNonMovingUpdates) = 20;
}
