#pragma once
// The physics layer as start-up sees it.

// Routes the physics library's assertion failures to the runner's error
// handler (debug mode).
void Physics_InstallAssertHandler();
