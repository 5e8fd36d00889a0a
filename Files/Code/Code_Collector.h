#pragma once
// The collector of script objects: frees every script object that no root
// reaches any more.  It runs at the start of every step and when a game
// ends; outside the script object model it does nothing.
//
// Roots, marked in this order: the global object (which reaches the script
// object model's built-in graph); while a room is current,
// the instances of its active list and of its deactivated list, the layer
// system's script instance and the camera system's (when they exist), and the
// values of every ds_map, ds_list, ds_stack, ds_queue, ds_grid and
// ds_priority.  Without a current room only the global object is a root.
// Values on the stack of a running bytecode run are not roots: a collection
// is not started while a run is active.

class QKObjectBase;

// With null: one collection; false.  With an object: marks only, frees
// nothing, and answers whether that object was left unmarked.
bool VM_GarbageCollect(QKObjectBase* object = nullptr);
