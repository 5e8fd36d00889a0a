#include "game/worlds/Worlds_Nodes.h"

#include <cmath>

using namespace Worlds;

namespace {

constexpr int kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kMouseLeft = 1;
constexpr int kPadUp = 32781, kPadDown = 32782, kPadLeft = 32783, kPadRight = 32784;
constexpr int kAxisH = 32785, kAxisV = 32786;
constexpr int kCursorArrow = -2, kCursorDrag = -12;
constexpr double kConsole = 15;  // os_xboxone

// A LAN client reads no cursor input of its own and starts only what the
// host confirms.
bool IsLanClient(CGameCode& g)
{
    return g.Global(GameVar::gNetworked).Truth() && g.Global(GameVar::gServer).Int() < 1;
}

void PlayRefused(CGameCode& g) { g.Call(GameFn::audio_play_sound, GameSnd::snd_17, 18, false); }

void PlayMoveSounds(CGameCode& g)
{
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_51, 17, false, 1.05);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_15, 17, false);
}

// The fade to the level-list room.
void StartFade(CGameCode& g)
{
    g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, kFadeBlack);
    g.SetVar(g.Self(GameVar::o_temp), GameVar::target, GameRoom::LEVELS);
}

// The chosen pack's play counted, the pack and its tileset handed to the
// match.  A LAN client counts the match only once it is won (its host may
// leave it unfinished; Tally_Settle.h).
void EnterPack(CGameCode& g, int32_t pack, const CValue& tileset)
{
    if (!IsLanClient(g)) g.Global(GameVar::LvlDATA).Write(pack, 0) += 1;
    g.Global(GameVar::levelPointer) = pack;
    g.Global(GameVar::tileSet) = g.Call(GameFn::instance_create, 0, 0, tileset);
}

// A node that a confirmation may start: there, not locked, no pod.
bool Startable(CGameCode& g, const CValue& node)
{
    return !Game_Equal(node, kNoone) && !Game_Equal(g.BuiltinOf(Game_Target(node), GameVar::sprite_index).Real(),
                                                    kLockedSprite) &&
           !g.Var(node, GameVar::isGift).Truth();
}

// One direction of the local input.
struct CDirection {
    const LinkNameRecord* connection;
    int key;
    int button;
    int axis;
    int side;  // 1: the stick's largest value beyond +D; 0: its smallest beyond -D
};

constexpr CDirection kDirections[4] = {
    {&GameVar::connection_r, kRight, kPadRight, kAxisH, 1},
    {&GameVar::connection_l, kLeft, kPadLeft, kAxisH, 0},
    {&GameVar::connection_u, kUp, kPadUp, kAxisV, 0},
    {&GameVar::connection_d, kDown, kPadDown, kAxisV, 1},
};

// The direction's neighbour is there and shown, and its key, its pad button
// on any pad or its stick past gamepad 0's dead zone fires it.
bool Fires(CGameCode& g, const CValue& target, const CDirection& d, double deadZone)
{
    const CValue neighbour = g.Var(target, *d.connection);
    if (Game_Equal(neighbour, kNoone) || !g.BuiltinOf(Game_Target(neighbour), GameVar::visible).Truth()) return false;
    if (g.Call(GameFn::keyboard_check_pressed, d.key).Truth()) return true;
    if (g.Script(qvl_Script_scr_checkAllControllers, d.button).Truth()) return true;
    const double axis = g.Script(qvl_Script_scr_checkAllControllerAxes, d.axis, d.side).Real();
    return d.side == 1 ? Game_Greater(axis, deadZone) : Game_Less(axis, -deadZone);
}

// Turns or slides the moon view so that the direction's neighbour comes
// under the cursor.
void Move(CGameCode& g, const CValue& target, int direction)
{
    const CValue neighbour = g.Var(target, *kDirections[direction].connection);
    const double number = g.Var(target, GameVar::nodeNumber).Real(), layer = g.Var(target, GameVar::nodeLayer).Real();
    const double nNumber = g.Var(neighbour, GameVar::nodeNumber).Real();
    const double nLayer = g.Var(neighbour, GameVar::nodeLayer).Real();
    const double angle = g.Var(kMoon, GameVar::selectAngle).Real(), yGoal = g.Var(kMoon, GameVar::yGoal).Real();
    switch (direction) {
    case 0:
        g.SetVar(kMoon, GameVar::selectAngle, angle - 60 * (nNumber - number));
        break;
    case 1:
        g.SetVar(kMoon, GameVar::selectAngle, angle + 60 * (number - nNumber));
        break;
    case 2:
        g.SetVar(kMoon, GameVar::yGoal, yGoal + 256 * (layer - nLayer));
        break;
    default:
        g.SetVar(kMoon, GameVar::yGoal, yGoal - 256 * (nLayer - layer));
        break;
    }
}

