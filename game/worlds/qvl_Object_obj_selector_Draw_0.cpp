/*
 * Draws the level cursor and, on the left third of the world map, a panel for the node under it.
 * The entry function checks the world state, draws the cursor twice and builds a `CPanel` from
 * view 0. It draws the dark backdrop, then hands the node to `DrawTexts` followed by `DrawBars` or
 * `DrawLocked`, or else to `DrawPod`. Several self variables (`textCount1`, `textCount2B`,
 * `flavourAlpha`, `barCount1` to `barCount5`, `unlockFade`, `unlockTurn`) are advanced by these
 * draw helpers themselves, so the panel animates once per Draw frame. Of these, this file sets
 * only the unlock sequence's own values back, in `CompleteUnlock`.
 */
#include "game/worlds/Worlds_Nodes.h"

#include <string>

using namespace Worlds;

namespace {

// Passed as the blend colour so sprites keep their own colours, and as the draw colour for the
// texts.
constexpr double kWhite = 16777215;
// Compared with `os_type` so the console events run only on that platform.
constexpr double kConsole = 15;  // os_xboxone

// The panel's frame: its corner (x0, y0), its centre column cx, and the
// view's size and top.
struct CPanel {
    double w, h, vy;
    // `w`, `h` and `vy` come from view 0. `x0` is fixed at 48 and `y0` is two view heights down.
    // `cx` is `x0 + w/6`, the middle of a panel `w/3` wide; Step's hit box for the confirm button
    // uses the same `48 + w/6` and `2h + 450`.
    double x0, y0, cx;
};

// Reports whether `v` equals `kNoone`; an empty target or goal slot holds that value.
bool Noone(const CValue& v) { return Game_Equal(v, kNoone); }

// One bar: segments `spacing` apart from `left`, as many as the smaller of
// its counter and its length; the first segment shows frame 0, the last
// segment and the growing end frame 2, the others frame 1.  The segment at
// a quarter of the counter's growth hops one pixel up.  `sprite` gives the
// sprite of segment i.
template <class SpriteOf>
void DrawBar(CGameCode& g, double left, double y, double spacing, double length, double counter, double alpha,
             SpriteOf sprite)
{
    // Both self values are overwritten by every bar, so after a frame they hold the last bar's
    // numbers; the loop below uses only its locals.
    g.Self(GameVar::caseArgumentShouldBeAConstant) = length - 1;
    g.Self(GameVar::caseArgumentShouldBeAGoddangConstant) = counter - 1;
    // Segments shown are the smaller of counter and length, e.g. length 8 and counter 3 gives 3.
    const double shown = counter < length ? counter : length;
    for (int i = 0; Game_Less(i, shown); ++i) {
        // With counter 3 and length 8, segment 0 gets frame 0, segment 1 frame 1 and segment 2
        // (counter - 1) frame 2. When counter is 1, the `i == 0` test wins and the single segment
        // gets frame 0.
        double index = 1;
        if (i == 0)
            index = 0;
        else if (Game_Equal(i, counter - 1) || Game_Equal(i, length - 1))
            index = 2;
        g.Self(GameVar::index) = index;
        // The hop happens only on frames where counter - 1 is a multiple of 4; e.g. at counter 9,
        // segment 2 is raised one pixel.
        const double hop = Game_Equal(4.0 * i, counter - 1) ? 1 : 0;
        g.Call(GameFn::draw_sprite_ext, sprite(i), index, left + spacing * i, y - hop, 1, 1, 0, kWhite, alpha);
    }
}

// The texts of the world panel: the window picture, the cover of a locked
// pack, the confirm button, the title typed in, the subtitle word by word
// and the flavour line fading in.
void DrawTexts(CGameCode& g, const CPanel& p, int32_t node, bool locked)
{
    // A locked pack swaps its three texts for fixed ones but still draws its own window sprite.
    if (locked) {
        g.Self(GameVar::titleTemp) = "LOCKED";
        g.Self(GameVar::descTemp) = "Complete Previous Worlds to Unlock ";
        g.Self(GameVar::flavourTemp) = "Further and Further, on and on we go...";
    } else {
        g.Self(GameVar::titleTemp) = g.Var(node, GameVar::title);
        g.Self(GameVar::descTemp) = g.Var(node, GameVar::desc);
        g.Self(GameVar::flavourTemp) = g.Var(node, GameVar::flavour);
    }
    g.Self(GameVar::windowTemp) = g.Var(node, GameVar::windowSprite);
    // Captured before `flavourAlpha` grows at the end, so the window, cover and button share this
    // frame's value.
    const CValue fade = g.Self(GameVar::flavourAlpha);
    g.Call(GameFn::draw_sprite_ext, g.Self(GameVar::windowTemp), 0, p.cx, p.y0 + 172, 1, 1, 0, kWhite, fade);
    if (locked)
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_142, 0, p.cx, p.y0 + 172 - g.Var(node, GameVar::lockHeight).Real(),
               1, 1, 0, kWhite, fade);
    const CValue scale = g.Self(GameVar::mouseScale);
    // `mouseScale` is 1.1 while Step's `Mouse` finds the pointer over this button at (`cx`, `y0 +
    // 450`), and 1 otherwise.
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_140, 0, p.cx, p.y0 + 450, scale, scale, 0, kWhite, fade);

    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_set_font, GameFont::fnt_8);
    const CValue title = g.Self(GameVar::titleTemp);
    const double titleLength = g.Call(GameFn::string_length, title).Real();
    const double typed = g.Self(GameVar::textCount1).Real();
    // `string_char_at` counts from 1. Character i sits 18 px right of the one before, and the
    // newest one is drawn 8 px higher until the whole title is typed; with "ABC" and `typed` 2,
    // "A" sits at `y0 + 280` and "B" at `y0 + 272`.
    for (int i = 1; Game_LessEqual(i, typed); ++i) {
        const bool newest = Game_Equal(i, typed) && !Game_Equal(typed, titleLength);
        g.Call(GameFn::draw_text, p.x0 + 24 + 18 * (i - 1), p.y0 + (newest ? 272 : 280),
               g.Call(GameFn::string_char_at, title, i));
    }
    // `choose(0, 1)` makes typing advance on about half the frames at random. The typing sound is
    // started on every frame while the title is incomplete, whether or not the count moved.
    if (Game_Less(typed, titleLength)) {
        g.Self(GameVar::textCount1) += g.Call(GameFn::choose, 0, 1);
        g.Call(GameFn::audio_play_sound, g.Call(GameFn::choose, 53, 54, 55, 56), 18, false);
    }

    g.Call(GameFn::draw_set_font, GameFont::fnt_6);
    const CValue desc = g.Self(GameVar::descTemp);
    const double shown = g.Self(GameVar::textCount2).Real();
    for (int i = 1; Game_LessEqual(i, shown); ++i)
        g.Call(GameFn::draw_text, p.x0 + 24 + 6 * (i - 1), p.y0 + 312, g.Call(GameFn::string_char_at, desc, i));
    // `textCount2B` walks one character per frame, but the shown count jumps to it only when that
    // character is a space. A word therefore appears once the space after it is reached.
    if (Game_Less(g.Self(GameVar::textCount2B), g.Call(GameFn::string_length, desc).Real())) {
        g.Self(GameVar::textCount2B) += 1;
        if (Game_Equal(g.Call(GameFn::string_char_at, desc, g.Self(GameVar::textCount2B)), " "))
            g.Self(GameVar::textCount2) = g.Self(GameVar::textCount2B);
    }

    g.Call(GameFn::draw_set_font, GameFont::fnt_9);
    // The flavour line is drawn with its own fade. That alpha stays set for what is drawn after
    // it, until `DrawBars` restores 1.
    g.Call(GameFn::draw_set_alpha, g.Self(GameVar::flavourAlpha));
    g.Call(GameFn::draw_set_halign, 0);
    // Wraps at `w/3 - 24` pixels with 16 px between lines.
    g.Call(GameFn::draw_text_ext, p.x0 + 24, p.y0 + 352, g.Self(GameVar::flavourTemp), 16, p.w / 3 - 24);
    // At 0.025 per frame the fade from 0 to 1 takes 40 frames.
    if (Game_Less(g.Self(GameVar::flavourAlpha), 1)) g.Self(GameVar::flavourAlpha) += 0.025;
}

