#pragma once
// The path table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empty path table (core initialisation).
void Path_Init();
// Frees the paths (start of the chunk walk).
void Path_Clear();
// Reads the PATH chunk; false when the chunk is damaged.
bool Path_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Frees the paths (end of run).
void Path_FreeAll();
// Paths as instances see them: a path maps a position (a fraction 0..1 of its
// length) to a point and a speed factor in percent.
//
// Stand-in until paths land: a straight-line path through its points (no
// smoothing, never closed), added by tests and the loader.  The path task
// replaces this with the whole record and keeps these names.

#include <cstdint>
#include <vector>

class CPath {
public:
    struct Point {
        float x;
        float y;
        float speed;  // percent
    };

    float GetLength() const { return m_length; }
    // The point at `fraction` (clamped to 0..1) and its speed factor; an
    // empty path gives (0, 0) and 100.
    void PositionAt(float fraction, float* x, float* y, float* speed) const;
    float XAt(float fraction) const;
    float YAt(float fraction) const;
    // What the motion planners write (stand-in forms of the path record's
    // own): no points; one point more at the end; the points in reverse
    // order.  The length follows.
    void Clear();
    void AddPoint(float x, float y, float speed);
    void Reverse();
    // Stand-in until paths land: the points joined by lines in the current
    // draw colour, moved by (x, y); the flag is not read.
    void Draw(float x, float y, bool absolute) const;

    std::vector<Point> m_points;
    float m_length = 0.0f;
};

bool Path_Exists(int32_t index);
CPath* Path_Get(int32_t index);

// Stand-in until paths land: adds a path through the points; its index.
int32_t Path_StandIn_Add(const std::vector<CPath::Point>& points);
void Path_StandIn_Clear();
// Stand-in until paths land: the slots of the table; the stand-in paths have
// no names (null).
int32_t Path_GetCount();
const char* Path_GetName(int32_t index);
