#include <algorithm>
#include <cmath>

#include "game/characters/Character_Sparks.h"
#include "game/characters/Lan_Messages.h"
#include "game/support/Game.h"

namespace {

// Button and axis codes passed straight to the gamepad calls in Pressed; the Shot and Move tables
// choose among them.
constexpr int kGpFace1 = 32769, kGpFace2 = 32770, kGpFace3 = 32771, kGpFace4 = 32772;
constexpr int kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr int kGpAxisLH = 32785, kGpAxisLV = 32786, kGpAxisRH = 32787, kGpAxisRV = 32788;

// Instance lookups in this file are compared with -4 to mean that no instance was found.
bool IsNoone(const RValue& v) { return Game_Equal(v, -4); }

// Whether this machine only follows the server.
bool NetworkClient(CGameCode& g)
{
    // A networked game whose gServer is 0 or below counts as a client; a game that is not
    // networked never does.
    return Game_Truth(g.Global(GameVar::gNetworked)) && g.Global(GameVar::gServer).Int() <= 0;
}

bool Disconnected(CGameCode& g)
{
    // Checks this character's entry in a_players, indexed by actual_id. When it matches, Local
    // skips pad set-up and shooting, and MovementInput returns before reading any direction.
    return Game_Equal(g.Global(GameVar::a_players).Read(g.Self(GameVar::actual_id).Int()), "DISCONNECTED");
}

CValue Pad(CGameCode& g)
{
    // The pad assigned to this character's slot; ControllerSetUp reads a negative value as a
    // keyboard player and derives keyboard_id from it.
    return CValue(g.Global(GameVar::a_player_controller_assignment).Read(g.Self(GameVar::actual_id).Int()));
}

// A direction asked for by the character's player: the stick past the pad's
// dead zone (gamepad players), the button on the pad (every player: a
// keyboard player has no pad), or the key of the control column (keyboard
// players).  `side` +1 asks for the axis above the dead zone, -1 below minus
// it.
bool Pressed(CGameCode& g, int axis, int side, int button, bool buttonCounts, int column)
{
    const CValue pad = Pad(g);
    // A keyboard_id below 0 marks a gamepad player; 0 or above names the keyboard_id row of
    // a_player_controls.
    const bool gamepad = Game_Less(g.Self(GameVar::keyboard_id), 0);
    if (gamepad) {
        const double value = g.Call(GameFn::gamepad_axis_value, pad, axis).Real();
        const double deadZone = g.Call(GameFn::gamepad_get_axis_deadzone, pad).Real();
        // With a dead zone of 0.2, side +1 fires above 0.2 and side -1 below -0.2; values inside
        // the zone fall through to the button test.
        if (side > 0 ? Game_Greater(value, deadZone) : Game_Less(value + deadZone, 0)) return true;
    }
    if (buttonCounts && g.Call(GameFn::gamepad_button_check, pad, button).Truth()) return true;
    if (!gamepad) {
        const int32_t set = g.Self(GameVar::keyboard_id).Int();
        // Shooting passes columns already shifted by use_alt, so one keyboard set can read a
        // different group of columns.
        const CValue key(g.Global(GameVar::a_player_controls).Read(set, column));
        if (g.Call(GameFn::keyboard_check, key).Truth()) return true;
    }
    return false;
}

CValue Colour(CGameCode& g, const LinkNameRecord& channel, const RValue& colour) { return g.Call(channel, colour); }

// --- Presentation, for every character ---

void Wobble(CGameCode& g)
{
    // While shaking, shakeToggle flips each step and the angle moves by 8. From the reset state
    // (toggle 1, angle 0) the toggle goes to 0 and the angle to -8, then to 1 and 0, so it
    // alternates between -8 and 0.
    if (g.Self(GameVar::shakeTime).Truth()) {
        g.Self(GameVar::shakeToggle) = 1 - g.Self(GameVar::shakeToggle).Real();
        if (Game_Equal(g.Self(GameVar::shakeToggle), 1))
            g.Self(GameVar::shakeAngle) += 8;
        else
            g.Self(GameVar::shakeAngle) -= 8;
    }
    g.Self(GameVar::oTemp) =
        g.Call(GameFn::instance_place, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_fall_node);
    const CValue node(g.Self(GameVar::oTemp));
    // Shaking needs a fall node whose image_index is not 0. Leaving the node, or standing on frame
    // 0, resets all three values, so the next shake starts again from angle 0.
    if (!IsNoone(node) && Game_NotEqual(g.BuiltinOf(Game_Target(node), GameVar::image_index), 0)) {
        g.Self(GameVar::shakeTime) = 1;
    } else {
        g.Self(GameVar::shakeTime) = 0;
        g.Self(GameVar::shakeToggle) = 1;
        g.Self(GameVar::shakeAngle) = 0;
    }
}

bool OnOverpass(CGameCode& g)
{
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    return g.Call(GameFn::place_meeting, x, y, GameObj::obj_overpass_H).Truth() ||
           g.Call(GameFn::place_meeting, x, y, GameObj::obj_overpass_V).Truth();
}

void DepthAndSpawn(CGameCode& g)
{
    // Depth is -y - 2, raised by 3 on an overpass: at y = 300 that gives -302, or -299 on an
    // overpass.
    g.SetBuiltin(GameVar::depth, -g.Builtin(GameVar::y).Real() - 2 + (OnOverpass(g) ? 3 : 0));
    // spawnTrigger is one-shot: a single marker is made 64 pixels above, told its character and
    // colour, and the trigger is then cleared.
    if (g.Self(GameVar::spawnTrigger).Truth()) {
        g.Self(GameVar::spawnObj) = g.Call(GameFn::instance_create, g.Builtin(GameVar::x),
                                           g.Builtin(GameVar::y).Real() - 64, GameObj::obj_spawnChar);
        const CValue marker(g.Self(GameVar::spawnObj));
        g.SetVar(marker, GameVar::target, g.Builtin(GameVar::id));
        g.SetVar(marker, GameVar::c_self,
                 g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)));
        g.Self(GameVar::spawnTrigger) = 0;
    }
}

