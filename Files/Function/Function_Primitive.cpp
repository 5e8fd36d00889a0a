// The primitive drawing built-ins: points, lines, rectangles, rectangles
// with curved corners, triangles, circles, ellipses, arrows, buttons,
// health bars, paths and the user-built primitives.  Each reads all its
// arguments in order (coordinates in single precision, colours and kinds as
// integers) and then calls one drawing operation of the renderer, which
// draws in the current colour and alpha.  None writes a result.

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Colour.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/Function_GraphicArgs.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Path/Path_Main.h"

namespace {

using namespace GraphicArgs;

// Routines written with BUILTIN ignore result, self, other and the count, and read their fixed
// slots straight from args.
#define BUILTIN(name) void name(RValue*, CInstance*, CInstance*, int, RValue* args)

// x1, y1, x2, y2 of the first four arguments.
struct Box {
    // Corner coordinates from slots 0 to 3, read in x1, y1, x2, y2 order.
    float x1, y1, x2, y2;
    // Built by the routines whose first four arguments are two corners, so everything after them
    // starts at slot 4.
    explicit Box(const RValue* args) : x1(F(args, 0)), y1(F(args, 1)), x2(F(args, 2)), y2(F(args, 3)) {}
};

// Corner size for both axes in the draw_roundrect forms without _ext.
constexpr float kDefaultCorner = 10.0f;

BUILTIN(F_DrawPoint)
{
    const float x = F(args, 0), y = F(args, 1);
    GR_Draw_Point(x, y);
}

BUILTIN(F_DrawPointColour)
{
    const float x = F(args, 0), y = F(args, 1);
    GR_Draw_PointColour(x, y, C(args, 2));
}

BUILTIN(F_DrawLine)
{
    const Box b(args);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}

BUILTIN(F_DrawLineWidth)
{
    const Box b(args);
    GR_Draw_LineWidth(b.x1, b.y1, b.x2, b.y2, F(args, 4));
}

BUILTIN(F_DrawLineColour)
{
    const Box b(args);
    const uint32_t c1 = C(args, 4), c2 = C(args, 5);
    GR_Draw_LineColour(b.x1, b.y1, b.x2, b.y2, c1, c2);
}

BUILTIN(F_DrawLineWidthColour)
{
    const Box b(args);
    const float width = F(args, 4);
    const uint32_t c1 = C(args, 5), c2 = C(args, 6);
    GR_Draw_LineWidthColour(b.x1, b.y1, b.x2, b.y2, width, c1, c2);
}

BUILTIN(F_DrawRectangle)
{
    const Box b(args);
    GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, B(args, 4));
}

BUILTIN(F_DrawRectangleColour)
{
    const Box b(args);
    const uint32_t c1 = C(args, 4), c2 = C(args, 5), c3 = C(args, 6), c4 = C(args, 7);
    GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, c1, c2, c3, c4, B(args, 8));
}

BUILTIN(F_DrawRoundRect)
{
    const Box b(args);
    // Both corner sizes are the fixed 10.
    GR_Draw_RoundRect(b.x1, b.y1, b.x2, b.y2, kDefaultCorner, kDefaultCorner, B(args, 4));
}

// Registered with five arguments but reads seven (corner sizes first): a
// call that passes fewer reads the missing ones as 0 instead of reading past
// the arguments it gave.
void F_DrawRoundRectExt(RValue*, CInstance*, CInstance*, int argc, RValue* given)
{
    // The corner sizes in slots 4 and 5 are read before the Box.
    GameArgs<7> args(argc, given);
    const float rx = F(args, 4), ry = F(args, 5);
    const Box b(args);
    // The outline flag is slot 6 compared above 0, so any negative value counts as false.
    GR_Draw_RoundRect(b.x1, b.y1, b.x2, b.y2, rx, ry, F(args, 6) > 0.0f);
}

BUILTIN(F_DrawRoundRectColour)
{
    const Box b(args);
    const uint32_t centre = C(args, 4), edge = C(args, 5);
    GR_Draw_RoundRectColour(b.x1, b.y1, b.x2, b.y2, kDefaultCorner, kDefaultCorner, centre, edge, B(args, 6));
}

