#pragma once
// Attachment loaders: the factories the skeleton reader asks for
// attachments.  A loader keeps the texts of its last error (a message and
// the value it concerns) until the next request clears them.  The atlas
// loader binds textured attachments to the atlas region named by their path.

#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Attachment.h"

struct Skin;
struct AttachmentLoader;

using AttachmentLoaderNewFunc = Attachment* (*)(AttachmentLoader* self, Skin* skin, int type, const char* name,
                                                const char* path);
using AttachmentLoaderDisposeFunc = void (*)(AttachmentLoader* self);

struct AttachmentLoader {
    char* error1;              // the last error's message, or null
    char* error2;              // the value it concerns, or null
    AttachmentLoaderNewFunc newAttachment;
    AttachmentLoaderDisposeFunc dispose;  // releases what the loader owns (not the record)
};

struct AtlasAttachmentLoader : AttachmentLoader {
    Atlas* atlas;              // not owned
};

void AttachmentLoader_Init(AttachmentLoader* self, AttachmentLoaderDisposeFunc dispose,
                           AttachmentLoaderNewFunc newAttachment);
// Releases the error texts.
void AttachmentLoader_Deinit(AttachmentLoader* self);
// Runs the loader's dispose and releases the loader.
void AttachmentLoader_Dispose(AttachmentLoader* self);
// Clears the error texts, then asks the loader; the attachment or null.
Attachment* AttachmentLoader_NewAttachment(AttachmentLoader* self, Skin* skin, int type, const char* name,
                                           const char* path);
void AttachmentLoader_SetError(AttachmentLoader* self, const char* error1, const char* error2);
// "Unknown attachment type: " and the type in decimal.
void AttachmentLoader_SetUnknownTypeError(AttachmentLoader* self, int type);

AtlasAttachmentLoader* AtlasAttachmentLoader_Create(Atlas* atlas);
// Region, mesh and skinned mesh: bound to the region named path ("Region not
// found: " and the path when there is none); bounding box: made without the
// atlas; other types: the unknown-type error.
Attachment* AtlasAttachmentLoader_NewAttachment(AttachmentLoader* self, Skin* skin, int type, const char* name,
                                                const char* path);
