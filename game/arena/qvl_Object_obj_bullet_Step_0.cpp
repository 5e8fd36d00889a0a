#include <cmath>
#include <optional>

#include "game/arena/Arena_Bullet.h"
#include "game/arena/Arena_Squash.h"

namespace {

constexpr int kXboxOne = 15, kStatBulletDistance = 17;
constexpr double kGrid = 96;

CValue Noone() { return CValue(-4); }
bool IsNoone(const RValue& v) { return Game_Equal(v, -4); }

double X(CGameCode& g) { return g.Builtin(GameVar::x).Real(); }
double Y(CGameCode& g) { return g.Builtin(GameVar::y).Real(); }

// Where the bullet will be after this step's motion.
double AheadX(CGameCode& g)
{
    return X(g) + g.Call(GameFn::lengthdir_x, g.Builtin(GameVar::speed), g.Builtin(GameVar::direction)).Real();
}
double AheadY(CGameCode& g)
{
    return Y(g) + g.Call(GameFn::lengthdir_y, g.Builtin(GameVar::speed), g.Builtin(GameVar::direction)).Real();
}

// The owner's console user when the console's events apply: the console
// platform, a local player with an account that is not a guest.
std::optional<CValue> ConsoleUser(CGameCode& g)
{
    if (!Game_Equal(g.Builtin(GameVar::os_type), kXboxOne)) return std::nullopt;
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
    const bool noAccount = RValue_Kind(*account.Get()) == VALUE_PTR && account.Get()->ptr == nullptr;
    if (noAccount || !Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 0) ||
        Game_Greater(g.Call(GameFn::xboxone_user_is_guest, account), 0.5))
        return std::nullopt;
    return g.Call(GameFn::xboxone_user_id_for_user, account);
}

// Phases 1 to 3: depth (one step further back over an overpass), the
// travelled count, the double kill's console event and the distance
// statistic's flush.
void Bookkeeping(CGameCode& g)
{
    const bool over = g.Call(GameFn::place_meeting, X(g), Y(g), GameObj::obj_overpass_H).Truth() ||
                      g.Call(GameFn::place_meeting, X(g), Y(g), GameObj::obj_overpass_V).Truth();
    g.SetBuiltin(GameVar::depth, -1 - Y(g) + 2 * (over ? 1 : 0));
    g.Self(GameVar::distance_travelled) += 1;
    if (!Game_Greater(g.Self(GameVar::double_sent), 0.5) && Game_Greater(g.Self(GameVar::num_kills), 1)) {
        g.Self(GameVar::double_sent) = 1;
        if (const auto user = ConsoleUser(g))
            g.Call(GameFn::xboxone_fire_event, "BulletDouble", *user, g.Global(GameVar::gSessionGUID));
    }
    if (Game_GreaterEqual(g.Self(GameVar::distance_travelled), g.Self(GameVar::distanceToSend))) {
        if (Game_Greater(g.Global(GameVar::gSteamAPI), 0.5)) {
            CCell total = g.Global(GameVar::a_player_stats).Write(kStatBulletDistance);
            total += g.Self(GameVar::distance_travelled);
            g.Call(GameFn::steam_set_stat_int, "bullet_distance",
                   g.Global(GameVar::a_player_stats).Read(kStatBulletDistance));
        }
        if (const auto user = ConsoleUser(g))
            g.Call(GameFn::xboxone_fire_event, "BulletUpdate", *user, g.Global(GameVar::gSessionGUID),
                   g.Self(GameVar::distance_travelled));
        g.Self(GameVar::distance_travelled) = 0;
    }
}

// Phases 4 and 5: the owner's colour, the heading, and three trail
// particles (the wide coloured one only at speed 5 and up).
void LookAndTrail(CGameCode& g)
{
    const CValue c(g.Self(GameVar::c));
    g.SetBuiltin(GameVar::image_blend, c);
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::direction));
    const CValue red = g.Call(GameFn::colour_get_red, c), green = g.Call(GameFn::colour_get_green, c),
                 blue = g.Call(GameFn::colour_get_blue, c);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    const double d = g.Builtin(GameVar::direction).Real();
    if (Game_GreaterEqual(g.Builtin(GameVar::speed), 5))
        g.Script(qvl_Script_scr_particle, x, y, d + 170 + g.Call(GameFn::irandom, 20).Real(), 0.5, red, green, blue,
                 0.025, 2, 2, 0.15, 3);
    g.Script(qvl_Script_scr_particle, x, y, d + 170 + g.Call(GameFn::irandom, 20).Real(), 0.5, 255, 255, 255, 0.025,
             0.1, 0.1, 0.75, 0);
    g.Script(qvl_Script_scr_particle, x, y, d + 160 + g.Call(GameFn::irandom, 40).Real(), 2, red, green, blue, 0.025,
             0.5, 0.5, 0.75, 0);
}