// The completion bars of an unlocked pack with their medals, and its
// statistics in local mode.
void DrawBars(CGameCode& g, const CPanel& p, int32_t node)
{
    const bool local = g.Global(GameVar::gUseLocalData).Truth();
    const int32_t pack = g.Var(node, GameVar::packN).Int();
    const double levels = g.Var(node, GameVar::levelCount).Real(), rares = g.Var(node, GameVar::rareCount).Real();
    // The bar is centred on `55 + w/6`, 10 px either side per level to match the 20 px spacing;
    // with 8 levels, `ttx1 = 55 + w/6 - 80`.
    const double ttx1 = 55 + p.w / 6 - 10 * levels, ttx2 = 55 + p.w / 6 + 10 * levels;
    g.Self(GameVar::ttx1) = ttx1;
    g.Self(GameVar::ttx2) = ttx2;
    const int32_t host = g.Global(GameVar::gHostActualID).Int();
    // Keys of the online play map read "host_pack_level". The rare row numbers its levels after
    // the regular ones (`firstLevel = levels`); e.g. host 3, pack 2 and 8 levels gives "3_2_8" for
    // the first rare level.
    const std::string prefix = std::string(g.Call(GameFn::string, host).Text()) + "_" +
                               g.Call(GameFn::string, pack).Text() + "_";
    const CValue plays = g.Global(GameVar::gAccountLevelPlays);

    struct CRow {
        double length;
        const LinkNameRecord* counter;
        const LinkNameRecord* codes;
        double firstLevel;
        double y, medalX;
        const LinkNameRecord *silverCount, *goldCount, *silverShare, *goldShare;
    };
    // The first row's medal sits at `ttx2`, just past its last segment. The second row's medal
    // sits at `ttx1 + 20 * rares` for the same reason.
    const CRow rows[2] = {
        {levels, &GameVar::barCount1, &GameVar::LvlCOMP1, 0, p.y0 + 560, ttx2, &GameVar::completion1A,
         &GameVar::completion1B, &GameVar::a_world_silver_percent, &GameVar::a_world_gold_percent},
        {rares, &GameVar::barCount2, &GameVar::LvlCOMP2, levels, p.y0 + 584, ttx1 + 20 * rares,
         &GameVar::completion2A, &GameVar::completion2B, &GameVar::a_world_rare_silver_percent,
         &GameVar::a_world_rare_gold_percent},
    };
    for (const CRow& row : rows) {
        DrawBar(g, ttx1, row.y, 20, row.length, g.Self(*row.counter).Real(), 1, [&](int i) {
            double sprite = GameSpr::spr_227;
            if (local) {
                // Local mode reads a string code from the row's table at [pack][i]; online mode
                // counts plays from the map.
                const RValue& code = g.Global(*row.codes).Read(pack, i);
                if (Game_Equal(code, "0"))
                    sprite = GameSpr::spr_227;
                else if (Game_Equal(code, "9"))
                    sprite = GameSpr::spr_225;
                else
                    sprite = GameSpr::spr_224;
            } else {
                // A level without an entry was never played.
                const std::string key = prefix + g.Call(GameFn::string, row.firstLevel + i).Text();
                if (g.Call(GameFn::ds_map_exists, plays, key.c_str()).Truth()) {
                    const double n = g.Call(GameFn::ds_map_find_value, plays, key.c_str()).Real();
                    // Both checks run in order, so 9 or more plays ends on `spr_225` and 1 to 8
                    // plays on `spr_224`.
                    if (Game_Greater(n, 0)) sprite = GameSpr::spr_224;
                    if (Game_GreaterEqual(n, 9)) sprite = GameSpr::spr_225;
                }
            }
            // Written per segment, so after the bar only the last segment's sprite remains.
            g.Self(GameVar::tempSprite) = sprite;
            return sprite;
        });
        // Grows one segment per frame until the bar reaches its length.
        if (Game_Less(g.Self(*row.counter), row.length)) g.Self(*row.counter) += 1;
        double medal = 0;
        if (local) {
            // Gold is checked after silver and overrides it. The medal number is the frame of
            // `spr_232` drawn, with 0 when neither count equals the row's length.
            if (Game_Equal(g.Self(*row.silverCount), row.length)) medal = 1;
            if (Game_Equal(g.Self(*row.goldCount), row.length)) medal = 2;
        } else {
            // Online, a share of at least 0.99 in the host's [host][pack] entry earns the medal.
            if (Game_GreaterEqual(g.Global(*row.silverShare).Read(host, pack), 0.99)) medal = 1;
            if (Game_GreaterEqual(g.Global(*row.goldShare).Read(host, pack), 0.99)) medal = 2;
        }
        g.Self(GameVar::tempIndex) = medal;
        g.Call(GameFn::draw_sprite, GameSpr::spr_232, medal, row.medalX, row.y);
    }
    if (local) {
        g.Call(GameFn::draw_set_font, GameFont::fnt_9);
        g.Call(GameFn::draw_set_colour, kWhite);
        g.Call(GameFn::draw_set_halign, 0);
        const std::string played = std::string("Times Played: ") + g.Call(GameFn::string, g.Var(node, GameVar::stat1)).Text();
        const std::string kills =
            std::string("Total Eliminations: ") + g.Call(GameFn::string, g.Var(node, GameVar::stat2)).Text();
        g.Call(GameFn::draw_text, p.x0 + 24, p.y0 + 624, played.c_str());
        g.Call(GameFn::draw_text, p.x0 + 24, p.y0 + 648, kills.c_str());
    }
    // Undoes the flavour fade that `DrawTexts` left set.
    g.Call(GameFn::draw_set_alpha, 1);
}

