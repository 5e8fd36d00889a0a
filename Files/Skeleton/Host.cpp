#include "Files/Skeleton/Host.h"

#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/IO/LoadSave.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Runtime.h"
#include "Platform/MemoryManager.h"

namespace {

SkeletonTextureSource g_source = {nullptr, 0, 0, 0};

// A texture of decoded PNG bytes; -1 when they do not decode.  The page
// takes the decoded size, or the given one when it is above 0.
int TextureFromPNG(AtlasPage* page, const uint8_t* bytes, int length, int width, int height, bool givenSize)
{
    int decodedWidth = 0, decodedHeight = 0;
    uint8_t* pixels = DecodePNG(bytes, size_t(length > 0 ? length : 0), &decodedWidth, &decodedHeight, false);
    int id = -1;
    if (pixels) {
        page->width = givenSize ? width : decodedWidth;
        page->height = givenSize ? height : decodedHeight;
        id = GR_Texture_CreateFromPixels(decodedWidth, decodedHeight, pixels, decodedWidth * decodedHeight * 4);
    }
    DecodePNG_Free();
    return id;
}

}  // namespace

void SkeletonHost_SetTextureSource(const uint8_t* data, int length, int width, int height)
{
    g_source = data ? SkeletonTextureSource{data, length, width, height} : SkeletonTextureSource{nullptr, 0, 0, 0};
}

const SkeletonTextureSource& SkeletonHost_GetTextureSource() { return g_source; }

// The id is kept plus one, so that a page whose rendererObject is still null
// holds no texture (id 0 is a texture like any other).
int AtlasPage_GetTextureId(const AtlasPage* page)
{
    return page ? int(reinterpret_cast<intptr_t>(page->rendererObject)) - 1 : -1;
}

void AtlasPage_SetTextureId(AtlasPage* page, int textureId)
{
    page->rendererObject = reinterpret_cast<void*>(intptr_t(textureId < 0 ? 0 : textureId + 1));
}

void AtlasPage_CreateTexture(AtlasPage* page, const char* path)
{
    AtlasPage_SetTextureId(page, -1);
    if (g_source.data) {
        AtlasPage_SetTextureId(page, TextureFromPNG(page, g_source.data, g_source.length, g_source.width,
                                                    g_source.height, true));
        return;
    }
    if (!path) return;
    int length = 0;
    void* bytes = nullptr;
    if (LoadSave_SaveFileExists(path)) bytes = LoadSave_ReadSaveFile(path, &length);
    else if (LoadSave_BundleFileExists(path)) bytes = LoadSave_ReadBundleFile(path, &length);
    if (!bytes) return;
    AtlasPage_SetTextureId(page, TextureFromPNG(page, static_cast<const uint8_t*>(bytes), length, 0, 0, false));
    MEM_FREE(bytes);
}

void AtlasPage_DisposeTexture(AtlasPage* page)
{
    int id = AtlasPage_GetTextureId(page);
    if (id >= 0) GR_Texture_Free(id);
    AtlasPage_SetTextureId(page, -1);
}

char* Util_ReadFile(const char* path, int* length) { return Runtime_ReadFile(path, length); }
