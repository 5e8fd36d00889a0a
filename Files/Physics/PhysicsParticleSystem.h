#pragma once
// The soft-body particle system of a physics world: liquid particles and
// particle groups (blobs made by filling a shape) that fall under the world's
// gravity, press on and drag each other, and are pushed out of the fixtures
// of the world's rigid bodies (pushing dynamic bodies back).  It is the
// library side that the particle built-ins call; the rigid-body library
// underneath has no particle system of its own.
//
// Storage: flat buffers indexed by particle (flags, positions, velocities,
// colours, user data, group).  A group owns one contiguous index range; new
// particles go to the end, deleted ones (marked with the zombie flag) are
// removed at the start of the next step, and the survivors keep their order,
// so every group's range stays contiguous while indices shift down.  Pairs
// (two particles that keep their distance) and triads (three that keep
// their triangle) follow their particles through the renumbering.
//
// A step of dt seconds (metres, y down like the world), moving positions
// first and taking the speeds from the moves:
//   1. remove zombies (particles with the destruction-listener flag are
//      reported first); groups left empty are destroyed (listener told);
//   2. gravity x gravity scale on every particle that is not a wall; speeds
//      capped at one diameter per step;
//   3. every particle moves by its speed; then the contacts: pairs closer
//      than a diameter (tensile pairs: up to one and a half), found through a
//      grid of cells of that size (the particles sorted by cell), and
//      particles that began the step within a diameter of a non-sensor
//      fixture of the world; reactive particles touching another group make
//      new pairs and triads;
//   4. a few rounds: pressure moves overlapping pairs apart by a share of
//      their overlap (all of it between particles of different groups when
//      one of them is solid, and between powder particles); tensile pairs
//      that have drifted apart are drawn together; spring pairs go back
//      towards their length and elastic triads towards their triangle; a
//      rigid group is set to the rigid placement of its particles that fits
//      them best; fixtures put particles back on their surface (a rigid
//      group as a whole); static-pressure particles take extra rounds of
//      pressure, so a pile of them hardly gives;
//   5. no particle ends the step across a barrier: a segment between two
//      barrier particles of a pair;
//   6. speeds become the moves over dt; sliding along a fixture is slowed by
//      its friction and a dynamic body takes the opposite impulse; touching
//      pairs lose their speed along the line between them (damping 1: all of
//      it; powder pairs keep it, so powder springs apart), pairs where a
//      viscous particle takes part share speed, and touching particles of
//      different groups where one is repulsive are driven apart;
//   7. touching colour-mixing particles blend their colours.

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class b2ParticleSystem;

// Particle flags (the bits are stored and read back unchanged).  0 is a
// plain liquid particle.  Pairs are made for spring and barrier particles,
// triads for elastic ones, among the particles of a new group, across the
// seam of two joined groups, and where reactive particles touch.
enum : uint32_t {
    b2_waterParticle = 0,
    b2_zombieParticle = 1u << 1,               // removed at the start of the next step
    b2_wallParticle = 1u << 2,                 // never moves
    b2_springParticle = 1u << 3,               // its pairs keep their length
    b2_elasticParticle = 1u << 4,              // its triads keep their triangle
    b2_viscousParticle = 1u << 5,              // smooths its neighbours' speeds
    b2_powderParticle = 1u << 6,               // no pressure: repelled by whatever it overlaps
    b2_tensileParticle = 1u << 7,              // holds to its tensile neighbours: a surface
    b2_colorMixingParticle = 1u << 8,          // blends colours with colour-mixing neighbours
    b2_destructionListenerParticle = 1u << 9,  // its removal is reported to the listener
    b2_barrierParticle = 1u << 10,             // its pairs are segments nothing crosses
    b2_staticPressureParticle = 1u << 11,      // hardly compressed in a pile
    b2_reactiveParticle = 1u << 12,            // makes pairs and triads where it touches another group
    b2_repulsiveParticle = 1u << 13,           // drives other groups' particles away
    b2_fixtureContactListenerParticle = 1u << 14,   // its fixture contacts go to the contact listener
    b2_particleContactListenerParticle = 1u << 15,  // its particle contacts go to the contact listener
    b2_fixtureContactFilterParticle = 1u << 16,     // the contact filter decides its fixture contacts
    b2_particleContactFilterParticle = 1u << 17,    // the contact filter decides its particle contacts
};

// Group flags (stored and read back unchanged).
enum : uint32_t {
    b2_solidParticleGroup = 1u << 0,       // others' particles are pushed out of it
    b2_rigidParticleGroup = 1u << 1,       // moves as one rigid body
    b2_particleGroupCanBeEmpty = 1u << 2,  // survives losing all its particles
};