// One goal row of a locked pack: the goal world's name, its levels, the
// levels the goal asks for, those completed, the goal marker and the count.
void DrawGoalRow(CGameCode& g, const CPanel& p, int32_t node, int k, const RValue& goalObject)
{
    const int32_t goal = Game_Target(goalObject);
    const double share = RValue_ToReal(&g.Var(node, GameVar::goalPercent).Read(k));
    // Rows are 56 px apart and move down with `lockHeight`, so they fall with the padlock.
    const double y = p.y0 + 608 + 56 * k + g.Var(node, GameVar::lockHeight).Real();
    const double levels = g.Var(goal, GameVar::levelCount).Real();
    // 8 px either side per level matches the 16 px spacing of the goal bars.
    const double ttx1 = 55 + p.w / 6 - 8 * levels, ttx2 = 55 + p.w / 6 + 8 * levels;
    g.Self(GameVar::ttx1) = ttx1;
    g.Self(GameVar::ttx2) = ttx2;
    g.Call(GameFn::draw_sprite, GameSpr::spr_213, 1, ttx1 - 8, y - 4);
    g.Call(GameFn::draw_set_font, GameFont::fnt_11);
    g.Call(GameFn::draw_set_colour, kWhite);
    const bool goalLocked = Game_Equal(g.BuiltinOf(goal, GameVar::sprite_index).Real(), kLockedSprite);
    const CValue name = goalLocked ? CValue("?????") : g.Call(GameFn::string, g.Var(goal, GameVar::title));
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_text, ttx1, y - 20, name);

    // Levels the goal asks for, rounded up, e.g. share 0.5 of 7 levels gives `ceil(3.5) = 4`.
    const CValue asked = g.Call(GameFn::ceil, share * levels);
    if (g.Global(GameVar::gUseLocalData).Truth()) {
        // Local mode takes the goal world's own completed count. Online mode scales its silver
        // share by its level count, e.g. 0.43 × 7 = 3.01, which rounds to 3.
        g.Self(GameVar::silverLevels) = g.Var(goal, GameVar::completion1A);
    } else {
        const int32_t host = g.Global(GameVar::gHostActualID).Int();
        const int32_t goalPack = g.Var(goal, GameVar::packN).Int();
        g.Self(GameVar::silverLevels) = g.Call(
            GameFn::round, RValue_ToReal(&g.Global(GameVar::a_world_silver_percent).Read(host, goalPack)) * levels);
    }
    const CValue silver = g.Self(GameVar::silverLevels);
    struct CGoalBar {
        double length;
        const LinkNameRecord* counter;
        double sprite, alpha;
    };
    // The three bars overlap at the same y: all levels at alpha 0.6, then the asked levels, then
    // the silver levels drawn last on top. Their counters stop at 24 in `DrawLocked`, and
    // `DrawBar` caps each bar at its own length.
    const CGoalBar bars[3] = {{levels, &GameVar::barCount3, GameSpr::spr_227, 0.6},
                              {asked.Real(), &GameVar::barCount4, GameSpr::spr_227, 1},
                              {silver.Real(), &GameVar::barCount5, GameSpr::spr_226, 1}};
    for (const CGoalBar& bar : bars)
        DrawBar(g, ttx1, y, 16, bar.length, g.Self(*bar.counter).Real(), bar.alpha, [&](int) { return bar.sprite; });
    // The marker sits at the exact share, e.g. 3.5 levels × 16 = 56 px from `ttx1`, so it can fall
    // between segments.
    g.Call(GameFn::draw_sprite, GameSpr::spr_228, 0, ttx1 + share * levels * 16 - 4, y - 4);
    g.Call(GameFn::draw_set_halign, 2);
    // Reads as "silver / asked": a right-aligned count, a centred slash and a left-aligned count.
    g.Call(GameFn::draw_text, ttx2 - 42, y, g.Call(GameFn::string, silver));
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_text, ttx2 - 36, y, "/");
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_text, ttx2 - 30, y, g.Call(GameFn::string, asked));
}

