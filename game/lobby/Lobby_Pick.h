#pragma once
// The character pick of a join slot (self): the browse loop over the
// characters the slot may use, the Gary and insta_gator awards, the lock-in
// check, and on the console the binding of the gamepad's account, whose
// statistics decide which characters the slot may use.

#include "game/support/Game.h"

// The console platform's branches of the pick (os_type 15).
bool Lobby_OnConsole(const CGameCode& g);
// Steps the slot's character in `direction` (-1 or +1) until it stops on one
// the slot may use, wrapping at charSpriteMapMax; a hidden Gary is skipped.
void Lobby_Browse(CGameCode& g, double direction);
// Once a slot's life: a local player showing Gary finds him.
void Lobby_FoundGary(CGameCode& g);
// A confirm while browsing: true when no other locked slot holds the
// character; otherwise the refusal sound plays.
bool Lobby_LockAllowed(CGameCode& g);
// Inside the lock: character 0 locked while the lobby's `insta` runs.
void Lobby_InstaGator(CGameCode& g);
// The console: the account of the pad that opened the slot becomes the
// slot's, unless another slot holds it already.
void Lobby_BindAccount(CGameCode& g, const CValue& pad);
// Each step of a joined slot on a gamepad: true when the slot's account is no
// longer the pad's (never while the account is held elsewhere).
bool Lobby_AccountLost(CGameCode& g, const CValue& pad);
// While the pad's account is held by another slot: binds it once it is free.
void Lobby_RecheckDupe(CGameCode& g, const CValue& pad);
