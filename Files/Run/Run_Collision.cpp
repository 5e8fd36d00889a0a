#include "Files/Run/Run_Collision.h"

// Stand-in until the collision pass lands: the collision stage raises no
// collision events and moves nothing.
void HandleCollision() {}
void Collision_Free() {}