// The last frame of an unlock: the node shows its own sprite and stops
// wiggling, a second key falls, the unlock is recorded (with its
// achievement or console event) and the sequence is ready for the next one.
void CompleteUnlock(CGameCode& g, const CPanel& p, int32_t node, int32_t pack, double padlockY)
{
    // Restoring the node's own sprite takes it out of `kLockedSprite`, so from the next frame the
    // entry function draws it through `DrawBars`.
    g.SetBuiltinOf(node, GameVar::sprite_index, g.Var(node, GameVar::mySprite));
    g.Call(GameFn::instance_create, p.cx, padlockY, kKeyFall);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_59, 20, false);
    if (g.Global(GameVar::gUseLocalData).Truth()) {
        // Writing "1" to both tables makes "can unlock" equal "is unlocked", which stops
        // `DrawLocked` calling `UnlockFrame`.
        g.Global(GameVar::localCanUnlock).Write(pack) = "1";
        g.Global(GameVar::localIsUnlocked).Write(pack) = "1";
        if (g.Global(GameVar::gSteamAPI).Truth()) {
            const std::string name = std::string("unlock_level_") + g.Call(GameFn::string, pack).Text();
            g.Call(GameFn::steam_set_achievement, name.c_str());
        }
    } else {
        g.Global(GameVar::hostUnlocked).Write(pack) = 1;
        if (Game_Equal(g.Builtin(GameVar::os_type).Real(), kConsole)) {
            const CValue none = g.Builtin(GameVar::pointer_null);
            for (int i = 0; i < 4; ++i) {
                const CValue account = g.Global(GameVar::a_player_accounts).Read(i);
                // Skips slots whose type is not 0, with a null account or a guest account, or that
                // may not unlock this pack.
                if (!Game_Equal(g.Global(GameVar::a_player_types).Read(i), 0) || Game_Equal(account, none) ||
                    g.Call(GameFn::xboxone_user_is_guest, account).Truth() ||
                    !Game_Truth(g.Global(GameVar::a_can_unlock).Read(i, pack)))
                    continue;
                g.Call(GameFn::xboxone_fire_event, "WorldUnlock", g.Call(GameFn::xboxone_user_id_for_user, account),
                       g.Global(GameVar::gSessionGUID), pack);
            }
        }
    }
    // Sets the node's alarm 0 to -1, which in the engine switches that alarm off.
    g.SetBuiltinOf(node, GameVar::alarm, -1, 0);
    g.SetBuiltinOf(node, GameVar::image_angle, 0);
    // Resets the key, fade and turn so the next unlock sequence starts from the beginning.
    g.Self(GameVar::canKey) = 1;
    g.Self(GameVar::unlockFade) = 0;
    g.Self(GameVar::unlockTurn) = -45;
}