// Phase 6: the end of a round slows every bullet down, within 0 to 20.
void SlowMotion(CGameCode& g)
{
    if (!Game_Greater(g.Var(GameObj::CONTROLLER, GameVar::winTimer).Real(), 0)) return;
    const double speed = g.Builtin(GameVar::speed).Real() - g.Global(GameVar::slowSegment).Real() / 5;
    g.SetBuiltin(GameVar::speed, g.Call(GameFn::clamp, speed, 0, 20));
}

// Phases 7 and 8: the bullet it will meet, the bullet it overlaps now and
// the bullet the met one will meet; a clash that turns both back, or the
// separation of two bullets overlapping on the same course.
void BulletAgainstBullet(CGameCode& g)
{
    g.Self(GameVar::oTemp) = g.Call(GameFn::instance_place, AheadX(g), AheadY(g), Bullet::kBullet);
    g.Self(GameVar::oTemp2) = g.Call(GameFn::instance_place, X(g), Y(g), Bullet::kBullet);
    g.Self(GameVar::oTest) = Noone();
    const CValue met(g.Self(GameVar::oTemp)), overlapping(g.Self(GameVar::oTemp2));
    if (!IsNoone(met)) {
        for (CInstance* m : g.With(met)) {
            (void)m;
            g.Other(GameVar::oTest) = g.Call(GameFn::instance_place, AheadX(g), AheadY(g), Bullet::kBullet);
        }
    }
    const CValue owner(g.Self(GameVar::actual_id));
    if (!IsNoone(met) && g.Self(GameVar::can_bounce).Int() > 0) {
        if (Game_Greater(owner, g.Var(met, GameVar::actual_id)) || IsNoone(g.Self(GameVar::oTest)))
            Bullet::Clash(g, met, false);
    } else if (!IsNoone(overlapping) &&
               Game_Equal(g.BuiltinOf(Game_Target(overlapping), GameVar::direction), g.Builtin(GameVar::direction)) &&
               Game_Greater(owner, g.Var(overlapping, GameVar::actual_id))) {
        g.Self(GameVar::can_bounce) = 0;
        g.Self(GameVar::hasLooped) = 1;
        g.Self(GameVar::can_hit) = 1;
        Bullet::Reverse(g);
        Bullet::BounceSounds(g);
        Bullet::Swell(g);
        Bullet::Burst(g);
    }
}

// Phase 9: a shield may send the bullet back again once it is more than 64
// pixels from the nearest shield.
void ShieldRearm(CGameCode& g)
{
    if (Game_Equal(g.Call(GameFn::instance_number, GameObj::obj_shield), 0)) return;
    g.Self(GameVar::oTemp) = g.Call(GameFn::instance_nearest, X(g), Y(g), GameObj::obj_shield);
    const CValue shield(g.Self(GameVar::oTemp));
    if (!Game_Greater(g.Self(GameVar::can_bounce_shield), 0.5) && !IsNoone(shield) &&
        Game_Greater(g.Call(GameFn::point_distance, X(g), Y(g), g.BuiltinOf(Game_Target(shield), GameVar::x),
                            g.BuiltinOf(Game_Target(shield), GameVar::y)),
                     64))
        g.Self(GameVar::can_bounce_shield) = 1;
}

// Phase 10: a block ahead sends the bullet back, once per contact.
void Blocks(CGameCode& g)
{
    g.Self(GameVar::oTemp) = g.Call(GameFn::instance_place, AheadX(g), AheadY(g), GameObj::obj_block);
    const CValue block(g.Self(GameVar::oTemp));
    if (!IsNoone(block) && g.Self(GameVar::can_bounce_two).Int() > 0) {
        g.Self(GameVar::can_hit) = 1;
        g.Self(GameVar::can_bounce_two) = 0;
        g.Self(GameVar::can_bounce_shield) = 1;
        g.Self(GameVar::hasLooped) = 1;
        g.Self(GameVar::bounce_pointer) = 999;
        Bullet::Reverse(g);
        for (CInstance* b : g.With(block)) {
            (void)b;
            g.Call(GameFn::event_user, 0);
        }
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.5);
        g.Self(GameVar::image_xscale_mock) = 1.5;
        g.Self(GameVar::image_yscale_mock) = 1.5;
        Bullet::Burst(g);
    } else if (!g.Call(GameFn::place_meeting, X(g), Y(g), GameObj::obj_block).Truth()) {
        g.Self(GameVar::can_bounce_two) = 1;
    }
}