// Registered with seven arguments but reads nine (see F_DrawRoundRectExt).
void F_DrawRoundRectColourExt(RValue*, CInstance*, CInstance*, int argc, RValue* given)
{
    // Here the colours sit in slots 6 and 7, after the corner sizes; in draw_roundrect_colour they
    // sit in slots 4 and 5.
    GameArgs<9> args(argc, given);
    const float rx = F(args, 4), ry = F(args, 5);
    const Box b(args);
    const uint32_t centre = C(args, 6), edge = C(args, 7);
    GR_Draw_RoundRectColour(b.x1, b.y1, b.x2, b.y2, rx, ry, centre, edge, B(args, 8));
}

BUILTIN(F_DrawTriangle)
{
    const Box b(args);
    const float x3 = F(args, 4), y3 = F(args, 5);
    // The last slot is compared above 0 instead of read as a bool: 0.5 sets the flag, -1 does not.
    GR_Draw_Triangle(b.x1, b.y1, b.x2, b.y2, x3, y3, F(args, 6) > 0.0f);
}

BUILTIN(F_DrawTriangleColour)
{
    const Box b(args);
    const float x3 = F(args, 4), y3 = F(args, 5);
    const uint32_t c1 = C(args, 6), c2 = C(args, 7), c3 = C(args, 8);
    GR_Draw_TriangleColour(b.x1, b.y1, b.x2, b.y2, x3, y3, c1, c2, c3, B(args, 9));
}

BUILTIN(F_DrawCircle)
{
    const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
    GR_Draw_Circle(x, y, r, B(args, 3));
}

BUILTIN(F_DrawCircleColour)
{
    const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
    const uint32_t centre = C(args, 3), edge = C(args, 4);
    GR_Draw_CircleColour(x, y, r, centre, edge, B(args, 5));
}

BUILTIN(F_DrawEllipse)
{
    const Box b(args);
    GR_Draw_Ellipse(b.x1, b.y1, b.x2, b.y2, B(args, 4));
}

BUILTIN(F_DrawEllipseColour)
{
    const Box b(args);
    const uint32_t centre = C(args, 4), edge = C(args, 5);
    GR_Draw_EllipseColour(b.x1, b.y1, b.x2, b.y2, centre, edge, B(args, 6));
}

BUILTIN(F_DrawSetCirclePrecision)
{
    // Passed through as an integer; the renderer decides which values it takes.
    GR_Draw_SetCirclePrecision(Argument_GetInt32(args, 0));
}

BUILTIN(F_DrawArrow)
{
    const Box b(args);
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, F(args, 4));
}

BUILTIN(F_DrawButton)
{
    const Box b(args);
    GR_Draw_Button(b.x1, b.y1, b.x2, b.y2, B(args, 4));
}

BUILTIN(F_DrawHealthBar)
{
    const Box b(args);
    const float amount = F(args, 4);
    const uint32_t back = C(args, 5), minimum = C(args, 6), maximum = C(args, 7);
    const int32_t direction = Argument_GetInt32(args, 8);
    const bool showBack = B(args, 9), showBorder = B(args, 10);
    // The middle colour is Colour_Merge of the minimum and maximum colours at 0.5, so the renderer
    // receives three colours while the script gives two.
    const uint32_t middle = uint32_t(Colour_Merge(int32_t(minimum), int32_t(maximum), 0.5f));
    GR_Draw_HealthBar(b.x1, b.y1, b.x2, b.y2, amount, back, minimum, middle, maximum, direction, showBack, showBorder);
}

