#pragma once
// What the world map's objects share: their object indices, the placement of
// a node on its ring around the moon view, the data of the ten level packs
// and the unlock rules of their Steps.

#include "game/support/Game.h"

namespace Worlds {

// Object indices the world map's code names.
enum : int32_t {
    kWindowControls = GameObj::WINDOW_CONTROLS,
    kFadeBlack = GameObj::obj_fade_black,
    kMenuBackground = GameObj::MENU_BG_CONTROL,
    kSelectControl = GameObj::MENU_SELECT_CONTROL,
    kNode = GameObj::obj_PARENT_selectNode,
    kTutorial = GameObj::obj_sn_tutorial,
    kTitan = GameObj::obj_sn_pack_titan,
    kEuropa = GameObj::obj_sn_pack_europa,
    kIo = GameObj::obj_sn_pack_io,
    kColony = GameObj::obj_sn_pack_colony,
    kAmalthea = GameObj::obj_sn_pack_amalthea,
    kSSB = GameObj::obj_sn_pack_SSB,
    kGanymede = GameObj::obj_sn_pack_ganymede,
    kSSA = GameObj::obj_sn_pack_SSA,
    kHegemon = GameObj::obj_sn_pack_hegemon,
    kGiftStrange = GameObj::obj_sn_gift_strange,
    kGiftTurtle = GameObj::obj_sn_gift_turtle,
    kGiftClassic = GameObj::obj_sn_gift_classic,
    kGiftZeus = GameObj::obj_sn_gift_zeus,
    kMoon = GameObj::obj_selectMoon,
    kKeyFall = GameObj::obj_key_fall,
    kSelector = GameObj::obj_selector,
    kCameraTarget = GameObj::obj_camera_target,
};

constexpr double kNoone = -4;
constexpr int32_t kLockedSprite = GameSpr::spr_107;

// How a pack names the neighbour of one of its connections.
enum class CLink { None, Id, ObjectIndex, GiftIfPresent };

struct CConnection {
    CLink kind = CLink::None;
    int32_t object = -1;
};

struct CGoal {
    int32_t object;
    double percent;
};

// The data a level pack's Create gives its node.
struct CWorldPack {
    int32_t packN;
    const char* title;
    const char* desc;
    const char* flavour;
    const char* richPresence;
    int32_t windowSprite;
    int32_t myTileSet;
    double layer;
    double nodeNumber;
    double levelCount;  // 0: the node's default stands
    bool startsOtherPhase;
    CConnection left, right, up, down;
    CGoal goals[4];
    int goalCount;
};

// The pack data in pack order (0 the tutorial to 9 Hegemon).
extern const CWorldPack kWorldPacks[10];

}  // namespace Worlds

// A node's ring is held in `nodeLayer`: the name `layer` belongs to the
// runner's built-in (the instance's room layer), which would neither keep a
// ring number nor a fractional one such as a pod's 3.5.
//
// Moves the node running the code onto its ring around every moon view: at
// `nodeNumber` x 60 degrees plus the moon's turn and sway, `nodeLayer` x 256
// pixels out.  Without a moon view the node stays where it is.
void Worlds_PlaceOnMoon(CGameCode& g);

// The Create of a level pack: the common node's defaults, then the pack's data.
void Worlds_CreatePack(CGameCode& g, const Worlds::CWorldPack& pack);

// The goal rule of a pack's Step (only while the world map is shown): the
// pack may be unlocked locally once every goal pack's completion reaches its
// share, and per player slot once that slot's account's silver share of every
// goal pack does.  With `keepUnlocked` the working flag stays in `unlocked`.
void Worlds_GoalRule(CGameCode& g, bool keepUnlocked = false);

// True when the global menu state is the string `state`.
bool Worlds_StateIs(const char* state);

// The Create of a pointer on ring 3 at `nodeNumber`: it belongs to the first
// node of `belongsTo` and faces the first node of `faces`.
void Worlds_CreatePointer(CGameCode& g, double nodeNumber, int32_t belongsTo, int32_t faces);

// The Create of a character pod attached to the first node of `pack` through
// `link`: it starts open, without animation, when its character is unlocked.
void Worlds_CreatePod(CGameCode& g, const LinkNameRecord& link, int32_t pack, double layer, double nodeNumber,
                      const char* title, int32_t giftId);

// The Step of a pod: the pods' shared step, then shown once every rare level
// of its pack is completed.
void Worlds_PodStep(CGameCode& g, int32_t pack);

// Completed ("0" is not) and top-grade ("9") entries of row `pack` of a
// completion table over its first `count` levels; a value that is no string
// counts as completed only.
void Worlds_CountGrades(const CCell& table, int32_t pack, double count, CCell completed, CCell top);

// The level cursor's panel back at the start of its animations: no text
// shown, the bars empty (the goal rows' second and third bars 10 and 20
// frames behind), the flavour line transparent.
void Worlds_ResetPanel(CGameCode& g);
