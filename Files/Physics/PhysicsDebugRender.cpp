/*
 * Draws physics shapes for debugging through the GR_Draw routines. CPhysicsDebugRender takes draw
 * callbacks whose positions are in library units, multiplies each coordinate by K(), the
 * reciprocal of the world's m_scale, and converts library colours with PhysicsDebug_Colour.
 * CPhysicsObject::DrawDebug instead walks one body's own fixtures and joints and takes its scale k
 * from the caller.
 */
#include "Files/Physics/PhysicsDebugRender.h"

#include <cmath>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {

// 256 x c truncated, kept within a byte: a full component (1.0) is 255, not
// the 0 that keeping only the low 8 bits of 256 would give.
int32_t ColourByte(float c)
{
    // For example, 0.5 gives 128. A NaN fails the test below and so gives 0, like any component at
    // or below zero.
    float v = c * 256.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return int32_t(v);
}

void SetColour(const b2Color& colour) { GR_Draw_SetColour(PhysicsDebug_Colour(colour)); }

}  // namespace

uint32_t PhysicsDebug_Colour(const b2Color& colour)
{
    return GR_MakeColourRGB(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b));
}

uint32_t PhysicsDebug_LibraryFlags(uint32_t flags)
{
    // Bits 0 and 1 pass through unchanged, bit 2 moves to bit 4, bit 3 moves to bit 2, and bit 6
    // moves to bit 3. For example, 12 (bits 2 and 3) becomes 20; any other bits are dropped.
    return (flags & 3u) | ((flags & 4u) << 2) | ((flags >> 1) & 4u) | ((flags >> 3) & 8u);
}

// Library coordinates are divided by m_scale to become drawing coordinates.
float CPhysicsDebugRender::K() const { return 1.0f / m_pWorld->m_scale; }

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    // The vertex after the last one is vertex 0, which closes the loop. With count 3 this draws
    // the edges 0-1, 1-2 and 2-0.
    for (int32 i = 1; i <= count; ++i) {
        const b2Vec2& a = v[i - 1];
        const b2Vec2& b = v[i == count ? 0 : i];
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    // A fan of triangles around v[0] gives count-2 triangles, so a count below 3 draws nothing.
    // The outline calls pass true as the last argument, and the solid ones pass false.
    for (int32 i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    GR_Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
}

// The axis argument is ignored, so a solid circle is drawn only as a filled disc.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    GR_Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float r, const uint8_t (*colours)[4], int32 count)
{
    float k = K();
    for (int32 i = 0; i < count; ++i) {
        // Each colour packs bytes 0, 1 and 2 into the low three bytes, and the fourth byte is
        // ignored.
        GR_Draw_SetColour(uint32_t(colours[i][0]) | uint32_t(colours[i][1]) << 8 | uint32_t(colours[i][2]) << 16);
        const b2Vec2& c = centres[i];
        GR_Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf)
{
    float k = K();
    const b2Vec2& p = xf.p;
    // Both axis arms are 0.4 library units long before scaling and use fixed colours instead of a
    // library colour.
    b2Vec2 x = p + 0.4f * b2Vec2(xf.q.c, xf.q.s);
    b2Vec2 y = p + 0.4f * b2Vec2(-xf.q.s, xf.q.c);
    GR_Draw_SetColour(255);
    GR_Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    GR_Draw_SetColour(16711680);
    GR_Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour)
{
    SetColour(colour);
    float k = K();
    // size is not multiplied by k, so the square is size drawing units wide whatever the scale.
    // The two triangles share the diagonal from (x-h, y-h) to (x+h, y+h).
    float h = 0.5f * size;
    float x = p.x * k, y = p.y * k;
    GR_Draw_Triangle(x - h, y - h, x + h, y - h, x + h, y + h, false);
    GR_Draw_Triangle(x + h, y + h, x - h, y + h, x - h, y - h, false);
}

// --- One body ----------------------------------------------------------------------------------

void CPhysicsObject::DrawDebug(float k) const
{
    // An object without a body draws nothing.
    if (!m_pBody) return;
    DrawFixtures(k);
    DrawJoints(k);
}

void CPhysicsObject::DrawFixtures(float k) const
{
    float a = m_pBody->GetAngle();
    float c = std::cos(a), s = std::sin(a);
    const b2Vec2& p = m_pBody->GetPosition();
    for (const b2Fixture* f = m_pBody->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_polygon) {
            const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(shape);
            int32 n = poly->m_count;
            b2Vec2 v[b2_maxPolygonVertices];
            for (int32 i = 0; i < n; ++i) {
                const b2Vec2& q = poly->m_vertices[i];
                // Each local vertex is rotated by the body's angle, moved by its position and then
                // scaled, so the outline follows the body.
                v[i].Set((q.x * c - q.y * s + p.x) * k, (q.x * s + q.y * c + p.y) * k);
            }
            for (int32 i = 1; i <= n; ++i) {
                const b2Vec2& from = v[i - 1];
                const b2Vec2& to = v[i % n];
                GR_Draw_Line(from.x, from.y, to.x, to.y);
            }
        } else if (shape->GetType() == b2Shape::e_circle) {
            float r = shape->m_radius;
            // The circle is centred on the body's position with the shape's radius. Shapes that
            // are neither polygons nor circles are not drawn.
            GR_Draw_Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        }
    }
}

void CPhysicsObject::DrawJoints(float k) const
{
    for (const b2JointEdge* edge = m_pBody->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        const CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
        // A rope is a distance joint to the library; the record keeps its kind.
        int32_t kind = record ? record->m_kind : int32_t(joint->GetType());
        b2Vec2 a = joint->GetAnchorA();
        b2Vec2 b = joint->GetAnchorB();
        // Each body draws its own view of every joint in its joint list. A kind without a case
        // below draws nothing.
        switch (kind) {
            case PHYSICS_JOINT_REVOLUTE: {
                float ax = a.x * k, ay = a.y * k;
                // The cross is 4 drawing units wide, whatever the scale.
                GR_Draw_Line(ax - 2.0f, ay - 2.0f, ax + 2.0f, ay + 2.0f);
                GR_Draw_Line(ax - 2.0f, ay + 2.0f, ax + 2.0f, ay - 2.0f);
                break;
            }
            case PHYSICS_JOINT_PRISMATIC: {
                const b2Vec2& p = m_pBody->GetPosition();
                GR_Draw_Line(a.x * k, a.y * k, p.x * k, p.y * k);
                break;
            }
            case PHYSICS_JOINT_DISTANCE:
                GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
                break;
            case PHYSICS_JOINT_PULLEY: {
                auto* pulley = static_cast<b2PulleyJoint*>(joint);
                b2Vec2 ga = pulley->GetGroundAnchorA();
                b2Vec2 gb = pulley->GetGroundAnchorB();
                // Each body draws the line from its own anchor to its own ground anchor. Both
                // bodies draw the line between the ground anchors.
                if (joint->GetBodyA() == m_pBody)
                    GR_Draw_Line(a.x * k, a.y * k, ga.x * k, ga.y * k);
                else
                    GR_Draw_Line(b.x * k, b.y * k, gb.x * k, gb.y * k);
                GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default:
                break;
        }
    }
}