void OverpassShrink(CGameCode& g)
{
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    // Tests the point x, y with instance_position, unlike the place_meeting test used for depth,
    // so at an overpass edge the shrink and the depth lift can disagree.
    if (!IsNoone(g.Call(GameFn::instance_position, x, y, GameObj::obj_overpass_H)) ||
        !IsNoone(g.Call(GameFn::instance_position, x, y, GameObj::obj_overpass_V))) {
        g.Self(GameVar::image_xscale_mock) = 0.3;
        g.Self(GameVar::image_yscale_mock) = 0.3;
    }
}

void Recover(CGameCode& g)
{
    // Only reached on the floor and not falling, so squash and nudges from moves, shots and
    // bounces are eased back here and nowhere else in this file.
    for (const LinkNameRecord* scale : {&GameVar::image_xscale_mock, &GameVar::image_yscale_mock})
        g.Self(*scale) = g.Script(qvl_Script_scr_steptowards, g.Self(*scale), 1, 0.05);
    for (const LinkNameRecord* offset : {&GameVar::x_mock, &GameVar::y_mock})
        g.Self(*offset) = g.Script(qvl_Script_scr_steptowards, g.Self(*offset), 0, 1);
}

// --- The local sequence ---

void ControllerSetUp(CGameCode& g)
{
    const CValue pad = Pad(g);
    // A negative pad marks a keyboard player. keyboard_id is set once, as pad + 2, while it is
    // still below -2: pad -2 gives 0 and pad -1 gives 1.
    if (Game_Less(pad, 0)) {
        if (Game_Less(g.Self(GameVar::keyboard_id), -2)) {
            const double k = pad.Real();
            g.Self(GameVar::keyboard_id) = k + 2;
            // Keyboard set 0 takes use_alt 4 when any of the four assignment slots holds -1;
            // Shooting adds that shift to its key columns.
            if (Game_Equal(k + 2, 0)) {
                for (int slot = 0; slot < 4; ++slot) {
                    if (Game_Equal(g.Global(GameVar::a_player_controller_assignment).Read(slot), -1)) {
                        g.Self(GameVar::use_alt) = 4;
                        break;
                    }
                }
            }
        }
        // Keyboard players return here, so the rumble and the lost-pad pause below apply only to
        // pads.
        return;
    }
    // The fall-node rumble, once, while at most two characters are left.
    if (!g.Self(GameVar::onFallRumble).Truth() && g.Self(GameVar::onFallNode).Int() >= 1 &&
        g.Call(GameFn::instance_number, GameObj::obj_char).Real() <= 2) {
        g.Self(GameVar::onFallRumble) = 1;
        g.Call(GameFn::gamepad_set_vibration, pad, g.Global(GameVar::gRumbleStrength), g.Global(GameVar::gRumbleStrength));
    }
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    // A local player (type 0) whose pad is not connected pauses an offline game by raising
    // gPauseState to 2; a state already at 2 or above is kept.
    if (Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 0) &&
        !g.Call(GameFn::gamepad_is_connected, pad).Truth()) {
        if (!Game_Truth(g.Global(GameVar::gNetworked)) && Game_Less(g.Global(GameVar::gPauseState), 2))
            g.Global(GameVar::gPauseState) = 2;
    }
}