constexpr int32_t b2_invalidParticleIndex = -1;

struct b2ParticleColor {
    uint8_t r, g, b, a;
};

// One particle: position (metres), velocity (metres per second).
struct b2ParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    b2ParticleColor color{0, 0, 0, 0};
    int32_t userData = 0;
};

// A group: its shape (in the group's frame) filled on a lattice of the
// particle diameter, placed at `position` turned by `angle` (radians), its
// particles moving with the linear velocity plus the angular velocity about
// the position.  Every particle gets the flags, colour and user data.
struct b2ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    b2ParticleColor color{0, 0, 0, 0};
    float strength = 1.0f;
    const b2Shape* shape = nullptr;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

class b2ParticleGroup {
public:
    b2ParticleGroup* GetNext() { return m_next; }
    b2ParticleSystem* GetParticleSystem() { return m_system; }
    // The group's particles are [GetBufferIndex(), + GetParticleCount()).
    int32_t GetBufferIndex() const { return m_firstIndex; }
    int32_t GetParticleCount() const { return m_lastIndex - m_firstIndex; }
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    float GetStrength() const { return m_strength; }
    int32_t GetUserData() const { return m_userData; }

    // Computed from the particles when asked (mass = count x particle mass;
    // inertia about the centre of mass; the mean velocity; the angular
    // velocity of the particles about the centre).  An empty group answers 0.
    float GetMass() const;
    float GetInertia() const;
    b2Vec2 GetCenter() const;
    b2Vec2 GetLinearVelocity() const;
    float GetAngularVelocity() const;

    // The group's frame: where it was made, moved and turned since by the
    // rigid motion of a rigid group.
    const b2Transform& GetTransform() const { return m_transform; }
    const b2Vec2& GetPosition() const { return m_transform.p; }
    float GetAngle() const { return m_transform.q.GetAngle(); }

private:
    friend class b2ParticleSystem;
    b2ParticleGroup() = default;

    struct Motion {
        float mass, inertia;
        b2Vec2 center, velocity;
        float angularVelocity;
    };
    Motion ComputeMotion() const;

    b2ParticleSystem* m_system = nullptr;
    int32_t m_firstIndex = 0;
    int32_t m_lastIndex = 0;
    uint32_t m_groupFlags = 0;
    float m_strength = 1.0f;
    bool m_destroyAutomatically = true;
    int32_t m_userData = 0;
    b2Transform m_transform;
    b2ParticleGroup* m_prev = nullptr;
    b2ParticleGroup* m_next = nullptr;
    // Work of a step: the push that puts a rigid group back out of fixtures.
    b2Vec2 m_shift{0.0f, 0.0f};
    int32_t m_shiftCount = 0;
    // The group's centre of mass at the start of the step.
    b2Vec2 m_startCenter{0.0f, 0.0f};
};

// Told when the system destroys a group by itself (emptied in a step, or the
// second group of a join), and when it removes a particle that carries the
// destruction-listener flag (its index before the removal renumbers).
class b2ParticleDestructionListener {
public:
    virtual ~b2ParticleDestructionListener() = default;
    virtual void SayGoodbye(b2ParticleGroup* group) = 0;
    virtual void SayGoodbye(b2ParticleSystem* system, int32_t index)
    {
        (void)system;
        (void)index;
    }
};

// A particle touching a fixture, as the contact listener and filter see it.
struct b2ParticleBodyContact {
    int32_t index;       // the particle
    b2Body* body;
    b2Fixture* fixture;
    float weight;        // how deep the particle's circle reaches into the fixture, in diameters
    b2Vec2 normal;       // from the fixture towards the particle
    float mass;          // the particle's mass
};

// Two touching particles.
struct b2ParticleContact {
    int32_t indexA, indexB;
    uint32_t flags;      // both particles' flags together
    float weight;        // 1 - distance / diameter
    b2Vec2 normal;       // from A towards B
};

// Told of the contacts of particles with the contact-listener flags: a
// contact begins in the step where the pair (or the particle and the
// fixture) first touches and ends in the first step where it no longer
// does, or when a particle is removed.
class b2ParticleContactListener {
public:
    virtual ~b2ParticleContactListener() = default;
    virtual void BeginContact(b2ParticleSystem*, const b2ParticleBodyContact&) {}
    virtual void EndContact(b2Fixture*, b2ParticleSystem*, int32_t index) { (void)index; }
    virtual void BeginContact(b2ParticleSystem*, const b2ParticleContact&) {}
    virtual void EndContact(b2ParticleSystem*, int32_t indexA, int32_t indexB)
    {
        (void)indexA;
        (void)indexB;
    }
};

