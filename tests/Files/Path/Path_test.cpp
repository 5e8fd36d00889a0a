// Paths: the curves of straight and smooth paths, lengths and times, the
// position query, edits and transforms about the centre, and drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Path/Path_Main.h"
#include "support/RendererSession.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// The computed curve points, which depend on kind, closed flag and precision.
Points Curve(const CPath& p)
{
    Points out;
    for (int32_t i = 0; i < p.GetCurveCount(); ++i) out.emplace_back(p.GetCurve()[i].x, p.GetCurve()[i].y);
    return out;
}

// The points as they were entered, before any curve is built.
Points UserPoints(const CPath& p)
{
    Points out;
    for (int32_t i = 0; i < p.GetNumber(); ++i) out.emplace_back(p.GetPoint(i).x, p.GetPoint(i).y);
    return out;
}

// The settings are applied before the points. Every speed is 100, so time equals length.
void Fill(CPath& p, const Points& points, int32_t kind, bool closed, int32_t precision = 4)
{
    p.SetKind(kind);
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const auto& [x, y] : points) p.AddPoint(x, y, 100);
}

// Precision is clamped to 0–8, so 12 becomes 8 and -1 becomes 0. Kind stays 1 only when given 1;
// every other value, including 2 and 8, becomes 0.
TEST(Path, ANewPathAndTheSettersKeepTheirRanges)
{
    CPath p;
    EXPECT_EQ(p.GetKind(), 0);
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetPrecision(), 4);
    const struct {
        int32_t given, precision, kind;
    } cases[] = {{12, 8, 0}, {-1, 0, 0}, {2, 2, 0}, {1, 1, 1}, {0, 0, 0}, {8, 8, 0}};
    for (const auto& c : cases) {
        p.SetPrecision(c.given);
        p.SetKind(c.given);
        EXPECT_EQ(p.GetPrecision(), c.precision) << c.given;
        EXPECT_EQ(p.GetKind(), c.kind) << c.given;
    }
}

// An open path of one point has a one-point curve and length 0. Every fraction gives that point
// and speed 100.
TEST(Path, StraightCurvesRunThroughThePointsAndCloseWhenAsked)
{
    CPath open;
    Fill(open, {{3, 4}}, 0, false);
    EXPECT_EQ(Curve(open), (Points{{3, 4}}));
    EXPECT_EQ(open.GetLength(), 0);
    for (float f : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(open.XAt(f), 3);
        EXPECT_EQ(open.SpeedAt(f), 100);
    }

    CPath closed;
    Fill(closed, {{0, 0}, {30, 0}, {30, 40}}, 0, true);
    // Closing repeats the first point at the end.
    EXPECT_EQ(Curve(closed), (Points{{0, 0}, {30, 0}, {30, 40}, {0, 0}}));
    EXPECT_FLOAT_EQ(closed.GetLength(), 120);
    // Distances accumulate along the curve: 30 to (30,0), then 40 more, giving 70. The last 50
    // back to the start brings the total to 120.
    EXPECT_FLOAT_EQ(closed.GetCurve()[2].distance, 70);
    // Speed 100 at both ends: each unit of length takes one unit of time.
    EXPECT_FLOAT_EQ(closed.GetTime(), 120);
}

// A smooth path of two points stays straight, and one point appears twice in its curve.
TEST(Path, SmoothCurvesOfFewPointsAndOfPrecisionZero)
{
    CPath two;
    Fill(two, {{0, 0}, {10, 0}}, 1, false);
    EXPECT_EQ(Curve(two), (Points{{0, 0}, {10, 0}}));
    CPath one;
    Fill(one, {{7, 7}}, 1, false);
    EXPECT_EQ(Curve(one), (Points{{7, 7}, {7, 7}}));
    EXPECT_EQ(one.GetLength(), 0);

    CPath three;
    Fill(three, {{0, 0}, {100, 0}, {100, 100}}, 1, false, 0);
    // At precision 0 an open path keeps only its two end points.
    EXPECT_EQ(Curve(three), (Points{{0, 0}, {100, 100}}));

    // Closed at precision 0 the pieces give no point and nothing is repeated.
    CPath closed;
    Fill(closed, {{0, 0}, {100, 0}, {100, 100}}, 1, true, 0);
    EXPECT_EQ(closed.GetCurveCount(), 0);
    EXPECT_EQ(closed.GetLength(), 0);
    float x, y, s;
    closed.PositionAt(0.5f, &x, &y, &s);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(s, 100);
}

