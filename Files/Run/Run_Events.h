#pragma once
// The event passes of a step.  A pass raises one kind of event on the
// instances that should receive it, object by object through the per-event
// object lists (ascending object index) and, within an object, through its
// instance list in order of addition.
//
// Two rules keep passes predictable while event code creates, destroys and
// changes instances:
// - Pass stamp: a pass reads the run-wide counter g_PassStamp as its stamp P
//   and raises the counter; it raises events only on instances whose
//   creation stamp is at most P, so an instance created during the pass waits
//   for the next one.
// - Live instances only: marked (destroyed) and deactivated instances are
//   skipped.  Destruction only marks, and list changes are queued until the
//   stage ends, so the lists a pass walks are never restructured under it.

// Step events: kind 1 Begin Step, 0 Step, 2 End Step (event type 3).
void HandleStep(int kind);
// Timeline moments of every instance whose timeline runs, in depth order.
void HandleTimelines();
// Alarms 0..11 count down (only for objects with that alarm's handler); an
// alarm reaching 0 fires; one set to 0 goes to -1 without firing.
void HandleAlarm();
// Keyboard (5), key press (9) and key release (10) events from the current
// key flags; subtypes 1 (any key) and 0 (no key) after the single keys.
void HandleKeyboard();
// Mouse events (6) at device 0's room position; only while the window is
// visible.
void HandleMouse();
// Outside room (7, 0, once per exit), intersect boundary (7, 1), outside
// view i (7, 40 + i) and boundary view i (7, 50 + i).
void HandleOther();
// The asynchronous-result pump: queued script calls, then every active
// request on the list (per-step callbacks, complete results raised as their
// asynchronous event with async_load set, receiving HTTP progress).
void ProcessAsyncEvents();
// Raises other event `subtype` (60..75, except 65, 66 and 68) on the listed
// live instances, not held back by a pending room change.
void PerformAsyncEvent(int subtype);
// Raises (type, subtype) on the listed live instances with a pass stamp of
// its own, self and other both the instance: through the room-change filter
// of PerformEventForInstance, or with `async` without it
// (PerformEventAsync).  The network layer raises its events this way.
void PerformListedEvent(int type, int subtype, bool async);
