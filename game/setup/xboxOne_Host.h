#pragma once
// The host guard of the console account object's matchmaking operations.

#include "game/support/Game.h"

// True when there is a host and it is signed in.  A host whose signed-in
// answer is exactly 0 is dropped (gHostAccount becomes pointer_null); any
// other answer, the console layer's -1 included, counts as signed in.
inline bool XboxOne_HostReady(CGameCode& g)
{
    const CValue none = g.Builtin(GameVar::pointer_null);
    if (Game_Equal(g.Global(GameVar::gHostAccount), none)) return false;
    if (Game_Equal(g.Call(GameFn::xboxone_user_is_signed_in, g.Global(GameVar::gHostAccount)), 0)) {
        g.Global(GameVar::gHostAccount) = none;
        return false;
    }
    return true;
}
