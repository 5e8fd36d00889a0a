#include "Files/Physics/PhysicsParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "Files/Physics/PhysicsChainContact.h"
#include "Files/Physics/Physics_Check.h"

namespace {

// Pressure: the share of a pair's overlap undone in one round.
constexpr float kPressureStrength = 0.5f;
// Extra rounds of pressure among static-pressure particles.
constexpr int kStaticPressureRounds = 12;
// Tensile pairs interact out to this many diameters; per round, the share
// of the gap beyond a diameter that draws them together.
constexpr float kTensileReach = 1.5f;
constexpr float kTensileStrength = 0.25f;
// Pairs and triads are made between particles closer than this many
// diameters (a lattice's sides and diagonals).
constexpr float kPairReach = 1.5f;
// Per round, the share of its error that a spring pair or an elastic triad
// (of strength 1) undoes.
constexpr float kSpringStrength = 0.5f;
constexpr float kElasticStrength = 0.5f;
// Repulsion: the speed, in diameters per step per diameter of overlap, at
// which touching particles of different groups are driven apart.
constexpr float kRepulsiveStrength = 2.0f;
// Colour mixing: the share of their difference that two touching
// colour-mixing particles trade per step.
constexpr float kColourMixingStrength = 0.5f;
constexpr uint32_t kPairFlags = b2_springParticle | b2_barrierParticle;
constexpr uint32_t kTriadFlags = b2_elasticParticle;
// Viscosity: the share of their speed difference that a touching pair with
// a viscous particle trades per step.
constexpr float kViscousStrength = 0.25f;
// Rounds over the contacts per step; more rounds carry support further
// through a pile.
constexpr int kRounds = 4;
// A particle moves at most one diameter per step: faster ones would skip
// past each other and through thin fixtures.
constexpr float kMaxStepsPerDiameter = 1.0f;
// Bounds that keep a runaway request from exhausting memory or time.
constexpr int32_t kParticleLimit = 1 << 21;
constexpr double kLatticeLimit = double(1 << 24);

// Grid cells: columns and rows clamped to +-2^29 and biased into unsigned
// words; a row's cells are consecutive keys.
constexpr int64_t kCellLimit = int64_t(1) << 29;
constexpr int64_t kCellBias = int64_t(1) << 30;

int64_t Cell(float v, float inverseDiameter)
{
    float c = std::floor(v * inverseDiameter);
    if (!(c > float(-kCellLimit))) return -kCellLimit;  // NaN too
    if (c > float(kCellLimit)) return kCellLimit;
    return int64_t(c);
}

uint64_t Key(int64_t column, int64_t row)
{
    return uint64_t(row + kCellBias) << 32 | uint64_t(column + kCellBias);
}

// Calls visit(i, j) for the entries of `proxies` (sorted by key) in the
// same or neighbouring cells: every pair closer than a cell's size, once.
template <typename Proxy, typename F>
void ForEachNeighbour(const Proxy* proxies, size_t n, F&& visit)
{
    const uint64_t nextRow = uint64_t(1) << 32;
    size_t below = 0;
    for (size_t a = 0; a < n; ++a) {
        const uint64_t key = proxies[a].key;
        const int32_t i = proxies[a].index;
        // The same cell and the one to its right.
        for (size_t b = a + 1; b < n && proxies[b].key <= key + 1; ++b) visit(i, proxies[b].index);
        // The three cells of the next row; the cursor only moves forward.
        const uint64_t low = key + nextRow - 1, high = key + nextRow + 1;
        while (below < n && proxies[below].key < low) ++below;
        for (size_t b = below; b < n && proxies[b].key <= high; ++b) visit(i, proxies[b].index);
    }
}

// The fixtures of the world, sorted: a fixture reported to the contact
// listener must still exist.
std::vector<b2Fixture*> LiveFixtures(b2World* world)
{
    std::vector<b2Fixture*> live;
    for (b2Body* b = world ? world->GetBodyList() : nullptr; b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) live.push_back(f);
    std::sort(live.begin(), live.end());
    return live;
}

uint64_t PairKey(int32_t a, int32_t b)
{
    if (a > b) std::swap(a, b);
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

// Three indices below 2^21 (the system's limit) in one word, in order.
uint64_t TriadKey(int32_t a, int32_t b, int32_t c)
{
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    return uint64_t(a) << 42 | uint64_t(b) << 21 | uint64_t(c);
}

// The share of a change each end of a pair takes: a wall takes none.
void Shares(uint32_t flagsA, uint32_t flagsB, float* a, float* b)
{
    const bool wallA = flagsA & b2_wallParticle, wallB = flagsB & b2_wallParticle;
    *a = wallA ? 0.0f : wallB ? 1.0f : 0.5f;
    *b = wallB ? 0.0f : wallA ? 1.0f : 0.5f;
}

bool UsableVec(const b2Vec2& v) { return Physics_Usable(v.x) && Physics_Usable(v.y); }

}  // namespace

// --- Groups -------------------------------------------------------------------------------------

b2ParticleGroup::Motion b2ParticleGroup::ComputeMotion() const
{
    Motion m{0.0f, 0.0f, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f), 0.0f};
    int32_t n = GetParticleCount();
    if (n <= 0) return m;
    const b2Vec2* p = m_system->m_positions.data();
    const b2Vec2* v = m_system->m_velocities.data();
    b2Vec2 c(0.0f, 0.0f), u(0.0f, 0.0f);
    for (int32_t i = m_firstIndex; i < m_lastIndex; ++i) {
        c += p[i];
        u += v[i];
    }
    float inv = 1.0f / float(n);
    c *= inv;
    u *= inv;
    float spread = 0.0f, turn = 0.0f;
    for (int32_t i = m_firstIndex; i < m_lastIndex; ++i) {
        b2Vec2 r = p[i] - c;
        spread += b2Dot(r, r);
        turn += b2Cross(r, v[i] - u);
    }
    float mass = m_system->GetParticleMass();
    m.mass = mass * float(n);
    m.inertia = mass * spread;
    m.center = c;
    m.velocity = u;
    m.angularVelocity = spread > 0.0f ? turn / spread : 0.0f;
    return m;
}

float b2ParticleGroup::GetMass() const { return ComputeMotion().mass; }
float b2ParticleGroup::GetInertia() const { return ComputeMotion().inertia; }
b2Vec2 b2ParticleGroup::GetCenter() const { return ComputeMotion().center; }
b2Vec2 b2ParticleGroup::GetLinearVelocity() const { return ComputeMotion().velocity; }
float b2ParticleGroup::GetAngularVelocity() const { return ComputeMotion().angularVelocity; }

// --- System -------------------------------------------------------------------------------------

b2ParticleSystem::b2ParticleSystem(b2World* world) : m_world(world) {}