// The last character left is the round's winner.
void RoundWinner(CGameCode& g)
{
    if (Game_Equal(g.Call(GameFn::instance_number, GameObj::obj_char), 1)) {
        // Runs on every step while exactly one character is left, so CONTROLLER's winner fields
        // are rewritten each step.
        g.SetVar(GameObj::CONTROLLER, GameVar::did_win, 1);
        g.SetVar(GameObj::CONTROLLER, GameVar::winner, g.Self(GameVar::actual_id));
        g.SetVar(GameObj::CONTROLLER, GameVar::winner_r, g.Self(GameVar::r));
        g.SetVar(GameObj::CONTROLLER, GameVar::winner_g, g.Self(GameVar::g));
        g.SetVar(GameObj::CONTROLLER, GameVar::winner_b, g.Self(GameVar::b));
        g.SetVar(GameObj::CONTROLLER, GameVar::winner_c, g.Self(GameVar::c_temp));
    }
}

void RoundWinnerAndRumble(CGameCode& g)
{
    // rumble_timer counts down by one per step, and vibration is stopped on the step it reaches 0,
    // but only for a pad numbered 0 or above.
    if (Game_Greater(g.Self(GameVar::rumble_timer), 0)) {
        g.Self(GameVar::rumble_timer) -= 1;
        const CValue pad = Pad(g);
        if (Game_Equal(g.Self(GameVar::rumble_timer), 0) && Game_GreaterEqual(pad, 0))
            g.Call(GameFn::gamepad_set_vibration, pad, 0, 0);
    }
    RoundWinner(g);
}

void SendFall(CGameCode& g)
{
    // Sent reliably, unlike shots and updates. The record holds the PLAYER_KILL kind, the byte 2
    // and this player's slot.
    Lan::SendToClients(g, true, [&](const CValue& buffer) {
        Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::PLAYER_KILL));
        Lan::Write(g, buffer, Lan::kU8, 2);
        Lan::Write(g, buffer, Lan::kU8, g.Self(GameVar::actual_id));
    });
}

void FallingOrRecovering(CGameCode& g)
{
    const bool onFloor =
        g.Call(GameFn::place_meeting, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_backfield).Truth();
    // Leaving the floor starts a fall only once. The server or an offline game sets localEvent 5
    // and runs user event 2, whose case 5 sets is_falling; the server also tells the clients. A
    // client returns and waits for the server's message.
    if (!onFloor && !g.Self(GameVar::is_falling).Truth()) {
        if (NetworkClient(g)) return;
        g.Self(GameVar::localEvent) = 5;
        g.Call(GameFn::event_user, 2);
        if (Game_Truth(g.Global(GameVar::gServer))) SendFall(g);
        return;
    }
    if (!g.Self(GameVar::is_falling).Truth()) {
        Recover(g);
        return;
    }
    // While falling, the spin speeds up by 5 each step (5, 10, 15...), scale drops 0.1, alpha
    // drops 0.02 and vspeed grows by 2. From scale 1 the character is destroyed after about ten
    // steps.
    g.SetBuiltin(GameVar::depth, g.Builtin(GameVar::room_height).Real() - g.Builtin(GameVar::y).Real());
    g.Self(GameVar::rotate_speed) += 5;
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + g.Self(GameVar::rotate_speed).Real());
    g.Self(GameVar::image_xscale_mock) -= 0.1;
    g.Self(GameVar::image_yscale_mock) -= 0.1;
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.02);
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() + 2);
    if (Game_LessEqual(g.Self(GameVar::image_xscale_mock), 0)) g.Call(GameFn::instance_destroy);
}

