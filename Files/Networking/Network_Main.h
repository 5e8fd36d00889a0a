#pragma once
// Sockets as the runner's teardown sees them.

// Destroys every socket and server (end of run).
void Network_CloseAll();