b2ParticleSystem::~b2ParticleSystem()
{
    while (m_groupList) DestroyGroup(m_groupList, false);
}

void b2ParticleSystem::SetRadius(float radius)
{
    if (Physics_Usable(radius) && radius > 0.0f) m_radius = radius;
}

void b2ParticleSystem::SetDensity(float density)
{
    if (Physics_Usable(density)) m_density = density;
}

void b2ParticleSystem::SetDamping(float damping)
{
    if (Physics_Usable(damping)) m_damping = damping;
}

void b2ParticleSystem::SetGravityScale(float scale)
{
    if (Physics_Usable(scale)) m_gravityScale = scale;
}

float b2ParticleSystem::GetParticleMass() const
{
    float d = 2.0f * m_radius;
    return m_density * d * d;
}

void b2ParticleSystem::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < GetParticleCount()) m_flags[size_t(index)] = flags;
}

int32_t b2ParticleSystem::AddParticle(const b2ParticleDef& def, b2ParticleGroup* group)
{
    int32_t count = GetParticleCount();
    if (count >= kParticleLimit || (m_maxCount > 0 && count >= m_maxCount)) return b2_invalidParticleIndex;
    m_flags.push_back(def.flags);
    m_positions.push_back(def.position);
    m_velocities.push_back(def.velocity);
    m_colors.push_back(def.color);
    m_userData.push_back(def.userData);
    m_groups.push_back(group);
    return count;
}

int32_t b2ParticleSystem::CreateParticle(const b2ParticleDef& def)
{
    if (!UsableVec(def.position) || !UsableVec(def.velocity)) return b2_invalidParticleIndex;
    return AddParticle(def, nullptr);
}

void b2ParticleSystem::DestroyParticle(int32_t index, bool tell)
{
    if (index >= 0 && index < GetParticleCount())
        m_flags[size_t(index)] |= b2_zombieParticle | (tell ? uint32_t(b2_destructionListenerParticle) : 0u);
}

int32_t b2ParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf, bool tell)
{
    const uint32_t mark = b2_zombieParticle | (tell ? uint32_t(b2_destructionListenerParticle) : 0u);
    int32_t marked = 0;
    int32_t n = GetParticleCount();
    for (int32_t i = 0; i < n; ++i) {
        if (m_flags[size_t(i)] & b2_zombieParticle) continue;
        if (shape.TestPoint(xf, m_positions[size_t(i)])) {
            m_flags[size_t(i)] |= mark;
            ++marked;
        }
    }
    return marked;
}

void b2ParticleSystem::DestroyParticlesInGroup(b2ParticleGroup* group, bool tell)
{
    if (!group) return;
    const uint32_t mark = b2_zombieParticle | (tell ? uint32_t(b2_destructionListenerParticle) : 0u);
    for (int32_t i = group->m_firstIndex; i < group->m_lastIndex; ++i) m_flags[size_t(i)] |= mark;
}

b2ParticleGroup* b2ParticleSystem::CreateParticleGroup(const b2ParticleGroupDef& def)
{
    if (!UsableVec(def.position) || !UsableVec(def.linearVelocity) || !Physics_Usable(def.angle) ||
        !Physics_Usable(def.angularVelocity) || !Physics_Usable(def.strength))
        return nullptr;

    // The lattice: cell centres (k + 1/2) x diameter of the group's frame
    // that lie inside the shape; so a box of 10 x 10 diameters holds exactly
    // 10 x 10 particles, none reaching past its edges.
    const float stride = 2.0f * m_radius;
    const b2Shape* shape = def.shape;
    const bool hasArea = shape && (shape->GetType() == b2Shape::e_circle || shape->GetType() == b2Shape::e_polygon);
    b2Transform identity;
    identity.SetIdentity();
    double ix0 = 0, ix1 = -1, iy0 = 0, iy1 = -1;
    if (hasArea) {
        b2AABB box;
        shape->ComputeAABB(&box, identity, 0);
        ix0 = std::ceil(double(box.lowerBound.x) / stride - 0.5);
        ix1 = std::floor(double(box.upperBound.x) / stride - 0.5);
        iy0 = std::ceil(double(box.lowerBound.y) / stride - 0.5);
        iy1 = std::floor(double(box.upperBound.y) / stride - 0.5);
        double cells = std::max(0.0, ix1 - ix0 + 1) * std::max(0.0, iy1 - iy0 + 1);
        if (!(cells <= kLatticeLimit)) return nullptr;
    }

    auto* group = new b2ParticleGroup;
    group->m_system = this;
    group->m_groupFlags = def.groupFlags;
    group->m_strength = def.strength;
    group->m_destroyAutomatically = def.destroyAutomatically;
    group->m_userData = def.userData;
    group->m_transform.Set(def.position, def.angle);
    group->m_next = m_groupList;
    if (m_groupList) m_groupList->m_prev = group;
    m_groupList = group;
    ++m_groupCount;

    group->m_firstIndex = group->m_lastIndex = GetParticleCount();
    b2ParticleDef particle;
    particle.flags = def.flags;
    particle.color = def.color;
    particle.userData = def.userData;
    for (double iy = iy0; iy <= iy1; iy += 1.0) {
        for (double ix = ix0; ix <= ix1; ix += 1.0) {
            b2Vec2 local(float((ix + 0.5) * stride), float((iy + 0.5) * stride));
            if (!shape->TestPoint(identity, local)) continue;
            particle.position = b2Mul(group->m_transform, local);
            particle.velocity = def.linearVelocity + b2Cross(def.angularVelocity, particle.position - def.position);
            if (AddParticle(particle, group) == b2_invalidParticleIndex) break;
            group->m_lastIndex = GetParticleCount();
        }
    }
    if (def.flags & (kPairFlags | kTriadFlags)) {
        std::vector<int32_t> indices;
        for (int32_t i = group->m_firstIndex; i < group->m_lastIndex; ++i) indices.push_back(i);
        MakePairsAndTriads(indices, kPairReach * stride, def.strength, [](auto...) { return true; });
    }
    return group;
}

void b2ParticleSystem::DestroyGroup(b2ParticleGroup* group, bool tell)
{
    if (tell && m_listener) m_listener->SayGoodbye(group);
    for (int32_t i = group->m_firstIndex; i < group->m_lastIndex; ++i)
        if (m_groups[size_t(i)] == group) m_groups[size_t(i)] = nullptr;
    if (group->m_prev) group->m_prev->m_next = group->m_next;
    if (group->m_next) group->m_next->m_prev = group->m_prev;
    if (m_groupList == group) m_groupList = group->m_next;
    --m_groupCount;
    delete group;
}

