// The soft-body particle built-ins (physics_particle_*): single particles and
// particle groups of the current room's physics world, their flags, the
// read-out of their data into buffers, the system's settings and drawing them
// with a sprite image.  Positions, speeds and lengths arrive in pixels and go
// to the particle system in metres (x scale); they come back / scale.
// Without a room or a world every built-in reports
// "<name>() The current room does not have a physics world representation"
// and does nothing else; those marked "-1 first" then return -1.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Physics/Function_Physics.h"
#include "Files/Physics/PhysicsParticleSystem.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_List.h"

namespace {

using namespace PhysicsBuiltin;

// Read-out items, in the order they are written per particle.
enum : uint32_t {
    // These are single bits and can be combined; for example, 2|4 = 6 writes the x and y position,
    // then the x and y velocity, for each particle.
    kDataFlags = 1,
    kDataPosition = 2,
    kDataVelocity = 4,
    kDataColour = 8,
    kDataCategory = 16,
};

// The current room's world; "<name>() The current room does not have a
// physics world representation" when there is none (or no room).
CPhysicsWorld* World(const char* name)
{
    // Both a missing room and a missing world give null and the same message.
    CPhysicsWorld* w = Run_Room ? Run_Room->m_pPhysicsWorld : nullptr;
    if (!w) {
        char message[256];
        snprintf(message, sizeof message, "%s() %s", name, kNoWorld);
        Error_Report(message, false);
    }
    return w;
}

// alpha x 255 truncated and kept within a byte.
uint8_t AlphaByte(float alpha)
{
    // The value is truncated before clamping: 0.5 gives 127.5, then 127; 2 gives 510, then 255; a
    // negative alpha gives 0.
    float a = std::trunc(alpha * 255.0f);
    return uint8_t(std::clamp(a, 0.0f, 255.0f));
}

// A script colour 0x00BBGGRR and an alpha as the particle's colour bytes.
b2ParticleColor ParticleColour(int32_t colour, float alpha)
{
    // The low byte is red, then green, then blue; for example, 0x0000FF with alpha 1 gives r 255,
    // g 0, b 0, a 255.
    return b2ParticleColor{uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF),
                           AlphaByte(alpha)};
}

// --- Particles ------------------------------------------------------------------------------

void F_ParticleCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<8> args(argc, argv);
    // The result stays -1 unless the particle system creates a particle.
    SetReal(result, -1.0);
    CPhysicsWorld* w = World("physics_particle_create");
    if (!w) return;
    float s = w->m_scale;
    b2ParticleDef def;
    // Argument 0 is read unsigned, so particle flag bits can be OR-ed together in the script.
    def.flags = U(args, 0);
    def.position.Set(F(args, 1) * s, F(args, 2) * s);
    def.velocity.Set(F(args, 3) * s, F(args, 4) * s);
    def.color = ParticleColour(I(args, 5), F(args, 6));
    // Argument 7 is stored as user data, which the category filters and read-out below treat as
    // the particle's category.
    def.userData = I(args, 7);
    // The result is the index CreateParticle returns.
    SetReal(result, w->m_pParticleSystem->CreateParticle(def));
}

void F_ParticleDelete(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The system ignores indices outside its buffers.
    if (CPhysicsWorld* w = World("physics_particle_delete")) w->m_pParticleSystem->DestroyParticle(I(args, 0));
}

// Marks the particles inside the shape placed at (x, y) metres, unturned.
void DeleteInShape(CPhysicsWorld* w, const b2Shape& shape, float x, float y)
{
    // The transform has no rotation, so the shape is only moved to (x, y).
    b2Transform xf;
    xf.Set(b2Vec2(x, y), 0.0f);
    w->m_pParticleSystem->DestroyParticlesInShape(shape, xf);
}

void F_ParticleDeleteCircle(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_delete_region_circle");
    if (!w) return;
    float s = w->m_scale;
    b2CircleShape circle;
    // The radius and the centre are both converted to metres; for example, 16 pixels at scale 0.1
    // is 1.6 metres.
    circle.m_radius = F(args, 2) * s;
    DeleteInShape(w, circle, F(args, 0) * s, F(args, 1) * s);
}