void AnimationAndFlashes(CGameCode& g)
{
    // The animation plays at 0.5 only while the character stands still; any movement freezes it.
    g.SetBuiltin(GameVar::image_speed, Game_Greater(std::fabs(g.Builtin(GameVar::speed).Real()), 0) ? 0 : 0.5);
    struct Flash {
        const LinkNameRecord &on, &timer, &length;
    };
    const Flash flashes[] = {{GameVar::diedVis, GameVar::diedVisTimer, GameVar::resetDiedVisTime},
                             {GameVar::catchVis, GameVar::catchVisTimer, GameVar::resetCatchVisTime}};
    for (const Flash& f : flashes) {
        if (!g.Self(f.on).Truth()) continue;
        // Each flash (set by the outcome presentation) lasts while its timer, advanced by
        // delta_time, stays at or below its length; then flag and timer both return to 0.
        g.Self(f.timer) += g.Builtin(GameVar::delta_time).Real();
        if (Game_Greater(g.Self(f.timer), g.Self(f.length))) {
            g.Self(f.on) = 0;
            g.Self(f.timer) = 0;
        }
    }
}

// One shooting direction: the right stick side, the face button, the key
// column, the cannon's direction and the shot's squash and recoil.
struct Shot {
    // Table order is priority: right, left, down, then up. Only the first pressed direction is
    // handled in a step. The recoil points away from the shot, e.g. -12 in x for a shot at 0
    // degrees.
    int axis, side, button, column;
    double direction, xscale, yscale, dx, dy;
};
constexpr Shot kShots[] = {
    {kGpAxisRH, +1, kGpFace2, 4, 0, 1.25, 0.75, -12, 0},
    {kGpAxisRH, -1, kGpFace3, 6, 180, 1.25, 0.75, 12, 0},
    {kGpAxisRV, +1, kGpFace1, 7, 270, 0.75, 1.25, 0, -12},
    {kGpAxisRV, -1, kGpFace4, 5, 90, 0.75, 1.25, 0, 12},
};

constexpr double kLane = 96;

// Where a shot fired now starts.  One fired across the shooter's step (a
// horizontal shot while it steps up or down, a vertical one while it steps
// sideways) starts on the lane of the cell the shooter is entering, so that
// it flies along the row or column its shooter is going to and comes back to
// it there: started at the shooter, between two lanes, the bullet's lane
// tending would take a shot of the step's first half onto the line being
// left, where it may bounce for the whole round out of its shooter's reach.
// Cells lie on the lanes (multiples of 96 in every arena); the cell entered
// is the next line ahead of the shooter's motion, or the line it is leaving
// when a block on the cell ahead turns it back (after such a bounce the
// motion itself points back, and `target_x`/`target_y` still name the
// refused cell).  A shot along the step, or fired standing, starts at the
// shooter.
void ShotStart(CGameCode& g, double direction, double& x, double& y)
{
    x = g.Builtin(GameVar::x).Real();
    y = g.Builtin(GameVar::y).Real();
    if (!g.Self(GameVar::is_travelling).Truth() || g.Self(GameVar::is_falling).Truth()) return;
    const bool horizontal = Game_Equal(std::fmod(direction, 180), 0);
    double& across = horizontal ? y : x;
    const double speed = g.Builtin(horizontal ? GameVar::vspeed : GameVar::hspeed).Real();
    if (Game_Equal(speed, 0) || std::fabs(across - kLane * std::round(across / kLane)) <= 0.5) return;
    const double ahead = kLane * (speed > 0 ? std::ceil(across / kLane) : std::floor(across / kLane));
    const bool blocked = !IsNoone(g.Call(GameFn::instance_position, horizontal ? x : ahead, horizontal ? ahead : y,
                                         GameObj::obj_block));
    across = blocked ? ahead + (speed > 0 ? -kLane : kLane) : ahead;
}

