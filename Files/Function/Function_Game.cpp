/*
 * Implements the room and game built-ins as thin adapters from the script calling convention
 * (result, self, other, argc, argv) to runtime commands, and the point and shape tests they wrap.
 * Each wrapper reads its arguments through a fixed-size GameArgs view and converts them with the
 * Argument_Get helpers. Where there is an answer, it is written into result as a real.
 * InitGameFunctions registers the motion and instance groups first, then these built-ins, each
 * with its script name and declared argument count.
 */
#include "Files/Function/Function_Game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Motion.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Save.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"

// --- Twins -------------------------------------------------------------------------------------------

void Room_GotoNext() { Command_RoomGotoNext(); }

// Shared by the game_end built-in and by compiled code, so both end the game through the same
// command.
void Game_End() { Command_EndGame(); }

// --- Shape tests --------------------------------------------------------------------------------

int PointInRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    // Every edge is inclusive: (10,0) against (0,0)-(10,10) answers 1. With x1 > x2 or y1 > y2 no
    // point satisfies both bounds, so the answer is 0.
    return x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0;
}

int PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Edge vectors from the first vertex: a runs to the third vertex, b to the second, and q to
    // the tested point.
    float ax = x3 - x1, ay = y3 - y1;
    float bx = x2 - x1, by = y2 - y1;
    float qx = px - x1, qy = py - y1;
    // Dot products for solving q = u*a + v*b through the 2x2 normal equations.
    float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    float ap = ax * qx + ay * qy, bp = bx * qx + by * qy;
    // This Gram determinant is zero when a and b are parallel or one of them has zero length.
    float denominator = aa * bb - ab * ab;
    // A degenerate triangle (a point or a segment) contains nothing.
    if (denominator == 0.0f) return 0;
    float k = 1.0f / denominator;
    // With vertices (0,0), (10,0), (0,10) and the point (2,3): a=(0,10), b=(10,0), aa=bb=100,
    // ab=0, ap=30, bp=20 and the denominator is 10000. That gives u=0.3 along a and v=0.2 along b.
    float u = (bb * ap - ab * bp) * k;
    float v = (aa * bp - ab * ap) * k;
    // The point (2,3) gives u+v=0.5 and answers 1. The point (5,5) lies on the far edge, so u+v is
    // exactly 1 and the strict test answers 0.
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f ? 1 : 0;
}

int PointInCircle(float px, float py, float cx, float cy, float radius)
{
    float dx = px - cx, dy = py - cy;
    // The boundary counts: (3,4) against centre (0,0) and radius 5 is at distance 5 and answers 1.
    // A negative radius never holds, because the distance is never negative.
    return std::sqrt(dx * dx + dy * dy) <= radius ? 1 : 0;
}

int RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    // All four coordinates are put into min/max order, so corners may be given in either order.
    if (sx2 < sx1) std::swap(sx1, sx2);
    if (sy2 < sy1) std::swap(sy1, sy2);
    if (dx2 < dx1) std::swap(dx1, dx2);
    if (dy2 < dy1) std::swap(dy1, dy2);
    // Containment is tested before overlap because a contained rectangle would also pass the
    // overlap test.
    if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2) return 1;
    // (0,0)-(5,5) against (5,5)-(10,10) shares only one corner and still answers 2.
    if (sx1 <= dx2 && sx2 >= dx1 && sy1 <= dy2 && sy2 >= dy1) return 2;
    return 0;
}

int RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, float x3,
                        float y3)
{
    // Counts how many of the source's four corners the triangle holds, taken as given without
    // reordering. Nothing else about the two shapes is tested.
    int inside = PointInTriangle(sx1, sy1, x1, y1, x2, y2, x3, y3) + PointInTriangle(sx2, sy1, x1, y1, x2, y2, x3, y3) +
                 PointInTriangle(sx2, sy2, x1, y1, x2, y2, x3, y3) + PointInTriangle(sx1, sy2, x1, y1, x2, y2, x3, y3);
    // All four corners inside give a sum of 4 and answer 1. One to three corners inside answer 2.
    if (inside == 4) return 1;
    return inside > 0 ? 2 : 0;
}

int RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius)
{
    // Clamps the centre into the rectangle to find its nearest point, which assumes sx1 <= sx2 and
    // sy1 <= sy2. Rectangle (0,0)-(10,10) with centre (15,5) gives (10,5).
    float nx = std::min(std::max(sx1, cx), sx2);
    float ny = std::min(std::max(sy1, cy), sy2);
    float r2 = radius * radius;
    auto within = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2; };
    // If even the nearest point lies outside the circle, no part of the rectangle meets it.
    if (!within(nx, ny)) return 0;
    // A circle is convex, so four corners inside mean the whole rectangle is inside. Radius 5 at
    // (15,5) reaches (10,5) but not the corner (10,0), where the squared distance is 50 > 25, so
    // the answer is 2.
    if (!within(sx1, sy1) || !within(sx2, sy1) || !within(sx2, sy2) || !within(sx1, sy2)) return 2;
    return 1;
}

namespace {

// --- Rooms and the game ------------------------------------------------------------------------------

void F_RoomGoto(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The room index is passed on unchecked; the command only records the pending room.
    Command_RoomGoto(Argument_GetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue*, CInstance*, CInstance*, int, RValue*) { Command_RoomGotoPrevious(); }

void F_RoomGotoNext(RValue*, CInstance*, CInstance*, int, RValue*) { Room_GotoNext(); }

void F_RoomPrevious(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    int32_t room = Argument_GetInt32(args, 0);
    // Room_Exists is tested first, so an unknown room and the first room both answer -1 without
    // calling Room_Previous.
    bool has = Room_Exists(room) && room != Room_First();
    RValue_SetReal(result, has ? double(Room_Previous(room)) : -1.0);
}

void F_RoomNext(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    int32_t room = Argument_GetInt32(args, 0);
    // Mirrors room_previous: an unknown room or the last room answers -1.
    bool has = Room_Exists(room) && room != Room_Last();
    RValue_SetReal(result, has ? double(Room_Next(room)) : -1.0);
}

void F_RoomRestart(RValue*, CInstance*, CInstance*, int, RValue*) { Command_RoomRestart(); }

void F_GameEnd(RValue*, CInstance*, CInstance*, int, RValue*) { Game_End(); }

void F_GameRestart(RValue*, CInstance*, CInstance*, int, RValue*) { Command_RestartGame(); }

void F_GameLoad(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The file name string goes to the save layer as given, and nothing is returned to the script.
    Game_LoadFromFile(Argument_GetString(args, 0));
}

void F_GameSave(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    Game_SaveToFile(Argument_GetString(args, 0));
}

void F_GameSaveBuffer(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The argument is read as an integer buffer index, both here and in game_load_buffer.
    Game_SaveToBuffer(Argument_GetInt32(args, 0));
}

void F_GameLoadBuffer(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    Game_LoadFromBuffer(Argument_GetInt32(args, 0));
}

// Room transitions are not part of this runner: both built-ins answer -1 and
// do nothing else.
void F_TransitionDefine(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }

void F_TransitionExists(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }

void F_Sleep(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // Microseconds in 64 bits: a product formed in 32 bits overflows above
    // 2147483 ms and would wrap to a negative or a wrong, shorter wait.
    Clock_Sleep(int64_t(Argument_GetInt32(args, 0)) * 1000);
}

// --- Shape-test built-ins --------------------------------------------------------------------------

void F_PointInRectangle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // Arguments come in script order, point first and then the shape. The int answer is stored as
    // a real.
    GameArgs<6> a(argc, argv);
    RValue_SetReal(result, PointInRectangle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                                            Argument_GetFloat(a, 3), Argument_GetFloat(a, 4),
                                            Argument_GetFloat(a, 5)));
}

