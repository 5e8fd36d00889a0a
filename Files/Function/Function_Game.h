#pragma once
// The room and game built-ins (room changes, end, restart, save and load,
// sleep), the point and shape tests, and the registrar of the whole game
// group: the motion built-ins (Function_Motion.h), the instance and
// collision built-ins (Function_Instance.h) and these.
//
// Room and game requests only record the pending room; the change happens
// when the current step ends.

// Registers the game group's 94 built-ins (93 in layer mode, which has no
// instance_create) in their fixed order.  Runs after the game data header
// has set layer mode.
void InitGameFunctions();

// --- Twins for compiled game code and the runtime --------------------------------------------

// room_goto_next: the room after the current one at the end of the step; at
// the last room the fatal "Moving to next room after the last room." and the
// run stops (pending room ROOM_CHANGE_STOP_RUN).
void Room_GotoNext();
// game_end: the game ends at the end of the current step (pending room
// ROOM_CHANGE_END_GAME), as after a fatal error in a game another game launched.
void Game_End();

// --- Shape tests --------------------------------------------------------------------------------

// 1 when x1 <= px <= x2 and y1 <= py <= y2 (the corners as given, not
// reordered), else 0.
int PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
// By barycentric coordinates: the edges through the first vertex count as
// inside, the edge from the second to the third as outside; a degenerate
// triangle answers 0.
int PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
int PointInCircle(float px, float py, float cx, float cy, float radius);
// 1 when the source lies wholly inside the destination, 2 when the two
// overlap (touching counts), 0 otherwise; both normalised first.
int RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
// By the source's corners: 1 all inside the triangle, 2 some, 0 none.
int RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, float x3,
                        float y3);
// 0 when the rectangle and the circle do not meet, 1 when every corner lies
// in the circle, else 2.
int RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius);