// The shot goes to every client (unreliable, like the updates: a late
// bullet would be a wrong one): u8 player, u16 x and y of the bullet's start
// less the grid origin, u8 direction / 90.
void SendShot(CGameCode& g, double direction, double x, double y)
{
    Lan::SendToClients(g, false, [&](const CValue& buffer) {
        Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::BULLET_UPDATE));
        Lan::Write(g, buffer, Lan::kU8, g.Self(GameVar::actual_id));
        Lan::Write(g, buffer, Lan::kU16, x - g.Global(GameVar::ZeroPosX).Real());
        Lan::Write(g, buffer, Lan::kU16, y - g.Global(GameVar::ZeroPosY).Real());
        Lan::Write(g, buffer, Lan::kU8, direction / 90);
    });
}

// The shot the character fired this step, if any.
struct Fired {
    bool fired = false;
    double direction = 0;
};

Fired Shooting(CGameCode& g)
{
    if (Game_Greater(g.Self(GameVar::didShoot), 0)) g.Self(GameVar::didShoot) -= 1;
    const bool faceButtons = g.Self(GameVar::face_buttons).Int() >= 1;
    const int32_t shift = g.Self(GameVar::use_alt).Int();
    for (const Shot& s : kShots) {
        const bool gamepad = Game_Less(g.Self(GameVar::keyboard_id), 0);
        if (!Pressed(g, s.axis, s.side, s.button, faceButtons && gamepad, s.column + shift)) continue;
        g.Self(GameVar::cannon_direction) = s.direction;
        if (g.Global(GameVar::gShootingEnabled).Int() >= 1 && g.Self(GameVar::can_shoot).Int() >= 1) {
            double x = 0, y = 0;
            ShotStart(g, s.direction, x, y);
            g.Script(qvl_Script_scr_shootsteps, s.direction, s.xscale, s.yscale, s.dx, s.dy);
            const int32_t bullet = Game_Target(g.Self(GameVar::myBullet));
            g.SetBuiltinOf(bullet, GameVar::x, x);
            g.SetBuiltinOf(bullet, GameVar::y, y);
            return {true, s.direction};
        }
        return {};
    }
    return {};
}

// A shot fired in the step in which its shooter's step starts (the two
// pressed together) is the step's as much as one fired a moment later: it
// starts on the lane of the cell being entered, or on the shooter's own
// when a block on that cell will turn the shooter back, as ShotStart puts
// a shot fired during the step.  Fired before the step began, it would fly
// along the line its shooter is leaving, out of its reach.  A shot along
// the step keeps its start at the shooter.
void ShotWithTheStep(CGameCode& g, double direction)
{
    if (!g.Self(GameVar::is_travelling).Truth() || g.Self(GameVar::is_falling).Truth()) return;
    const bool horizontal = Game_Equal(std::fmod(direction, 180), 0);
    if (Game_Equal(g.Builtin(horizontal ? GameVar::vspeed : GameVar::hspeed), 0)) return;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double ahead = g.Self(horizontal ? GameVar::target_y : GameVar::target_x).Real();
    if (!IsNoone(g.Call(GameFn::instance_position, horizontal ? x : ahead, horizontal ? ahead : y, GameObj::obj_block)))
        return;
    g.SetBuiltinOf(Game_Target(g.Self(GameVar::myBullet)), horizontal ? GameVar::y : GameVar::x, ahead);
}

// One movement direction: its stick side, d-pad button and key column, the
// target cell's offset, the move's squash, the nudge of a refused move and
// the cannon direction that makes it a super boop.
struct Move {
    int axis, side, button, column;
    double dx, dy, direction, xscale, yscale, nudge;
    // x_mock or y_mock, set to nudge when the target cell holds no arena piece.
    const LinkNameRecord& nudged;
    // The cannon direction opposite to the move: moving right (0) just after shooting left (180)
    // makes a super boop.
    double boop;
};