// One frame of the unlock: the key fades in and turns, then the padlock
// falls, the first key drops, and once the padlock has left the view (or
// has all but reached its 1000 pixels, so that a tall view unlocks too) the
// unlock completes.
void UnlockFrame(CGameCode& g, const CPanel& p, int32_t node, int32_t pack)
{
    // Keeps the turning sound going until the first key has dropped.
    if (g.Self(GameVar::canKey).Int() > 0 && !g.Call(GameFn::audio_is_playing, GameSnd::snd_58).Truth())
        g.Call(GameFn::audio_play_sound, GameSnd::snd_58, 20, false);
    if (Game_Less(g.Self(GameVar::unlockFade), 1)) g.Self(GameVar::unlockFade) += 0.025;
    // From -45, 2 per frame reaches 135 after 90 frames. The turn takes only odd values, so 91 and
    // 93 are the two frames of the 1.1 pulse.
    if (Game_Less(g.Self(GameVar::unlockTurn), 135)) {
        g.Self(GameVar::unlockTurn) += 2;
        const double turn = g.Self(GameVar::unlockTurn).Real();
        g.Self(GameVar::unlockScale) = Game_Greater(turn, 90) && Game_Less(turn, 94) ? 1.1 : 1;
    } else {
        // Each frame closes 3 percent of the gap to 1000, so the padlock never reaches it exactly.
        // From 0 the gap falls below 1 after about 227 frames, which is why completion also
        // accepts more than 999.
        g.SetVar(node, GameVar::lockHeight, g.Call(GameFn::lerp, g.Var(node, GameVar::lockHeight), 1000, 0.03));
        if (g.Self(GameVar::canKey).Truth()) {
            // Dropped once, at the padlock's current height; clearing `canKey` also stops the
            // sound at the top restarting.
            g.Call(GameFn::instance_create, p.cx, p.y0 + 450 + g.Var(node, GameVar::lockHeight).Real(), kKeyFall);
            g.Self(GameVar::canKey) = 0;
        }
    }
    const double lockHeight = g.Var(node, GameVar::lockHeight).Real();
    const double padlockY = p.y0 + 450 + lockHeight;
    const CValue scale = g.Self(GameVar::unlockScale);
    // The key drawing stops turning at 90 while the counter runs on to 135, a pause of about 22
    // frames before the padlock drops.
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_229, 0, p.cx, padlockY, scale, scale,
           g.Call(GameFn::min, 90, g.Self(GameVar::unlockTurn)), kWhite, g.Self(GameVar::unlockFade));
    // `vy + h` is the bottom of the view in room coordinates; the unlock completes in the same
    // frame this is passed.
    if (Game_Greater(padlockY, p.vy + p.h) || Game_Greater(lockHeight, 999))
        CompleteUnlock(g, p, node, pack, padlockY);
}