// Each smooth piece runs from one edge's midpoint to the next, with the point between them as its
// control. For the piece around (1000,0): 0.25*(500,0) + 0.5*(1000,0) + 0.25*(1000,500) =
// (875,125).
TEST(Path, SmoothPiecesSubdivideByPrecisionAndByDistance)
{
    // Precision 1: every piece adds just its middle, however long.
    CPath p;
    Fill(p, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 1, false, 1);
    EXPECT_EQ(Curve(p), (Points{{0, 0}, {875, 125}, {875, 875}, {0, 1000}}));

    // A control point within 4 units of both ends: only the middle.
    CPath small;
    // Three curve points: the two ends plus the middle of the single piece.
    Fill(small, {{0, 0}, {4, 0}, {4, 4}}, 1, false, 8);
    EXPECT_EQ(small.GetCurveCount(), 3);

    // A closed smooth path starts at the first point of the piece around
    // point 1 and ends where it starts.
    CPath closed;
    Fill(closed, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, true, 1);
    // For the piece around (100,0): x = 0.25*50 + 0.5*100 + 0.25*100 = 87.5 and y = 0.25*0 + 0 +
    // 0.25*50 = 12.5. The curve closes by repeating that first point.
    EXPECT_EQ(Curve(closed), (Points{{87.5f, 12.5f}, {87.5f, 87.5f}, {12.5f, 87.5f}, {12.5f, 12.5f}, {87.5f, 12.5f}}));

    // Precision 8 on a long piece: at most 255 points per piece.
    CPath deep;
    Fill(deep, {{0, 0}, {100000, 0}, {100000, 100000}}, 1, false, 8);
    // The two ends plus 255 points for the single piece at precision 8.
    EXPECT_EQ(deep.GetCurveCount(), 2 + 255);
    // The running distance never decreases along the curve.
    for (int32_t i = 1; i < deep.GetCurveCount(); ++i)
        EXPECT_GE(deep.GetCurve()[i].distance, deep.GetCurve()[i - 1].distance);
}

// The record has a 20-byte header, with kind at byte 4, closed at 8, precision at 12 and point
// count at 16, followed by x, y and speed floats for each point. Bytes 0–3 stay zero.
TEST(Path, StoredPrecisionsOutsideTheSetterRangeStayBounded)
{
    // A stored precision of 12 is used as stored; a negative one subdivides
    // by distance only, and a point at infinity still ends the subdivision.
    uint8_t record[20 + 36] = {};
    auto put = [&](size_t at, const void* v) { memcpy(record + at, v, 4); };
    const int32_t kind = 1, closed = 0, count = 3;
    const float points[9] = {0, 0, 100, 100000, 0, 100, 100000, 100000, 100};
    put(4, &kind);
    put(8, &closed);
    put(16, &count);
    memcpy(record + 20, points, sizeof(points));
    for (int32_t precision : {12, -1}) {
        put(12, &precision);
        CPath p;
        p.LoadFromChunk(record);
        EXPECT_EQ(p.GetPrecision(), precision);
        // Above the setter's limit of 8 the curve may pass 257 points, but it stays within 2 +
        // 65535.
        EXPECT_GT(p.GetCurveCount(), 2 + 255) << precision;
        EXPECT_LE(p.GetCurveCount(), 2 + 65535) << precision;
    }
    // The second point's x is infinite.
    const float far[9] = {0, 0, 100, std::numeric_limits<float>::infinity(), 0, 100, 10, 10, 100};
    memcpy(record + 20, far, sizeof(far));
    CPath p;
    p.LoadFromChunk(record);
    EXPECT_LE(p.GetCurveCount(), 2 + 65535);
}

