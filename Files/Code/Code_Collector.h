#pragma once
// The collector of script objects: frees every script object that no root
// reaches any more.  It runs at the start of every step and when a game ends;
// outside the script object model it does nothing.
//
// Stand-in until the collector lands: this runner's game never switches the
// script object model on, so there is nothing to collect yet.

void VM_GarbageCollect();