void F_ParticleDeleteBox(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_delete_region_box");
    if (!w) return;
    float s = w->m_scale;
    b2PolygonShape box;
    // SetAsBox takes half-widths, so arguments 2 and 3 are the box's half-width and half-height in
    // pixels.
    box.SetAsBox(F(args, 2) * s, F(args, 3) * s);
    DeleteInShape(w, box, F(args, 0) * s, F(args, 1) * s);
}

void F_ParticleDeletePoly(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_delete_region_poly");
    if (!w) return;
    // Argument 0 is a ds_list id; an unknown id is reported and deletes nothing.
    CDS_List* list = DsList_Get(I(args, 0));
    if (!list) {
        Error_Report("Data structure with index does not exist.", false);
        return;
    }
    // Pairs (x, y); an odd last item is ignored and only the first eight
    // points are taken.  Fewer than three points, or points without a
    // polygon between them, delete nothing.
    float s = w->m_scale;
    b2Vec2 points[b2_maxPolygonVertices];
    // For example, 7 items give 3 points, and 20 items give 10, then 8.
    int32_t count = std::min(list->Size() / 2, int32_t(b2_maxPolygonVertices));
    for (int32_t k = 0; k < count; ++k)
        points[k].Set(float(Argument_GetReal(list->GetItem(2 * k), 0)) * s,
                      float(Argument_GetReal(list->GetItem(2 * k + 1), 0)) * s);
    // The points are checked before b2PolygonShape::Set, which needs at least three points that
    // form a hull.
    if (count < 3 || !Physics_CheckPolygon(points, count)) return;
    b2PolygonShape polygon;
    polygon.Set(points, count);
    // The points are already world coordinates in metres, so the polygon is placed at the origin.
    DeleteInShape(w, polygon, 0.0f, 0.0f);
}

void F_ParticleSetFlags(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // Argument 0 is the particle index and argument 1 the flag bits.
    if (CPhysicsWorld* w = World("physics_particle_set_flags"))
        w->m_pParticleSystem->SetParticleFlags(I(args, 0), U(args, 1));
}

void F_ParticleSetCategoryFlags(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_set_category_flags");
    if (!w) return;
    int32_t category = I(args, 0);
    uint32_t flags = U(args, 1);
    b2ParticleSystem* ps = w->m_pParticleSystem;
    // The user-data buffer holds each particle's category, as set at creation.
    const int32_t* categories = ps->GetUserDataBuffer();
    for (int32_t i = 0, n = ps->GetParticleCount(); i < n; ++i)
        if (category == 0 || categories[i] == category) ps->SetParticleFlags(i, flags);
}

// --- Groups ----------------------------------------------------------------------------------

void F_GroupSetFlags(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_set_group_flags");
    if (!w) return;
    // An id that the world does not know changes nothing and gives no message.
    if (b2ParticleGroup* g = w->GetParticleGroup(I(args, 0))) g->SetGroupFlags(U(args, 1));
}

void F_GroupBegin(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<12> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_group_begin");
    if (!w) return;
    float s = w->m_scale;
    // Only the world's pending definition is filled here; the shape built-ins and
    // physics_particle_group_end use it later, so begin must come first.
    b2ParticleGroupDef& def = w->m_particleGroupDef;
    def.flags = U(args, 0);
    def.groupFlags = U(args, 1);
    def.position.Set(F(args, 2) * s, F(args, 3) * s);
    // Screen degrees (anticlockwise) to library radians (clockwise).
    def.angle = F(args, 4) * -kDegToRad;
    def.linearVelocity.Set(F(args, 5) * s, F(args, 6) * s);
    def.angularVelocity = F(args, 7) * kDegToRad;
    def.color = ParticleColour(I(args, 8), F(args, 9));
    def.strength = F(args, 10);
    // The group is always set to be destroyed automatically once its last particle is gone.
    def.destroyAutomatically = true;
    def.userData = I(args, 11);
}

