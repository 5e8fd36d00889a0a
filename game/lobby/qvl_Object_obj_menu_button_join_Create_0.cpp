#include "game/support/Game.h"

// A join slot, open and waiting for a device: the first keyboard layout's
// keys until a device joins, the animation and drawing state, the roll that
// may hide Gary in this slot, and its backdrop panel on the outer corner of
// the top door.  The menu controller gives it its player slot (actual_id).
void qvl_Object_obj_menu_button_join_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::actual_id) = 0;
    g.Self(GameVar::select_state) = 0;
    g.Self(GameVar::myLockedState) = 0;
    g.Self(GameVar::controller_index) = -9;
    // The device whose vibration alarm 0 stops (-9 none).
    g.Self(GameVar::rumble_index) = -9;
    const CCell controls = g.Global(GameVar::a_player_controls);
    g.Self(GameVar::vk_join) = controls.Read(0, 1);
    g.Self(GameVar::vk_leave) = controls.Read(0, 3);
    g.Self(GameVar::vk_sleft) = controls.Read(0, 2);
    g.Self(GameVar::vk_sright) = controls.Read(0, 0);
    g.Self(GameVar::vk_join1) = controls.Read(0, 1);
    g.Self(GameVar::vk_join2) = controls.Read(1, 1);
    g.Self(GameVar::justWentBack) = 0;
    g.Self(GameVar::close) = 0;
    g.Self(GameVar::didScroll) = 0;
    g.Self(GameVar::previous_character) = -1;
    g.Self(GameVar::trickleTimer) = 10;
    g.Self(GameVar::shakeTime) = 0;
    g.Self(GameVar::shakeToggle) = 1;
    g.Self(GameVar::shakeAngle) = 0;
    g.Self(GameVar::airlock_y_max) = 224;
    g.Self(GameVar::airlock_y_goal) = 0;
    g.Self(GameVar::xScaleHold) = 0;
    g.Self(GameVar::xScaleMock) = 1;
    g.Self(GameVar::leftArrowScale) = 1;
    g.Self(GameVar::rightArrowScale) = 1;
    g.Self(GameVar::arrowOffset) = 32;
    g.Self(GameVar::arrowOffsetGoal) = 32;

    g.Self(GameVar::dupe) = 0;
    g.Self(GameVar::useHostData) = 1;
    g.Self(GameVar::garyPercent) = 5;
    g.Self(GameVar::showGary) = 1;
    if (Game_Less(g.Call(GameFn::random, 100).Real() - g.Self(GameVar::garyPercent).Real(), 0))
        g.Self(GameVar::showGary) = 0;
    g.Self(GameVar::sentGaryEvent) = 0;

    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, 0);
    g.SetBuiltin(GameVar::sprite_index, GameSpr::spr_179);
    g.SetBuiltin(GameVar::image_xscale, 0);
    g.SetBuiltin(GameVar::image_yscale, 0);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Self(GameVar::mainButtonX) = x + 16;
    g.Self(GameVar::mainButtonY) = y + 280;
    g.Self(GameVar::leftButtonX) = x + 16 - 32;
    g.Self(GameVar::rightButtonX) = x + 16 + 32;
    g.Self(GameVar::subButtonY) = y + 280 - 12;
    g.Self(GameVar::subButtonScale) = 0.75;
    g.Self(GameVar::mainText) = "";
    g.Self(GameVar::leftText) = "";
    g.Self(GameVar::rightText) = "";
    g.Self(GameVar::updateKeys) = 0;
    g.Self(GameVar::airlock_y) = 0;

    g.Self(GameVar::oTemp) = g.Call(GameFn::instance_create, x - 80, y - 240, GameObj::obj_selectbg);
    g.SetVar(g.Self(GameVar::oTemp), GameVar::parent, g.Builtin(GameVar::id));
}
