#pragma once
// The world's debug drawer: the library hands it shapes in metres, which it
// draws in room pixels (x 1 / scale) with the renderer's primitives in the
// library's colours.  A colour component c becomes the byte 256 x c
// truncated and kept within 0..255.

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// A library colour as a script colour 0x00BBGGRR.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
// The library's debug flags for the script's flags (shapes 1 and joints 2
// kept, centres of mass 4 -> 16, bounding boxes 8 -> 4, contact pairs
// 64 -> 8; the rest have no library flag).
uint32_t PhysicsDebug_LibraryFlags(uint32_t scriptFlags);

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}
    ~CPhysicsDebugRender() override = default;

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    // Soft-body particles: an outline circle of the radius around each
    // centre, in the particle's colour bytes (r, g, b, a; alpha unused).
    void DrawParticles(const b2Vec2* centres, float radius, const uint8_t (*colours)[4], int32 count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // A filled square dot of `size` pixels around the point.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

    CPhysicsWorld* m_pWorld;

private:
    float K() const;
};
