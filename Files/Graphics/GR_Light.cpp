#include "Files/Graphics/GR_Light.h"

// Stand-in until the lights land (see the header).
GRLightEnvironment g_LightEnvironment;

void GR_Light_Refresh() {}
