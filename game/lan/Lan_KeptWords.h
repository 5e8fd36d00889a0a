#pragma once
// The host's words that a joined copy keeps while its pause holds the room.
//
// The pause stops every instance around the arena, and a stopped instance
// takes nothing said to it: a kill, a character's update, a shot or the
// host's confirm of its winner banner ("TALLY") would find no character and
// no controller, and be lost, while the host's match goes on whatever this
// copy's player does.  So while the pause is open or closing the client
// keeps a copy of each such datagram, in the order heard, and applies them
// in that order once the pause is over, or before anything else when a
// word of the host takes the copy out of the room (its next round, the end
// of its match), which wakes the room first.  Under the pause none of it
// shows: the stopped room runs no events and is not drawn.  The words about
// globals (the lobby's states) and the ones that leave the room are applied
// at once, as ever.
//
// Only the last update and the last shot of each player are kept: a later
// update puts the character where the host has it, a later shot removes the
// earlier one's bullet, and an update saying that the player can shoot
// again ends its kept shot, whose bullet the host's character has caught.
// So a copy paused for minutes keeps a few words, not every update of them;
// past `kMax` (a host that floods the copy) further words are dropped.

#include "game/lan/Lan_Protocol.h"
#include "game/menus/PauseMenu.h"

// Applies one of the host's words to this copy, the datagram's position at
// its kind (the client's networking event).
void LanClient_Act(CGameCode& g, CInstance* setup, const Lan::Received& r);

namespace LanKept {

constexpr int32_t kMax = 64;
constexpr int kBufferFixed = 0;
// A player's slot, a u8, follows the kind of each player word; the whole
// update is 10 bytes with its can-shoot flag last, the whole shot 6.
constexpr int32_t kPlayerAt = Lan::kHeaderSize + 1;
constexpr int32_t kUpdateSize = kPlayerAt + 10, kUpdateCanShootAt = kUpdateSize - 1;
constexpr int32_t kShotSize = kPlayerAt + 6;

enum class What { Other, Update, Shot };

// What a kept datagram says of its player; a word cut short says nothing
// (its reader makes nothing of it) and supersedes nothing.
struct Word {
    What what = What::Other;
    double player = -1;
    bool canShoot = false;
};

inline Word Describe(CGameCode& g, CInstance* setup, const CValue& buffer)
{
    Word w;
    const int32_t size = g.Call(GameFn::buffer_get_size, buffer).Int();
    if (size <= Lan::kHeaderSize) return w;
    const CValue kind = g.Call(GameFn::buffer_peek, buffer, Lan::kHeaderSize, Lan::kU8);
    if (Game_Equal(kind, Lan::Of(setup, GameVar::PLAYER_UPDATE)) && size >= kUpdateSize) {
        w.what = What::Update;
        w.canShoot = g.Call(GameFn::buffer_peek, buffer, kUpdateCanShootAt, Lan::kBool).Truth();
    } else if (Game_Equal(kind, Lan::Of(setup, GameVar::BULLET_UPDATE)) && size >= kShotSize) {
        w.what = What::Shot;
    } else {
        return w;
    }
    w.player = g.Call(GameFn::buffer_peek, buffer, kPlayerAt, Lan::kU8).Real();
    return w;
}

inline bool Supersedes(const Word& newer, const Word& older)
{
    if (newer.what == What::Other || older.what == What::Other || newer.player != older.player) return false;
    return newer.what == older.what || (newer.what == What::Update && newer.canShoot);
}

inline bool HasList(const CCell& list) { return list.IsSet() && Game_GreaterEqual(list, 0); }

}  // namespace LanKept

// Whether the host's word of this kind needs what the pause stops: the
// kills, the updates and the shots (the "TALLY" is told apart where it is
// read).
inline bool LanClient_NeedsRoom(CGameCode& g, CInstance* setup, const CValue& buffer)
{
    if (g.Call(GameFn::buffer_get_size, buffer).Int() <= Lan::kHeaderSize) return false;
    const CValue kind = g.Call(GameFn::buffer_peek, buffer, Lan::kHeaderSize, Lan::kU8);
    for (const LinkNameRecord* k : {&GameVar::PLAYER_KILL, &GameVar::PLAYER_UPDATE, &GameVar::BULLET_UPDATE})
        if (Game_Equal(kind, Lan::Of(setup, *k))) return true;
    return false;
}

// Keeps a copy of the datagram in `buffer` (the client is self) after the
// words it supersedes are dropped.
inline void LanClient_Keep(CGameCode& g, const CValue& buffer)
{
    using namespace LanKept;
    CInstance* setup = Lan::First(g, Lan::kNetworkSetup);
    if (!setup) return;
    CCell slot = g.Self(GameVar::kept_words);
    if (!HasList(slot)) slot = g.Call(GameFn::ds_list_create);
    const CValue list = slot;
    const Word word = Describe(g, setup, buffer);
    for (int32_t i = g.Call(GameFn::ds_list_size, list).Int() - 1; i >= 0; --i) {
        const CValue older = g.Call(GameFn::ds_list_find_value, list, i);
        if (!Supersedes(word, Describe(g, setup, older))) continue;
        g.Call(GameFn::buffer_delete, older);
        g.Call(GameFn::ds_list_delete, list, i);
    }
    if (g.Call(GameFn::ds_list_size, list).Int() >= kMax) return;
    const CValue size = g.Call(GameFn::buffer_get_size, buffer);
    const CValue copy = g.Call(GameFn::buffer_create, size, kBufferFixed, 1);
    g.Call(GameFn::buffer_copy, buffer, 0, size, copy, 0);
    g.Call(GameFn::ds_list_add, list, copy);
}

// Forgets the kept words (the client is self): the copy left their room
// without its host, or the client goes.
inline void LanClient_DropKept(CGameCode& g)
{
    CCell slot = g.Self(GameVar::kept_words);
    if (!LanKept::HasList(slot)) return;
    const CValue list = slot;
    slot = -1;
    const int32_t n = g.Call(GameFn::ds_list_size, list).Int();
    for (int32_t i = 0; i < n; ++i) g.Call(GameFn::buffer_delete, g.Call(GameFn::ds_list_find_value, list, i));
    g.Call(GameFn::ds_list_destroy, list);
}

// Applies the kept words in the order heard once the pause holds the room
// no more (the client is self).  The list is taken out before they apply.
inline void LanClient_ApplyKept(CGameCode& g, CInstance* setup)
{
    if (PauseMenu_Holds(g)) return;
    CCell slot = g.Self(GameVar::kept_words);
    if (!LanKept::HasList(slot)) return;
    const CValue list = slot;
    slot = -1;
    const int32_t n = g.Call(GameFn::ds_list_size, list).Int();
    for (int32_t i = 0; i < n; ++i) {
        Lan::Received r;
        r.buffer = g.Call(GameFn::ds_list_find_value, list, i);
        g.Call(GameFn::buffer_seek, r.buffer, Lan::kSeekStart, Lan::kHeaderSize);
        LanClient_Act(g, setup, r);
        g.Call(GameFn::buffer_delete, r.buffer);
    }
    g.Call(GameFn::ds_list_destroy, list);
}