// A locked pack: the padlock, a row per unlock goal (falling with the
// padlock), and the unlock sequence while the pack may be unlocked but is
// not and the view rests.
void DrawLocked(CGameCode& g, const CPanel& p, int32_t node)
{
    g.Call(GameFn::draw_sprite, GameSpr::spr_212, 0, p.cx, p.y0 + 450 + g.Var(node, GameVar::lockHeight).Real());
    const CValue goals = g.Var(node, GameVar::goalTarget);
    // Up to 10 goal slots; empty ones hold `kNoone` and draw nothing.
    for (int k = 0; k < 10; ++k)
        if (!Game_Equal(goals.Read(k), kNoone)) DrawGoalRow(g, p, node, k, goals.Read(k));
    // The three goal counters are shared by every row, so all rows grow together, one segment per
    // frame.
    for (const LinkNameRecord* counter : {&GameVar::barCount3, &GameVar::barCount4, &GameVar::barCount5})
        if (Game_Less(g.Self(*counter), 24)) g.Self(*counter) += 1;

    const int32_t pack = g.Var(node, GameVar::packN).Int();
    if (g.Global(GameVar::gUseLocalData).Truth()) {
        // Local tables hold strings and the online ones numbers. The sequence runs only while the
        // two values differ, e.g. "1" against "0", and only while the moon view is still.
        g.Self(GameVar::canUnlockLevel) = g.Global(GameVar::localCanUnlock).Read(pack);
        g.Self(GameVar::isUnlocked) = g.Global(GameVar::localIsUnlocked).Read(pack);
    } else {
        g.Self(GameVar::canUnlockLevel) = g.Global(GameVar::a_can_unlock).Read(g.Global(GameVar::gHostActualID).Int(), pack);
        g.Self(GameVar::isUnlocked) = g.Global(GameVar::hostUnlocked).Read(pack);
    }
    if (Game_NotEqual(g.Self(GameVar::canUnlockLevel), g.Self(GameVar::isUnlocked)) &&
        !g.Var(kMoon, GameVar::isMoving).Truth())
        UnlockFrame(g, p, node, pack);
}