// Handles a pressed direction on one axis (hold and timer are that axis's).
void Go(CGameCode& g, const Move& m, const LinkNameRecord& hold, const LinkNameRecord& timer, bool placeFirst)
{
    const CValue targetX(g.Builtin(GameVar::x).Real() + m.dx), targetY(g.Builtin(GameVar::y).Real() + m.dy);
    // Only up looks up its target before the travelling test; a travelling character moving any
    // other way returns with temp still at the 0 set by MovementInput.
    if (placeFirst) g.Self(GameVar::temp) = g.Call(GameFn::instance_place, targetX, targetY, GameObj::obj_PARENT_arena);
    if (g.Self(GameVar::is_travelling).Truth()) return;
    if (!placeFirst)
        g.Self(GameVar::temp) = g.Call(GameFn::instance_place, targetX, targetY, GameObj::obj_PARENT_arena);
    // A held direction repeats only once that axis's timer is back at 0, which Local eases it
    // toward each step.
    if (g.Self(hold).Truth() && Game_NotEqual(g.Self(timer), 0)) return;
    // A fresh press while either timer still runs speeds up, and otherwise movespeed restarts from
    // movespeedMin. With min 10, increment 4 and max 20, quick presses give 10, 14, 18, 20.
    if (!g.Self(hold).Truth() &&
        (Game_NotEqual(g.Self(GameVar::timer_h), 0) || Game_NotEqual(g.Self(GameVar::timer_v), 0))) {
        g.Self(GameVar::movespeed) += g.Self(GameVar::movespeedInc);
        g.Self(GameVar::movespeed) = g.Call(GameFn::clamp, g.Self(GameVar::movespeed), g.Self(GameVar::movespeedMin),
                                            g.Self(GameVar::movespeedMax));
    } else {
        g.Self(GameVar::movespeed) = g.Self(GameVar::movespeedMin);
    }
    if (Game_Greater(g.Self(GameVar::didShoot), 0) && Game_Equal(g.Self(GameVar::cannon_direction), m.boop)) {
        g.Self(GameVar::movespeedShootBonus) = g.Self(GameVar::movespeedShootBonusSpeed);
        g.Self(GameVar::didSuperBoop) = 1;
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_50, 19, 0, 0.1);
    }
    g.Self(hold) = 1;
    g.Self(timer) = g.Self(GameVar::timer_max);
    // An arena piece at the target makes a real move. Without one the move is refused: only the
    // visual offset is nudged by 5 one way or the other, and a sound plays.
    if (!IsNoone(g.Self(GameVar::temp))) {
        g.Script(qvl_Script_scr_movesteps, m.direction, m.xscale, m.yscale);
    } else {
        g.Self(m.nudged) = m.nudge;
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_33, 5, 0, 0.5);
    }
}

void Axis(CGameCode& g, const Move (&moves)[2], const LinkNameRecord& hold, const LinkNameRecord& timer)
{
    for (const Move& m : moves) {
        // Within an axis the first listed direction wins (right over left, down over up). When
        // nothing is pressed the hold is cleared, so the next press counts as fresh.
        if (!Pressed(g, m.axis, m.side, m.button, true, m.column)) continue;
        // Up places its target before the travelling test; the others after.
        Go(g, m, hold, timer, Game_Equal(m.direction, 90));
        return;
    }
    g.Self(hold) = 0;
}

bool MovementInput(CGameCode& g)
{
    if (!g.Self(GameVar::is_travelling).Truth()) {
        // At rest, the per-move bounce and boop flags are cleared, which lets BounceOffBlock
        // bounce again on the next move.
        g.Self(GameVar::bounce_pointer) = 999;
        g.Self(GameVar::did_bounce_block) = 0;
        g.Self(GameVar::didSuperBoop) = 0;
        g.Self(GameVar::wasSuperBooped) = 0;
    }
    // Computed before the disconnect test, so a disconnected character still reports whether an
    // update is due.
    const bool sendUpdate =
        Game_Greater(g.Self(GameVar::framesSinceLastUpdate), g.Self(GameVar::numFramesBetweenNonMovingUpdates));
    g.Self(GameVar::temp) = 0;
    g.Self(GameVar::movespeedShootBonus) = 0;
    if (Disconnected(g)) return sendUpdate;
    static const Move horizontal[2] = {
        {kGpAxisLH, +1, kGpPadR, 0, 96, 0, 0, 1.25, 0.75, 5, GameVar::x_mock, 180},
        {kGpAxisLH, -1, kGpPadL, 2, -96, 0, 180, 1.25, 0.75, -5, GameVar::x_mock, 0},
    };
    static const Move vertical[2] = {
        {kGpAxisLV, +1, kGpPadD, 3, 0, 96, 270, 0.75, 1.25, 5, GameVar::y_mock, 90},
        {kGpAxisLV, -1, kGpPadU, 1, 0, -96, 90, 0.75, 1.25, -5, GameVar::y_mock, 270},
    };
    // Horizontal input is handled before vertical, each axis on its own hold flag and timer.
    Axis(g, horizontal, GameVar::hold_horiz, GameVar::timer_h);
    Axis(g, vertical, GameVar::hold_vert, GameVar::timer_v);
    return sendUpdate;
}

