#include <vector>

#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

const char* const kPlain = "66*o*********o************o*********o*";
const std::vector<const char*> kStages(24, kPlain);

}  // namespace

// map_blank: one plain stage with four starts, written 24 times (no game code
// runs it).
RValue* qvl_Script_map_blank(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
