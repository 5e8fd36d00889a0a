#pragma once
// Sockets as the runner's teardown sees them.

// Destroys every socket and server (end of run).
void Network_CloseAll();

// Stand-in until networking exists: the per-step poll of the socket table
// (which raises the network events) has no sockets to poll.
void Network_Update();
