// The game's sounds, synthesised by what they are for: a voice name from the
// table (`voice=shot`, `voice=coin`, `voice=music_world`, ...) gives the
// recipe, the sound's index varies it (pitch, key, melody), so that every
// sound of a kind differs a little and the same table gives the same bytes.
// Music voices are loops: the end runs seamlessly into the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace placeholders {

bool IsVoice(const std::string& voice);

// A 16-bit mono PCM WAV image at 22050 Hz; `tenths` is the length in tenths
// of a second (0: the voice's own length; music always takes the length).
std::vector<std::uint8_t> SynthVoice(const std::string& voice, int index, bool music, int tenths);

}  // namespace placeholders
