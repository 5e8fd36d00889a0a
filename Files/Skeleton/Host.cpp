#include "Files/Skeleton/Host.h"

#include <cstdint>

#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Runtime.h"

namespace {
AtlasHostStandIn g_host;
}

// Stand-in until the skeleton sprite lands (see the header).
AtlasHostStandIn& AtlasHost_StandIn() { return g_host; }

// Stand-in until the skeleton sprite lands.
void AtlasHost_StandInReset() { g_host = AtlasHostStandIn(); }

// Stand-in until the skeleton sprite lands: a token in place of a texture.
void AtlasPage_CreateTexture(AtlasPage* page, const char* path)
{
    ++g_host.texturesCreated;
    g_host.paths.emplace_back(path ? path : "");
    page->rendererObject = reinterpret_cast<void*>(intptr_t(g_host.texturesCreated));
    if (g_host.pageWidth > 0 && g_host.pageHeight > 0) {
        page->width = g_host.pageWidth;
        page->height = g_host.pageHeight;
    }
}

// Stand-in until the skeleton sprite lands: counts the tokens given back.
void AtlasPage_DisposeTexture(AtlasPage* page)
{
    ++g_host.pageDisposeCalls;
    if (page->rendererObject) {
        ++g_host.texturesDisposed;
        page->rendererObject = nullptr;
    }
}

char* Util_ReadFile(const char* path, int* length) { return Runtime_ReadFile(path, length); }
