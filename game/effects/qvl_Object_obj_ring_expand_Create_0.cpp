#include "game/support/Game.h"

// The expanding ring starts neutral: no radius, segments, angles or
// thickness, and none of them growing; its creator sets what it needs right
// after creating it.  White, drawn with the saturating additive blend.
void qvl_Object_obj_ring_expand_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) = 0;
    g.Self(GameVar::rInc) = 0;
    g.Self(GameVar::bones) = 0;
    g.Self(GameVar::bonesInc) = 0;
    g.Self(GameVar::ang) = 0;
    g.Self(GameVar::angInc) = 0;
    g.Self(GameVar::angAdd) = 0;
    g.Self(GameVar::angAddInc) = 0;
    g.Self(GameVar::width) = 0;
    g.Self(GameVar::widthInc) = 0;
    g.Self(GameVar::outline) = 0;
    g.Self(GameVar::colour) = 16777215;
    g.Self(GameVar::blend1) = 11;  // bm_src_alpha_sat
    g.Self(GameVar::blend2) = 4;   // bm_inv_src_colour
}