void F_PointInTriangle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // Eight values: the point, then the three vertices in the order PointInTriangle takes them.
    GameArgs<8> a(argc, argv);
    RValue_SetReal(result, PointInTriangle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                                           Argument_GetFloat(a, 3), Argument_GetFloat(a, 4), Argument_GetFloat(a, 5),
                                           Argument_GetFloat(a, 6), Argument_GetFloat(a, 7)));
}

void F_PointInCircle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> a(argc, argv);
    RValue_SetReal(result, PointInCircle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                                         Argument_GetFloat(a, 3), Argument_GetFloat(a, 4)));
}

void F_RectangleInRectangle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // The source rectangle is at indexes 0..3 and the destination at 4..7.
    GameArgs<8> a(argc, argv);
    RValue_SetReal(result,
                   RectangleInRectangle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                                        Argument_GetFloat(a, 3), Argument_GetFloat(a, 4), Argument_GetFloat(a, 5),
                                        Argument_GetFloat(a, 6), Argument_GetFloat(a, 7)));
}

void F_RectangleInTriangle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // The rectangle is at indexes 0..3 and the triangle vertices at 4..9.
    GameArgs<10> a(argc, argv);
    RValue_SetReal(result,
                   RectangleInTriangle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                                       Argument_GetFloat(a, 3), Argument_GetFloat(a, 4), Argument_GetFloat(a, 5),
                                       Argument_GetFloat(a, 6), Argument_GetFloat(a, 7), Argument_GetFloat(a, 8),
                                       Argument_GetFloat(a, 9)));
}

void F_RectangleInCircle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    // The rectangle is at indexes 0..3, then the centre and the radius.
    GameArgs<7> a(argc, argv);
    RValue_SetReal(result, RectangleInCircle(Argument_GetFloat(a, 0), Argument_GetFloat(a, 1),
                                             Argument_GetFloat(a, 2), Argument_GetFloat(a, 3),
                                             Argument_GetFloat(a, 4), Argument_GetFloat(a, 5),
                                             Argument_GetFloat(a, 6)));
}

}  // namespace

// --- Registration ------------------------------------------------------------------------------

void InitGameFunctions()
{
    // Motion and instance built-ins are registered first, keeping the group's fixed order. The
    // instance group takes g_LayerMode, so this must run after layer mode is set.
    Function_Motion_Register();
    Function_Instance_Register(g_LayerMode);
    // The number after each name is the argument count the built-in is declared with.
    Code_Function_Add("room_goto", F_RoomGoto, 1);
    Code_Function_Add("room_goto_previous", F_RoomGotoPrevious, 0);
    Code_Function_Add("room_goto_next", F_RoomGotoNext, 0);
    Code_Function_Add("room_previous", F_RoomPrevious, 1);
    Code_Function_Add("room_next", F_RoomNext, 1);
    Code_Function_Add("room_restart", F_RoomRestart, 0);
    Code_Function_Add("game_end", F_GameEnd, 0);
    Code_Function_Add("game_restart", F_GameRestart, 0);
    Code_Function_Add("game_load", F_GameLoad, 1);
    Code_Function_Add("game_save", F_GameSave, 1);
    Code_Function_Add("game_save_buffer", F_GameSaveBuffer, 1);
    Code_Function_Add("game_load_buffer", F_GameLoadBuffer, 1);
    // Declared with two arguments, although its wrapper reads none.
    Code_Function_Add("transition_define", F_TransitionDefine, 2);
    Code_Function_Add("transition_exists", F_TransitionExists, 1);
    Code_Function_Add("sleep", F_Sleep, 1);
    Code_Function_Add("point_in_rectangle", F_PointInRectangle, 6);
    Code_Function_Add("point_in_triangle", F_PointInTriangle, 8);
    Code_Function_Add("point_in_circle", F_PointInCircle, 5);
    Code_Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8);
    Code_Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10);
    Code_Function_Add("rectangle_in_circle", F_RectangleInCircle, 7);
}
