#pragma once
// The GPU-state built-ins of layer-mode games: one setter and one getter per
// state group (gpu_set_*, gpu_get_*) over the wanted values of the render-state
// block, whole-state snapshots as a ds_map (gpu_get_state, gpu_set_state),
// the state stack (gpu_push_state, gpu_pop_state), and the light queries
// (draw_light_get_ambient, draw_light_get, draw_get_lighting).  Init3DFunctions
// registers them in layer mode only.

// Registers every gpu_* built-in.
void InitGPUStateFunctions();
// Registers draw_light_get_ambient, draw_light_get and draw_get_lighting.
void InitLightQueryFunctions();
