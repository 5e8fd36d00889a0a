#pragma once
// The engine's side of the runtime's three host functions (declared in
// Runtime.h): page textures and file reading.
//
// A page's texture is made from the embedded texture source while one is
// set (a skeleton sprite loading from game data sets it to the payload's
// image: every page of that atlas gets its own texture from those bytes,
// and the page takes the payload's stored size), else from the page's image
// file, read from the save area when it is there, else from the bundle (the
// page takes the decoded size).  An image that is missing or not a PNG
// leaves the page without a texture.
//
// A page's rendererObject holds its texture id (AtlasPage_GetTextureId);
// disposing a page frees the texture it holds.

#include <cstdint>

struct AtlasPage;

struct SkeletonTextureSource {
    const uint8_t* data;     // null: page textures come from files
    int length;
    int width, height;       // the size pages take
};

// Set by the memory loader before it reads an atlas (it stays set after);
// data null sets "from files".
void SkeletonHost_SetTextureSource(const uint8_t* data, int length, int width, int height);
const SkeletonTextureSource& SkeletonHost_GetTextureSource();

// The texture id a page holds, -1 for none.
int AtlasPage_GetTextureId(const AtlasPage* page);
void AtlasPage_SetTextureId(AtlasPage* page, int textureId);
