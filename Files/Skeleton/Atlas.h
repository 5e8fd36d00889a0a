#pragma once
// Texture atlases: named rectangles (regions) on one or more texture images
// (pages), read from the texture packer's text.  Every textured attachment
// finds its image by region name.
//
// The text is read line by line (a line ends at a line feed or the end of
// the text and is trimmed of white space at both ends).  Page blocks are
// separated by empty lines:
//
//   page.png              page name (its image file, relative to the directory)
//   size: 256, 128        optional: exactly two values
//   format: RGBA8888      format name
//   filter: Linear,Linear minification and magnification filter names
//   repeat: none          wraps: "none", x..., y..., anything else
//   head                  region name, then its lines:
//     rotate: false       "true" (or any prefix of it) turns the region
//     xy: 2, 4            exactly two values
//     size: 30, 20        exactly two values
//     split: 1,2,3,4      optional: exactly four values (pads may follow)
//     orig: 32, 24        original size before the packer's border was cut
//     offset: 1, 2
//     index: -1
//
// Names are matched as prefixes: a value selects the last entry of its list
// whose name begins with it (so an empty value selects the last entry).

#include "Files/Skeleton/Runtime.h"

enum AtlasFormat {
    ATLAS_FORMAT_UNKNOWN = -1,
    ATLAS_ALPHA,
    ATLAS_INTENSITY,
    ATLAS_LUMINANCE_ALPHA,
    ATLAS_RGB565,
    ATLAS_RGBA4444,
    ATLAS_RGB888,
    ATLAS_RGBA8888
};

enum AtlasFilter {
    ATLAS_FILTER_UNKNOWN = -1,
    ATLAS_NEAREST,
    ATLAS_LINEAR,
    ATLAS_MIPMAP,
    ATLAS_MIPMAP_NEAREST_NEAREST,
    ATLAS_MIPMAP_LINEAR_NEAREST,
    ATLAS_MIPMAP_NEAREST_LINEAR,
    ATLAS_MIPMAP_LINEAR_LINEAR
};

enum AtlasWrap { ATLAS_WRAP_NONE, ATLAS_CLAMP_TO_EDGE, ATLAS_REPEAT };

struct Atlas;

struct AtlasPage {
    Atlas* atlas;
    char* name;             // the page's image file name as written
    int format;             // AtlasFormat
    int minFilter;          // AtlasFilter
    int magFilter;          // AtlasFilter
    int uWrap;              // AtlasWrap (0 when none is given)
    int vWrap;
    void* rendererObject;   // set by AtlasPage_CreateTexture (the texture)
    int width, height;      // page size in pixels
    AtlasPage* next;
};

struct AtlasRegion {
    char* name;
    int x, y;                // corner on the page, pixels
    int width, height;       // packed image size (turned on the page when rotate)
    float u, v, u2, v2;      // the rectangle in texture coordinates
    int offsetX, offsetY;    // where the packed pixels sit in the original image
    int originalWidth, originalHeight;
    int index;               // number in a numbered sequence
    int rotate;              // stored turned by 90 degrees
    int* splits;             // 4 values or null (stored only)
    int* pads;               // 4 values or null (stored only)
    AtlasPage* page;
    AtlasRegion* next;
};

struct Atlas {
    AtlasPage* pages;        // text order
    AtlasRegion* regions;    // text order
    void* rendererObject;
};

// New page (zero-filled, name copied) of atlas; not linked into it.
AtlasPage* AtlasPage_Create(Atlas* atlas, const char* name);
// Disposes the page's texture through the engine, then the page.
void AtlasPage_Dispose(AtlasPage* page);
AtlasRegion* AtlasRegion_Create();
void AtlasRegion_Dispose(AtlasRegion* region);

// Reads length bytes of text (no terminating zero needed); page file names
// are relative to directory.  Null on a malformed text, after every page
// made so far is disposed again (textures included).
Atlas* Atlas_Create(const char* text, int length, const char* directory, void* rendererObject);
// Reads the file with Util_ReadFile; pages are relative to the path's
// folder (without its final separator; a bare name gives an empty folder).
// Null when the file cannot be read or is malformed.
Atlas* Atlas_CreateFromFile(const char* path, void* rendererObject);
// Disposes every page (its texture through the engine) and region.
void Atlas_Dispose(Atlas* atlas);
// The same for an atlas whose pages borrow their textures: the textures
// stay with their owners.
void Atlas_DisposeKeepingTextures(Atlas* atlas);
// The first region of that exact name, or null.
AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const char* name);
