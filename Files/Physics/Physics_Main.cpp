/*
 * Holds the physics layer's assertion reporting and its per-frame world step. Reporting is a flag
 * plus a context buffer: installing turns it on and clears the context, Physics_SetAssertContext
 * fills the context, and Physics_CheckFailed routes each failed condition through
 * Physics_AssertHandler, which appends that context. PhysicsWorldUpdate records each body's
 * position, steps the library world in sub-steps, copies positions and angles back to the
 * instances in room units, and then dispatches contacts. Physics_DestroyBinding detaches and
 * deletes an instance's physics object.
 */
#include "Files/Physics/Physics_Main.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"

namespace {
// Shared by every function below: whether reports go out, and the text added after each failed
// expression.
bool g_handlerInstalled = false;
char g_assertContext[512] = "";

constexpr int kProfilerEngine = 6;
constexpr int kZonePhysics = 6;
}  // namespace

void Physics_InstallAssertHandler()
{
    g_handlerInstalled = true;
    // Clears the context on install so that text left from an earlier install is not attached to
    // new reports.
    g_assertContext[0] = '\0';
}

void Physics_RemoveAssertHandler() { g_handlerInstalled = false; }

void Physics_SetAssertContext(const char* text)
{
    // Context set while no handler is installed is dropped, not kept for later.
    if (!g_handlerInstalled) return;
    snprintf(g_assertContext, sizeof g_assertContext, "%s", text ? text : "");
}

void Physics_AssertHandler(bool condition, const char* expression)
{
    if (condition) return;
    char message[1024];
    // The report is "<expression> <context>", cut to fit 1024 bytes; it is sent as non-fatal.
    snprintf(message, sizeof message, "%s %s", expression ? expression : "", g_assertContext);
    Error_Report(message, false);
}

bool Physics_CheckFailed(const char* expression)
{
    // With no handler the refusal is silent, but the result is still false.
    if (g_handlerInstalled) Physics_AssertHandler(false, expression);
    return false;
}

void PhysicsWorldUpdate(CPhysicsWorld* world, int frameRate, bool anyOnPath)
{
    // Profiler_Active is read once, so the begin and end samples stay paired even if it changes
    // during the step.
    bool profiling = Profiler_Active;
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZonePhysics);
    if (world && frameRate > 0) {
        // Path bodies are updated before any position is recorded or stepped.
        if (anyOnPath) world->UpdatePathBodies();
        if (!world->m_paused) {
            b2World* w = world->m_pWorld;
            // Records each bound body's pre-step position in library units, before any sub-step
            // moves it.
            for (b2Body* body = w->GetBodyList(); body; body = body->GetNext()) {
                CInstance* inst = PhysicsBody_Instance(body);
                if (!inst || !inst->i_physics) continue;
                const b2Vec2& p = body->GetPosition();
                inst->i_physics->m_previousX = p.x;
                inst->i_physics->m_previousY = p.y;
            }

            // The frame's 1 / r seconds cut into sub-steps of at most 1 / u.
            float ratio = float(world->m_updateSpeed) / float(frameRate);
            float inv = 1.0f / float(world->m_updateSpeed);
            // An update speed of 0 or less takes no step, but the copy-back below still runs.
            if (world->m_updateSpeed > 0) {
                while (ratio > 0.0f) {
                    float dt = ratio > 1.0f ? inv : ratio * inv;
                    world->StepLibrary(dt);
                    ratio -= 1.0f;
                }
            }
            // Accumulated forces are cleared once, after all sub-steps.
            w->ClearForces();

            // Dividing by m_scale turns library units back into room units.
            float k = 1.0f / world->m_scale;
            for (b2Body* body = w->GetBodyList(); body; body = body->GetNext()) {
                CInstance* inst = PhysicsBody_Instance(body);
                if (!inst || !inst->i_physics) continue;
                float a = body->GetAngle();
                float ox = inst->i_physics->m_offsetX, oy = inst->i_physics->m_offsetY;
                // The instance offset turns with the body; a zero offset skips the trigonometry.
                if (ox != 0.0f || oy != 0.0f) {
                    float c = std::cos(a), s = std::sin(a);
                    float rx = c * ox - s * oy;
                    float ry = s * ox + c * oy;
                    ox = rx;
                    oy = ry;
                }
                const b2Vec2& p = body->GetPosition();
                // Instance position = body position in room units + the rotated offset.
                inst->i_x = p.x * k + ox;
                inst->i_y = p.y * k + oy;
                // The image angle is the body angle, scaled and with its sign reversed. The
                // bounding box is marked dirty because position and angle have both changed.
                inst->SetImageAngle(a * -57.2957763671875f);
                inst->MarkBBoxDirty();
            }
            // Contacts go out only after every instance holds its new position.
            world->DispatchContacts();
        }
    }
    if (profiling) Profiler_EndSample();
}

void Physics_DestroyBinding(CInstance* instance)
{
    if (!instance || !instance->i_physics) return;
    CPhysicsObject* object = instance->i_physics;
    // The instance stops pointing at the object before it is deleted.
    instance->i_physics = nullptr;
    delete object;
}
