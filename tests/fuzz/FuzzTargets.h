// The fuzz targets: every reader of bytes from outside the runner (files the
// player or a download can change, packets from the network) behind one
// function that takes bytes.  Each builds as a libFuzzer program
// (`make fuzz`) and is replayed over its seed corpus, corpus/<name>/, by
// test_fuzz in `make test`.
//
// A target returns 0; a fault shows as a crash, a sanitizer report, a
// memory-manager stop or a hang.
#pragma once

#include <cstddef>
#include <cstdint>

// X(function suffix, corpus folder)
#define FUZZ_TARGETS(X)                \
    X(GameData, gamedata)              \
    X(AudioGroup, audiogroup)          \
    X(PNG, png)                        \
    X(JPEG, jpeg)                      \
    X(GIF, gif)                        \
    X(WAV, wav)                        \
    X(Ogg, ogg)                        \
    X(Ini, ini)                        \
    X(Json, json)                      \
    X(DsText, ds_text)                 \
    X(CSV, csv)                        \
    X(Buffer, buffer)                  \
    X(DsMapSecure, ds_map_secure)      \
    X(Zip, zip)                        \
    X(SaveGame, savegame)              \
    X(Playback, playback)              \
    X(Handshake, handshake)            \
    X(Framing, framing)                \
    X(Skeleton, skeleton)              \
    X(Atlas, atlas)                    \
    X(NumberParse, number_parse)      \
    X(Font, font)                      \
    X(MP3, mp3)

// The game's LAN packets need the compiled game linked; its target stands
// apart (fuzz_lan, and the LanPackets replay in test_fuzz).
#define FUZZ_GAME_TARGETS(X) X(LanPackets, lan_packets)

#define FUZZ_DECLARE(fn, dir) int Fuzz_##fn(const uint8_t* data, size_t size);
FUZZ_TARGETS(FUZZ_DECLARE)
FUZZ_GAME_TARGETS(FUZZ_DECLARE)
#undef FUZZ_DECLARE

// The roles the LAN packet target plays (null-terminated names): the
// environment's FUZZ_ROLE picks one for the process.  Its end removes the
// folders of the game it ran.
const char* const* Fuzz_LanPacketRoles();
void Fuzz_LanPacketsEnd();
