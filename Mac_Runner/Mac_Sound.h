#pragma once
// The platform music player's tests' view of it; the player itself is
// declared with the other shell services in Files/State/Shell.h.

#include <cstddef>

#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/State/Shell.h"

// For tests: how many times a file was decoded, the loaded track's source
// (0 without one), its path ("" without one) and the music volume.
int Mac_MusicLoadCount();
ALuint Mac_MusicSource();
const char* Mac_MusicPath();
float Mac_MusicVolume();

// Tests: a decoding of the file last asked for is under way, or done and
// not yet taken by the frame tick (Mac_SoundTick); and how many decodings
// have not ended, given-up ones included.
bool Mac_MusicDecoding();
int Mac_MusicDecodingsUnderWay();
// Tests: while held, a decoding waits before it begins (a decoding that is
// given up while it waits ends at once).
void Mac_HoldMusicDecoding(bool hold);

// What decoding one music file may take: 128 MiB of samples (about 12
// minutes of 44.1 kHz stereo), in 3 s of the decoding thread's processor
// time, which so many samples of sound frames take with time to spare.  A
// file past either is not played, says so once, and is not decoded again
// until it changes (or the budget does).  The time is bounded of its own:
// a damaged frame costs the decoder more the further into the stream it
// lies, so a stream of them takes far longer than its samples.
constexpr size_t MAC_MUSIC_MAX_BYTES = size_t(128) << 20;
constexpr double MAC_MUSIC_MAX_SECONDS = 3.0;
// For tests: other bounds (the constants above when not called).
void Mac_SetMusicDecodeBudget(size_t bytes, double seconds);
