#pragma once
// The physics layer as start-up sees it.

// Routes the physics library's assertion failures to the runner's error
// handler (debug mode).
void Physics_InstallAssertHandler();

// Steps a room's physics world one frame at `frameRate` frames per second;
// `anyOnPath` says whether an instance of the room follows a path.
// Stand-in until the physics layer exists: no room has a world (CRoom's
// m_pPhysicsWorld stays null), so this is never reached.
void PhysicsWorldUpdate(void* world, int frameRate, bool anyOnPath);