void BounceOffBlock(CGameCode& g)
{
    // Looks one step ahead along direction, by the larger of movespeed and movespeedFinal, for a
    // block.
    const double d = std::max(g.Self(GameVar::movespeed).Real(), g.Self(GameVar::movespeedFinal).Real());
    const CValue direction = g.Builtin(GameVar::direction);
    g.Self(GameVar::oTemp) =
        g.Call(GameFn::instance_place, g.Builtin(GameVar::x).Real() + g.Call(GameFn::lengthdir_x, d, direction).Real(),
               g.Builtin(GameVar::y).Real() + g.Call(GameFn::lengthdir_y, d, direction).Real(), GameObj::obj_block);
    const CValue block(g.Self(GameVar::oTemp));
    // did_bounce_block allows one bounce per move; MovementInput clears it once the character
    // stops travelling.
    if (g.Self(GameVar::is_falling).Truth() || IsNoone(block) || g.Self(GameVar::did_bounce_block).Truth()) return;
    // A super-booped character that hits a block is destroyed, but the rest of the bounce still
    // runs in this step.
    if (g.Self(GameVar::wasSuperBooped).Truth()) g.Call(GameFn::instance_destroy);
    g.Self(GameVar::image_xscale_mock) = 1.5;
    g.Self(GameVar::image_yscale_mock) = 1.5;
    g.Self(GameVar::did_bounce_block) = 1;
    g.Self(GameVar::bounce_pointer) = 999;
    g.Self(GameVar::playerState) = 3;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.3);
    for (CInstance* b : g.With(block)) {
        (void)b;
        g.Call(GameFn::event_user, 0);
    }
    const double speed = g.Self(GameVar::movespeed).Real();
    const double dir = g.Builtin(GameVar::direction).Real();
    // Speed is reversed along the travel axis, e.g. moving at 0 degrees sets hspeed to -movespeed.
    // Any other direction leaves speed unchanged.
    if (Game_Equal(dir, 0))
        g.SetBuiltin(GameVar::hspeed, -speed);
    else if (Game_Equal(dir, 90))
        g.SetBuiltin(GameVar::vspeed, speed);
    else if (Game_Equal(dir, 180))
        g.SetBuiltin(GameVar::hspeed, speed);
    else if (Game_Equal(dir, 270))
        g.SetBuiltin(GameVar::vspeed, -speed);
    g.Script(qvl_Script_scr_smokePuff, 2);
    Sparks::ThrowInColourOf(g, CValue(g.Self(GameVar::c_temp)));
}

void SendUpdate(CGameCode& g)
{
    Lan::SendToClients(g, false, [&](const CValue& buffer) {
        Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::PLAYER_UPDATE));
        Lan::Write(g, buffer, Lan::kU8, g.Self(GameVar::actual_id));
        Lan::Write(g, buffer, Lan::kU16, g.Builtin(GameVar::x).Real() - g.Global(GameVar::ZeroPosX).Real());
        Lan::Write(g, buffer, Lan::kU16, g.Builtin(GameVar::y).Real() - g.Global(GameVar::ZeroPosY).Real());
        Lan::Write(g, buffer, Lan::kBool, g.Self(GameVar::is_travelling));
        Lan::Write(g, buffer, Lan::kU8, g.Builtin(GameVar::direction).Real() / 90);
        Lan::Write(g, buffer, Lan::kU16, g.Self(GameVar::movespeed));
        Lan::Write(g, buffer, Lan::kBool, g.Self(GameVar::can_shoot));
    });
}

