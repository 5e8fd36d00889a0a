#include "Files/Physics/PhysicsChainContact.h"

#include <new>

namespace {

// The point of a shape that decides which side of an edge it is on: a
// circle's centre, a polygon's centroid (in the shape's frame).
b2Vec2 ShapeCentre(const b2Shape* shape)
{
    if (shape->GetType() == b2Shape::e_circle) return static_cast<const b2CircleShape*>(shape)->m_p;
    return static_cast<const b2PolygonShape*>(shape)->m_centroid;
}

// A contact between a chain (fixture A) and a circle or a polygon
// (fixture B) that collides the facing edge.
template <b2Shape::Type kOther>
class TwoSidedChainContact : public b2Contact {
public:
    static b2Contact* Create(b2Fixture* a, int32 indexA, b2Fixture* b, int32 indexB, b2BlockAllocator* allocator)
    {
        void* memory = allocator->Allocate(sizeof(TwoSidedChainContact));
        return new (memory) TwoSidedChainContact(a, indexA, b, indexB);
    }
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator)
    {
        static_cast<TwoSidedChainContact*>(contact)->~TwoSidedChainContact();
        allocator->Free(contact, sizeof(TwoSidedChainContact));
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        const auto* chain = static_cast<const b2ChainShape*>(m_fixtureA->GetShape());
        const b2Shape* other = m_fixtureB->GetShape();
        b2EdgeShape edge;
        PhysicsChain_FacingEdge(chain, m_indexA, b2MulT(xfA, b2Mul(xfB, ShapeCentre(other))), &edge);
        if constexpr (kOther == b2Shape::e_circle)
            b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(other), xfB);
        else
            b2CollideEdgeAndPolygon(manifold, &edge, xfA, static_cast<const b2PolygonShape*>(other), xfB);
    }

private:
    TwoSidedChainContact(b2Fixture* a, int32 indexA, b2Fixture* b, int32 indexB) : b2Contact(a, indexA, b, indexB)
    {
    }
};

// Reaches the library's table of contact makers (a protected part of its
// contact class).
class ContactTable : public b2Contact {
public:
    static void Install()
    {
        if (!s_initialized) {
            InitializeRegisters();
            s_initialized = true;
        }
        using Circle = TwoSidedChainContact<b2Shape::e_circle>;
        using Polygon = TwoSidedChainContact<b2Shape::e_polygon>;
        AddType(&Circle::Create, &Circle::Destroy, b2Shape::e_chain, b2Shape::e_circle);
        AddType(&Polygon::Create, &Polygon::Destroy, b2Shape::e_chain, b2Shape::e_polygon);
    }
};

}  // namespace

void PhysicsChain_InstallContacts()
{
    static const bool installed = (ContactTable::Install(), true);
    (void)installed;
}

void PhysicsChain_FacingEdge(const b2ChainShape* chain, int32 index, const b2Vec2& point, b2EdgeShape* edge)
{
    chain->GetChildEdge(edge, index);
    const b2Vec2 e = edge->m_vertex2 - edge->m_vertex1;
    // The library's one-sided edge faces its right: (e.y, -e.x).
    if (e.y * (point.x - edge->m_vertex1.x) - e.x * (point.y - edge->m_vertex1.y) >= 0.0f) return;
    const b2Vec2 v0 = edge->m_vertex0, v1 = edge->m_vertex1, v2 = edge->m_vertex2, v3 = edge->m_vertex3;
    edge->m_vertex0 = v3;
    edge->m_vertex1 = v2;
    edge->m_vertex2 = v1;
    edge->m_vertex3 = v0;
}
