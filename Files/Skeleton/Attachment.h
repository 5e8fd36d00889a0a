#pragma once
// Attachments: what a slot shows.  Four kinds share the Attachment base (a
// name, a type and the kind's dispose):
//  - RegionAttachment: a textured quad placed in the bone's frame;
//  - BoundingBoxAttachment: a polygon for hit tests;
//  - MeshAttachment: a textured triangle mesh following one bone;
//  - SkinnedMeshAttachment: a mesh whose vertices are weighted over bones.
// Textured kinds refer to an AtlasRegion (rendererObject, not owned) and
// copy its placement values.  Also here: their texture coordinates, the
// corner offsets of a region and the world vertices of every kind.
//
// Four-corner arrays (a region's offset, uvs and world vertices) list
// bottom-left, upper-left, upper-right, bottom-right, each as x then y.

struct Bone;
struct Slot;

enum AttachmentType {
    ATTACHMENT_REGION,
    ATTACHMENT_BOUNDING_BOX,
    ATTACHMENT_MESH,
    ATTACHMENT_SKINNED_MESH
};

struct Attachment;
using AttachmentDisposeFunc = void (*)(Attachment* attachment);

struct Attachment {
    char* name;
    int type;                        // AttachmentType
    AttachmentDisposeFunc dispose;   // the kind's dispose
};

// Corner indices into a region's offset, uvs and world-vertex arrays.
enum RegionCorner { REGION_BLX, REGION_BLY, REGION_ULX, REGION_ULY, REGION_URX, REGION_URY, REGION_BRX, REGION_BRY };

struct RegionAttachment : Attachment {
    char* path;                      // the atlas region it was made from
    float x, y, scaleX, scaleY, rotation, width, height;  // placement in the bone's frame
    float r, g, b, a;
    void* rendererObject;            // the AtlasRegion (not owned)
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];                 // corners in the bone's frame (RegionAttachment_UpdateOffset)
    float uvs[8];                    // corner texture coordinates (RegionAttachment_SetUVs)
};

struct BoundingBoxAttachment : Attachment {
    int verticesCount;               // floats
    float* vertices;                 // x, y pairs in the bone's frame
};

struct MeshAttachment : Attachment {
    char* path;
    int verticesCount;               // floats
    float* vertices;                 // x, y pairs in the bone's frame
    int hullLength;                  // stored only
    float* regionUVs;                // per vertex, relative to the region
    float* uvs;                      // per vertex, on the page (MeshAttachment_UpdateUVs)
    int trianglesCount;
    int* triangles;                  // vertex indices, three per triangle
    float r, g, b, a;
    void* rendererObject;            // the AtlasRegion (not owned)
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;                  // stored only
    int* edges;
    float width, height;             // stored only
};

struct SkinnedMeshAttachment : Attachment {
    char* path;
    int bonesCount;
    int* bones;                      // per vertex: n, then n skeleton bone indices
    int weightsCount;
    float* weights;                  // per influence: x, y in that bone's frame, weight
    int trianglesCount;
    int* triangles;
    int uvsCount;                    // floats of regionUVs and uvs
    float* regionUVs;
    float* uvs;                      // SkinnedMeshAttachment_UpdateUVs
    int hullLength;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

// Stores a copy of name, the type and the kind's dispose.
void Attachment_Init(Attachment* attachment, const char* name, int type, AttachmentDisposeFunc dispose);
// Releases what Attachment_Init made.
void Attachment_Deinit(Attachment* attachment);
// Runs the kind's dispose (releases the kind's arrays, the name, the record).
void Attachment_Dispose(Attachment* attachment);

RegionAttachment* RegionAttachment_Create(const char* name);
void RegionAttachment_Dispose(Attachment* attachment);
BoundingBoxAttachment* BoundingBoxAttachment_Create(const char* name);
void BoundingBoxAttachment_Dispose(Attachment* attachment);
MeshAttachment* MeshAttachment_Create(const char* name);
void MeshAttachment_Dispose(Attachment* attachment);
SkinnedMeshAttachment* SkinnedMeshAttachment_Create(const char* name);
void SkinnedMeshAttachment_Dispose(Attachment* attachment);

// --- Geometry ---------------------------------------------------------------
// The corner texture coordinates of a region; rotate means the packer stored
// the image turned by 90 degrees.
void RegionAttachment_SetUVs(RegionAttachment* self, float u, float v, float u2, float v2, int rotate);
// The quad's corners in the bone's frame: centred on (x, y), scaled, turned
// by rotation, with the packer's stripped border restored.  A region whose
// original width or height is 0 collapses to the point (x, y).
void RegionAttachment_UpdateOffset(RegionAttachment* self);
// 8 floats: the corners through the bone's world transform plus the
// skeleton's position.
void RegionAttachment_ComputeWorldVertices(const RegionAttachment* self, const Bone* bone, float* worldVertices);

// The page texture coordinates of every vertex (verticesCount floats).
void MeshAttachment_UpdateUVs(MeshAttachment* self);
// verticesCount floats: the slot's deformed vertices when the slot holds
// exactly verticesCount of them, else the mesh's own, through the slot's bone.
void MeshAttachment_ComputeWorldVertices(const MeshAttachment* self, const Slot* slot, float* worldVertices);

void SkinnedMeshAttachment_UpdateUVs(SkinnedMeshAttachment* self);
// One x, y pair per vertex, at most uvsCount floats: each vertex is the
// weighted sum of its influences through their bones, moved by the slot's
// deformed values whenever the slot holds any.
void SkinnedMeshAttachment_ComputeWorldVertices(const SkinnedMeshAttachment* self, const Slot* slot, float* worldVertices);

// verticesCount floats through the given bone, without deformation.
void BoundingBoxAttachment_ComputeWorldVertices(const BoundingBoxAttachment* self, const Bone* bone, float* worldVertices);