TEST(Path, PositionsClampTheFractionAndNeverDivideByZero)
{
    CPath p;
    Fill(p, {{0, 0}, {10, 0}, {10, 10}}, 0, false);
    p.ChangePoint(2, 10, 10, 300);
    // The open path is 20 long. 0.25 is distance 5, giving (5,0). 0.75 is distance 15, giving
    // (10,5), halfway between speeds 100 and 300, so 200. A fraction below 0 or NaN acts as 0, and
    // one above 1 acts as 1.
    const struct {
        float fraction, x, y, speed;
    } cases[] = {{-0.5f, 0, 0, 100},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 0, 100},
                 {0.25f, 5, 0, 100},
                 {0.75f, 10, 5, 200},
                 {1.0f, 10, 10, 300},
                 {2.0f, 10, 10, 300}};
    for (const auto& c : cases) {
        float x, y, s;
        p.PositionAt(c.fraction, &x, &y, &s);
        EXPECT_FLOAT_EQ(x, c.x) << c.fraction;
        EXPECT_FLOAT_EQ(y, c.y) << c.fraction;
        EXPECT_FLOAT_EQ(s, c.speed) << c.fraction;
    }

    // A closed straight path of one point has length 0: always that point.
    CPath single;
    Fill(single, {{4, 2}}, 0, true);
    // The single point appears twice, once as itself and once as the closing repeat.
    EXPECT_EQ(single.GetCurveCount(), 2);
    for (float f : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(std::make_pair(single.XAt(f), single.YAt(f)), std::make_pair(4.0f, 2.0f));

    CPath empty;
    // A path with no points reports speed 100 and time 0.
    EXPECT_EQ(empty.SpeedAt(0.5f), 100);
    EXPECT_EQ(empty.GetTime(), 0);
}

// Both speeds are 0, so covering the 10 units takes infinite time.
TEST(Path, TwoStillPointsTakeForever)
{
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 0);
    p.AddPoint(10, 0, 0);
    EXPECT_TRUE(std::isinf(p.GetTime()));
}

TEST(Path, EditsOutsideTheRangeDoNothing)
{
    CPath p;
    Fill(p, {{1, 1}, {2, 2}}, 0, false);
    p.InsertPoint(2, 3, 3, 100);  // at count: appends
    p.InsertPoint(4, 9, 9, 100);  // past count: nothing
    p.InsertPoint(-1, 9, 9, 100);
    p.InsertPoint(0, 0, 0, 100);
    // Only the insert at the count and the insert at 0 took effect.
    EXPECT_EQ(UserPoints(p), (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    p.ChangePoint(4, 9, 9, 100);
    p.DeletePoint(4);
    p.DeletePoint(-1);
    p.DeletePoint(1);
    EXPECT_EQ(UserPoints(p), (Points{{0, 0}, {2, 2}, {3, 3}}));
    // A point past the end reads x 0 and speed 1.
    PathPoint none = p.GetPoint(3);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.speed, 1);
    p.Reverse();
    EXPECT_EQ(UserPoints(p), (Points{{3, 3}, {2, 2}, {0, 0}}));
    // The straight curve is rebuilt after Reverse.
    EXPECT_EQ(Curve(p), UserPoints(p));

    CPath one;
    Fill(one, {{5, 6}}, 0, false);
    one.Reverse();
    EXPECT_EQ(UserPoints(one), (Points{{5, 6}}));

    // Many insertions: the list grows as it needs to.
    CPath many;
    // Each insert goes to the front, so the last value, 99, ends up first.
    for (int i = 0; i < 100; ++i) many.InsertPoint(0, float(i), 0, 100);
    EXPECT_EQ(many.GetNumber(), 100);
    EXPECT_EQ(many.GetPoint(0).x, 99);
}

// Transforms work about the centre of the points' bounds. Here that is (5,0): a 90-degree turn
// sends (0,0) to (5,5) and (10,0) to (5,-5).
TEST(Path, TransformsTurnAboutTheCentreAndKeepSpeeds)
{
    CPath p;
    Fill(p, {{0, 0}, {10, 0}}, 0, false);
    p.ChangePoint(1, 10, 0, 40);
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(0).x, 5, 1e-5);
    EXPECT_NEAR(p.GetPoint(0).y, 5, 1e-5);
    EXPECT_NEAR(p.GetPoint(1).x, 5, 1e-5);
    EXPECT_NEAR(p.GetPoint(1).y, -5, 1e-5);
    EXPECT_EQ(p.GetPoint(1).speed, 40);

    CPath m;
    Fill(m, {{0, 0}, {10, 0}, {10, 10}}, 0, false);
    // Mirror reflects x about the centre x of 5, swapping 0 and 10. Flip does the same for y over
    // its 0–10 range.
    m.Mirror();
    EXPECT_EQ(UserPoints(m), (Points{{10, 0}, {0, 0}, {0, 10}}));
    m.Flip();
    EXPECT_EQ(UserPoints(m), (Points{{10, 10}, {0, 10}, {0, 0}}));
    // Rescale works about the centre (5,5): x 10 becomes 5 + 5*2 = 15, and y 10 becomes 5 + 5*0.5
    // = 7.5.
    m.Rescale(2, 0.5f);
    EXPECT_EQ(UserPoints(m), (Points{{15, 7.5f}, {-5, 7.5f}, {-5, 2.5f}}));
    m.Shift(5, -2.5f);
    EXPECT_EQ(UserPoints(m), (Points{{20, 5}, {0, 5}, {0, 0}}));
    EXPECT_EQ(Curve(m), (Points{{20, 5}, {0, 5}, {0, 0}}));
}