void F_GroupCircle(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_group_circle");
    if (!w) return;
    // The new shape is handed to the world as its pending shape, and false marks it as not being a
    // polygon.
    auto* circle = new b2CircleShape;
    // fabs turns a negative radius into a positive one.
    circle->m_radius = std::fabs(F(args, 0) * w->m_scale);
    w->SetParticleShape(circle, false);
}

void F_GroupBox(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_group_box");
    if (!w) return;
    float hw = F(args, 0), hh = F(args, 1);
    // A zero half-size becomes 1 pixel before scaling; for example, (0, 10) becomes (1, 10).
    if (hw == 0.0f) hw = 1.0f;
    if (hh == 0.0f) hh = 1.0f;
    auto* box = new b2PolygonShape;
    box->SetAsBox(hw * w->m_scale, hh * w->m_scale);
    w->SetParticleShape(box, false);
}

void F_GroupPolygon(RValue*, CInstance*, CInstance*, int, RValue*)
{
    CPhysicsWorld* w = World("physics_particle_group_polygon");
    if (!w) return;
    auto* polygon = new b2PolygonShape;
    // The pending polygon starts with no points, and physics_particle_group_add_point appends to
    // it; true marks it as a polygon.
    polygon->m_count = 0;
    w->SetParticleShape(polygon, true);
}

void F_GroupAddPoint(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_group_add_point");
    // When the pending shape is not a polygon, the point is ignored with no message.
    if (!w || !w->m_particleShapeIsPolygon) return;
    auto* polygon = static_cast<b2PolygonShape*>(w->m_pParticleShape);
    // Points past the eighth are dropped.
    if (polygon->m_count >= b2_maxPolygonVertices) return;
    // The point is converted to metres and written at the current count, and then the count goes
    // up by one.
    polygon->m_vertices[polygon->m_count++].Set(F(args, 0) * w->m_scale, F(args, 1) * w->m_scale);
}

void F_GroupEnd(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    SetReal(result, -1.0);
    CPhysicsWorld* w = World("physics_particle_group_end");
    // Without a pending shape, no group is made and the result stays -1.
    if (!w || !w->m_pParticleShape) return;
    // A copy is used because def.shape may point at the local `built`, which must not stay in the
    // world's definition after this call returns.
    b2ParticleGroupDef def = w->m_particleGroupDef;
    // A polygon is built from its points as they are now (hull, normals,
    // centroid) into a copy, so that later points still add to the pending
    // ones.  Fewer than three points, or points without an area, make no
    // group.
    b2PolygonShape built;
    if (w->m_particleShapeIsPolygon) {
        const auto* pending = static_cast<const b2PolygonShape*>(w->m_pParticleShape);
        if (pending->m_count < 3 || !Physics_CheckPolygon(pending->m_vertices, pending->m_count)) return;
        built.Set(pending->m_vertices, pending->m_count);
        def.shape = &built;
    }
    b2ParticleGroup* group = w->m_pParticleSystem->CreateParticleGroup(def);
    // The result is the id the world gives the group when it adds it to its table; if the system
    // returns no group, the result stays -1.
    if (group) SetReal(result, w->AddParticleGroup(group));
}

void F_GroupJoin(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    CPhysicsWorld* w = World("physics_particle_group_join");
    if (!w) return;
    // Argument 0 is the group that receives the particles, and argument 1 the group that is joined
    // into it; an unknown id or the same group twice does nothing.
    b2ParticleGroup* to = w->GetParticleGroup(I(args, 0));
    b2ParticleGroup* from = w->GetParticleGroup(I(args, 1));
    if (!to || !from || to == from) return;
    // The system destroys "from"; the world's listener frees its entry.
    w->m_pParticleSystem->JoinParticleGroups(to, from);
}

void F_GroupDelete(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The id goes to the world without a check here.
    if (CPhysicsWorld* w = World("physics_particle_group_delete")) w->DeleteParticleGroup(I(args, 0));
}

