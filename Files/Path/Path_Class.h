#pragma once
// A path: user points {x, y, speed factor in percent} turned into a computed
// curve (the polyline through the points, or a smooth curve of quadratic
// pieces), with the curve's cumulative lengths, its total length and time.
// Every change recomputes the curve, so the queries only interpolate.  All
// path arithmetic is single precision.
//
// The point lists come from the memory manager.  The user point list grows,
// when an insertion finds it full, to the old count plus 6; the curve, when
// an append finds it full, to the new count plus 10.

#include <cstddef>
#include <cstdint>

class CStream;
struct GameDataSpan;

struct PathPoint {
    float x;
    float y;
    float speed;  // percent of the follower's path speed
};

struct PathCurvePoint {
    float x;
    float y;
    float speed;
    float distance;  // curve length from the first point to this one
};

class CPath {
public:
    CPath() { Init(); }
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    // Paths live in memory-manager blocks.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // An empty path (no lists): kind 0, closed, precision 4, length and time 0.
    void Init();
    // Clear, then deletes the path itself (null is allowed).
    static void Free(CPath* path);
    // Releases both lists (counts and capacities 0); kind, closed and
    // precision stay.
    void Clear();
    // Kind, closed flag, precision and a copy of the points of `source`.
    void Assign(const CPath* source);

    // 0 or 1, anything else 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0..8.
    void SetPrecision(int32_t precision);
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    int32_t GetNumber() const { return m_count; }
    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    // User point n; (0, 0, speed 1) outside 0..count-1.
    PathPoint GetPoint(int32_t n) const;
    int32_t GetCurveCount() const { return m_curveCount; }
    const PathCurvePoint* GetCurve() const { return m_pCurve; }

    // Appends a point; its index.
    int32_t AddPoint(float x, float y, float speed);
    // 0 <= n <= count: the point goes in at n; otherwise nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    // 0 <= n < count: replaces / removes point n; otherwise nothing.
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    void Reverse();
    void Shift(float dx, float dy);
    // Mirror (x = -x), Flip (y = -y), Rotate (anticlockwise on screen for a
    // positive angle) and Rescale work about the centre of the points'
    // bounding box; speeds stay.
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Rescale(float xscale, float yscale);
    // Copies of the other path's points at the end (nothing for a missing or
    // empty path; a path may append itself).
    void Append(const CPath* other);

    // Position and speed factor at a fraction of the length (clamped to
    // 0..1; not a number counts as 0).  An empty path gives (0, 0), 100.
    void PositionAt(float fraction, float* x, float* y, float* speed) const;
    float XAt(float fraction) const;
    float YAt(float fraction) const;
    float SpeedAt(float fraction) const;

    // The curve as a line strip sampled about every 4 units, offset so that
    // it starts at (x, y), or offset by (x, y) when absolute.
    void Draw(float x, float y, bool absolute) const;

    // The curve by kind, then the lengths.
    void Compute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int32_t depth, const PathPoint& s, const PathPoint& q, const PathPoint& e);
    void ComputeLength();
    void AddCurvePoint(float x, float y, float speed);
    void GetCentre(float* cx, float* cy) const;

    // A path record of the PATH chunk at `record` (kind, closed, precision as
    // stored, n points of 12 bytes); the caller has checked that it lies in
    // the data.
    bool LoadFromChunk(const uint8_t* record);
    // A path stream of version 530 (int32 version, kind, closed, precision,
    // count, then x, y, speed doubles per point).  False, the path unchanged,
    // for another version or a count the stream cannot hold.
    bool LoadFromStream(CStream* stream);

private:
    // Room for n user points (the list never shrinks here).
    void ReservePoints(int32_t n);
    // Sizes the user point list to exactly n points.
    void SizePoints(int32_t n);

    int32_t m_pointCapacity;
    PathPoint* m_pPoints;
    int32_t m_curveCapacity;
    PathCurvePoint* m_pCurve;
    int32_t m_count;
    int32_t m_kind;
    bool m_closed;
    int32_t m_precision;
    int32_t m_curveCount;
    float m_length;
    float m_time;
};
