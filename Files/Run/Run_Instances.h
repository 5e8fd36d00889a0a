#pragma once
// Per-step bookkeeping of the instances around the event passes: the queued
// changes of object, depth and activation applied between stages
// (UpdateActiveLists, declared with the queues in
// Files/Object/Instance_Class.h), the image advance with its Animation End
// event, and the movement stage.

class CInstance;
class CRoom;

// The depth changes alone: every queued instance that is not deactivated
// leaves the active list, then each goes back in queue order after the last
// listed instance whose listed depth is at most its own (so after those that
// already had that depth).  Deactivated instances are dropped from the queue
// unmoved; activation settles their place.
void ApplyDepthChanges();

// Empties the object-change and depth-change queues (core initialisation).
void ActiveLists_Reset();

// Moves the instance's animation on by one step: by its image speed (layer
// mode: scaled by its sprite's playback speed, per step or per second).  An
// index that runs past the last image (or below 0) wraps by the image count
// once and raises Animation End (other event 7).  An instance without images
// raises it every step while its index is 0 or more.
void AdvanceImageIndex(CInstance* instance);

// The start of the step for every instance of the room's active list, in
// the list's order: its previous position and path position take the
// current ones, then its image advances (AdvanceImageIndex).  Answers
// whether any instance visited runs a timeline or follows a path (read after
// its image advanced).
void HandlePreviousAndImages(CRoom* room, bool* anyTimeline, bool* anyPath);

// The movement stage.  With a physics world in the current room that world
// steps and true is answered (the collision stage is then skipped).
// Otherwise every instance of the active list (marked ones too) applies
// friction and gravity, follows its path (End of Path, other event 8, for
// instances that existed when the stage began) and moves by hspeed and
// vspeed; false.
bool HandleInstanceMovement(bool anyInstanceOnPath);