void b2ParticleSystem::Renumber(const std::vector<int32_t>& to)
{
    auto gone = [&](int32_t i) { return to[size_t(i)] < 0; };
    m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), [&](const Pair& p) { return gone(p.a) || gone(p.b); }),
                  m_pairs.end());
    for (Pair& p : m_pairs) {
        p.a = to[size_t(p.a)];
        p.b = to[size_t(p.b)];
    }
    m_triads.erase(std::remove_if(m_triads.begin(), m_triads.end(),
                                  [&](const Triad& t) { return gone(t.a) || gone(t.b) || gone(t.c); }),
                   m_triads.end());
    for (Triad& t : m_triads) {
        t.a = to[size_t(t.a)];
        t.b = to[size_t(t.b)];
        t.c = to[size_t(t.c)];
    }
    m_bodyTouches.erase(std::remove_if(m_bodyTouches.begin(), m_bodyTouches.end(),
                                       [&](const auto& t) { return gone(t.first); }),
                        m_bodyTouches.end());
    for (auto& t : m_bodyTouches) t.first = to[size_t(t.first)];
    std::sort(m_bodyTouches.begin(), m_bodyTouches.end());
    m_particleTouches.erase(std::remove_if(m_particleTouches.begin(), m_particleTouches.end(),
                                           [&](const auto& t) { return gone(t.first) || gone(t.second); }),
                            m_particleTouches.end());
    for (auto& t : m_particleTouches) {
        t.first = to[size_t(t.first)];
        t.second = to[size_t(t.second)];
        if (t.first > t.second) std::swap(t.first, t.second);
    }
    std::sort(m_particleTouches.begin(), m_particleTouches.end());
}

void b2ParticleSystem::RotateBuffers(int32_t start, int32_t mid, int32_t end)
{
    if (start == mid || mid == end) return;
    auto rotate = [&](auto& buffer) {
        std::rotate(buffer.begin() + start, buffer.begin() + mid, buffer.begin() + end);
    };
    rotate(m_flags);
    rotate(m_positions);
    rotate(m_velocities);
    rotate(m_colors);
    rotate(m_userData);
    rotate(m_groups);
    auto moved = [&](int32_t i) {
        if (i < start || i >= end) return i;
        return i < mid ? i + (end - mid) : i - (mid - start);
    };
    // No group straddles start, mid or end: each range moves whole.
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next) {
        if (g->m_firstIndex == g->m_lastIndex) {
            g->m_firstIndex = g->m_lastIndex = std::min(g->m_firstIndex, GetParticleCount());
            continue;
        }
        int32_t first = moved(g->m_firstIndex);
        g->m_lastIndex = first + (g->m_lastIndex - g->m_firstIndex);
        g->m_firstIndex = first;
    }
    if (!m_pairs.empty() || !m_triads.empty() || !m_bodyTouches.empty() || !m_particleTouches.empty()) {
        std::vector<int32_t> to(static_cast<size_t>(GetParticleCount()));
        for (int32_t i = 0; i < GetParticleCount(); ++i) to[size_t(i)] = moved(i);
        Renumber(to);
    }
}

void b2ParticleSystem::JoinParticleGroups(b2ParticleGroup* a, b2ParticleGroup* b)
{
    if (!a || !b || a == b) return;
    // Where b's particles end up: right behind a's, or right in front.
    const int32_t joined = b->GetParticleCount();
    const bool behind = a->m_lastIndex <= b->m_firstIndex;
    const int32_t bFirst = behind ? a->m_lastIndex : a->m_firstIndex - joined;
    if (behind)
        RotateBuffers(a->m_lastIndex, b->m_firstIndex, b->m_lastIndex);  // b moves up behind a
    else
        RotateBuffers(b->m_firstIndex, b->m_lastIndex, a->m_firstIndex);  // b moves down in front of a
    int32_t first = std::min(a->m_firstIndex, b->m_firstIndex);
    int32_t last = std::max(a->m_lastIndex, b->m_lastIndex);
    if (a->GetParticleCount() == 0) first = b->m_firstIndex, last = b->m_lastIndex;
    if (b->GetParticleCount() == 0) first = a->m_firstIndex, last = a->m_lastIndex;
    for (int32_t i = first; i < last; ++i) m_groups[size_t(i)] = a;
    a->m_firstIndex = first;
    a->m_lastIndex = last;
    a->m_groupFlags |= b->m_groupFlags;
    b->m_firstIndex = b->m_lastIndex = 0;
    DestroyGroup(b, true);

    // Pairs and triads across the seam: at least one member from each side.
    if (joined > 0 && a->GetParticleCount() > joined) {
        std::vector<int32_t> indices;
        for (int32_t i = a->m_firstIndex; i < a->m_lastIndex; ++i) indices.push_back(i);
        auto fromB = [&](int32_t i) { return i >= bFirst && i < bFirst + joined ? 1 : 0; };
        MakePairsAndTriads(indices, kPairReach * 2.0f * m_radius, a->m_strength, [&](auto... members) {
            const int n = (fromB(members) + ...);
            return n > 0 && n < int(sizeof...(members));
        });
    }
}

template <typename Take>
void b2ParticleSystem::MakePairsAndTriads(const std::vector<int32_t>& indices, float reach, float strength,
                                          Take&& take)
{
    if (indices.size() < 2 || !(reach > 0.0f)) return;
    uint32_t any = 0;
    for (int32_t i : indices) any |= m_flags[size_t(i)];
    if (!(any & (kPairFlags | kTriadFlags))) return;
    const b2Vec2* p = m_positions.data();
    const uint32_t* flags = m_flags.data();

    // Neighbours closer than the reach, each as (lower, higher) index.
    const float inverse = 1.0f / reach;
    std::vector<Proxy> local(indices.size());
    for (size_t k = 0; k < indices.size(); ++k) {
        const b2Vec2& q = p[indices[k]];
        local[k] = Proxy{Key(Cell(q.x, inverse), Cell(q.y, inverse)), indices[k]};
    }
    std::sort(local.begin(), local.end(), [](const Proxy& x, const Proxy& y) { return x.key < y.key; });
    const float reach2 = reach * reach;
    std::vector<std::pair<int32_t, int32_t>> near;
    ForEachNeighbour(local.data(), local.size(), [&](int32_t i, int32_t j) {
        if ((p[j] - p[i]).LengthSquared() < reach2) near.emplace_back(std::min(i, j), std::max(i, j));
    });
    std::sort(near.begin(), near.end());

    for (const auto& [i, j] : near) {
        const uint32_t f = flags[i] | flags[j];
        if (!(f & kPairFlags) || !take(i, j)) continue;
        m_pairs.push_back(Pair{i, j, f, strength, (p[j] - p[i]).Length()});
    }
    if (!(any & kTriadFlags)) return;
    // Triads: three mutual neighbours that span a triangle.
    const float diameter = 2.0f * m_radius;
    const float minArea = 0.01f * diameter * diameter;
    for (size_t s = 0; s < near.size();) {
        size_t e = s;
        while (e < near.size() && near[e].first == near[s].first) ++e;
        const int32_t i = near[s].first;
        for (size_t u = s; u < e; ++u) {
            for (size_t w = u + 1; w < e; ++w) {
                const int32_t j = near[u].second, k = near[w].second;
                if (!std::binary_search(near.begin(), near.end(), std::make_pair(j, k))) continue;
                const uint32_t f = flags[i] | flags[j] | flags[k];
                if (!(f & kTriadFlags)) continue;
                if (!(std::fabs(b2Cross(p[j] - p[i], p[k] - p[i])) > minArea) || !take(i, j, k)) continue;
                const b2Vec2 centre = (1.0f / 3.0f) * (p[i] + p[j] + p[k]);
                m_triads.push_back(Triad{i, j, k, f, strength, p[i] - centre, p[j] - centre, p[k] - centre});
            }
        }
        s = e;
    }
}

