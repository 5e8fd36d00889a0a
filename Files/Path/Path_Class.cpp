/*
 * Implements CPath: the user points live in one memory-manager array, and every change to them
 * ends in Compute, which rebuilds a second array, the curve, and then its cumulative distances,
 * total length and time. A straight path copies the points into the curve; a smooth path emits the
 * midpoints of recursively split quadratic pieces. PositionAt and the calls built on it, including
 * Draw, only interpolate along that stored curve. Both loaders replace the kind, closed flag,
 * precision and points wholesale and then call Compute once.
 */
#include "Files/Path/Path_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// The smooth subdivision goes at most this deep, whatever the stored
// precision: a negative or huge precision from a damaged record, or a point
// at an infinite position, would otherwise subdivide until memory or the
// stack runs out.  Pieces shorter than 4 x 2^16 units subdivide exactly as
// their precision says.
constexpr int32_t kMaxSubdivideDepth = 16;

// The renderer keeps this many vertices of one primitive; drawing a path
// samples no more.
constexpr int32_t kMaxDrawVertices = 1001;

// Pi over 180 in single precision, for turning degrees into radians.
constexpr float kDegToRad = 0.017453292f;

// Midpoint of two points; the speed factor is averaged along with the position.
PathPoint Average(const PathPoint& a, const PathPoint& b)
{
    return PathPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.speed + b.speed) * 0.5f};
}

// Squared length, which Subdivide compares with 16 (a 4-unit leg) so that no square root is
// needed.
float SquaredDistance(const PathPoint& a, const PathPoint& b)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Paths are allocated from and returned to the memory manager rather than the default heap.
void* CPath::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CPath::operator delete(void* block) { MEM_FREE(block); }

// Clear frees both lists and then recomputes an empty path.
CPath::~CPath() { Clear(); }

// Writes every field without freeing anything, so it suits only a path that holds no lists yet, as
// in the constructor.
void CPath::Init()
{
    m_pointCapacity = 0;
    m_pPoints = nullptr;
    m_curveCapacity = 0;
    m_pCurve = nullptr;
    m_count = 0;
    m_kind = 0;
    m_closed = true;
    m_precision = 4;
    m_curveCount = 0;
    m_length = 0.0f;
    m_time = 0.0f;
}

void CPath::Free(CPath* path)
{
    delete path;
}

// With both counts at 0, the Compute call leaves an empty curve and sets length and time to 0.
void CPath::Clear()
{
    MEM_FREE(m_pPoints);
    MEM_FREE(m_pCurve);
    m_pPoints = nullptr;
    m_pCurve = nullptr;
    m_pointCapacity = m_curveCapacity = 0;
    m_count = m_curveCount = 0;
    Compute();
}

// Does not touch m_count, so a caller that shrinks the list must also lower the count; Assign and
// the loaders set the count right after sizing.
void CPath::SizePoints(int32_t n)
{
    if (n <= 0) {
        MEM_FREE(m_pPoints);
        m_pPoints = nullptr;
        m_pointCapacity = 0;
        return;
    }
    MEM_RESIZE(reinterpret_cast<void**>(&m_pPoints), size_t(n) * sizeof(PathPoint));
    m_pointCapacity = n;
}

void CPath::ReservePoints(int32_t n)
{
    if (n <= m_pointCapacity) return;
    SizePoints(n);
}

// Null or self does nothing; the curve is not copied but rebuilt from the copied points.
void CPath::Assign(const CPath* source)
{
    if (!source || source == this) return;
    m_kind = source->m_kind;
    m_closed = source->m_closed;
    m_precision = source->m_precision;
    SizePoints(source->m_count);
    // A negative source count is treated as 0, matching SizePoints, which frees the list for n <=
    // 0.
    m_count = source->m_count > 0 ? source->m_count : 0;
    if (m_count > 0) memcpy(m_pPoints, source->m_pPoints, size_t(m_count) * sizeof(PathPoint));
    Compute();
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == 1 ? 1 : 0;
    Compute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

void CPath::SetPrecision(int32_t precision)
{
    // Example: 12 is stored as 8 and -3 as 0.
    m_precision = precision < 0 ? 0 : (precision > 8 ? 8 : precision);
    Compute();
}

PathPoint CPath::GetPoint(int32_t n) const
{
    if (n < 0 || n >= m_count) return PathPoint{0.0f, 0.0f, 1.0f};
    return m_pPoints[n];
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    int32_t n = m_count;
    InsertPoint(n, x, y, speed);
    return n;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > m_count) return;
    // A full list grows to the count plus 6: the first insertion into an empty path makes room for
    // 6 points.
    if (m_count >= m_pointCapacity) SizePoints(m_count + 6);
    // memmove because source and destination overlap: the tail from n up moves one slot higher to
    // open the gap.
    if (n < m_count) memmove(m_pPoints + n + 1, m_pPoints + n, size_t(m_count - n) * sizeof(PathPoint));
    m_pPoints[n] = PathPoint{x, y, speed};
    ++m_count;
    Compute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= m_count) return;
    m_pPoints[n] = PathPoint{x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= m_count) return;
    // The tail above n moves down one slot; for the last point the byte count is 0.
    memmove(m_pPoints + n, m_pPoints + n + 1, size_t(m_count - n - 1) * sizeof(PathPoint));
    --m_count;
    Compute();
}

