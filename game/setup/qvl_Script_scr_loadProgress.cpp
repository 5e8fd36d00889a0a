#include <string>

#include "game/support/Game.h"

// Copies the current INI document (the progress text; the caller opens and
// closes it) into the progress globals: the character and world flags, the
// counters of each pack (a negative one as 0) and the completion marks of
// its levels, each flag and mark a one-character string.  The world map's
// nodes then show their pack's counters.

namespace {

constexpr int kPacks = 10;
constexpr int kLevels = 24;
constexpr int kRareLevels = 4;
constexpr int kCounters = 3;

CValue CharAt(const CGameCode& g, const CValue& text, int position)
{
    return g.Call(GameFn::string_char_at, text, position);
}

}  // namespace

RValue* qvl_Script_scr_loadProgress(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    g.Line(1);
    g.Self(GameVar::chrTemp) = g.Call(GameFn::ini_read_string, "CH", "data", "1111110000");
    g.Self(GameVar::canUnlockTemp) = g.Call(GameFn::ini_read_string, "WD", "data", "1100000000");
    g.Self(GameVar::isUnlockedTemp) = g.Call(GameFn::ini_read_string, "W2", "data", "1100000000");

    for (int n = 0; n < kPacks; ++n) {
        g.Line(2);
        std::string section = "L";
        section += std::to_string(n);
        for (int k = 0; k < kCounters; ++k) {
            const CValue text = g.Call(GameFn::ini_read_string, section.c_str(), std::to_string(k).c_str(), "-1");
            CCell counter = g.Global(GameVar::LvlDATA).Write(n, k);
            counter = g.Call(GameFn::real, text);
            if (Game_Less(counter, 0)) counter = 0;
        }
        g.Line(3);
        g.Self(GameVar::sTemp) = g.Call(GameFn::ini_read_string, section.c_str(), "data1", "000000000000000000000000");
        g.Self(GameVar::sTemp2) = g.Call(GameFn::ini_read_string, section.c_str(), "data2", "0000");
        g.Line(4);
        for (int p = 1; p <= kLevels; ++p) {
            g.Global(GameVar::LvlCOMP1).Write(n, p - 1) = CharAt(g, g.Self(GameVar::sTemp), p);
            if (p <= kRareLevels) g.Global(GameVar::LvlCOMP2).Write(n, p - 1) = CharAt(g, g.Self(GameVar::sTemp2), p);
        }
        g.Line(5);
        g.Global(GameVar::ChrDATA).Write(n) = CharAt(g, g.Self(GameVar::chrTemp), n + 1);
        g.Global(GameVar::localCanUnlock).Write(n) = CharAt(g, g.Self(GameVar::canUnlockTemp), n + 1);
        g.Global(GameVar::localIsUnlocked).Write(n) = CharAt(g, g.Self(GameVar::isUnlockedTemp), n + 1);
    }

    g.Line(6);
    for (CInstance* node : g.With(GameObj::obj_PARENT_selectNode)) {
        (void)node;
        const int pack = g.Self(GameVar::packN).Int();
        g.Self(GameVar::stat1) = CValue(g.Global(GameVar::LvlDATA).Read(pack, 0));
        g.Self(GameVar::stat2) = CValue(g.Global(GameVar::LvlDATA).Read(pack, 1));
    }
    return g.Return();
}
