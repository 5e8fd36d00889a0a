/*
 * Stores and looks up skin attachments, kept in each skin as a singly linked list of entries keyed
 * by slot index and attachment name. Skin_AddAttachment puts each new entry at the head, so
 * lookups meet the newest entry first: a later add with the same key hides an earlier one, and
 * Skin_GetAttachmentName counts a slot's entries newest first. Each entry owns its name copy and
 * its attachment, and Skin_Dispose frees both. Skin_AttachAll moves a skeleton from an old skin to
 * this one.
 */
#include "Files/Skeleton/Skin.h"

#include <cstring>

#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"

SkinEntry* SkinEntry_Create(int slotIndex, const char* name, Attachment* attachment)
{
    SkinEntry* self = RUNTIME_NEW(SkinEntry);
    self->slotIndex = slotIndex;
    self->name = RUNTIME_COPY_TEXT(name);
    self->attachment = attachment;
    return self;
}

void SkinEntry_Dispose(SkinEntry* self)
{
    if (!self) return;
    Runtime_Free(self->name);
    Runtime_Free(self);
}

Skin* Skin_Create(const char* name)
{
    Skin* self = RUNTIME_NEW(Skin);
    self->name = RUNTIME_COPY_TEXT(name);
    return self;
}

void Skin_Dispose(Skin* self)
{
    if (!self) return;
    for (SkinEntry* entry = self->entries; entry;) {
        SkinEntry* next = entry->next;
        Attachment_Dispose(entry->attachment);
        SkinEntry_Dispose(entry);
        entry = next;
    }
    Runtime_Free(self->name);
    Runtime_Free(self);
}

void Skin_AddAttachment(Skin* self, int slotIndex, const char* name, Attachment* attachment)
{
    SkinEntry* entry = SkinEntry_Create(slotIndex, name, attachment);
    entry->next = self->entries;
    self->entries = entry;
}

Attachment* Skin_GetAttachment(const Skin* self, int slotIndex, const char* name)
{
    if (!name) return nullptr;
    for (const SkinEntry* entry = self->entries; entry; entry = entry->next)
        if (entry->slotIndex == slotIndex && std::strcmp(entry->name, name) == 0) return entry->attachment;
    return nullptr;
}

const char* Skin_GetAttachmentName(const Skin* self, int slotIndex, int attachmentIndex)
{
    // Counting follows list order: if "a", "b" and "c" were added to slot 2 in that order, index 0
    // gives "c".
    int n = 0;
    for (const SkinEntry* entry = self->entries; entry; entry = entry->next) {
        if (entry->slotIndex != slotIndex) continue;
        if (n == attachmentIndex) return entry->name;
        ++n;
    }
    return nullptr;
}

void Skin_AttachAll(const Skin* self, Skeleton* skeleton, const Skin* oldSkin)
{
    for (const SkinEntry* entry = oldSkin->entries; entry; entry = entry->next) {
        // An entry stored under an unknown slot name (index -1) belongs to
        // no slot of the skeleton.
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) continue;
        Slot* slot = skeleton->slots[entry->slotIndex];
        // Only slots still showing the old skin's own attachment are switched. A slot whose
        // attachment was changed some other way keeps it, as does one for which this skin has no
        // attachment of that name.
        if (slot->attachment != entry->attachment) continue;
        Attachment* attachment = Skin_GetAttachment(self, entry->slotIndex, entry->name);
        if (attachment) Slot_SetAttachment(slot, attachment);
    }
}