void b2ParticleSystem::MakeReactivePairsAndTriads()
{
    // Touching particles where a reactive one takes part and that are not of
    // one group (single particles count as groups of their own).
    b2ParticleGroup* const* groups = m_groups.data();
    auto across = [&](int32_t i, int32_t j) { return groups[i] != groups[j] || groups[i] == nullptr; };
    std::vector<int32_t> involved;
    for (const Contact& c : m_contacts) {
        if (c.weight <= 0.0f || !(c.either & b2_reactiveParticle) || !across(c.a, c.b)) continue;
        involved.push_back(c.a);
        involved.push_back(c.b);
    }
    if (involved.empty()) return;
    std::sort(involved.begin(), involved.end());
    involved.erase(std::unique(involved.begin(), involved.end()), involved.end());
    std::unordered_set<uint64_t> pairs, triads;
    for (const Pair& p : m_pairs) pairs.insert(PairKey(p.a, p.b));
    for (const Triad& t : m_triads) triads.insert(TriadKey(t.a, t.b, t.c));
    auto take = [&](auto... members) {
        int32_t m[] = {members...};
        if constexpr (sizeof...(members) == 2) {
            return across(m[0], m[1]) && pairs.insert(PairKey(m[0], m[1])).second;
        } else {
            return (across(m[0], m[1]) || across(m[1], m[2]) || across(m[0], m[2])) &&
                   triads.insert(TriadKey(m[0], m[1], m[2])).second;
        }
    };
    MakePairsAndTriads(involved, 2.0f * m_radius, 1.0f, take);
}

void b2ParticleSystem::RemoveZombies()
{
    const int32_t n = GetParticleCount();
    bool any = false;
    for (int32_t i = 0; i < n && !any; ++i) any = m_flags[size_t(i)] & b2_zombieParticle;
    if (!any) {
        for (b2ParticleGroup* g = m_groupList; g;) {
            b2ParticleGroup* next = g->m_next;
            if (g->GetParticleCount() == 0 && g->m_destroyAutomatically &&
                !(g->m_groupFlags & b2_particleGroupCanBeEmpty))
                DestroyGroup(g, true);
            g = next;
        }
        return;
    }
    // The listeners hear of the particles before they go, by the indices
    // they had.
    if (m_listener) {
        constexpr uint32_t told = b2_zombieParticle | b2_destructionListenerParticle;
        for (int32_t i = 0; i < n; ++i)
            if ((m_flags[size_t(i)] & told) == told) m_listener->SayGoodbye(this, i);
    }
    if (m_contactListener) {
        auto zombie = [&](int32_t i) { return (m_flags[size_t(i)] & b2_zombieParticle) != 0; };
        std::vector<b2Fixture*> live;
        for (const auto& [i, fixture] : m_bodyTouches) {
            if (!zombie(i)) continue;
            if (live.empty()) live = LiveFixtures(m_world);
            if (std::binary_search(live.begin(), live.end(), fixture)) m_contactListener->EndContact(fixture, this, i);
        }
        for (const auto& [i, j] : m_particleTouches)
            if (zombie(i) || zombie(j)) m_contactListener->EndContact(this, i, j);
    }

    int32_t kept = 0;
    // survivors[i]: the particles kept among the first i, so a group's new
    // range is [survivors[first], survivors[last]).
    std::vector<int32_t>& survivors = m_survivors;
    survivors.resize(size_t(n) + 1);
    std::vector<int32_t> to(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        survivors[size_t(i)] = kept;
        if (m_flags[size_t(i)] & b2_zombieParticle) {
            to[size_t(i)] = -1;
            continue;
        }
        to[size_t(i)] = kept;
        if (kept != i) {
            m_flags[size_t(kept)] = m_flags[size_t(i)];
            m_positions[size_t(kept)] = m_positions[size_t(i)];
            m_velocities[size_t(kept)] = m_velocities[size_t(i)];
            m_colors[size_t(kept)] = m_colors[size_t(i)];
            m_userData[size_t(kept)] = m_userData[size_t(i)];
            m_groups[size_t(kept)] = m_groups[size_t(i)];
        }
        ++kept;
    }
    survivors[size_t(n)] = kept;
    m_flags.resize(size_t(kept));
    m_positions.resize(size_t(kept));
    m_velocities.resize(size_t(kept));
    m_colors.resize(size_t(kept));
    m_userData.resize(size_t(kept));
    m_groups.resize(size_t(kept));
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next) {
        g->m_firstIndex = survivors[size_t(std::min(g->m_firstIndex, n))];
        g->m_lastIndex = survivors[size_t(std::min(g->m_lastIndex, n))];
    }
    Renumber(to);
    for (b2ParticleGroup* g = m_groupList; g;) {
        b2ParticleGroup* next = g->m_next;
        if (g->GetParticleCount() == 0 && g->m_destroyAutomatically &&
            !(g->m_groupFlags & b2_particleGroupCanBeEmpty))
            DestroyGroup(g, true);
        g = next;
    }
}

uint64_t b2ParticleSystem::CellKey(const b2Vec2& p) const
{
    return Key(Cell(p.x, m_inverseCellSize), Cell(p.y, m_inverseCellSize));
}