// Keys, buttons and sticks of this game (not a LAN client) while the view
// rests: a move, or else a confirmation.
void LocalInput(CGameCode& g)
{
    g.Self(GameVar::server_move) = 0;
    const CValue target = g.Self(GameVar::target);
    const double deadZone = g.Call(GameFn::gamepad_get_axis_deadzone, 0).Real();
    for (int d = 0; d < 4; ++d) {
        if (!Fires(g, target, kDirections[d], deadZone)) continue;
        Move(g, target, d);
        g.Self(GameVar::server_move) = 1;
        break;
    }
    if (g.Self(GameVar::server_move).Truth()) {
        PlayMoveSounds(g);
        if (g.Global(GameVar::gServer).Truth()) {
            g.Self(GameVar::server_select_x) = g.Var(kMoon, GameVar::selectAngle);
            g.Self(GameVar::server_select_y) =
                g.Var(kMoon, GameVar::yInit).Real() - g.Var(kMoon, GameVar::yGoal).Real();
            g.Global(GameVar::gServerStateChanged) = 1;
        }
        return;
    }
    if (!g.Script(qvl_Script_scr_inputs, "A").Truth() && !g.Call(GameFn::keyboard_check_pressed, kEnter).Truth())
        return;
    const int32_t node = Game_Target(target);
    if (g.Var(node, GameVar::isGift).Truth()) {
        if (g.Var(node, GameVar::isClosed).Truth()) {
            g.SetBuiltinOf(node, GameVar::alarm, 40, 0);
            g.SetVar(node, GameVar::shakeTime, 1);
            g.SetVar(node, GameVar::shakeOffset, 4);
        }
    } else if (Game_Equal(g.BuiltinOf(node, GameVar::sprite_index).Real(), kLockedSprite)) {
        PlayRefused(g);
    } else {
        g.Self(GameVar::server_confirm) = 1;
    }
}

// The confirm button under the pointer: it grows, the pointer shows a drag
// cursor and the nodes take no clicks.  A click there confirms the world of
// the last Step's target on the world map (a LAN client waits for the
// host's confirmation instead); off the world map it starts that world
// directly.  True when the click confirmed a world.
bool Mouse(CGameCode& g, double tx, double ty)
{
    const bool console = g.Global(GameVar::gConsole).Truth();
    if (!g.Call(GameFn::point_in_rectangle, g.Builtin(GameVar::mouse_x), g.Builtin(GameVar::mouse_y), tx - 128, ty - 48,
                tx + 128, ty + 48)
             .Truth()) {
        g.Self(GameVar::mouseScale) = 1;
        if (!console) g.Call(GameFn::window_set_cursor, kCursorArrow);
        g.Self(GameVar::canClick) = 1;
        return false;
    }
    g.Self(GameVar::mouseScale) = 1.1;
    if (!console) g.Call(GameFn::window_set_cursor, kCursorDrag);
    bool confirmed = false;
    if (g.Call(GameFn::mouse_check_button_pressed, kMouseLeft).Truth()) {
        const CValue target = g.Self(GameVar::target);
        if (!Startable(g, target)) {
            PlayRefused(g);
        } else if (IsLanClient(g)) {
            // The host's confirmation starts the world on a client.
        } else if (Worlds_StateIs("SELECT")) {
            // Confirmed as a key would: started once, below, and the LAN
            // clients told.  The pack is the one clicked, whatever lies
            // under the cursor by the time the start runs.
            g.Self(GameVar::server_confirm) = 1;
            g.Self(GameVar::target_pack_number) = g.Var(target, GameVar::packN);
            confirmed = true;
        } else {
            StartFade(g);
            g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 18, false);
            EnterPack(g, g.Var(target, GameVar::packN).Int(), g.Var(target, GameVar::myTileSet));
        }
    }
    g.Self(GameVar::canClick) = 0;
    return confirmed;
}

// Levels of the pack under the cursor completed and at the top grade, for
// the panel; the tutorial keeps the counts of the pack before it.
void CountCompletion(CGameCode& g)
{
    const CValue target = g.Self(GameVar::target);
    if (Game_Equal(target, kNoone) || !Worlds_StateIs("SELECT")) return;
    const int32_t pack = g.Var(target, GameVar::packN).Int();
    if (pack == 0) return;
    Worlds_CountGrades(g.Global(GameVar::LvlCOMP1), pack, g.Var(target, GameVar::levelCount).Real(),
                       g.Self(GameVar::completion1A), g.Self(GameVar::completion1B));
    Worlds_CountGrades(g.Global(GameVar::LvlCOMP2), pack, g.Var(target, GameVar::rareCount).Real(),
                       g.Self(GameVar::completion2A), g.Self(GameVar::completion2B));
}