// Phase 11: the bullet is pulled half a pixel a pass towards the nearest
// lane line across its course; the first pull squashes it and sounds once.
void LaneTending(CGameCode& g)
{
    for (const LinkNameRecord* limit : {&GameVar::tendLimit_bot, &GameVar::tendLimit_top}) {
        g.Self(*limit) += 10;
        g.Self(*limit) = g.Call(GameFn::clamp, g.Self(*limit), 0, 50);
    }
    const bool horizontal = Game_Equal(std::fmod(g.Builtin(GameVar::direction).Real(), 180), 0);
    const LinkNameRecord& across = horizontal ? GameVar::y : GameVar::x;
    const double position = g.Builtin(across).Real();
    const double m = std::fmod(position, kGrid);
    if (Game_Less(m, g.Self(GameVar::tendLimit_bot).Real())) {
        g.SetBuiltin(across, position - 0.5);
        g.Self(GameVar::tendStarted) = 1;
    } else if (Game_Greater(m, kGrid - g.Self(GameVar::tendLimit_top).Real())) {
        g.SetBuiltin(across, position + 0.5);
        g.Self(GameVar::tendStarted) = 1;
    } else {
        g.Self(GameVar::tendStarted) = 0;
    }
    if (g.Self(GameVar::tendStarted).Int() > 0 && !Game_Greater(g.Self(GameVar::tendHasStarted), 0.5)) {
        g.Self(GameVar::image_xscale_mock) = 0.2;
        g.Self(GameVar::image_yscale_mock) = 0.2;
        g.Call(GameFn::audio_play_sound, GameSnd::snd_51, 15, 0);
        g.Self(GameVar::tendHasStarted) = 1;
    }
}

struct Zone {
    double left, top, right, bottom;
};

Zone PlayZone(CGameCode& g)
{
    return {
        g.Var(GameObj::CONTROLLER, GameVar::playZone00).Real(), g.Var(GameObj::CONTROLLER, GameVar::playZone01).Real(),
        g.Var(GameObj::CONTROLLER, GameVar::playZone10).Real(), g.Var(GameObj::CONTROLLER, GameVar::playZone11).Real()};
}

// Phase 12: crossing a side of the play zone opens a pair of rifts, one
// outside that side and one outside the opposite side, while the bullet has
// fewer than its allowance alive.
void Rifts(CGameCode& g, const Zone& z)
{
    if (!Game_Less(g.Self(GameVar::myRift), 2)) return;
    g.Self(GameVar::riftOffset) = 12;
    g.Self(GameVar::riftMargin) = 3;
    const double offset = g.Self(GameVar::riftOffset).Real(), margin = g.Self(GameVar::riftMargin).Real();
    const double w = g.Builtin(GameVar::sprite_width).Real(), h = g.Builtin(GameVar::sprite_height).Real();
    const double x = X(g), y = Y(g);
    auto rift = [&](double rx, double ry, double direction) {
        g.Script(qvl_Script_scr_create_rift, rx, ry, direction, 1);
    };
    if (Game_Greater(x, z.right - margin + w + 4)) {
        rift(z.right + offset, y, 180);
        rift(z.left - offset, y, 0);
    } else if (Game_Less(x, z.left + margin - w - 4)) {
        rift(z.left - offset, y, 0);
        rift(z.right + offset, y, 180);
    } else if (Game_Greater(y, z.bottom - margin + h + 4)) {
        rift(x, z.bottom + offset, 90);
        rift(x, z.top - offset, 270);
    } else if (Game_Less(y, z.top + margin - h - 4)) {
        rift(x, z.top - offset, 270);
        rift(x, z.bottom + offset, 90);
    }
}

// One side of the play zone a bullet leaves through.
struct Exit {
    double entryX, entryY;   // where it comes back in
    double waiting;          // course of a bullet there about to leave that way
    double bump;             // own course for bouncing back off such a bullet
    const LinkNameRecord* axis;
    double to;               // the wrapped position on that axis
    bool onlyBumpCourse;     // wraps only on the bump course (the right side)
};