// The panel of a character pod: its tinted backdrop, the character behind
// two airlock doors that draw back as the pod opens, the door edges, the
// frame and the two texts sliding in.
void DrawPod(CGameCode& g, const CPanel& p, int32_t pod)
{
    // Texture of frame 1 of `spr_223`, used on the door quads below.
    g.Self(GameVar::tex1) = g.Call(GameFn::sprite_get_texture, GameSpr::spr_223, 1);
    const double xx = p.x0 + p.w / 6, yy = p.vy + p.h / 2;
    g.Self(GameVar::xx) = xx;
    g.Self(GameVar::yy) = yy;
    // `s` shifts the doors, edges and frame sideways; `a` is how far the airlock doors have drawn
    // apart.
    const double s = g.Var(pod, GameVar::shakeOffset).Real(), a = g.Var(pod, GameVar::airlock_y).Real();
    const int32_t giftId = g.Var(pod, GameVar::giftId).Int();
    const CValue colour = g.Global(GameVar::charColourMap).Read(giftId);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_214, 0, xx - 96, g.Builtin(GameVar::y).Real() - 272, 8, 8, 0, colour,
           1);
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(giftId), 0, xx, yy + 8, 8, 8, 0, kWhite, 1);

    // The door texture's v range shrinks as the doors open: `a = 0` gives 1 (the whole texture),
    // 112 gives 0.5 and 224 gives 0.
    const double cut = 1 - a / 224;
    // The upper door spans `yy - 272` to `yy - 16 - a` and the lower one `yy + 240` to `yy - 16 +
    // a`. The lower door's u and v run the other way round, so it shows the upper door's texture
    // turned half a turn.
    const double doors[2][4][4] = {
        {{xx - 96 + s, yy - 272, 1, 0}, {xx + 96 + s, yy - 272, 0, 0}, {xx - 96 + s, yy - 16 - a, 1, cut},
         {xx + 96 + s, yy - 16 - a, 0, cut}},
        {{xx - 96 + s, yy + 240, 0, 0}, {xx + 96 + s, yy + 240, 1, 0}, {xx - 96 + s, yy - 16 + a, 0, cut},
         {xx + 96 + s, yy - 16 + a, 1, cut}},
    };
    for (const auto& door : doors) {
        g.Call(GameFn::draw_primitive_begin_texture, 5, g.Self(GameVar::tex1));
        for (const auto& v : door) g.Call(GameFn::draw_vertex_texture, v[0], v[1], v[2], v[3]);
        g.Call(GameFn::draw_primitive_end);
    }
    // The door edges follow their doors' open gap `a`.
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_211, 0, xx - 96 + s, yy + a, 1, 1, 0, kWhite, 1);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_210, 0, xx - 96 + s, yy - a, 1, 1, 0, kWhite, 1);
    g.Call(GameFn::draw_sprite, GameSpr::spr_208, 0, xx + s, yy - 272);

    g.Call(GameFn::draw_set_font, GameFont::fnt_2);
    const double textHeight = g.Var(pod, GameVar::textHeight).Real();
    // Both lines are offset by the pod's `textHeight`, which is what slides them into place.
    g.Script(qvl_Script_scr_textoutline, xx, yy - 311 + textHeight, 1, 1, "UNLOCKED", 2, 200, 200, 200);
    g.Script(qvl_Script_scr_textoutline, xx, yy - 281 + textHeight, 1, 1, g.Call(GameFn::string, g.Var(pod, GameVar::title)),
             2, g.Call(GameFn::colour_get_red, colour), g.Call(GameFn::colour_get_green, colour),
             g.Call(GameFn::colour_get_blue, colour));
}

}  // namespace

