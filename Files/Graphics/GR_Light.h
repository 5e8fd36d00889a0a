#pragma once
// Eight numbered lights and one ambient colour for lit 3D drawing, kept in
// two tables that the light built-ins fill together:
//   - the script-side table, which the light queries report and which is
//     sent to a game's own shader as its light uniforms;
//   - the fixed-function light environment, which the emulation programs
//     upload, with the count of enabled lights that picks their variant.
// Whether lighting is applied at all is the lighting render state; the
// lighting switch below is the script's view of it (d3d_set_lighting,
// draw_set_lighting), also sent to game shaders.
//
// Every draw goes through a GLSL program here (the game's or an emulation
// variant), so the parts of a definition that only matter to the shader
// pipeline are always stored.

#include <cstdint>

#include "Files/Code/Code_Function.h"

constexpr int GR_LIGHT_COUNT = 8;

// Script-side light table.
struct GRScriptLights {
    uint32_t ambient = 0xFFFFFFFFu;             // script colour (0x00BBGGRR) as given
    float direction[GR_LIGHT_COUNT][4] = {};    // directional: -normalised direction, w 1
    float posRange[GR_LIGHT_COUNT][4] = {};     // point: x, y, z, range
    float colour[GR_LIGHT_COUNT][4] = {};       // red, green, blue / 255, alpha 1
    int32_t kind[GR_LIGHT_COUNT] = {};          // 0 directional, 1 point
    bool enabled[GR_LIGHT_COUNT] = {};
};
extern GRScriptLights g_ScriptLights;

// Fixed-function light environment.
struct GRLightEnvironment {
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[GR_LIGHT_COUNT][4] = {};    // red, green, blue / 255, alpha 1
    float position[GR_LIGHT_COUNT][4] = {};  // directional: direction, w 0; point: x, y, z, w 1
    float range[GR_LIGHT_COUNT] = {};        // directional 1,000,000; point its range (0.001 when not above 0)
    int32_t kind[GR_LIGHT_COUNT] = {};       // 0 directional, 1 point
    uint32_t enabledMask = 0;                // bit i for light i
    // The larger of the numbers of enabled directional and point lights.
    int32_t lightCount = 0;
};
extern GRLightEnvironment g_LightEnvironment;

// The lighting switch (false at start).
extern bool g_LightingEnabled;
// Switch := on; the lighting render state follows.
void GR_Lighting_Set(bool on);

// --- Fixed-function environment (the light number is taken modulo 8) -----------------------------
// Colours are script colours; channels divide by 255.  Each change first
// draws the vertices pending in the batch (with a ready device): the
// emulation programs read the environment when a batch is drawn.
void GR_Light_DefineAmbient(uint32_t colour);
// (nx, ny, nz) is the normalised direction the light shines in.
void GR_Light_DefineDirection(int light, float nx, float ny, float nz, uint32_t colour);
void GR_Light_DefinePoint(int light, float x, float y, float z, float range, uint32_t colour);
void GR_Light_Enable(int light, bool on);
// Called after every matrix change and target clear; nothing to do here.
void GR_Light_Refresh();

// --- Both tables ---------------------------------------------------------------------------------
// What the light built-ins do.  An index outside 0-7 reports the non-fatal
// "Light index out of range - must be between 0 and 7 (inclusive)" and
// changes nothing.  A zero direction stores (0, 0, 0, 1) script-side and
// (0, 0, 0, 0) in the environment: such a light lights nothing.
void Light_DefineAmbient(uint32_t colour);
void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int index, bool on);

// Both tables and the switch back to their start values.
void GR_Light_ResetAll();

// --- Built-ins (registered under the d3d_ and the draw_ names) -----------------------------------
void F_LightDefineAmbient(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LightDefineDirection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LightDefinePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LightEnable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// d3d_set_lighting, draw_set_lighting.
void F_SetLighting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