// Phase 13, one exit: a bullet near the re-entry point about to leave the
// other way turns back, and so does this one instead of wrapping; otherwise
// it wraps to the opposite side.
void Leave(CGameCode& g, const Exit& e)
{
    g.Self(GameVar::shouldBump) = 0;
    for (CInstance* b : g.With(Bullet::kBullet)) {
        (void)b;
        if (!Game_LessEqual(g.Call(GameFn::point_distance, X(g), Y(g), e.entryX, e.entryY), 48) ||
            !Game_Equal(g.Builtin(GameVar::direction), e.waiting))
            continue;
        if (Game_Greater(g.Self(GameVar::can_bounce), 0.5)) {
            g.Self(GameVar::can_bounce) = 0;
            g.Self(GameVar::can_hit) = 1;
            Bullet::Reverse(g);
        }
        g.Other(GameVar::shouldBump) = 1;
    }
    const bool onCourse = Game_Equal(g.Builtin(GameVar::direction), e.bump);
    if (g.Self(GameVar::shouldBump).Int() > 0 && g.Self(GameVar::can_bounce).Int() > 0 && onCourse) {
        g.Self(GameVar::can_bounce) = 0;
        g.Self(GameVar::can_hit) = 1;
        Bullet::Reverse(g);
        g.Self(GameVar::didBump) = 1;
    } else if (!e.onlyBumpCourse || onCourse) {
        g.SetBuiltin(*e.axis, e.to);
        g.Self(GameVar::hasLooped) = 1;
        g.Self(GameVar::can_bounce) = 1;
        g.Self(GameVar::bounce_pointer) = -1;
    }
    g.Self(GameVar::can_hit) = 1;
}

// Phases 13 and 14: the wrap around the play zone, or the bump back with
// its sounds, swell, burst and explosion.
void Wrap(CGameCode& g, const Zone& z)
{
    g.Self(GameVar::riftOffset) = 12;
    g.Self(GameVar::didBump) = 0;
    const double x = X(g), y = Y(g);
    if (Game_Greater(x, z.right + 52))
        Leave(g, {z.left, y, 180, 0, &GameVar::x, z.left - 48, true});
    else if (Game_Less(x, z.left - 52))
        Leave(g, {z.right, y, 0, 180, &GameVar::x, z.right + 48, false});
    else if (Game_Greater(y, z.bottom + 52))
        Leave(g, {x, z.top, 90, 270, &GameVar::y, z.top - 48, false});
    else if (Game_Less(y, z.top - 52))
        Leave(g, {x, z.bottom, 270, 90, &GameVar::y, z.bottom + 48, false});
    if (!g.Call(GameFn::place_meeting, X(g), Y(g), Bullet::kBullet).Truth()) g.Self(GameVar::can_bounce) = 1;
    if (Game_Greater(g.Self(GameVar::didBump), 0.5)) {
        Bullet::BounceSounds(g);
        Bullet::Swell(g);
        Bullet::Burst(g);
        Bullet::Explosion(g);
    }
}

// Phase 15: a bullet whose exact mask covers this one's position clashes
// with it, once while the pair stays overlapped.
void OverlapClash(CGameCode& g)
{
    g.Self(GameVar::oTemp) = g.Call(GameFn::collision_point, X(g), Y(g), Bullet::kBullet, 1, 1);
    const CValue partner(g.Self(GameVar::oTemp));
    if (!IsNoone(partner) && Game_NotEqual(partner, g.Self(GameVar::bounce_pointer)))
        Bullet::Clash(g, partner, true);
}

// One pass of the step over one bullet (self); the bullet whose step runs
// is other.
void Pass(CGameCode& g)
{
    Bookkeeping(g);
    LookAndTrail(g);
    SlowMotion(g);
    BulletAgainstBullet(g);
    ShieldRearm(g);
    Blocks(g);
    LaneTending(g);
    const Zone zone = PlayZone(g);
    Rifts(g, zone);
    Wrap(g, zone);
    OverlapClash(g);
    Squash::SpringBack(g);
    g.Self(GameVar::tail_anim) += 0.2;
    if (Game_Greater(g.Self(GameVar::tail_anim), 7)) g.Self(GameVar::tail_anim) = 0;
}

}  // namespace

// Every bullet's step runs the whole body on every live bullet, so with N
// bullets each goes through it N times a step: its bookkeeping and trail,
// the slow motion, the clashes with bullets and blocks, the lane lines, the
// rifts and the wrap around the play zone, the squash and the tail.
void qvl_Object_obj_bullet_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (CInstance* bullet : g.With(Bullet::kBullet)) {
        (void)bullet;
        Pass(g);
    }
}