// The level cursor and, on the left third of the world map, the panel of
// the node under it: a pack's window, texts and completion bars (or, for a
// locked pack, its padlock, unlock goals and the unlock sequence), or a
// pod's window.  Nothing at all off the world map, except while the camera
// travels to the lobby.
void qvl_Object_obj_selector_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const bool select = Worlds_StateIs("SELECT");
    // Draws only in the SELECT state, or in LOBBY while a level transition is under way.
    if (!select && !(g.Global(GameVar::LEVEL_TRANSITION_STATE).Int() > 0 && Worlds_StateIs("LOBBY"))) return;

    g.Call(GameFn::draw_self);
    // A second copy of the cursor, 1.1 times larger, turned a further 45 degrees and at alpha 0.8.
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), g.Builtin(GameVar::image_index),
           g.Builtin(GameVar::x), g.Builtin(GameVar::y), 1.1, 1.1, g.Builtin(GameVar::image_angle).Real() + 45,
           g.Builtin(GameVar::image_blend), 0.8);

    CPanel p;
    p.w = g.Builtin(GameVar::view_wview, 0).Real();
    p.h = g.Builtin(GameVar::view_hview, 0).Real();
    p.vy = g.Builtin(GameVar::view_yview, 0).Real();
    p.x0 = 48;
    // The panel lives two view heights down in room coordinates; every offset in the helpers is
    // measured from here.
    p.y0 = 2 * p.h;
    p.cx = p.x0 + p.w / 6;
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_set_alpha, 0.8);
    // A black box, `w/3` wide and one view high, at alpha 0.8.
    g.Call(GameFn::draw_rectangle, p.x0, p.y0, p.x0 + p.w / 3, p.y0 + p.h, false);
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, 1);

    const CValue target = g.Self(GameVar::target);
    // With no node under the cursor, only the backdrop is drawn.
    if (Noone(target)) return;
    const int32_t node = Game_Target(target);
    const bool gift = g.Var(node, GameVar::isGift).Truth();
    // The pack panel needs a still moon view, a node without its own target, a non-pod node and
    // the SELECT state. Pods are drawn whenever the node is one, even while the moon view moves.
    if (!g.Var(kMoon, GameVar::isMoving).Truth() && Noone(g.Var(node, GameVar::target)) && !gift && select) {
        const bool locked = Game_Equal(g.BuiltinOf(node, GameVar::sprite_index).Real(), kLockedSprite);
        DrawTexts(g, p, node, locked);
        // Pack 0 shows only its texts, with no bars, lock or goals.
        if (Game_Equal(g.Var(node, GameVar::packN), 0)) return;
        if (locked)
            DrawLocked(g, p, node);
        else
            DrawBars(g, p, node);
        return;
    }
    if (gift) DrawPod(g, p, node);
}
