#pragma once
// The layout of the game data header chunk (GEN8, GEN7, GENL) that both its
// reader (Runner_GameData.cpp) and the game data writer (tools/gamedata) must
// agree on: where the room order sits for each header version.  Fields exist
// by version, and the room order (a u32 count, then the room indices) follows
// the last field of the version; up to version 7 it lies over the fields that
// later versions keep there (project name, layer word...).

#include <cstdint>

// The offset of the room order's count in the header payload.
constexpr uint32_t GameHeader_RoomOrderAt(int version)
{
    return version <= 7    ? 36
           : version <= 9  ? 100
           : version == 10 ? 104
           : version == 11 ? 112
           : version == 12 ? 120
           : version == 13 ? 124
                           : 128;
}
