// The physics body an instance gets from its object's physics settings.

#include <cmath>
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// The instance's body from its object's physics settings: a circle (first
// point the centre, x of the second the radius) or a polygon of the object's
// points, scaled by the world's scale and the image scale (listed the other
// way round when the image is mirrored on one axis, so that the outline stays
// clockwise), bound through a definition made for it and deleted after.
void CInstance::CreatePhysicsFixture(CRoom* room)
{
    CObjectType* type = i_object;
    if (!type || !type->m_usesPhysics || !Sprite_Exists(i_spriteindex) || !room || !room->m_pPhysicsWorld) return;
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    float m = world->m_scale;
    CPhysicsFixture* f = PhysicsFixture_Create();
    float ox = 0.0f, oy = 0.0f;
    char message[512];
    if (type->m_shape == 0) {
        if (type->m_pointCount < 2) {
            snprintf(message, sizeof message, "Corrupt shape data for %s\n", type->m_pName ? type->m_pName : "");
            Error_Show(message, false);
            PhysicsFixture_Delete(f->m_id);
            return;
        }
        float s = i_imagescalex;
        if (std::fabs(i_imagescalex - i_imagescaley) >= 0.0001f) {
            snprintf(message, sizeof message,
                     "Image scale for physics object using circle collision should not vary across axes: %s\n",
                     type->m_pName ? type->m_pName : "");
            Error_Show(message, false);
            s = 1.0f;
        }
        f->SetCircleShape(m * s * type->m_pPoints[1].x);
        ox = -type->m_pPoints[0].x * s;
        oy = -type->m_pPoints[0].y * s;
    } else {
        f->SetPolygonShape();
        bool reversed = i_imagescalex * i_imagescaley < 0.0f;
        for (int32_t i = 0; i < type->m_pointCount; ++i) {
            const ObjectPhysicsPoint& p = type->m_pPoints[reversed ? type->m_pointCount - 1 - i : i];
            f->AddPoint(p.x * m * i_imagescalex, p.y * m * i_imagescaley);
        }
    }
    f->m_linearDamping = type->m_linearDamping;
    f->m_angularDamping = type->m_angularDamping;
    f->m_def.isSensor = type->m_sensor;
    f->m_def.filter.groupIndex = int16_t(type->m_group);
    f->m_def.density = type->m_density;
    f->m_def.restitution = type->m_restitution;
    f->m_def.friction = type->m_friction;
    f->m_awake = type->m_awake;
    f->m_kinematic = type->m_kinematic;
    world->BindFixture(f, this, ox, oy);
    PhysicsFixture_Delete(f->m_id);
}
