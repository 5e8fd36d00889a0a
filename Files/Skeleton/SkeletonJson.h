#pragma once
// The skeleton reader: turns the editor's JSON text into SkeletonData
// (bones, constraints, slots, skins with their attachments bound through an
// attachment loader, events and animations with every timeline).
//
// Keys the reader asks for by name ignore letter case; names that are
// values (timeline types, skin, slot, attachment, animation and event
// names) compare exactly.  A failure outside the animations disposes
// everything read and gives null; a failing animation alone is dropped,
// the rest loads.  Either way the reader's error text says why.

struct Atlas;
struct AttachmentLoader;
struct SkeletonData;

struct SkeletonJson {
    float scale;                   // every length read is multiplied by it (1)
    AttachmentLoader* attachmentLoader;
    char* error;                   // the last error, or null
    int ownsLoader;                // the loader is disposed with the reader
};

// A reader over the caller's loader (not owned), scale 1.
SkeletonJson* SkeletonJson_Create(AttachmentLoader* attachmentLoader);
// A reader over a new atlas attachment loader that it owns.
SkeletonJson* SkeletonJson_CreateWithAtlas(Atlas* atlas);
void SkeletonJson_Dispose(SkeletonJson* self);
// message followed by value (left out when null), cut to 255 characters.
void SkeletonJson_SetError(SkeletonJson* self, const char* message, const char* value);

// Reads the first complete JSON value of text (which ends with a zero byte
// or holds a complete value).  The data belongs to the caller.
SkeletonData* SkeletonJson_ReadSkeletonData(SkeletonJson* self, const char* text);
// The same over at most length bytes, never read past.
SkeletonData* SkeletonJson_ReadSkeletonDataLength(SkeletonJson* self, const char* text, int length);
// Reads the file with Util_ReadFile; "Unable to read skeleton file: " and
// the path when it cannot.
SkeletonData* SkeletonJson_ReadSkeletonDataFile(SkeletonJson* self, const char* path);
