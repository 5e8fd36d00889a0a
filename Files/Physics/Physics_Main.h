#pragma once
// The physics layer as start-up, the frame step, the instance code and the
// built-in registry see it.

class CInstance;
class CPhysicsWorld;

// Routes the physics layer's failed library checks to Physics_AssertHandler
// (debug mode) and empties the context text.
void Physics_InstallAssertHandler();
// Forgets the handler again (tests; the runner never removes it).
void Physics_RemoveAssertHandler();
// Copies up to 511 characters as the context text, only while the handler is
// installed.
void Physics_SetAssertContext(const char* text);
// Nothing when the condition holds; else the non-fatal error report
// "<expression> <context>".
void Physics_AssertHandler(bool condition, const char* expression);
// A library check found failing before the call: reported through the
// handler when it is installed (else silently refused, as the library would
// go on without a handler).  Always false.
bool Physics_CheckFailed(const char* expression);

// Steps a room's physics world one frame at `frameRate` frames per second;
// `anyOnPath` says whether an instance of the room followed a path when the
// step began.
void PhysicsWorldUpdate(CPhysicsWorld* world, int frameRate, bool anyOnPath);

// Destroys the instance's physics object (its joints' records, its body in
// its world) and clears it; nothing without one.
void Physics_DestroyBinding(CInstance* instance);

// The physics built-ins: the rigid-body ones, then the soft-body particle
// ones (InitPhysicsParticleFunctions).
void InitPhysicsFunctions();
void InitPhysicsParticleFunctions();
