#pragma once
// The fixed-function light environment that the emulation programs upload:
// an ambient colour and eight lights, with the counts of enabled lights that
// pick the program variant.
//
// Stand-in until the lights land: the environment stays at its start values
// (ambient (0, 0, 0, 1), no light enabled); the light built-ins fill it and
// keep these names.

#include <cstdint>

struct GRLightEnvironment {
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[8][4] = {};    // red, green, blue / 255, alpha 1
    float position[8][4] = {};  // directional: direction, w 0; point: x, y, z, w 1
    float range[8] = {};
    int32_t kind[8] = {};       // 0 directional, 1 point
    uint32_t enabledMask = 0;   // bit i for light i
    // The larger of the numbers of enabled directional and point lights.
    int32_t lightCount = 0;
};
extern GRLightEnvironment g_LightEnvironment;

// Called after every matrix change and target clear; nothing to do here.
void GR_Light_Refresh();