// Asked about the contacts of particles with the contact-filter flags; a
// contact it refuses is not made (nothing pushes the pair apart).
class b2ParticleContactFilter {
public:
    virtual ~b2ParticleContactFilter() = default;
    virtual bool ShouldCollide(b2Fixture* fixture, b2ParticleSystem* system, int32_t index)
    {
        (void)fixture;
        (void)system;
        (void)index;
        return true;
    }
    virtual bool ShouldCollide(b2ParticleSystem* system, int32_t indexA, int32_t indexB)
    {
        (void)system;
        (void)indexA;
        (void)indexB;
        return true;
    }
};

class b2ParticleSystem {
public:
    // Collides with the fixtures of `world` and falls under its gravity.
    // Defaults: radius 1, density 1, damping 1, gravity scale 1, no maximum.
    explicit b2ParticleSystem(b2World* world);
    ~b2ParticleSystem();
    b2ParticleSystem(const b2ParticleSystem&) = delete;
    b2ParticleSystem& operator=(const b2ParticleSystem&) = delete;

    // The new particle's index; b2_invalidParticleIndex when the maximum
    // count is reached or a value is not finite.
    int32_t CreateParticle(const b2ParticleDef& def);
    // Marks the particle for removal in the next step (with `tell`, its
    // removal is reported to the destruction listener, as for a particle
    // with the destruction-listener flag); indices outside the buffers are
    // ignored.
    void DestroyParticle(int32_t index, bool tell = false);
    // Marks the particles whose positions lie inside the placed shape; the
    // number marked.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf, bool tell = false);
    // Null when a value of the definition is not finite.  A shape without
    // area (edge, chain) makes an empty group.
    b2ParticleGroup* CreateParticleGroup(const b2ParticleGroupDef& def);
    // Moves b's particles into a (the buffers reordered so that they follow
    // a's), ORs b's flags into a's and destroys b (the listener is told).
    // Spring, barrier and elastic particles get pairs and triads across the
    // seam, with a's strength.
    void JoinParticleGroups(b2ParticleGroup* a, b2ParticleGroup* b);
    // Marks every particle of the group for removal.
    void DestroyParticlesInGroup(b2ParticleGroup* group, bool tell = false);

    void SetDestructionListener(b2ParticleDestructionListener* listener) { m_listener = listener; }
    void SetContactListener(b2ParticleContactListener* listener) { m_contactListener = listener; }
    void SetContactFilter(b2ParticleContactFilter* filter) { m_contactFilter = filter; }

    // Advances every particle by dt seconds.
    void Step(float dt);

    int32_t GetParticleCount() const { return int32_t(m_flags.size()); }
    // 0 or less: no maximum.  A maximum below the count keeps the particles
    // and refuses new ones.
    int32_t GetMaxParticleCount() const { return m_maxCount; }
    void SetMaxParticleCount(int32_t count) { m_maxCount = count; }
    float GetRadius() const { return m_radius; }
    // Radii that are not finite and positive are ignored.
    void SetRadius(float radius);
    float GetDensity() const { return m_density; }
    void SetDensity(float density);
    float GetDamping() const { return m_damping; }
    void SetDamping(float damping);
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    // The mass of one particle: density x diameter squared (one lattice cell).
    float GetParticleMass() const;

    const uint32_t* GetFlagsBuffer() const { return m_flags.data(); }
    const b2Vec2* GetPositionBuffer() const { return m_positions.data(); }
    const b2Vec2* GetVelocityBuffer() const { return m_velocities.data(); }
    const b2ParticleColor* GetColorBuffer() const { return m_colors.data(); }
    const int32_t* GetUserDataBuffer() const { return m_userData.data(); }
    b2ParticleGroup* const* GetGroupBuffer() const { return m_groups.data(); }
    void SetParticleFlags(int32_t index, uint32_t flags);

    b2ParticleGroup* GetGroupList() { return m_groupList; }
    int32_t GetParticleGroupCount() const { return m_groupCount; }

    // The pairs (spring and barrier) and triads (elastic) in force.
    int32_t GetPairCount() const { return int32_t(m_pairs.size()); }
    int32_t GetTriadCount() const { return int32_t(m_triads.size()); }

private:
    friend class b2ParticleGroup;