// -1 first; then the value of the group of argument 0 (0 for an id that is
// not in the table).
#define GROUP_GETTER(Name, label, expression)                                 \
    void Name(RValue* result, CInstance*, CInstance*, int argc, RValue* argv) \
    {                                                                         \
        GameArgs<1> args(argc, argv);                                         \
        SetReal(result, -1.0);                                                \
        CPhysicsWorld* w = World(label);                                      \
        if (!w) return;                                                       \
        b2ParticleGroup* g = w->GetParticleGroup(I(args, 0));                 \
        float s = w->m_scale;                                                 \
        (void)s;                                                              \
        SetReal(result, g ? double(expression) : 0.0);                        \
    }
GROUP_GETTER(F_GroupGetFlags, "physics_particle_get_group_flags", g->GetGroupFlags())
GROUP_GETTER(F_GroupCount, "physics_particle_group_count", g->GetParticleCount())
GROUP_GETTER(F_GroupMass, "physics_particle_group_get_mass", g->GetMass())
GROUP_GETTER(F_GroupInertia, "physics_particle_group_get_inertia", g->GetInertia())
GROUP_GETTER(F_GroupCentreX, "physics_particle_group_get_centre_x", g->GetCenter().x / s)
GROUP_GETTER(F_GroupCentreY, "physics_particle_group_get_centre_y", g->GetCenter().y / s)
GROUP_GETTER(F_GroupVelX, "physics_particle_group_get_vel_x", g->GetLinearVelocity().x / s)
GROUP_GETTER(F_GroupVelY, "physics_particle_group_get_vel_y", g->GetLinearVelocity().y / s)
// Angular speeds pass unchanged in sign both ways (as the definition takes
// them); the angle is given back in the screen's sense the definition
// took it in, so a group made at 30 degrees reads 30.
GROUP_GETTER(F_GroupAngVel, "physics_particle_group_get_ang_vel", g->GetAngularVelocity() * kRadToDeg)
GROUP_GETTER(F_GroupX, "physics_particle_group_get_x", g->GetPosition().x / s)
GROUP_GETTER(F_GroupY, "physics_particle_group_get_y", g->GetPosition().y / s)
GROUP_GETTER(F_GroupAngle, "physics_particle_group_get_angle", g->GetAngle() * -kRadToDeg)
#undef GROUP_GETTER

// --- Read-out ---------------------------------------------------------------------------------

// Writes the items of `flags` for the particles [first, end) at the
// buffer's position and puts the position back; nothing unless the range
// lies inside the particles.
void ReadOut(CPhysicsWorld* w, IBuffer* buffer, uint32_t flags, int32_t first, int32_t end)
{
    const b2ParticleSystem* ps = w->m_pParticleSystem;
    const int32_t count = ps->GetParticleCount();
    // With 10 particles, [3, 5) is written, but a first of 10 is not. An empty system writes
    // nothing, and first == end writes nothing.
    if (!(first >= 0 && first < count && first <= end && end <= count)) return;
    const uint32_t* particleFlags = ps->GetFlagsBuffer();
    const b2Vec2* positions = ps->GetPositionBuffer();
    const b2Vec2* velocities = ps->GetVelocityBuffer();
    const b2ParticleColor* colours = ps->GetColorBuffer();
    const int32_t* categories = ps->GetUserDataBuffer();
    const float s = w->m_scale;
    // The buffer's position is saved, and the Seek at the end restores it, so the caller's read
    // position does not move because of the data written here.
    const int32_t saved = buffer->m_Position;
    auto put = [buffer](int32_t type, double value) {
        RValue v = RValue_MakeReal(value);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        // The fields are written in the order of the enum bits.
        if (flags & kDataFlags) put(eBuffer_U32, particleFlags[i]);
        if (flags & kDataPosition) {
            put(eBuffer_F32, positions[i].x / s);
            put(eBuffer_F32, positions[i].y / s);
        }
        if (flags & kDataVelocity) {
            put(eBuffer_F32, velocities[i].x / s);
            put(eBuffer_F32, velocities[i].y / s);
        }
        if (flags & kDataColour) {
            const b2ParticleColor& c = colours[i];
            // The colour is packed as ARGB; for example, r 255, g 0, b 0, a 255 gives 0xFFFF0000.
            put(eBuffer_U32, double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
        }
        // The category is written as signed 32 bits, since it is any script integer.
        if (flags & kDataCategory) put(eBuffer_S32, categories[i]);
    }
    buffer->Seek(0, saved);
}

// The buffer of an id; "Illegal Buffer Index" when there is none.
IBuffer* Buffer(int32_t id)
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) Error_Report("Illegal Buffer Index", false);
    return buffer;
}

