#pragma once
// What the graphics built-ins share in reading their arguments: numbers in
// single precision, colours and indexes as 32-bit integers, flags, the part
// rectangle of the part and general drawings, and the room the tiled
// drawings cover.

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Room/Room_Class.h"

namespace GraphicArgs {

inline float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }
inline int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }
inline uint32_t C(const RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }
inline bool B(const RValue* args, int i) { return Argument_GetBool(args, i); }

// A part rectangle and where it goes: left, top, width, height, x, y from
// the argument `first` on, read in that order.
struct PartArgs {
    float left, top, width, height, x, y;
    PartArgs(const RValue* args, int first)
        : left(F(args, first)), top(F(args, first + 1)), width(F(args, first + 2)), height(F(args, first + 3)),
          x(F(args, first + 4)), y(F(args, first + 5))
    {
    }
};

// A rectangle of the arguments from `first` on (x, y, width, height),
// clipped to (0, 0) .. (areaWidth, areaHeight): a part left of or above the
// area is cut off, as is one past its right or bottom edge.  `Empty` when
// no pixel is left.  Computed in 64 bits, so that no argument overflows.
struct ClippedRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    ClippedRect(const RValue* args, int first, int32_t areaWidth, int32_t areaHeight)
    {
        int64_t cx = I(args, first), cy = I(args, first + 1), w = I(args, first + 2), h = I(args, first + 3);
        if (cx < 0) w += cx, cx = 0;
        if (cy < 0) h += cy, cy = 0;
        if (cx + w > areaWidth) w = areaWidth - cx;
        if (cy + h > areaHeight) h = areaHeight - cy;
        if (w > 0 && h > 0) x = int32_t(cx), y = int32_t(cy), width = int32_t(w), height = int32_t(h);
    }
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The area the tiled drawings cover: (0, 0) to the current room's size.
struct RoomArea {
    float width = 0.0f, height = 0.0f;
    RoomArea()
    {
        if (Run_Room) width = float(Run_Room->m_width), height = float(Run_Room->m_height);
    }
};

}  // namespace GraphicArgs
