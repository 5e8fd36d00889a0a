/*
 * Attachment loaders hold a pair of function pointers and the texts of their last error.
 * AttachmentLoader_NewAttachment clears the error texts and then dispatches to the loader's own
 * newAttachment. AttachmentLoader_Dispose runs the loader's dispose and then frees the record. The
 * atlas loader creates bounding boxes directly. For the textured kinds it looks up the region
 * named by the path and copies the region's placement into the new attachment. Only region
 * attachments get their texture coordinates here; meshes keep the raw region rectangle until their
 * UpdateUVs runs.
 */
#include "Files/Skeleton/AttachmentLoader.h"

#include <cstdio>

#include "Files/Skeleton/Runtime.h"

void AttachmentLoader_Init(AttachmentLoader* self, AttachmentLoaderDisposeFunc dispose,
                           AttachmentLoaderNewFunc newAttachment)
{
    self->dispose = dispose;
    self->newAttachment = newAttachment;
}

void AttachmentLoader_Deinit(AttachmentLoader* self)
{
    Runtime_Free(self->error1);
    Runtime_Free(self->error2);
    self->error1 = self->error2 = nullptr;
}

void AttachmentLoader_Dispose(AttachmentLoader* self)
{
    if (!self) return;
    // dispose releases only what the loader owns; the record itself is freed here, so a dispose
    // function must not free it.
    self->dispose(self);
    Runtime_Free(self);
}

Attachment* AttachmentLoader_NewAttachment(AttachmentLoader* self, Skin* skin, int type, const char* name,
                                           const char* path)
{
    // After this call, the error texts describe only this request.
    AttachmentLoader_Deinit(self);
    return self->newAttachment(self, skin, type, name, path);
}

void AttachmentLoader_SetError(AttachmentLoader* self, const char* error1, const char* error2)
{
    RUNTIME_REPLACE_TEXT(self->error1, error1);
    RUNTIME_REPLACE_TEXT(self->error2, error2);
}

void AttachmentLoader_SetUnknownTypeError(AttachmentLoader* self, int type)
{
    // 16 chars are enough for any 32-bit int in decimal: "-2147483648" is 11 chars plus the
    // terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d", type);
    AttachmentLoader_SetError(self, "Unknown attachment type: ", number);
}

AtlasAttachmentLoader* AtlasAttachmentLoader_Create(Atlas* atlas)
{
    AtlasAttachmentLoader* self = RUNTIME_NEW(AtlasAttachmentLoader);
    // The dispose function is passed first, ahead of newAttachment. Deinit is enough as the
    // dispose because the loader owns only its error texts; the atlas stays with the caller.
    AttachmentLoader_Init(self, AttachmentLoader_Deinit, AtlasAttachmentLoader_NewAttachment);
    self->atlas = atlas;
    return self;
}

namespace {

// The region values every textured kind copies.
template <typename T>
void CopyRegionPlacement(T* attachment, AtlasRegion* region)
{
    // The region belongs to the atlas, which releases it in Atlas_Dispose.
    attachment->rendererObject = region;
    attachment->regionOffsetX = region->offsetX;
    attachment->regionOffsetY = region->offsetY;
    attachment->regionWidth = region->width;
    attachment->regionHeight = region->height;
    attachment->regionOriginalWidth = region->originalWidth;
    attachment->regionOriginalHeight = region->originalHeight;
}

// Meshes compute their texture coordinates later, from their own UVs.
template <typename T>
T* NewMesh(T* mesh, AtlasRegion* region)
{
    CopyRegionPlacement(mesh, region);
    // The rectangle is copied as it is; page coordinates are computed later by UpdateUVs, once
    // regionUVs are filled.
    mesh->regionU = region->u;
    mesh->regionV = region->v;
    mesh->regionU2 = region->u2;
    mesh->regionV2 = region->v2;
    mesh->regionRotate = region->rotate;
    return mesh;
}

}  // namespace

Attachment* AtlasAttachmentLoader_NewAttachment(AttachmentLoader* loader, Skin*, int type, const char* name,
                                                const char* path)
{
    auto* self = static_cast<AtlasAttachmentLoader*>(loader);
    // This check comes first, so a bounding box needs neither a path nor a matching region.
    if (type == ATTACHMENT_BOUNDING_BOX) return BoundingBoxAttachment_Create(name);
    if (type != ATTACHMENT_REGION && type != ATTACHMENT_MESH && type != ATTACHMENT_SKINNED_MESH) {
        AttachmentLoader_SetUnknownTypeError(self, type);
        return nullptr;
    }
    AtlasRegion* region = Atlas_FindRegion(self->atlas, path);
    if (!region) {
        AttachmentLoader_SetError(self, "Region not found: ", path);
        return nullptr;
    }
    switch (type) {
    case ATTACHMENT_REGION: {
        RegionAttachment* attachment = RegionAttachment_Create(name);
        CopyRegionPlacement(attachment, region);
        // The corner texture coordinates are fixed here. The corner offsets are not:
        // RegionAttachment_UpdateOffset must run once x, y, width and the other placement values
        // are set.
        RegionAttachment_SetUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
        return attachment;
    }
    case ATTACHMENT_MESH: return NewMesh(MeshAttachment_Create(name), region);
    // Only a skinned mesh can reach this branch, because the check above has already returned for
    // every other type.
    default: return NewMesh(SkinnedMeshAttachment_Create(name), region);
    }
}