void F_GetData(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    SetReal(result, -1.0);
    CPhysicsWorld* w = World("physics_particle_data");
    if (!w) return;
    // Argument 1 is the set of items to write. The result stays -1 whether or not data is written.
    if (IBuffer* buffer = Buffer(I(args, 0)))
        ReadOut(w, buffer, U(args, 1), 0, w->m_pParticleSystem->GetParticleCount());
}

void F_GetDataParticle(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    SetReal(result, -1.0);
    CPhysicsWorld* w = World("physics_particle_get_data_particle");
    if (!w) return;
    // A negative index passes this test but is refused by ReadOut's first >= 0 check.
    int32_t index = I(args, 0);
    // index + 1 is formed only below the count, where it cannot wrap.
    if (IBuffer* buffer = Buffer(I(args, 1)))
        if (index < w->m_pParticleSystem->GetParticleCount()) ReadOut(w, buffer, U(args, 2), index, index + 1);
}

void F_GroupGetData(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    SetReal(result, -1.0);
    CPhysicsWorld* w = World("physics_particle_group_get_data");
    if (!w) return;
    IBuffer* buffer = Buffer(I(args, 1));
    if (!buffer) return;
    // A group's particles are read as the contiguous run starting at its buffer index, so one
    // range covers them all.
    if (b2ParticleGroup* g = w->GetParticleGroup(I(args, 0)))
        ReadOut(w, buffer, U(args, 2), g->GetBufferIndex(), g->GetBufferIndex() + g->GetParticleCount());
}

// --- System settings --------------------------------------------------------------------------

#define SYSTEM_GETTER(Name, label, expression)                     \
    void Name(RValue* result, CInstance*, CInstance*, int, RValue*) \
    {                                                              \
        SetReal(result, -1.0);                                     \
        CPhysicsWorld* w = World(label);                           \
        if (!w) return;                                            \
        const b2ParticleSystem* ps = w->m_pParticleSystem;         \
        SetReal(result, double(expression));                       \
    }
// The value starts at -1 and then takes the expression's value, turned into a real.
SYSTEM_GETTER(F_Count, "physics_particle_count", ps->GetParticleCount())
SYSTEM_GETTER(F_GetMaxCount, "physics_particle_max_count", ps->GetMaxParticleCount())
SYSTEM_GETTER(F_GetRadius, "physics_particle_radius", ps->GetRadius() / w->m_scale)
SYSTEM_GETTER(F_GetDensity, "physics_particle_density", ps->GetDensity())
SYSTEM_GETTER(F_GetDamping, "physics_particle_damping", ps->GetDamping())
SYSTEM_GETTER(F_GetGravityScale, "physics_particle_gravity_scale", ps->GetGravityScale())
#undef SYSTEM_GETTER

#define SYSTEM_SETTER(Name, label, statement)                                 \
    void Name(RValue*, CInstance*, CInstance*, int argc, RValue* argv)        \
    {                                                                         \
        GameArgs<1> args(argc, argv);                                         \
        CPhysicsWorld* w = World(label);                                      \
        if (!w) return;                                                       \
        b2ParticleSystem* ps = w->m_pParticleSystem;                          \
        statement;                                                            \
    }
