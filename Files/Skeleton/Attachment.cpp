/*
 * Makes and releases the attachment records. Each Create fills a record with its defaults and
 * calls Attachment_Init, which stores a copy of the name, the type and the kind's own dispose
 * function. Because that function travels with the record, Attachment_Dispose can release any kind
 * through its base pointer. Each kind's dispose frees its own arrays first, then the name through
 * Attachment_Deinit, then the record. The two mesh kinds share the release of their common arrays
 * through FreeMesh.
 */
#include "Files/Skeleton/Attachment.h"

#include "Files/Skeleton/Runtime.h"

void Attachment_Init(Attachment* attachment, const char* name, int type, AttachmentDisposeFunc dispose)
{
    attachment->name = RUNTIME_COPY_TEXT(name);
    attachment->type = type;
    attachment->dispose = dispose;
}

void Attachment_Deinit(Attachment* attachment)
{
    Runtime_Free(attachment->name);
    // Cleared so that the record no longer points at the released text.
    attachment->name = nullptr;
}

void Attachment_Dispose(Attachment* attachment)
{
    // A null attachment is ignored. Otherwise the kind's dispose frees the record itself, so the
    // caller's pointer is dead afterwards.
    if (attachment) attachment->dispose(attachment);
}

namespace {

// A zero-filled textured attachment of a kind, white and opaque.
template <typename T>
T* NewTextured(const char* name, int type, AttachmentDisposeFunc dispose)
{
    T* self = RUNTIME_NEW(T);
    self->r = self->g = self->b = self->a = 1;
    Attachment_Init(self, name, type, dispose);
    return self;
}

// Releases what both mesh kinds own besides their vertex data, then the
// base and the record.
template <typename T>
void FreeMesh(T* self)
{
    Runtime_Free(self->path);
    Runtime_Free(self->regionUVs);
    Runtime_Free(self->uvs);
    Runtime_Free(self->triangles);
    Runtime_Free(self->edges);
    // The name goes before the record, because Attachment_Deinit writes into the record.
    Attachment_Deinit(self);
    Runtime_Free(self);
}

}  // namespace

RegionAttachment* RegionAttachment_Create(const char* name)
{
    RegionAttachment* self = NewTextured<RegionAttachment>(name, ATTACHMENT_REGION, RegionAttachment_Dispose);
    // RegionAttachment_UpdateOffset multiplies every corner by scaleX and scaleY, so a scale left
    // at 0 would shrink the quad to its placement point.
    self->scaleX = 1;
    self->scaleY = 1;
    return self;
}

void RegionAttachment_Dispose(Attachment* attachment)
{
    // The cast is valid because this function is only reached through the dispose pointer that
    // RegionAttachment_Create stored in a RegionAttachment.
    auto* self = static_cast<RegionAttachment*>(attachment);
    Runtime_Free(self->path);
    Attachment_Deinit(self);
    Runtime_Free(self);
}

BoundingBoxAttachment* BoundingBoxAttachment_Create(const char* name)
{
    BoundingBoxAttachment* self = RUNTIME_NEW(BoundingBoxAttachment);
    Attachment_Init(self, name, ATTACHMENT_BOUNDING_BOX, BoundingBoxAttachment_Dispose);
    return self;
}

void BoundingBoxAttachment_Dispose(Attachment* attachment)
{
    auto* self = static_cast<BoundingBoxAttachment*>(attachment);
    Runtime_Free(self->vertices);
    Attachment_Deinit(self);
    Runtime_Free(self);
}


MeshAttachment* MeshAttachment_Create(const char* name)
{
    return NewTextured<MeshAttachment>(name, ATTACHMENT_MESH, MeshAttachment_Dispose);
}

void MeshAttachment_Dispose(Attachment* attachment)
{
    auto* self = static_cast<MeshAttachment*>(attachment);
    // Only the plain mesh owns vertices, so they are freed here; FreeMesh covers just the fields
    // both mesh kinds have.
    Runtime_Free(self->vertices);
    FreeMesh(self);
}

SkinnedMeshAttachment* SkinnedMeshAttachment_Create(const char* name)
{
    return NewTextured<SkinnedMeshAttachment>(name, ATTACHMENT_SKINNED_MESH, SkinnedMeshAttachment_Dispose);
}

void SkinnedMeshAttachment_Dispose(Attachment* attachment)
{
    auto* self = static_cast<SkinnedMeshAttachment*>(attachment);
    // Skinned meshes hold bone indices and weights in place of vertices, and free them before the
    // shared mesh arrays.
    Runtime_Free(self->bones);
    Runtime_Free(self->weights);
    FreeMesh(self);
}
