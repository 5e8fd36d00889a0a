#pragma once
// Audio groups.  Group 0 lives in the game data and is always loaded; group
// i > 0 keeps its sound data in "audiogroup<i>.dat" beside the game data and
// is loaded on request: the file is read on the main thread, a loader thread
// prepares the group's sounds while the game goes on, and the first audio
// tick after the thread ended marks the group loaded and posts asynchronous
// event 72.  Unloading soft-stops the group's voices and frees its data on
// the first tick after none of them plays.

#include <cstdint>

#include "Platform/Thread.h"

struct CAudioSound;

constexpr int AUDIO_GROUP_UNLOADED = 0;
constexpr int AUDIO_GROUP_LOADING = 1;
constexpr int AUDIO_GROUP_LOADED = 2;
constexpr int AUDIO_GROUP_UNLOADING = 3;

// The asynchronous event subtype of a finished group load.
constexpr int AUDIO_GROUP_LOAD_EVENT = 72;

struct CAudioGroup {
    int32_t state = AUDIO_GROUP_UNLOADED;
    int32_t id = 0;
    int32_t soundCount = 0;      // assets of the group: the sound list's capacity
    int32_t listFill = 0;
    int32_t loadedCount = 0;     // written by the loader thread
    int32_t progress = 0;        // loadedCount x 100 / soundCount, under loaderMutex
    uint8_t* fileImage = nullptr;  // the group file; the sounds' data point into it
    int32_t fileSize = 0;
    char* name = nullptr;
    Thread* loader = nullptr;    // made on the first load
    Mutex* loaderMutex = nullptr;  // "TermMutex": guards progress
    bool loaderJoinable = false;   // started and not joined yet
    CAudioSound** sounds = nullptr;  // soundCount slots, listFill used
};

// The table: one group per AGRP record (a missing record leaves its slot
// null); empty without an AGRP chunk.
int AudioGroup_Count();
CAudioGroup* AudioGroup_Get(int id);
// Destroys the table: every loader thread is joined first.
void AudioGroup_DestroyTable();

void AudioGroup_AssignSounds();
bool AudioGroup_LoadGroup(int id);
bool AudioGroup_UnloadGroup(int id);
bool AudioGroup_IsLoaded(int id);
double AudioGroup_GetProgress(int id);
const char* AudioGroup_GetName(int id);
void AudioGroup_StopAll(int id);
void AudioGroup_SetGain(int id, float gain, int milliseconds);
bool AudioGroup_IsUnused(int id);
void AudioGroup_Tick();

// Tests: called on the loader thread after each sound it has prepared and
// counted (null: nothing), so that a test can hold the loader between sounds.
void AudioGroup_SetLoaderHook(void (*hook)(const CAudioGroup* group));