void b2ParticleSystem::FindContacts()
{
    const int32_t n = GetParticleCount();
    const float diameter = 2.0f * m_radius;
    // Tensile particles reach further than a diameter; the cells hold the
    // furthest reach, so that neighbouring cells hold every candidate.
    const float reach = (m_allFlags & b2_tensileParticle) ? kTensileReach * diameter : diameter;
    m_cellSize = reach;
    m_inverseCellSize = 1.0f / reach;
    const b2Vec2* p = m_positions.data();
    m_proxies.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) m_proxies[size_t(i)] = Proxy{CellKey(p[i]), i};
    std::sort(m_proxies.begin(), m_proxies.end(), [](const Proxy& a, const Proxy& b) { return a.key < b.key; });

    const float d2 = diameter * diameter;
    const float reach2 = reach * reach;
    const float inverseDiameter = 1.0f / diameter;
    const uint32_t* flags = m_flags.data();
    b2ParticleGroup* const* groups = m_groups.data();
    m_contacts.clear();
    auto test = [&](int32_t a, int32_t b) {
        const uint32_t fa = flags[a], fb = flags[b];
        if (fa & fb & b2_wallParticle) return;
        const b2ParticleGroup* ga = groups[a];
        const b2ParticleGroup* gb = groups[b];
        if (ga && ga == gb && (ga->m_groupFlags & b2_rigidParticleGroup)) return;
        b2Vec2 d = p[b] - p[a];
        float dd = b2Dot(d, d);
        const uint32_t both = fa & fb, either = fa | fb;
        if (!(dd < ((both & b2_tensileParticle) ? reach2 : d2))) return;
        if ((either & b2_particleContactFilterParticle) && m_contactFilter &&
            !m_contactFilter->ShouldCollide(this, a, b))
            return;
        float dist = std::sqrt(dd);
        b2Vec2 normal = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(1.0f, 0.0f);
        // Particles of another group are kept out of a solid group; powder
        // has no pressure of its own but is repelled by whatever it overlaps.
        const bool solid = ga != gb && ((ga && (ga->m_groupFlags & b2_solidParticleGroup)) ||
                                        (gb && (gb->m_groupFlags & b2_solidParticleGroup)));
        float moveA, moveB;
        Shares(fa, fb, &moveA, &moveB);
        const float strength = solid || (either & b2_powderParticle) ? 1.0f : kPressureStrength;
        m_contacts.push_back(
            Contact{a, b, 1.0f - dist * inverseDiameter, normal, moveA, moveB, strength, either, both, ga == gb});
    };
    ForEachNeighbour(m_proxies.data(), size_t(n), test);
}

template <typename F>
void b2ParticleSystem::ForEachInBox(const b2AABB& box, F&& visit) const
{
    const float inv = m_inverseCellSize;
    const int64_t x0 = Cell(box.lowerBound.x, inv), x1 = Cell(box.upperBound.x, inv);
    const int64_t y0 = Cell(box.lowerBound.y, inv), y1 = Cell(box.upperBound.y, inv);
    if (x1 < x0 || y1 < y0) return;
    auto byKey = [](const Proxy& proxy, uint64_t key) { return proxy.key < key; };
    auto end = m_proxies.end();
    auto it = std::lower_bound(m_proxies.begin(), end, Key(x0, y0), byKey);
    // Rows without particles are skipped by searching for the next key.
    while (it != end) {
        int64_t row = int64_t(it->key >> 32) - kCellBias;
        int64_t column = int64_t(it->key & 0xFFFFFFFFu) - kCellBias;
        if (row > y1) break;
        if (column < x0) {
            it = std::lower_bound(it, end, Key(x0, row), byKey);
        } else if (column > x1) {
            it = std::lower_bound(it, end, Key(x0, row + 1), byKey);
        } else {
            visit(it->index);
            ++it;
        }
    }
}
namespace {

// Collects the fixtures whose proxies overlap the query box.
class FixtureQuery : public b2QueryCallback {
public:
    explicit FixtureQuery(std::vector<b2Fixture*>& out) : m_out(out) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        m_out.push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>& m_out;
};

}  // namespace

void b2ParticleSystem::FindBodyContacts()
{
    m_bodyContacts.clear();
    const int32_t n = GetParticleCount();
    if (n == 0 || !m_world) return;
    const float radius = m_radius;
    const float diameter = 2.0f * radius;
    const b2Vec2* start = m_startPositions.data();
    const uint32_t* flags = m_flags.data();

    // A particle moves at most a diameter in the step: fixtures within a
    // diameter of its circle where it began are its contacts.  The grid
    // holds where the particles went, a diameter further at most.
    const float margin = diameter;
    b2AABB all;
    all.lowerBound = all.upperBound = start[0];
    for (int32_t i = 1; i < n; ++i) {
        all.lowerBound = b2Min(all.lowerBound, start[i]);
        all.upperBound = b2Max(all.upperBound, start[i]);
    }
    const b2Vec2 reach(radius + margin, radius + margin);
    all.lowerBound -= reach;
    all.upperBound += reach;
    if (!UsableVec(all.lowerBound) || !UsableVec(all.upperBound)) return;

    m_fixtures.clear();
    FixtureQuery query(m_fixtures);
    m_world->QueryAABB(&query, all);
    std::sort(m_fixtures.begin(), m_fixtures.end());
    m_fixtures.erase(std::unique(m_fixtures.begin(), m_fixtures.end()), m_fixtures.end());

    b2CircleShape circle;
    circle.m_radius = radius + margin;
    b2Transform at;
    at.q.SetIdentity();
    const b2Vec2 gridReach(radius + margin + diameter, radius + margin + diameter);
    for (b2Fixture* fixture : m_fixtures) {
        if (fixture->IsSensor()) continue;
        b2Body* body = fixture->GetBody();
        const b2Shape* shape = fixture->GetShape();
        const b2Shape::Type type = shape->GetType();
        const b2Transform& xf = body->GetTransform();
        const float friction = fixture->GetFriction();
        const int32 children = shape->GetChildCount();
        for (int32 child = 0; child < children; ++child) {
            b2EdgeShape edge;
            if (type == b2Shape::e_chain) static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
            const b2Shape* piece = type == b2Shape::e_chain ? &edge : shape;
            b2AABB box;
            piece->ComputeAABB(&box, xf, 0);
            b2AABB near = box;
            near.lowerBound -= reach;
            near.upperBound += reach;
            box.lowerBound -= gridReach;
            box.upperBound += gridReach;
            ForEachInBox(box, [&](int32_t i) {
                if (flags[i] & b2_wallParticle) return;
                if ((flags[i] & b2_fixtureContactFilterParticle) && m_contactFilter &&
                    !m_contactFilter->ShouldCollide(fixture, this, i))
                    return;
                at.p = start[i];
                if (at.p.x < near.lowerBound.x || at.p.x > near.upperBound.x || at.p.y < near.lowerBound.y ||
                    at.p.y > near.upperBound.y)
                    return;
                b2Manifold manifold;
                manifold.pointCount = 0;
                switch (piece->GetType()) {
                case b2Shape::e_circle:
                    b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(piece), xf, &circle, at);
                    break;
                case b2Shape::e_polygon:
                    b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(piece), xf, &circle,
                                              at);
                    break;
                case b2Shape::e_edge:
                    if (type == b2Shape::e_chain) {
                        // A chain's edges push particles out on either side.
                        PhysicsChain_FacingEdge(static_cast<const b2ChainShape*>(shape), child, b2MulT(xf, at.p),
                                                &edge);
                    }
                    b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(piece), xf, &circle, at);
                    break;
                default:
                    break;
                }
                if (manifold.pointCount == 0) return;
                b2WorldManifold world;
                world.Initialize(&manifold, xf, piece->m_radius, at, circle.m_radius);
                if (!UsableVec(world.normal)) return;
                m_bodyContacts.push_back(BodyContact{i, body, fixture, friction, world.normal, world.points[0],
                                                     world.separations[0] + margin, 0.0f});
            });
        }
    }
}

