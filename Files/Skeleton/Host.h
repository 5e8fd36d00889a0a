#pragma once
// The engine's side of the runtime's three host functions (declared in
// Runtime.h).
//
// Stand-in until the skeleton sprite lands: page textures are not made.
// Each created page gets a nonzero token as its texture (the number of the
// call) and, when a page size has been given here, that size, as the real
// hook gives a page the size of its decoded image; disposing a page with a
// token counts it and clears the token, as the real hook frees a nonzero
// texture id.  Util_ReadFile is the runtime's own file reader already.

#include <string>
#include <vector>

struct AtlasHostStandIn {
    int texturesCreated = 0;            // AtlasPage_CreateTexture calls
    int texturesDisposed = 0;           // pages disposed while holding a texture
    int pageDisposeCalls = 0;           // AtlasPage_DisposeTexture calls
    std::vector<std::string> paths;     // the path of every texture request
    int pageWidth = 0;                  // size given to created pages when both
    int pageHeight = 0;                 // are above 0
};

// Stand-in until the skeleton sprite lands: the record of the calls above.
AtlasHostStandIn& AtlasHost_StandIn();
// Stand-in until the skeleton sprite lands: forgets the calls and the size.
void AtlasHost_StandInReset();
