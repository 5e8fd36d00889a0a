#include "Files/Networking/Network_Main.h"

// Stand-in until networking exists: there are no sockets.
void Network_CloseAll() {}
void Network_Update() {}