void b2ParticleSystem::SolvePressure(bool forward, bool staticOnly)
{
    const float diameter = 2.0f * m_radius;
    b2Vec2* p = m_positions.data();
    const Contact* contacts = m_contacts.data();
    const ptrdiff_t count = ptrdiff_t(m_contacts.size());
    const ptrdiff_t first = forward ? 0 : count - 1, step = forward ? 1 : -1;
    for (ptrdiff_t k = first, left = count; left > 0; k += step, --left) {
        const Contact& c = contacts[k];
        if (staticOnly && !(c.both & b2_staticPressureParticle)) continue;
        b2Vec2 d = p[c.b] - p[c.a];
        float distance = d.Length();
        float overlap = diameter - distance;
        if (!(overlap > 0.0f)) continue;
        b2Vec2 normal = distance > b2_epsilon ? (1.0f / distance) * d : c.normal;
        // The extra rounds among static-pressure particles undo all of it.
        float push = (staticOnly ? 1.0f : c.strength) * overlap;
        p[c.a] -= (c.moveA * push) * normal;
        p[c.b] += (c.moveB * push) * normal;
    }
}

void b2ParticleSystem::SolveTension()
{
    // Tensile neighbours that have drifted more than a diameter apart are
    // drawn back together: the particles at a surface, with neighbours on
    // one side only, are held to the body of the liquid.
    if (!(m_allFlags & b2_tensileParticle)) return;
    const float diameter = 2.0f * m_radius;
    b2Vec2* p = m_positions.data();
    for (const Contact& c : m_contacts) {
        if (!(c.both & b2_tensileParticle)) continue;
        b2Vec2 d = p[c.b] - p[c.a];
        float distance = d.Length();
        float gap = distance - diameter;
        if (!(gap > 0.0f)) continue;
        b2Vec2 pull = (kTensileStrength * gap / distance) * d;
        p[c.a] += c.moveA * pull;
        p[c.b] -= c.moveB * pull;
    }
}

void b2ParticleSystem::SolveSprings()
{
    b2Vec2* p = m_positions.data();
    const uint32_t* flags = m_flags.data();
    for (const Pair& pair : m_pairs) {
        if (!(pair.flags & b2_springParticle)) continue;
        b2Vec2 d = p[pair.b] - p[pair.a];
        float distance = d.Length();
        if (!(distance > b2_epsilon)) continue;
        float moveA, moveB;
        Shares(flags[pair.a], flags[pair.b], &moveA, &moveB);
        float share = kSpringStrength * std::clamp(pair.strength, 0.0f, 1.0f);
        b2Vec2 change = (share * (distance - pair.distance) / distance) * d;
        p[pair.a] += moveA * change;
        p[pair.b] -= moveB * change;
    }
}

void b2ParticleSystem::SolveElastic()
{
    // Each triad goes towards its triangle as it was made, turned by the
    // turn that fits its corners best and placed on their centre.
    b2Vec2* p = m_positions.data();
    const uint32_t* flags = m_flags.data();
    for (const Triad& t : m_triads) {
        if (!(t.flags & b2_elasticParticle)) continue;
        const b2Vec2 centre = (1.0f / 3.0f) * (p[t.a] + p[t.b] + p[t.c]);
        const b2Vec2 qa = p[t.a] - centre, qb = p[t.b] - centre, qc = p[t.c] - centre;
        float cosine = b2Dot(t.pa, qa) + b2Dot(t.pb, qb) + b2Dot(t.pc, qc);
        float sine = b2Cross(t.pa, qa) + b2Cross(t.pb, qb) + b2Cross(t.pc, qc);
        float length = std::sqrt(cosine * cosine + sine * sine);
        if (!(length > b2_epsilon)) continue;
        b2Rot turn;
        turn.c = cosine / length;
        turn.s = sine / length;
        const float share = kElasticStrength * std::clamp(t.strength, 0.0f, 1.0f);
        auto pull = [&](int32_t i, const b2Vec2& rest) {
            if (flags[i] & b2_wallParticle) return;
            p[i] += share * (centre + b2Mul(turn, rest) - p[i]);
        };
        pull(t.a, t.pa);
        pull(t.b, t.pb);
        pull(t.c, t.pc);
    }
}

void b2ParticleSystem::SolveBarriers()
{
    // A particle that went from one side of a barrier segment (the line
    // between the two particles of a barrier pair, where it began and where
    // it ends the step) to the other, across the segment, is put back on
    // its side: half a radius off the line where it would have crossed.
    // A group does not bar its own particles.
    if (!(m_allFlags & b2_barrierParticle)) return;
    b2Vec2* p = m_positions.data();
    const b2Vec2* start = m_startPositions.data();
    const uint32_t* flags = m_flags.data();
    b2ParticleGroup* const* groups = m_groups.data();
    const float diameter = 2.0f * m_radius;
    const b2Vec2 margin(2.0f * diameter, 2.0f * diameter);
    for (const Pair& pair : m_pairs) {
        const int32_t a = pair.a, b = pair.b;
        if (!(flags[a] & flags[b] & b2_barrierParticle)) continue;
        const b2Vec2 a0 = start[a], a1 = p[a];
        const b2Vec2 e0 = start[b] - a0, e1 = p[b] - a1;
        const float length0 = b2Dot(e0, e0), length1 = b2Dot(e1, e1);
        if (!(length1 > b2_epsilon * b2_epsilon)) continue;
        b2AABB box;
        box.lowerBound = b2Min(b2Min(a0, start[b]), b2Min(a1, p[b])) - margin;
        box.upperBound = b2Max(b2Max(a0, start[b]), b2Max(a1, p[b])) + margin;
        const b2ParticleGroup* own = groups[a] == groups[b] ? groups[a] : nullptr;
        ForEachInBox(box, [&](int32_t i) {
            if (i == a || i == b || (flags[i] & b2_wallParticle) || (own && groups[i] == own)) return;
            const float before = b2Cross(e0, start[i] - a0);
            const float after = b2Cross(e1, p[i] - a1);
            if (!(before * after < 0.0f)) return;
            const float t0 = length0 > 0.0f ? b2Dot(start[i] - a0, e0) / length0 : -1.0f;
            const float t1 = b2Dot(p[i] - a1, e1) / length1;
            if ((t0 < 0.0f || t0 > 1.0f) && (t1 < 0.0f || t1 > 1.0f)) return;
            const float side = before > 0.0f ? 1.0f : -1.0f;
            const b2Vec2 left = (1.0f / std::sqrt(length1)) * b2Vec2(-e1.y, e1.x);
            p[i] = a1 + std::clamp(t1, 0.0f, 1.0f) * e1 + (side * 0.5f * m_radius) * left;
        });
    }
}

