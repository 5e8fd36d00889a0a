#pragma once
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

    std::vector<Point> m_points;
    float m_length = 0.0f;
};

bool Path_Exists(int32_t index);
CPath* Path_Get(int32_t index);

// Stand-in until paths land: adds a path through the points; its index.
int32_t Path_StandIn_Add(const std::vector<CPath::Point>& points);
void Path_StandIn_Clear();
