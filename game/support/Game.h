#pragma once
// What every file of the compiled game includes: the support layer
// (Game_Support.h), the link records of the variables and built-in functions
// the code names (GameVar::name, GameFn::name), the indices of the game's
// objects, sprites, sounds, rooms and other resources by name
// (GameObj::obj_char, GameSnd::snd_34, ...), all generated from the game's
// description, and the declarations of every script, so that code calls
// scripts directly: g.Script(qvl_Script_scr_rumble, slot, 0.5, 0.5, 10).

#include "Game_Indices.h"
#include "Game_LinkNames.h"
#include "Game_Scripts.h"
#include "game/support/Game_Support.h"

#define GAME_DECLARE_SCRIPT(index, name) \
    RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
GAME_CODE_ENTRIES_SCRIPTS(GAME_DECLARE_SCRIPT)
#undef GAME_DECLARE_SCRIPT