void b2ParticleSystem::SolveBodyPositions(float dt)
{
    b2Vec2* p = m_positions.data();
    const b2Vec2* start = m_startPositions.data();
    b2ParticleGroup* const* groups = m_groups.data();
    for (BodyContact& c : m_bodyContacts) {
        // The separation now, against the contact's plane moved with the body.
        const b2Vec2 bodyMove = dt * c.body->GetLinearVelocityFromWorldPoint(c.point);
        const float separation = c.separation + b2Dot(p[c.index] - start[c.index] - bodyMove, c.normal);
        if (!(separation < 0.0f)) continue;
        b2ParticleGroup* g = groups[c.index];
        if (g && (g->m_groupFlags & b2_rigidParticleGroup)) {
            g->m_shift += -separation * c.normal;
            ++g->m_shiftCount;
        } else {
            p[c.index] -= separation * c.normal;
        }
        c.push -= separation;
    }
    // A rigid group moves out as a whole, by the mean of its particles' pushes.
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next) {
        if (g->m_shiftCount == 0) continue;
        b2Vec2 shift = (1.0f / float(g->m_shiftCount)) * g->m_shift;
        for (int32_t i = g->m_firstIndex; i < g->m_lastIndex; ++i) p[i] += shift;
        g->m_shift.SetZero();
        g->m_shiftCount = 0;
    }
}

void b2ParticleSystem::SolveRigidPositions()
{
    // Each rigid group is set to the rigid placement of its start shape that
    // fits where its particles are now best: the centre of mass moved, the
    // shape turned by the mean turn of the particles about it.
    b2Vec2* p = m_positions.data();
    const b2Vec2* start = m_startPositions.data();
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next) {
        if (!(g->m_groupFlags & b2_rigidParticleGroup) || g->GetParticleCount() == 0) continue;
        const float inv = 1.0f / float(g->GetParticleCount());
        b2Vec2 centre(0.0f, 0.0f);
        for (int32_t i = g->m_firstIndex; i < g->m_lastIndex; ++i) centre += p[i];
        centre *= inv;
        float cosine = 0.0f, sine = 0.0f;
        for (int32_t i = g->m_firstIndex; i < g->m_lastIndex; ++i) {
            b2Vec2 from = start[i] - g->m_startCenter, to = p[i] - centre;
            cosine += b2Dot(from, to);
            sine += b2Cross(from, to);
        }
        float length = std::sqrt(cosine * cosine + sine * sine);
        b2Rot turn;
        if (length > b2_epsilon) {
            turn.c = cosine / length;
            turn.s = sine / length;
        } else {
            turn.SetIdentity();
        }
        for (int32_t i = g->m_firstIndex; i < g->m_lastIndex; ++i)
            p[i] = centre + b2Mul(turn, start[i] - g->m_startCenter);
    }
}

void b2ParticleSystem::SolveSpeeds(float dt)
{
    const int32_t n = GetParticleCount();
    const float inverseDt = 1.0f / dt;
    const uint32_t* flags = m_flags.data();
    const b2Vec2* p = m_positions.data();
    const b2Vec2* start = m_startPositions.data();
    b2Vec2* v = m_velocities.data();
    for (int32_t i = 0; i < n; ++i) v[i] = (flags[i] & b2_wallParticle) ? b2Vec2(0.0f, 0.0f) : inverseDt * (p[i] - start[i]);

    // Fixtures: sliding is slowed by friction in proportion to the push out;
    // the particle's change of momentum goes to a dynamic body the other way.
    const float mass = std::max(GetParticleMass(), 0.0f);
    for (const BodyContact& c : m_bodyContacts) {
        if (!(c.push > 0.0f)) continue;
        b2Vec2& u = v[c.index];
        const b2Vec2 relative = u - c.body->GetLinearVelocityFromWorldPoint(c.point);
        const b2Vec2 sliding = relative - b2Dot(relative, c.normal) * c.normal;
        const float slide = sliding.Length();
        const float lift = c.push * inverseDt;
        b2Vec2 braking(0.0f, 0.0f);
        if (slide > b2_epsilon) braking = (-std::min(1.0f, c.friction * lift / slide)) * sliding;
        u += braking;
        if (c.body->GetType() == b2_dynamicBody && mass > 0.0f)
            c.body->ApplyLinearImpulse(-mass * (lift * c.normal + braking), c.point, true);
    }

    // Damping: touching pairs lose their speed along the line between them
    // (except powder, which keeps the speed its repulsion gave it);
    // viscosity: a viscous particle shares speed with its neighbours.  What
    // a wall does not take, the other end takes.
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    for (const Contact& c : m_contacts) {
        if (c.weight <= 0.0f) continue;  // tensile neighbours not touching
        b2Vec2 relative = v[c.b] - v[c.a];
        b2Vec2 f(0.0f, 0.0f);
        if (!(c.either & b2_powderParticle)) f = (damping * b2Dot(relative, c.normal)) * c.normal;
        if (c.either & b2_viscousParticle) f += (2.0f * kViscousStrength) * relative;
        v[c.a] += c.moveA * f;
        v[c.b] -= c.moveB * f;
    }
}

void b2ParticleSystem::SolveRepulsion(float dt)
{
    // Touching particles of different groups where a repulsive one takes
    // part are driven apart, the faster the deeper they overlap.
    if (!(m_allFlags & b2_repulsiveParticle)) return;
    const float speedPerWeight = kRepulsiveStrength * 2.0f * m_radius / dt;
    b2Vec2* v = m_velocities.data();
    for (const Contact& c : m_contacts) {
        if (c.weight <= 0.0f || c.sameGroup || !(c.either & b2_repulsiveParticle)) continue;
        b2Vec2 push = (speedPerWeight * c.weight) * c.normal;
        v[c.a] -= c.moveA * push;
        v[c.b] += c.moveB * push;
    }
}