    struct Proxy {
        uint64_t key;  // cell row in the high word, column in the low word
        int32_t index;
    };
    struct Contact {
        int32_t a, b;
        float weight;        // 1 - distance / diameter; not above 0: a tensile pair not touching
        b2Vec2 normal;       // from a towards b
        float moveA, moveB;  // the shares of a change each end takes (a wall none)
        float strength;      // the share of the overlap that pressure undoes per round
        uint32_t either;     // the flags of a and b together
        uint32_t both;       // the flags a and b share
        bool sameGroup;      // of one group, or both of none
    };
    // Two particles that keep their distance (spring) or bar the way
    // between them (barrier).
    struct Pair {
        int32_t a, b;
        uint32_t flags;  // both particles' flags when it was made
        float strength;
        float distance;  // its length, metres
    };
    // Three particles that keep their triangle: the corners' places about
    // the triangle's centre when it was made.
    struct Triad {
        int32_t a, b, c;
        uint32_t flags;
        float strength;
        b2Vec2 pa, pb, pc;
    };
    // A particle near a fixture at the start of the step: the normal points
    // from the fixture to the particle, the separation is between the
    // particle's circle and the fixture's surface (negative inside); push is
    // how far the rounds moved the particle out along the normal.
    struct BodyContact {
        int32_t index;
        b2Body* body;
        b2Fixture* fixture;
        float friction;
        b2Vec2 normal;
        b2Vec2 point;
        float separation;
        float push;
    };

    int32_t AddParticle(const b2ParticleDef& def, b2ParticleGroup* group);
    void DestroyGroup(b2ParticleGroup* group, bool tell);
    void RemoveZombies();
    // Moves [mid, end) in front of [start, mid) in every buffer and in the
    // groups' ranges.
    void RotateBuffers(int32_t start, int32_t mid, int32_t end);
    // Renumbers the pairs, triads and reported contacts through `to` (-1:
    // the particle is gone, and what holds it goes).
    void Renumber(const std::vector<int32_t>& to);
    // Pairs and triads among the particles `indices` closer than `reach`
    // (metres): a pair where a spring or barrier particle takes part, a
    // triad of three mutual neighbours where an elastic one does.  `take`
    // decides which of the candidates (two or three indices) are new.
    template <typename Take>
    void MakePairsAndTriads(const std::vector<int32_t>& indices, float reach, float strength, Take&& take);
    void MakeReactivePairsAndTriads();
    void FindContacts();
    void FindBodyContacts();
    void SolvePressure(bool forward, bool staticOnly);
    void SolveTension();
    void SolveSprings();
    void SolveElastic();
    void SolveBodyPositions(float dt);
    void SolveRigidPositions();
    void SolveBarriers();
    void SolveSpeeds(float dt);
    void SolveRepulsion(float dt);
    void MoveRigidFrames(float dt);
    void MixColours();
    void ReportContacts();
    // Visits the particles whose cells lie in the box (metres), from the
    // proxies sorted in FindContacts.
    template <typename F>
    void ForEachInBox(const b2AABB& box, F&& visit) const;
    uint64_t CellKey(const b2Vec2& p) const;

    b2World* m_world;
    b2ParticleDestructionListener* m_listener = nullptr;
    b2ParticleContactListener* m_contactListener = nullptr;
    b2ParticleContactFilter* m_contactFilter = nullptr;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    int32_t m_maxCount = 0;

    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_positions;
    std::vector<b2Vec2> m_velocities;
    std::vector<b2ParticleColor> m_colors;
    std::vector<int32_t> m_userData;
    std::vector<b2ParticleGroup*> m_groups;
    std::vector<Pair> m_pairs;
    std::vector<Triad> m_triads;
    // The contacts reported as begun and not yet ended: (particle, fixture)
    // and (particle, particle), each sorted.
    std::vector<std::pair<int32_t, b2Fixture*>> m_bodyTouches;
    std::vector<std::pair<int32_t, int32_t>> m_particleTouches;

    b2ParticleGroup* m_groupList = nullptr;
    int32_t m_groupCount = 0;

    // Work buffers of a step, kept to avoid allocation from frame to frame.
    std::vector<Proxy> m_proxies;
    std::vector<Contact> m_contacts;
    std::vector<BodyContact> m_bodyContacts;
    std::vector<b2Vec2> m_startPositions;
    std::vector<int32_t> m_survivors;
    std::vector<b2Fixture*> m_fixtures;
    // The flags of all particles together, taken at the start of a step.
    uint32_t m_allFlags = 0;
    // The grid's cell size (a diameter, or the tensile reach) and its inverse.
    float m_cellSize = 2.0f;
    float m_inverseCellSize = 0.5f;
};
