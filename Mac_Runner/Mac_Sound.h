#pragma once
// The platform music player's tests' view of it; the player itself is
// declared with the other shell services in Files/State/Shell.h.

#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/State/Shell.h"

// For tests: how many times a file was decoded, the loaded track's source
// (0 without one), its path ("" without one) and the music volume.
int Mac_MusicLoadCount();
ALuint Mac_MusicSource();
const char* Mac_MusicPath();
float Mac_MusicVolume();
