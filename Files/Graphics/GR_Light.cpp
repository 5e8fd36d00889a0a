/*
 * Keeps two light tables in step. The Light_ functions check the index and write the script table,
 * then pass on to the GR_Light_ functions. Those first draw any batched vertices and then write
 * the fixed-function environment. The F_ built-ins only unpack script arguments into the Light_
 * calls, and GR_Lighting_Set changes the switch and the 3D lighting state together.
 * GR_Light_ResetAll returns both tables and the switch to their member defaults.
 */
#include "Files/Graphics/GR_Light.h"

#include <cmath>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

GRScriptLights g_ScriptLights;
GRLightEnvironment g_LightEnvironment;
bool g_LightingEnabled = false;

namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1 / 255
// Stored as the range of every directional light, where a point light stores its own.
constexpr float kDirectionalRange = 1000000.0f;

// Script colours are 0x00BBGGRR with red in the low byte: 0x0000FF80 gives red 128/255, about
// 0.502, green 1 and blue 0. The top byte is never read and alpha is always 1.
void ColourToUnit(float out[4], uint32_t colour)
{
    out[0] = float(colour & 0xFF) * kByteToUnit;
    out[1] = float((colour >> 8) & 0xFF) * kByteToUnit;
    out[2] = float((colour >> 16) & 0xFF) * kByteToUnit;
    out[3] = 1.0f;
}

void Set4(float out[4], float a, float b, float c, float d)
{
    out[0] = a, out[1] = b, out[2] = c, out[3] = d;
}

// Index check of the built-ins (unsigned, so negative indexes fail too).
bool IndexOk(int index)
{
    if (unsigned(index) < unsigned(GR_LIGHT_COUNT)) return true;
    Error_Report("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

// The emulation programs read the environment when a batch is drawn, so
// vertices already given are drawn under the lights they were given under.
void DrawPendingFirst()
{
    if (g_Device.ready) GR_Batch_Flush();
}

}  // namespace

void GR_Lighting_Set(bool on)
{
    g_LightingEnabled = on;
    GR_3D_SetLighting(on);
}

// --- Fixed-function environment -----------------------------------------------------------------

void GR_Light_DefineAmbient(uint32_t colour)
{
    DrawPendingFirst();
    ColourToUnit(g_LightEnvironment.ambient, colour);
}

void GR_Light_DefineDirection(int light, float nx, float ny, float nz, uint32_t colour)
{
    DrawPendingFirst();
    GRLightEnvironment& env = g_LightEnvironment;
    // Masking with 7 wraps the number, so 9 becomes 1 and -1 becomes 7; the Light_ callers have
    // already rejected such indexes.
    light &= GR_LIGHT_COUNT - 1;
    ColourToUnit(env.colour[light], colour);
    Set4(env.position[light], nx, ny, nz, 0.0f);
    env.range[light] = kDirectionalRange;
    env.kind[light] = 0;
}

void GR_Light_DefinePoint(int light, float x, float y, float z, float range, uint32_t colour)
{
    DrawPendingFirst();
    GRLightEnvironment& env = g_LightEnvironment;
    light &= GR_LIGHT_COUNT - 1;
    ColourToUnit(env.colour[light], colour);
    Set4(env.position[light], x, y, z, 1.0f);
    // A range of 0 or below is stored as 0.001, so the environment's range is always positive.
    env.range[light] = range > 0.0f ? range : 0.001f;
    env.kind[light] = 1;
}

void GR_Light_Enable(int light, bool on)
{
    DrawPendingFirst();
    GRLightEnvironment& env = g_LightEnvironment;
    light &= GR_LIGHT_COUNT - 1;
    if (on)
        env.enabledMask |= 1u << light;
    else
        env.enabledMask &= ~(1u << light);
    // Counts enabled lights by kind, and lightCount is the larger count: 3 directional and 2 point
    // lights give 3. A slot never defined has kind 0 and counts as directional when enabled.
    int directional = 0, point = 0;
    for (int i = 0; i < GR_LIGHT_COUNT; ++i) {
        if (!(env.enabledMask & (1u << i))) continue;
        if (env.kind[i] == 0) ++directional;
        if (env.kind[i] == 1) ++point;
    }
    env.lightCount = directional > point ? directional : point;
}

void GR_Light_Refresh() {}

// --- Both tables ---------------------------------------------------------------------------------

void Light_DefineAmbient(uint32_t colour)
{
    // The script table keeps the colour as given, while the environment gets it split into unit
    // channels.
    g_ScriptLights.ambient = colour;
    GR_Light_DefineAmbient(colour);
}

void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour)
{
    if (!IndexOk(index)) return;
    // A zero vector stays zero rather than turning into NaN: the light then
    // adds nothing to any face.
    float lengthSquared = dx * dx + dy * dy + dz * dz;
    float k = lengthSquared > 0.0f ? 1.0f / std::sqrt(lengthSquared) : 0.0f;
    if (!std::isfinite(k)) k = 0.0f;
    // Example: (3, 0, 4) has length 5, so k is 0.2 and the unit direction is (0.6, 0, 0.8).
    float nx = dx * k, ny = dy * k, nz = dz * k;
    GRScriptLights& s = g_ScriptLights;
    // 0 - n, not -n: a zero direction stores 0, not -0.
    Set4(s.direction[index], 0.0f - nx, 0.0f - ny, 0.0f - nz, 1.0f);
    // Clearing the point fields means no old position or range is left behind when a point light
    // is redefined as directional.
    Set4(s.posRange[index], 0.0f, 0.0f, 0.0f, 0.0f);
    ColourToUnit(s.colour[index], colour);
    s.kind[index] = 0;
    // The environment gets the unit direction itself, while the script table above holds its
    // negation.
    GR_Light_DefineDirection(index, nx, ny, nz, colour | 0xFF000000u);
}