BUILTIN(F_DrawPath)
{
    const int32_t index = Argument_GetInt32(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    const bool absolute = B(args, 3);
    // A missing path is reported without halting, and nothing is drawn.
    if (!Path_Exists(index)) {
        Error_Report("Trying to drawn non-existing path.", false);
        return;
    }
    // A relative path is drawn moved by (x, y), an absolute one where it lies.
    CPath* path = Path_Get(index);
    // Both branches pass true as the third argument.
    if (absolute) path->Draw(0.0f, 0.0f, absolute);
    else path->Draw(x, y, !absolute);
}

BUILTIN(F_DrawPrimitiveBegin)
{
    // The untextured form passes -1 where the textured form passes its second argument. Vertices
    // follow through the draw_vertex forms until draw_primitive_end.
    GR_Draw_PrimitiveBegin(Argument_GetInt32(args, 0), -1);
}

BUILTIN(F_DrawPrimitiveBeginTexture)
{
    const int32_t kind = Argument_GetInt32(args, 0);
    // The texture argument is read with Argument_GetPtrOrInt, so either a pointer or an integer
    // value is accepted.
    GR_Draw_PrimitiveBegin(kind, Argument_GetPtrOrInt(args, 1));
}

BUILTIN(F_DrawVertex)
{
    const float x = F(args, 0), y = F(args, 1);
    GR_Draw_PrimitiveVertex(x, y);
}

BUILTIN(F_DrawVertexColour)
{
    const float x = F(args, 0), y = F(args, 1);
    const uint32_t colour = C(args, 2);
    // The fourth slot goes to the renderer together with the colour; plain draw_vertex passes
    // neither.
    GR_Draw_PrimitiveVertexColour(x, y, colour, F(args, 3));
}

BUILTIN(F_DrawVertexTexture)
{
    const float x = F(args, 0), y = F(args, 1), u = F(args, 2), v = F(args, 3);
    GR_Draw_PrimitiveVertexTexture(x, y, u, v);
}

BUILTIN(F_DrawVertexTextureColour)
{
    const float x = F(args, 0), y = F(args, 1), u = F(args, 2), v = F(args, 3);
    const uint32_t colour = C(args, 4);
    // Texture coordinates come in slots 2 and 3, then the colour and the last slot.
    GR_Draw_PrimitiveVertexTextureColour(x, y, u, v, colour, F(args, 5));
}

BUILTIN(F_DrawPrimitiveEnd)
{
    (void)args;
    // Closes the primitive opened by either begin call.
    GR_Draw_PrimitiveEnd();
}

}  // namespace

void InitPrimitiveFunctions()
{
    // Each colour built-in is registered under both spellings, binding one routine to the two
    // names.
    Code_Function_Add("draw_point", F_DrawPoint, 2);
    Code_Function_Add("draw_point_color", F_DrawPointColour, 3);
    Code_Function_Add("draw_point_colour", F_DrawPointColour, 3);
    Code_Function_Add("draw_line", F_DrawLine, 4);
    Code_Function_Add("draw_line_width", F_DrawLineWidth, 5);
    Code_Function_Add("draw_line_color", F_DrawLineColour, 6);
    Code_Function_Add("draw_line_colour", F_DrawLineColour, 6);
    Code_Function_Add("draw_line_width_color", F_DrawLineWidthColour, 7);
    Code_Function_Add("draw_line_width_colour", F_DrawLineWidthColour, 7);
    Code_Function_Add("draw_rectangle", F_DrawRectangle, 5);
    Code_Function_Add("draw_rectangle_color", F_DrawRectangleColour, 9);
    Code_Function_Add("draw_rectangle_colour", F_DrawRectangleColour, 9);
    Code_Function_Add("draw_roundrect", F_DrawRoundRect, 5);
    Code_Function_Add("draw_roundrect_ext", F_DrawRoundRectExt, 5);
    Code_Function_Add("draw_roundrect_color", F_DrawRoundRectColour, 7);
    Code_Function_Add("draw_roundrect_colour", F_DrawRoundRectColour, 7);
    Code_Function_Add("draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7);
    Code_Function_Add("draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7);
    Code_Function_Add("draw_triangle", F_DrawTriangle, 7);
    Code_Function_Add("draw_triangle_color", F_DrawTriangleColour, 10);
    Code_Function_Add("draw_triangle_colour", F_DrawTriangleColour, 10);
    Code_Function_Add("draw_circle", F_DrawCircle, 4);
    Code_Function_Add("draw_circle_color", F_DrawCircleColour, 6);
    Code_Function_Add("draw_circle_colour", F_DrawCircleColour, 6);
    Code_Function_Add("draw_ellipse", F_DrawEllipse, 5);
    Code_Function_Add("draw_ellipse_color", F_DrawEllipseColour, 7);
    Code_Function_Add("draw_ellipse_colour", F_DrawEllipseColour, 7);
    Code_Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1);
    Code_Function_Add("draw_arrow", F_DrawArrow, 5);
    Code_Function_Add("draw_button", F_DrawButton, 5);
    Code_Function_Add("draw_healthbar", F_DrawHealthBar, 11);
    Code_Function_Add("draw_path", F_DrawPath, 4);
    Code_Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1);
    Code_Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2);
    Code_Function_Add("draw_vertex", F_DrawVertex, 2);
    Code_Function_Add("draw_vertex_color", F_DrawVertexColour, 4);
    Code_Function_Add("draw_vertex_colour", F_DrawVertexColour, 4);
    Code_Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4);
    Code_Function_Add("draw_vertex_texture_color", F_DrawVertexTextureColour, 6);
    Code_Function_Add("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6);
    Code_Function_Add("draw_primitive_end", F_DrawPrimitiveEnd, 0);
}
