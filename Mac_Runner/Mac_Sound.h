#pragma once
// The platform music player of the legacy sound layer: one music track at a
// time, an MP3 file decoded whole (libmpg123) into one buffer that plays on a
// source of its own in the current OpenAL context, so it is mixed with every
// other sound of the runner.  The track is loaded from "<bundle
// resources>/<name in lower case>" when that file exists, else from beside
// the game data file; it is kept, and playing the same file again (names
// compare without case) restarts it from the beginning without reading the
// file again.
//
// Main thread only.

#include "Files/Sound/QKOpenAL/QKOpenAL.h"

// Forgets the track (called when the sound hardware starts).
void Mac_SoundInit();
// Loads the file when it is not the track already loaded, rewinds and plays
// it at the music volume.  A file that cannot be loaded logs
// "MP3 error - (null)" twice and plays nothing.
void Mac_PlayMusic(const char* fileName, bool loop);
// Stops the track; it stays loaded.
void Mac_StopMusic();
bool Mac_IsMusicPlaying();
// The music volume (not clamped), applied to the track at once.
void Mac_SetMusicVolume(float volume);

// Hooks of the sound start-up, shutdown and frame tick.  The shutdown hook
// deletes the track's source and buffer: the OpenAL context they live in is
// closed right after it.
void Mac_SoundStart();
void Mac_SoundShutdown();
void Mac_SoundTick();

// For tests: how many times a file was decoded, the loaded track's source
// (0 without one), its path ("" without one) and the music volume.
int Mac_MusicLoadCount();
ALuint Mac_MusicSource();
const char* Mac_MusicPath();
float Mac_MusicVolume();