void Local(CGameCode& g)
{
    for (const LinkNameRecord* v : {&GameVar::timer_h, &GameVar::timer_v, &GameVar::fired})
        g.Self(*v) = g.Script(qvl_Script_scr_steptowards, g.Self(*v), 0, 1);
    if (!Disconnected(g)) ControllerSetUp(g);
    if (g.Self(GameVar::is_travelling).Truth()) {
        const CValue colour(g.Self(GameVar::c_temp));
        g.Script(qvl_Script_scr_particle, g.Builtin(GameVar::x), g.Builtin(GameVar::y), 0, 0,
                 Colour(g, GameFn::colour_get_red, colour), Colour(g, GameFn::colour_get_green, colour),
                 Colour(g, GameFn::colour_get_blue, colour), 0.1, 3, 3, 0.5, 1);
    }
    if (!g.Self(GameVar::is_travelling).Truth() && !NetworkClient(g)) {
        g.SetBuiltin(GameVar::x, g.Self(GameVar::target_x));
        g.SetBuiltin(GameVar::y, g.Self(GameVar::target_y));
    }
    if (Game_Greater(g.Var(GameObj::CONTROLLER, GameVar::winTimer), 0)) {
        g.Self(GameVar::movespeed) -= g.Global(GameVar::slowSegment);
        g.Self(GameVar::movespeed) = g.Call(GameFn::clamp, g.Self(GameVar::movespeed), 0, 20);
        g.SetBuiltin(GameVar::speed, g.Self(GameVar::movespeed));
    }
    RoundWinnerAndRumble(g);
    FallingOrRecovering(g);
    AnimationAndFlashes(g);
    if (Game_Truth(g.Global(GameVar::gServer))) g.Self(GameVar::framesSinceLastUpdate) += 1;
    bool sendUpdate = false;
    if (Game_NotEqual(g.Self(GameVar::movespeed), 0)) {
        const bool travelling = g.Self(GameVar::is_travelling).Truth();
        const Fired shot = Disconnected(g) ? Fired{} : Shooting(g);
        sendUpdate = MovementInput(g);
        if (shot.fired) {
            if (!travelling) ShotWithTheStep(g, shot.direction);
            // The clients hear where the bullet starts once the step's
            // movement has placed it.
            const int32_t bullet = Game_Target(g.Self(GameVar::myBullet));
            if (Game_Truth(g.Global(GameVar::gServer)))
                SendShot(g, shot.direction, g.BuiltinOf(bullet, GameVar::x).Real(),
                         g.BuiltinOf(bullet, GameVar::y).Real());
        }
    }
    BounceOffBlock(g);
    if (sendUpdate) {
        SendUpdate(g);
        g.Self(GameVar::framesSinceLastUpdate) = 0;
    }
    if (Game_Equal(g.Global(GameVar::gPauseState), 2)) {
        for (CInstance* menu : g.With(GameObj::PAUSE_MENU)) {
            (void)menu;
            g.Call(GameFn::event_perform, 7, 10);
        }
    }
}

}  // namespace

// The character's step: the presentation every character needs (also while
// paused), the local player's control, movement and shooting, and the
// shrink under an overpass.
void qvl_Object_obj_char_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Wobble(g);
    DepthAndSpawn(g);
    // Paused steps still wobble, set depth and shrink, but run no input, falling or winner checks.
    if (Game_Equal(g.Global(GameVar::gPauseState), 0)) {
        if (Game_Equal(g.Global(GameVar::a_player_types).Read(g.Self(GameVar::actual_id).Int()), 0)) {
            Local(g);
        } else {
            // A character played elsewhere still ends the round when it is
            // the last one, and still falls: on a LAN client every character
            // is such a one, and the server's kill message starts its fall.
            RoundWinner(g);
            FallingOrRecovering(g);
        }
    }
    // Runs last, so on an overpass it overrides Recover's easing and the scale ends each step at
    // 0.3.
    OverpassShrink(g);
}
