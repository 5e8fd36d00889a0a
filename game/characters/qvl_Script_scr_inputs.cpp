#include <cstring>

#include "game/support/Game.h"

namespace {

constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
constexpr int kGpFace1 = 32769, kGpFace2 = 32770;
constexpr int kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr int kGpAxisLH = 32785, kGpAxisLV = 32786;

// One direction: its arrow key, the stick axis and the side it must pass
// the dead zone on (+1 beyond D, -1 below -D), and the d-pad button.
struct Direction {
    const char* name;
    int key;
    int axis;
    int side;
    int button;
};

constexpr Direction kDirections[] = {
    {"RIGHT", kVkRight, kGpAxisLH, +1, kGpPadR},
    {"LEFT", kVkLeft, kGpAxisLH, -1, kGpPadL},
    {"UP", kVkUp, kGpAxisLV, -1, kGpPadU},
    {"DOWN", kVkDown, kGpAxisLV, +1, kGpPadD},
};

}  // namespace

// Whether anybody asked for a direction ("UP", "DOWN", "LEFT", "RIGHT") or
// pressed "A" or "B", from any device: an arrow key or a pad button in the
// step it goes down, a left stick for as long as it is held past the dead
// zone of pad 0.  Sources are tried keyboard, stick, pad button, stopping at
// the first that holds.  Any other argument gives undefined.
RValue* qvl_Script_scr_inputs(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    if (RValue_Kind(*g.Arg(0).Get()) != VALUE_STRING) return g.Return(CValue());
    const char* name = g.Arg(0).Text();
    if (std::strcmp(name, "A") == 0) return g.Return(g.Script(qvl_Script_scr_checkAllControllers, kGpFace1));
    if (std::strcmp(name, "B") == 0) return g.Return(g.Script(qvl_Script_scr_checkAllControllers, kGpFace2));
    for (const Direction& d : kDirections) {
        if (std::strcmp(name, d.name) != 0) continue;
        const double deadZone = g.Call(GameFn::gamepad_get_axis_deadzone, 0).Real();
        if (g.Call(GameFn::keyboard_check_pressed, d.key).Truth()) return g.Return(1);
        if (d.side > 0) {
            if (Game_Greater(g.Script(qvl_Script_scr_checkAllControllerAxes, d.axis, 1).Real(), deadZone))
                return g.Return(1);
        } else if (Game_Less(g.Script(qvl_Script_scr_checkAllControllerAxes, d.axis, 0).Real(), -deadZone)) {
            return g.Return(1);
        }
        return g.Return(g.Script(qvl_Script_scr_checkAllControllers, d.button).Truth() ? 1 : 0);
    }
    return g.Return(CValue());
}