// A pack number that indexes the per-pack tables.
bool IsPack(double n) { return n >= 0 && n <= 9 && std::floor(n) == n; }

// The confirmed world starts once: the cursor stops, the fade runs to the
// level-list room, and the pack and its tileset go to the match.  The host
// tells its clients; a client starts the pack the host sent, and drops a
// confirmation whose pack is no pack.
void StartConfirmed(CGameCode& g, bool byClick)
{
    const bool client = IsLanClient(g);
    if (client && !IsPack(g.Self(GameVar::target_pack_number).Real())) {
        g.Self(GameVar::server_confirm) = 0;
        return;
    }
    g.Self(GameVar::selected) = 1;
    g.Self(GameVar::canClick) = 0;
    StartFade(g);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 18, false);
    const CValue target = g.Self(GameVar::target);
    if (!client) {
        if (!byClick) g.Self(GameVar::target_pack_number) = g.Var(target, GameVar::packN);
        g.Global(GameVar::gServerStateChanged) = 1;
        g.Self(GameVar::server_confirm) = 1;
    }
    if (Game_Equal(g.Builtin(GameVar::os_type).Real(), kConsole)) {
        const CValue none = g.Builtin(GameVar::pointer_null);
        for (int s = 0; s < 4; ++s) {
            const CValue account = g.Global(GameVar::a_player_accounts).Read(s);
            if (Game_Equal(g.Global(GameVar::a_player_types).Read(s), 0) && Game_NotEqual(account, none))
                g.Call(GameFn::xboxone_set_rich_presence, account, true, g.Var(target, GameVar::richPresence));
        }
    }
    const int32_t pack = g.Self(GameVar::target_pack_number).Int();
    EnterPack(g, pack, g.Global(GameVar::gTilesetArray).Read(pack));
}

}  // namespace

// The level cursor: pinned to the middle of the view while the moon view
// turns the world nodes under it, it takes the node under its point as its
// target, counts that pack's completion for the panel, moves the selection
// by keys, pad buttons and sticks, confirms a world by key, button or the
// panel's confirm button and starts it, and on a LAN client follows the
// host's moves and confirmation.
void qvl_Object_obj_selector_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Builtin(GameVar::view_wview, 0).Real(), h = g.Builtin(GameVar::view_hview, 0).Real();
    const double vy = g.Builtin(GameVar::view_yview, 0).Real();
    g.SetBuiltin(GameVar::x, w / 2);
    g.SetBuiltin(GameVar::y, g.Call(GameFn::max, 1.5 * h, vy + h / 2));
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + 2);
    g.SetBuiltin(GameVar::image_index, g.Script(qvl_Script_scr_steptowards, g.Builtin(GameVar::image_index),
                                                g.Self(GameVar::image_index_goal), 2));

    const double tx = 48 + w / 6, ty = 2 * h + 450;
    g.Self(GameVar::tx) = tx;
    g.Self(GameVar::ty) = ty;
    bool clicked = false;
    if (!g.Self(GameVar::selected).Truth()) clicked = Mouse(g, tx, ty);

    g.Self(GameVar::target) = g.Call(GameFn::instance_position, g.Builtin(GameVar::x), g.Builtin(GameVar::y), kNode);
    CountCompletion(g);
    if (!Worlds_StateIs("SELECT")) return;

    const bool moving = g.Var(kMoon, GameVar::isMoving).Truth();
    if (!Game_Equal(g.Self(GameVar::target), kNoone) && !IsLanClient(g) && !moving &&
        !g.Self(GameVar::selected).Truth())
        LocalInput(g);

    if (g.Global(GameVar::gNetworked).Int() >= 1 && !g.Global(GameVar::gServer).Truth() &&
        g.Self(GameVar::server_move).Int() >= 1) {
        g.SetVar(kMoon, GameVar::selectAngle, g.Self(GameVar::server_select_x));
        g.SetVar(kMoon, GameVar::yGoal, g.Var(kMoon, GameVar::yInit).Real() - g.Self(GameVar::server_select_y).Real());
        PlayMoveSounds(g);
        g.Self(GameVar::server_move) = 0;
    }

    if (g.Self(GameVar::server_confirm).Int() >= 1 && !g.Self(GameVar::selected).Truth())
        StartConfirmed(g, clicked);

    if (g.Var(kMoon, GameVar::isMoving).Int() >= 1 || g.Global(GameVar::LEVEL_TRANSITION_STATE).Int() >= 1)
        Worlds_ResetPanel(g);
}