SYSTEM_SETTER(F_SetMaxCount, "physics_particle_set_max_count", ps->SetMaxParticleCount(I(args, 0)))
SYSTEM_SETTER(F_SetRadius, "physics_particle_set_radius", ps->SetRadius(F(args, 0) * w->m_scale))
SYSTEM_SETTER(F_SetDensity, "physics_particle_set_density", ps->SetDensity(F(args, 0)))
SYSTEM_SETTER(F_SetDamping, "physics_particle_set_damping", ps->SetDamping(F(args, 0)))
SYSTEM_SETTER(F_SetGravityScale, "physics_particle_set_gravity_scale", ps->SetGravityScale(F(args, 0)))
#undef SYSTEM_SETTER

// --- Drawing ----------------------------------------------------------------------------------

// How the quads of draw_ext are placed and coloured.
struct DrawTransform {
    // The x and y scales multiply the quad's offsets from the sprite origin.
    float xscale, yscale, angle;  // angle in degrees
    // The vertex colour word uses the same layout as the particle colours packed in DrawParticles.
    uint32_t colour;              // the vertex colour word
};

// One quad per matching particle (flags 0 or sharing a bit with the mask,
// and the category when it is not 0), with the sprite's frame `image`
// (wrapped into its frames as sprite drawing wraps it).  Without `ext` a
// quad has the frame's size and the particle's own colour.
void DrawParticles(CPhysicsWorld* w, uint32_t mask, int32_t category, int32_t spriteIndex, int32_t image,
                   const DrawTransform* ext)
{
    CSprite* sprite = Sprite_Get(spriteIndex);
    // A missing sprite, a sprite without texture-page entries, or one with no frames draws
    // nothing.
    if (!sprite || !sprite->m_ppTPE || sprite->m_numFrames <= 0) return;
    // For example, image -1 with 4 frames gives -1 % 4 = -1, then +4 = 3.
    int32_t frame = image % sprite->m_numFrames;
    if (frame < 0) frame += sprite->m_numFrames;
    const QKTPageEntry* entry = sprite->m_ppTPE[frame];
    // A frame whose texture page does not exist draws nothing.
    if (!entry || !GR_Texture_Exists(entry->texture)) return;
    const GRTexture* page = GR_Texture_Get(entry->texture);

    const b2ParticleSystem* ps = w->m_pParticleSystem;
    const int32_t count = ps->GetParticleCount();
    const uint32_t* flags = ps->GetFlagsBuffer();
    const int32_t* categories = ps->GetUserDataBuffer();
    const b2Vec2* positions = ps->GetPositionBuffer();
    const b2ParticleColor* colours = ps->GetColorBuffer();
    auto matches = [&](int32_t i) {
        // A particle with flags 0 always passes the mask test; a mask of 0 lets through only
        // particles with flags 0.
        return (flags[i] == 0 || (flags[i] & mask) != 0) && (category == 0 || categories[i] == category);
    };
    // Counting first lets each batch request be sized to exactly the quads that will be written.
    int32_t matching = 0;
    for (int32_t i = 0; i < count; ++i)
        if (matches(i)) ++matching;
    if (matching == 0) return;

    // A crop size of 0 is replaced by 1.
    const float cropWidth = entry->cropWidth ? entry->cropWidth : 1;
    const float cropHeight = entry->cropHeight ? entry->cropHeight : 1;
    // The texture coordinates come from the entry's pixel rectangle times the page's texel size.
    const float u0 = entry->x * page->texelWidth, v0 = entry->y * page->texelHeight;
    const float u1 = (entry->x + entry->width) * page->texelWidth;
    const float v1 = (entry->y + entry->height) * page->texelHeight;
    const float z = GR_3D_GetDepth();
    // The quad's corners relative to the particle: top left, top right,
    // bottom right, bottom left.
    float dx[4], dy[4];
    bool rotate = false;
    float c = 1.0f, sn = 0.0f;
    if (!ext) {
        // The quad is placed at the trim offset minus the sprite origin, with the unscaled cropped
        // size.
        float left = entry->trimX - sprite->m_xorigin, top = entry->trimY - sprite->m_yorigin;
        dx[0] = dx[3] = left;
        dx[1] = dx[2] = left + cropWidth;
        dy[0] = dy[1] = top;
        dy[2] = dy[3] = top + cropHeight;
    } else {
        // The offsets are measured from the origin within the trimmed frame and then scaled, so
        // scaling grows the quad around the sprite origin.
        float ox = float(sprite->m_xorigin - entry->trimX), oy = float(sprite->m_yorigin - entry->trimY);
        dx[0] = dx[3] = -ox * ext->xscale;
        dx[1] = dx[2] = (cropWidth - ox) * ext->xscale;
        dy[0] = dy[1] = -oy * ext->yscale;
        dy[2] = dy[3] = (cropHeight - oy) * ext->yscale;
        float radians = ext->angle * kDegToRad;
        // Angles under 0.001 radians (about 0.057 degrees) are drawn without rotation.
        if (std::fabs(radians) >= 0.001f) {
            rotate = true;
            c = std::cos(radians);
            sn = std::sin(radians);
        }
    }
    // Each quad is two triangles: corners 0-1-2 and 2-3-0.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    // k turns metres into pixels; for example, scale 0.1 gives k = 10.
    const float k = 1.0f / w->m_scale;

    // The batch takes at most GR_BATCH_MAX_ALLOC_VERTS vertices per request,
    // so the quads go in runs.
    const int32_t perRun = GR_BATCH_MAX_ALLOC_VERTS / 6;
    int32_t i = 0;
    while (matching > 0) {
        int32_t run = std::min(matching, perRun);
        auto* out = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, page->texture, VERTEX_STRIDE_TEXTURED, run * 6));
        // If the batch gives no memory, the remaining quads are not drawn.
        if (!out) return;
        for (int32_t q = 0; q < run; ++q, ++i) {
            while (!matches(i)) ++i;
            const float px = positions[i].x * k, py = positions[i].y * k;
            uint32_t colour;
            if (ext) {
                colour = ext->colour;
            } else {
                const b2ParticleColor& pc = colours[i];
                // The particle's colour is packed with red in the low byte and alpha in the high
                // byte, the same layout as the draw_ext colour word.
                colour = uint32_t(pc.r) | uint32_t(pc.g) << 8 | uint32_t(pc.b) << 16 | uint32_t(pc.a) << 24;
            }
            float x[4], y[4];
            for (int corner = 0; corner < 4; ++corner) {
                if (rotate) {
                    // With y pointing down, a positive angle turns the quad anticlockwise on
                    // screen: at 90 degrees the offset (1, 0) becomes (0, -1).
                    x[corner] = px + c * dx[corner] + sn * dy[corner];
                    y[corner] = py - sn * dx[corner] + c * dy[corner];
                } else {
                    x[corner] = px + dx[corner];
                    y[corner] = py + dy[corner];
                }
            }
            for (int v = 0; v < 6; ++v) {
                const int corner = kOrder[v];
                *out++ = SVertexTextured{x[corner], y[corner], z, colour, us[corner], vs[corner]};
            }
        }
        matching -= run;
    }
}

