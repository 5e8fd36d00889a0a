// The skeleton payload of a skeleton sprite's record (sprite kind 2), as the
// writer stores it after the word the loader skips: the lengths of the two
// texts and of the texture, the texture's size, then the JSON and atlas
// texts scrambled as the runner unscrambles them, then the PNG bytes.
#pragma once

#include <cstdint>
#include <string>

#include "tools/gamedata/Model.h"

namespace gdw {

// The payload from offset 4 on (a sprite record's kind data).
Bytes SkeletonKindData(const std::string& json, const std::string& atlas, const Bytes& texture, std::int32_t width,
                       std::int32_t height);

}  // namespace gdw