void CPath::Reverse()
{
    // Fewer than two points leaves the path as it is and skips the recomputation.
    if (m_count < 2) return;
    for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j) {
        PathPoint t = m_pPoints[i];
        m_pPoints[i] = m_pPoints[j];
        m_pPoints[j] = t;
    }
    Compute();
}

void CPath::Shift(float dx, float dy)
{
    for (int32_t i = 0; i < m_count; ++i) {
        m_pPoints[i].x += dx;
        m_pPoints[i].y += dy;
    }
    Compute();
}

void CPath::GetCentre(float* cx, float* cy) const
{
    // With no points the result is (1e8 + -1e8) / 2, so the centre is (0, 0).
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (int32_t i = 0; i < m_count; ++i) {
        const PathPoint& p = m_pPoints[i];
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

namespace {

// Moves the points so that the centre is at the origin, applies `change` to
// each, and moves them back (one recomputation at the end).
template <class Fn>
void AboutCentre(CPath* path, PathPoint* points, int32_t count, Fn change)
{
    // The centre is taken once before any point moves, so every point turns about the same
    // original centre.
    float cx, cy;
    path->GetCentre(&cx, &cy);
    for (int32_t i = 0; i < count; ++i) {
        PathPoint& p = points[i];
        p.x -= cx;
        p.y -= cy;
        change(p);
        p.x += cx;
        p.y += cy;
    }
    path->Compute();
}

}  // namespace

void CPath::Mirror()
{
    AboutCentre(this, m_pPoints, m_count, [](PathPoint& p) { p.x = -p.x; });
}

void CPath::Flip()
{
    AboutCentre(this, m_pPoints, m_count, [](PathPoint& p) { p.y = -p.y; });
}

void CPath::Rotate(float degrees)
{
    const float a = degrees * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    AboutCentre(this, m_pPoints, m_count, [c, s](PathPoint& p) {
        float x = p.x, y = p.y;
        // At 90 degrees c is 0 and s is 1, so (x, y) becomes (y, -x): a point at (1, 0) ends at
        // (0, -1).
        p.x = c * x + s * y;
        p.y = c * y - s * x;
    });
}

void CPath::Rescale(float xscale, float yscale)
{
    AboutCentre(this, m_pPoints, m_count, [xscale, yscale](PathPoint& p) {
        p.x *= xscale;
        p.y *= yscale;
    });
}

void CPath::Append(const CPath* other)
{
    if (!other || other->m_count <= 0) return;
    int32_t add = other->m_count;  // read before growing: the other may be this path
    int32_t total = m_count + add;
    // Grows to exactly the new total. For a self-append, other->m_pPoints is read after this
    // resize, so it names the new block.
    if (total > m_pointCapacity) SizePoints(total);
    memmove(m_pPoints + m_count, other->m_pPoints, size_t(add) * sizeof(PathPoint));
    m_count = total;
    Compute();
}

// --- Curve ---------------------------------------------------------------------------------------

void CPath::Compute()
{
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLength();
}

// Grows to the current count plus 11 when full; the curve list never shrinks, and each compute
// pass reuses it by resetting m_curveCount.
void CPath::AddCurvePoint(float x, float y, float speed)
{
    if (m_curveCount >= m_curveCapacity) {
        int32_t capacity = m_curveCount + 1 + 10;
        MEM_RESIZE(reinterpret_cast<void**>(&m_pCurve), size_t(capacity) * sizeof(PathCurvePoint));
        m_curveCapacity = capacity;
    }
    // Distance starts at 0 and is filled in later by ComputeLength.
    m_pCurve[m_curveCount++] = PathCurvePoint{x, y, speed, 0.0f};
}

void CPath::ComputeStraight()
{
    m_curveCount = 0;
    if (m_count <= 0) return;
    for (int32_t i = 0; i < m_count; ++i) AddCurvePoint(m_pPoints[i].x, m_pPoints[i].y, m_pPoints[i].speed);
    // A closed path repeats its first point so the last segment returns to the start: three points
    // give four curve points.
    if (m_closed) AddCurvePoint(m_pPoints[0].x, m_pPoints[0].y, m_pPoints[0].speed);
}

void CPath::ComputeSmooth()
{
    m_curveCount = 0;
    const int32_t n = m_count;
    if (n <= 0) return;
    // An open curve starts exactly at the first user point; a closed one starts at the first
    // emitted midpoint.
    if (!m_closed) AddCurvePoint(m_pPoints[0].x, m_pPoints[0].y, m_pPoints[0].speed);
    int32_t depth = m_precision;
    // SetPrecision keeps 0..8, but the loaders store the raw value, so this cap is what bounds the
    // recursion.
    if (depth < 0 || depth > kMaxSubdivideDepth) depth = kMaxSubdivideDepth;
    // Each piece runs from the midpoint of p0 and p1, with p1 as control, to the midpoint of p1
    // and p2. A closed path wraps the indices and has n pieces; an open path has n - 2, so with
    // one or two points only the start and end points are added.
    const int32_t pieces = m_closed ? n : n - 2;
    for (int32_t i = 0; i < pieces; ++i) {
        const PathPoint& p0 = m_pPoints[i % n];
        const PathPoint& p1 = m_pPoints[(i + 1) % n];
        const PathPoint& p2 = m_pPoints[(i + 2) % n];
        Subdivide(depth, Average(p0, p1), p1, Average(p1, p2));
    }
    if (m_closed) {
        // At precision 0 the pieces produce no point: the curve stays empty
        // rather than repeating a first point that does not exist.
        if (m_curveCount > 0) {
            PathCurvePoint first = m_pCurve[0];
            AddCurvePoint(first.x, first.y, first.speed);
        }
    } else {
        const PathPoint& last = m_pPoints[n - 1];
        AddCurvePoint(last.x, last.y, last.speed);
    }
}

void CPath::Subdivide(int32_t depth, const PathPoint& s, const PathPoint& q, const PathPoint& e)
{
    // Depth 0 emits nothing, so precision 0 leaves a closed smooth curve empty.
    if (depth <= 0) return;
    // The quadratic's point at its halfway parameter, (s + 2q + e) / 4, splitting the piece into a
    // left half with control (s + q) / 2 and a right half with control (q + e) / 2.
    PathPoint m{((e.x + q.x) + (q.x + s.x)) * 0.25f, ((e.y + q.y) + (q.y + s.y)) * 0.25f,
                ((e.speed + q.speed) + (q.speed + s.speed)) * 0.25f};
    // A half is split further only while its control leg is longer than 4 units. Left half first,
    // then m, then the right half, so the points come out in curve order.
    if (SquaredDistance(s, q) > 16.0f) Subdivide(depth - 1, s, Average(s, q), m);
    AddCurvePoint(m.x, m.y, m.speed);
    if (SquaredDistance(q, e) > 16.0f) Subdivide(depth - 1, m, Average(q, e), e);
}

void CPath::ComputeLength()
{
    m_length = 0.0f;
    m_time = 0.0f;
    if (m_curveCount <= 0) return;
    m_pCurve[0].distance = 0.0f;
    float time = 0.0f;
    for (int32_t k = 1; k < m_curveCount; ++k) {
        const PathCurvePoint& a = m_pCurve[k - 1];
        PathCurvePoint& b = m_pCurve[k];
        float dx = b.x - a.x, dy = b.y - a.y;
        float segment = std::sqrt(dx * dx + dy * dy);
        b.distance = a.distance + segment;
        // Time divides each segment by its mean speed factor as a fraction of 100: 10 units at
        // speeds 100 and 100 take 10, and at 50 and 50 take 20.
        time += segment / ((a.speed + b.speed) * 0.005f);
    }
    // A single curve point keeps length and time at 0.
    if (m_curveCount > 1) {
        m_length = m_pCurve[m_curveCount - 1].distance;
        m_time = time;
    }
}

// --- Queries -------------------------------------------------------------------------------------

void CPath::PositionAt(float fraction, float* x, float* y, float* speed) const
{
    *x = 0.0f;
    *y = 0.0f;
    *speed = 100.0f;
    if (m_curveCount <= 0) return;
    const PathCurvePoint* c = m_pCurve;
    auto give = [&](const PathCurvePoint& p) {
        *x = p.x;
        *y = p.y;
        *speed = p.speed;
    };
    // A one-point curve, or a length that is zero or NaN, always answers with the first curve
    // point.
    if (m_curveCount == 1 || !(m_length != 0.0f) || std::isnan(m_length)) {
        give(c[0]);
        return;
    }
    if (std::isnan(fraction) || fraction <= 0.0f) {
        give(c[0]);
        return;
    }
    if (fraction >= 1.0f) {
        give(c[m_curveCount - 1]);
        return;
    }
    const float t = m_length * fraction;
    int32_t k = 0;
    while (k <= m_curveCount - 3 && !(c[k + 1].distance > t)) ++k;
    const PathCurvePoint& a = c[k];
    const PathCurvePoint& b = c[k + 1];
    const float d = b.distance - a.distance;
    // A zero-length segment would divide by zero, so its start point is given instead.
    if (d == 0.0f) {
        give(a);
        return;
    }
    const float f = (t - a.distance) * (1.0f / d);
    *x = a.x + (b.x - a.x) * f;
    *y = a.y + (b.y - a.y) * f;
    *speed = a.speed + (b.speed - a.speed) * f;
}

// XAt, YAt and SpeedAt each run a full PositionAt of their own.
float CPath::XAt(float fraction) const
{
    float x, y, s;
    PositionAt(fraction, &x, &y, &s);
    return x;
}

float CPath::YAt(float fraction) const
{
    float x, y, s;
    PositionAt(fraction, &x, &y, &s);
    return y;
}

float CPath::SpeedAt(float fraction) const
{
    float x, y, s;
    PositionAt(fraction, &x, &y, &s);
    return s;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    float ox = x, oy = y;
    // Relative drawing moves the curve so that its start point lands on (x, y).
    if (!absolute) {
        ox = x - XAt(0.0f);
        oy = y - YAt(0.0f);
    }
    const float quarter = m_length * 0.25f;
    // Ties to even; a length too long to count draws the vertices the
    // renderer keeps, all near the start.
    const double n = std::isfinite(quarter) ? std::nearbyint(double(quarter)) : double(kMaxDrawVertices);
    // One segment per 4 units: length 100 gives n 25 and 26 vertices, and a length of 2 or less
    // gives 0 and draws nothing.
    if (!(n > 0.0)) return;
    GR_Draw_PrimitiveBegin(3, -1);
    for (int32_t i = 0; i <= n && i < kMaxDrawVertices; ++i) {
        float px, py, ps;
        // The division is done in double and then narrowed, so the last vertex asks for fraction
        // exactly 1.
        PositionAt(float(double(i) / n), &px, &py, &ps);
        GR_Draw_PrimitiveVertex(px + ox, py + oy);
    }
    GR_Draw_PrimitiveEnd();
}

// --- Loading -------------------------------------------------------------------------------------

bool CPath::LoadFromChunk(const uint8_t* record)
{
    // memcpy reads the four int32 words after the record's first four bytes without any alignment
    // needs: kind, closed, precision and count. The points follow at byte 20.
    int32_t words[4];
    memcpy(words, record + 4, sizeof(words));
    m_kind = words[0];
    m_closed = words[1] != 0;
    // Stored unclamped; ComputeSmooth caps the depth it uses.
    m_precision = words[2];
    int32_t n = words[3] > 0 ? words[3] : 0;
    SizePoints(n);
    m_count = n;
    // Raw 12-byte records are copied straight into PathPoint, whose three floats match that
    // layout.
    if (n > 0) memcpy(m_pPoints, record + 20, size_t(n) * sizeof(PathPoint));
    Compute();
    return true;
}

bool CPath::LoadFromStream(CStream* stream)
{
    if (!stream || stream->ReadInteger() != 530) return false;
    int32_t kind = stream->ReadInteger();
    bool closed = stream->ReadBoolean();
    int32_t precision = stream->ReadInteger();
    int32_t n = stream->ReadInteger();
    if (n < 0) n = 0;
    // Three doubles per point must be there to read.
    int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    // Every check comes before any field is written, so a false result leaves the path as it was.
    // Example: 10 points need 240 bytes left.
    if (int64_t(n) * 24 > left) return false;
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    SizePoints(n);
    m_count = n;
    for (int32_t i = 0; i < n; ++i) {
        // Each coordinate is read as a double and narrowed to float.
        float px = float(stream->ReadReal());
        float py = float(stream->ReadReal());
        float ps = float(stream->ReadReal());
        m_pPoints[i] = PathPoint{px, py, ps};
    }
    Compute();
    return true;
}
