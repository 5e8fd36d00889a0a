#pragma once
// The instance, collision, position and activation built-ins, and the twins
// that compiled game code calls without building argument values.
//
// Targets (obj): -1 self, -2 other, -3 all, -4 noone, 0..99999 an object
// index (its instances and its descendants'), above 99999 an instance id.
// Only live instances (neither marked nor deactivated) are answered.  An
// instance result is the instance's id as a real, or -4 (noone); the
// creating built-ins give -1 on failure.  With the script object model on,
// instance_find and the three creating built-ins give the instance itself as
// an object value (a null object when there is none).
//
// Deactivation and activation take effect on the instance at once (it is no
// longer live, or live again) and move it between the room's lists when the
// step next applies its queued changes.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// --- Twins for compiled game code ------------------------------------------------------------

// instance_create: a new instance of the object with its Create event run;
// its id, or -1 for an unknown object.
int32_t Instance_Create(float x, float y, int32_t objectIndex);
// instance_destroy with the arguments converted without reader messages.
void Instance_Destroy(CInstance* self, CInstance* other, int argc, RValue* args);
// instance_number.
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target);
// instance_exists: a live instance of the target exists (an object also
// counts instances activated since the lists were last updated).
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// position_meeting: an instance of the target covers the point (precise).
bool Position_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target);

// --- Registration ------------------------------------------------------------------------------

// Registers the 30 built-ins in their fixed order (29 in layer mode, where
// instance_create does not exist).  Part of InitGameFunctions.
void Function_Instance_Register(bool layerMode);
