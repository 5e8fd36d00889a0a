#pragma once
// The legacy action library: the action_ built-ins that older games' editor
// actions compile to, each a thin layer over the runner's own operations on
// the calling instance.  One relative flag (g_ActionRelative, set by
// action_set_relative and saved and cleared around every event handler)
// makes the actions that take a position add the instance's position, and
// the actions marked relative add the current value.  The particle actions
// share one particle system with 16 particle-type slots and 16 emitter
// slots.

#include <cstdint>

class CInstance;

// Empties the action particle system and its slots, then registers the 136
// action built-ins in their fixed order.
void InitActionFunctions();

// The compiled-code twin of action_kill_object: unless the instance is
// already being destroyed, its Destroy event runs and it is marked for
// deletion at the end of the step.
void Action_KillObject(CInstance* instance);

// The box action_highscore_show draws the table in, for a room of w x h:
// the centre (each half's integer part) -100 .. +100 both ways.
void Action_HighscoreBox(int32_t roomWidth, int32_t roomHeight, int32_t box[4]);

// The action particle system (-1 none) and the ids its slots hold (-1 empty).
int32_t Action_ParticleSystem();
int32_t Action_ParticleTypeSlot(int32_t slot);
int32_t Action_EmitterSlot(int32_t slot);
