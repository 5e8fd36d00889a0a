#pragma once
// Skins: a named map from (slot index, name) to an attachment, kept as a
// singly linked list of entries, newest first.  A skin owns its entries and
// through them their attachments.

#include "Files/Skeleton/Attachment.h"

struct Skeleton;

struct SkinEntry {
    int slotIndex;             // index into the skeleton's slots (-1: unknown slot name)
    char* name;                // the name the attachment is stored under for that slot
    Attachment* attachment;    // owned
    SkinEntry* next;
};

struct Skin {
    char* name;
    SkinEntry* entries;
};

SkinEntry* SkinEntry_Create(int slotIndex, const char* name, Attachment* attachment);
// Releases the entry and its name (not the attachment).
void SkinEntry_Dispose(SkinEntry* self);

Skin* Skin_Create(const char* name);
// Disposes every entry's attachment, then the entries and the name.
void Skin_Dispose(Skin* self);
// Adds an entry at the front; an existing entry for the same slot and name
// stays, hidden behind the new one.
void Skin_AddAttachment(Skin* self, int slotIndex, const char* name, Attachment* attachment);
// The newest entry's attachment for that slot and exact name, or null.
Attachment* Skin_GetAttachment(const Skin* self, int slotIndex, const char* name);
// The name of the n-th entry (newest first, from 0) of that slot, or null.
const char* Skin_GetAttachmentName(const Skin* self, int slotIndex, int attachmentIndex);
// For a change from oldSkin to self: every slot that shows exactly oldSkin's
// attachment of an entry takes self's attachment of the same slot and name,
// where self has one.  Entries whose slot index is not a slot of the
// skeleton are passed over.
void Skin_AttachAll(const Skin* self, Skeleton* skeleton, const Skin* oldSkin);