void b2ParticleSystem::MoveRigidFrames(float dt)
{
    b2Vec2* p = m_positions.data();
    b2Vec2* v = m_velocities.data();
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next) {
        if (!(g->m_groupFlags & b2_rigidParticleGroup) || g->GetParticleCount() == 0) continue;
        // The particles keep the rigid motion; the frame moves with it.
        b2ParticleGroup::Motion m = g->ComputeMotion();
        for (int32_t i = g->m_firstIndex; i < g->m_lastIndex; ++i)
            v[i] = m.velocity + b2Cross(m.angularVelocity, p[i] - m.center);
        b2Rot turn(m.angularVelocity * dt);
        b2Transform& xf = g->m_transform;
        xf.p = m.center + b2Mul(turn, xf.p - g->m_startCenter);
        xf.q.Set(xf.q.GetAngle() + m.angularVelocity * dt);
    }
}

void b2ParticleSystem::MixColours()
{
    // Two touching colour-mixing particles each move their colour (and
    // alpha) towards the other's by half the strength of the difference.
    if (!(m_allFlags & b2_colorMixingParticle)) return;
    b2ParticleColor* colours = m_colors.data();
    auto mix = [](uint8_t& x, uint8_t& y) {
        int delta = int(float(int(y) - int(x)) * (0.5f * kColourMixingStrength));
        x = uint8_t(int(x) + delta);
        y = uint8_t(int(y) - delta);
    };
    for (const Contact& c : m_contacts) {
        if (c.weight <= 0.0f || !(c.both & b2_colorMixingParticle)) continue;
        b2ParticleColor& x = colours[c.a];
        b2ParticleColor& y = colours[c.b];
        mix(x.r, y.r);
        mix(x.g, y.g);
        mix(x.b, y.b);
        mix(x.a, y.a);
    }
}

void b2ParticleSystem::ReportContacts()
{
    if (!m_contactListener) {
        m_bodyTouches.clear();
        m_particleTouches.clear();
        return;
    }
    const uint32_t* flags = m_flags.data();
    const float diameter = 2.0f * m_radius;

    // Particles with fixtures: touching when the fixture pushed the particle
    // out in this step or its circle began the step on the surface.
    std::vector<std::pair<int32_t, b2Fixture*>> bodies;
    for (const BodyContact& c : m_bodyContacts) {
        if (!(flags[c.index] & b2_fixtureContactListenerParticle)) continue;
        if (!(c.push > 0.0f || c.separation <= 0.0f)) continue;
        bodies.emplace_back(c.index, c.fixture);
    }
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    const float mass = GetParticleMass();
    for (const auto& touch : bodies) {
        if (std::binary_search(m_bodyTouches.begin(), m_bodyTouches.end(), touch)) continue;
        for (const BodyContact& c : m_bodyContacts) {
            if (c.index != touch.first || c.fixture != touch.second) continue;
            m_contactListener->BeginContact(
                this, b2ParticleBodyContact{c.index, c.body, c.fixture, std::max(0.0f, c.push) / diameter, c.normal, mass});
            break;
        }
    }
    std::vector<std::pair<int32_t, b2Fixture*>> ended;
    std::set_difference(m_bodyTouches.begin(), m_bodyTouches.end(), bodies.begin(), bodies.end(),
                        std::back_inserter(ended));
    if (!ended.empty()) {
        // A fixture destroyed since is not reported: its contacts end with it.
        const std::vector<b2Fixture*> live = LiveFixtures(m_world);
        for (const auto& [i, fixture] : ended)
            if (std::binary_search(live.begin(), live.end(), fixture)) m_contactListener->EndContact(fixture, this, i);
    }
    m_bodyTouches.swap(bodies);

    // Touching pairs of particles.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const Contact& c : m_contacts) {
        if (c.weight <= 0.0f || !(c.either & b2_particleContactListenerParticle)) continue;
        std::pair<int32_t, int32_t> key(std::min(c.a, c.b), std::max(c.a, c.b));
        if (!std::binary_search(m_particleTouches.begin(), m_particleTouches.end(), key))
            m_contactListener->BeginContact(this, b2ParticleContact{c.a, c.b, c.either, c.weight, c.normal});
        pairs.push_back(key);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::pair<int32_t, int32_t>> gone;
    std::set_difference(m_particleTouches.begin(), m_particleTouches.end(), pairs.begin(), pairs.end(),
                        std::back_inserter(gone));
    for (const auto& [i, j] : gone) m_contactListener->EndContact(this, i, j);
    m_particleTouches.swap(pairs);
}

void b2ParticleSystem::Step(float dt)
{
    RemoveZombies();
    const int32_t n = GetParticleCount();
    if (n == 0 || !(dt > 0.0f)) return;

    b2Vec2* v = m_velocities.data();
    b2Vec2* p = m_positions.data();
    const uint32_t* flags = m_flags.data();
    m_allFlags = 0;
    for (int32_t i = 0; i < n; ++i) m_allFlags |= flags[i];
    const b2Vec2 gravity = (dt * m_gravityScale) * (m_world ? m_world->GetGravity() : b2Vec2(0.0f, 0.0f));
    const float maxSpeed = kMaxStepsPerDiameter * 2.0f * m_radius / dt;
    const float maxSpeed2 = maxSpeed * maxSpeed;
    for (int32_t i = 0; i < n; ++i) {
        if (flags[i] & b2_wallParticle) {
            v[i].SetZero();
            continue;
        }
        v[i] += gravity;
        float s2 = b2Dot(v[i], v[i]);
        if (s2 > maxSpeed2)
            v[i] *= maxSpeed / std::sqrt(s2);
        else if (!(s2 >= 0.0f))
            v[i].SetZero();  // NaN
    }
    for (b2ParticleGroup* g = m_groupList; g; g = g->m_next)
        if (g->m_groupFlags & b2_rigidParticleGroup) g->m_startCenter = g->ComputeMotion().center;

    m_startPositions.assign(m_positions.begin(), m_positions.end());
    for (int32_t i = 0; i < n; ++i) p[i] += dt * v[i];
    FindContacts();
    if (m_allFlags & b2_reactiveParticle) MakeReactivePairsAndTriads();
    FindBodyContacts();
    for (int round = 0; round < kRounds; ++round) {
        // Alternate sweeps; the first from the bottom rows up (the grid is
        // sorted top down), which carries a floor's support up a pile.
        SolvePressure(round % 2 == 1, false);
        SolveTension();
        SolveSprings();
        SolveElastic();
        SolveRigidPositions();
        SolveBodyPositions(dt);
    }
    if (m_allFlags & b2_staticPressureParticle) {
        for (int round = 0; round < kStaticPressureRounds; ++round) {
            SolvePressure(round % 2 == 1, true);
            SolveBodyPositions(dt);
        }
    }
    SolveBarriers();
    SolveSpeeds(dt);
    SolveRepulsion(dt);
    MoveRigidFrames(dt);
    MixColours();
    ReportContacts();
}
