#pragma once
// Releasing what a frame leaves on the value stack.
//
// Stack items carry no type of their own: only the type codes of the code
// that pushed them say whether eight bytes are a number or a counted string,
// and where a 16-byte value or a with-block frame lies.  When a frame ends
// with items still on it (a run stopped by an error, a throw that nothing
// catches, a return from inside an expression) those items are found again
// from the frame's code: the items before every instruction are worked out
// once per buffer, by following the code from its start along every branch,
// and kept with the buffer.
//
// The release is careful rather than complete: an item is released only
// where the items worked out account for every byte between the stack
// pointer and the frame's base.  A handler that stops or throws leaves the
// items it found less those it took (and released) from the top, or the
// items the next instruction finds; every such reading that fits is tried,
// and only what all fitting readings agree on is released.  Code whose items
// cannot be worked out (a branch that joins two different stacks) releases
// nothing.

#include <cstdint>
#include <string>

class VMBuffer;
struct VMExec;
struct VMStackLayouts;

// Releases the items between `sp` and the base of the run's current frame:
// they are what the instruction at byte offset `at` of the current code found
// (less some from the top), or what the one at `next` finds.
void VM_ReleaseFrameItems(VMExec* run, uint8_t* sp, int32_t at, int32_t next);
// The same for a frame whose script call is unfinished: the run's program
// counter is after the call, whose arguments are gone and whose result is not
// pushed yet.
void VM_ReleaseCallerItems(VMExec* run, uint8_t* sp);

// The items before the instruction at byte offset `pc` (or at the end of the
// code), bottom first: 'N' a number or other plain 8-byte item, 'S' a string
// item, 'V' a 16-byte value, 'W' a with-block frame.  False when `pc` is no
// instruction start, is never reached, or its items cannot be worked out.
bool VM_StackLayoutAt(VMBuffer* buffer, int32_t pc, std::string* out);

// Frees what VM_StackLayoutAt keeps with a buffer.
void VM_FreeStackLayouts(VMStackLayouts* layouts);