TEST(Path, AssignAndAppendCopyPoints)
{
    CPath a;
    Fill(a, {{0, 0}, {10, 0}}, 1, false, 6);
    // Appending a path to itself doubles its points once.
    a.Append(&a);
    EXPECT_EQ(UserPoints(a), (Points{{0, 0}, {10, 0}, {0, 0}, {10, 0}}));
    CPath b;
    // Appending a null path changes nothing.
    b.Append(nullptr);
    b.Assign(&a);
    EXPECT_EQ(b.GetKind(), 1);
    EXPECT_FALSE(b.GetClosed());
    EXPECT_EQ(b.GetPrecision(), 6);
    EXPECT_EQ(UserPoints(b), UserPoints(a));
    b.ChangePoint(0, 5, 5, 100);
    EXPECT_EQ(a.GetPoint(0).x, 0);
    // Clear removes the points and the length but keeps the kind.
    b.Clear();
    EXPECT_EQ(b.GetNumber(), 0);
    EXPECT_EQ(b.GetKind(), 1);
    EXPECT_EQ(b.GetLength(), 0);
}

TEST(Path, DrawingSamplesTheCurveAsALineStrip)
{
    GLTest::RendererSession session(64, 64);
    ASSERT_TRUE(session.Ok()) << session.Error();
    GR_Draw_SetColour(0x0000FF);
    CPath p;
    Fill(p, {{0, 0}, {40, 0}}, 0, false);
    // Drawing relative to (10,20) puts the 40-unit line from x 10 to 50 at y 20, so pixel (30,20)
    // is lit.
    p.Draw(10, 20, false);  // starts at (10, 20)
    EXPECT_EQ(session.Pixel(30, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(session.Pixel(30, 40) & 0xFFFFFF, 0u);
    p.Draw(0, 40, true);  // offset by (0, 40)
    EXPECT_EQ(session.Pixel(30, 40) & 0xFFFFFF, 0x0000FFu);

    // Two units long: 0.5 rounds to 0 vertices and nothing is drawn.
    CPath shortPath;
    Fill(shortPath, {{0, 0}, {2, 0}}, 0, false);
    shortPath.Draw(0, 60, false);
    EXPECT_EQ(session.Pixel(1, 60) & 0xFFFFFF, 0u);
}

}  // namespace