void F_Draw(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // The arguments are the flag mask, the category, the sprite and the image index.
    if (CPhysicsWorld* w = World("physics_particles_draw"))
        DrawParticles(w, U(args, 0), I(args, 1), I(args, 2), I(args, 3), nullptr);
}

void F_DrawExt(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<9> args(argc, argv);
    CPhysicsWorld* w = World("physics_particles_draw");
    if (!w) return;
    DrawTransform ext{F(args, 4), F(args, 5), F(args, 6),
                      uint32_t(AlphaByte(F(args, 8))) << 24 | (uint32_t(I(args, 7)) & 0xFFFFFFu)};
    DrawParticles(w, U(args, 0), I(args, 1), I(args, 2), I(args, 3), &ext);
}

}  // namespace

// Each registration pairs a script name with its handler and an argument count;
// InitPhysicsFunctions calls this one.
void InitPhysicsParticleFunctions()
{
    Code_Function_Add("physics_particle_create", F_ParticleCreate, 8);
    Code_Function_Add("physics_particle_delete", F_ParticleDelete, 1);
    Code_Function_Add("physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3);
    Code_Function_Add("physics_particle_delete_region_box", F_ParticleDeleteBox, 4);
    Code_Function_Add("physics_particle_delete_region_poly", F_ParticleDeletePoly, 1);
    Code_Function_Add("physics_particle_set_flags", F_ParticleSetFlags, 2);
    Code_Function_Add("physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2);
    Code_Function_Add("physics_particle_set_group_flags", F_GroupSetFlags, 2);
    Code_Function_Add("physics_particle_get_group_flags", F_GroupGetFlags, 1);
    Code_Function_Add("physics_particle_group_begin", F_GroupBegin, 12);
    // These five are registered with the counts they read.
    Code_Function_Add("physics_particle_group_circle", F_GroupCircle, 1);
    Code_Function_Add("physics_particle_group_box", F_GroupBox, 2);
    Code_Function_Add("physics_particle_group_polygon", F_GroupPolygon, 0);
    Code_Function_Add("physics_particle_group_add_point", F_GroupAddPoint, 2);
    Code_Function_Add("physics_particle_group_end", F_GroupEnd, 0);
    Code_Function_Add("physics_particle_group_join", F_GroupJoin, 2);
    Code_Function_Add("physics_particle_group_delete", F_GroupDelete, 1);
    Code_Function_Add("physics_particle_draw", F_Draw, 4);
    Code_Function_Add("physics_particle_draw_ext", F_DrawExt, 9);
    Code_Function_Add("physics_particle_count", F_Count, 0);
    Code_Function_Add("physics_particle_get_data", F_GetData, 2);
    Code_Function_Add("physics_particle_get_data_particle", F_GetDataParticle, 3);
    Code_Function_Add("physics_particle_group_count", F_GroupCount, 1);
    Code_Function_Add("physics_particle_group_get_data", F_GroupGetData, 3);
    Code_Function_Add("physics_particle_group_get_mass", F_GroupMass, 1);
    Code_Function_Add("physics_particle_group_get_inertia", F_GroupInertia, 1);
    Code_Function_Add("physics_particle_group_get_centre_x", F_GroupCentreX, 1);
    Code_Function_Add("physics_particle_group_get_centre_y", F_GroupCentreY, 1);
    Code_Function_Add("physics_particle_group_get_vel_x", F_GroupVelX, 1);
    Code_Function_Add("physics_particle_group_get_vel_y", F_GroupVelY, 1);
    Code_Function_Add("physics_particle_group_get_ang_vel", F_GroupAngVel, 1);
    Code_Function_Add("physics_particle_group_get_x", F_GroupX, 1);
    Code_Function_Add("physics_particle_group_get_y", F_GroupY, 1);
    Code_Function_Add("physics_particle_group_get_angle", F_GroupAngle, 1);
    Code_Function_Add("physics_particle_get_max_count", F_GetMaxCount, 0);
    Code_Function_Add("physics_particle_get_radius", F_GetRadius, 0);
    Code_Function_Add("physics_particle_get_density", F_GetDensity, 0);
    Code_Function_Add("physics_particle_get_damping", F_GetDamping, 0);
    Code_Function_Add("physics_particle_get_gravity_scale", F_GetGravityScale, 0);
    Code_Function_Add("physics_particle_set_max_count", F_SetMaxCount, 1);
    Code_Function_Add("physics_particle_set_radius", F_SetRadius, 1);
    Code_Function_Add("physics_particle_set_density", F_SetDensity, 1);
    Code_Function_Add("physics_particle_set_damping", F_SetDamping, 1);
    Code_Function_Add("physics_particle_set_gravity_scale", F_SetGravityScale, 1);
}
