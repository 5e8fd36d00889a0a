#pragma once
// The Steam layer as the runner's teardown sees it.

void Steam_Shutdown();

// Stand-in until the Steam layer exists: the per-step callback pump and the
// pending statistics store have nothing to do.
void Steam_Update();