void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour)
{
    if (!IndexOk(index)) return;
    GRScriptLights& s = g_ScriptLights;
    // The direction is zeroed, w included, so a light that was directional keeps no direction data
    // once it is a point light.
    Set4(s.direction[index], 0.0f, 0.0f, 0.0f, 0.0f);
    Set4(s.posRange[index], x, y, z, range);
    ColourToUnit(s.colour[index], colour);
    s.kind[index] = 1;
    // The range is passed on as given: the script table keeps it unchanged, while the environment
    // turns a range of 0 or below into 0.001.
    GR_Light_DefinePoint(index, x, y, z, range, colour);
}

void Light_Enable(int index, bool on)
{
    if (!IndexOk(index)) return;
    // The script table keeps one bool per light, and the environment keeps one bit in enabledMask
    // plus the recount done there.
    g_ScriptLights.enabled[index] = on;
    GR_Light_Enable(index, on);
}

void GR_Light_ResetAll()
{
    // Value-initialised structs restore the member defaults: script ambient with every byte 0xFF,
    // environment ambient black with alpha 1, and every light disabled.
    g_ScriptLights = GRScriptLights{};
    g_LightEnvironment = GRLightEnvironment{};
    g_LightingEnabled = false;
}

// --- Built-ins -----------------------------------------------------------------------------------

void F_LightDefineAmbient(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is read as an int32 and converted to unsigned, which keeps the colour's bit
    // pattern.
    Light_DefineAmbient(uint32_t(Argument_GetInt32(args, 0)));
}

void F_LightDefineDirection(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Light_DefineDirection(Argument_GetInt32(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                          Argument_GetFloat(args, 3), uint32_t(Argument_GetInt32(args, 4)));
}

void F_LightDefinePoint(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Light_DefinePoint(Argument_GetInt32(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                      Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), uint32_t(Argument_GetInt32(args, 5)));
}

void F_LightEnable(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Light_Enable(Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

// Only the switch and the render state change; the light tables are left as they are.
void F_SetLighting(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Lighting_Set(Argument_GetBool(args, 0)); }
