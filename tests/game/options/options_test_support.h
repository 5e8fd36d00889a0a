// The options screen on the real game: the menus' fixture (Corvane started in
// a room of its own, the set-up's globals seeded), the objects of the screen
// by index, and the inputs its tabs and rows read: keys, a gamepad with its
// stick, and the mouse given in room pixels.
#pragma once

#include "Files/Object/Object_Class.h"
#include "Files/Support/DS_Map.h"
#include "tests/game/menus/menus_test_support.h"
#include "tests/game/setup/setup_test_support.h"

namespace OptionsTest {

using namespace MenusTest;

enum : int32_t {
    kOptionsControl = 67,
    kGroupParent = 68,
    kGroupTemplate = 69,
    kGraphics = 70,
    kAudio = 71,
    kGameplay = 72,
    kGeneral = 73,
    kRowParent = 74,
    kRowTemplate = 75,
    kWave = 76,
    kBlur = 77,
    kPrecision = 78,
    kParticles = 79,
    kShake = 80,
    kFullScreen = 81,
    kResolution = 82,
    kScaling = 83,
    kVSync = 84,
    kMaster = 85,
    kMusic = 86,
    kSfx = 87,
    kSuicide = 88,
    kRumble1 = 89,
    kRumble3 = 91,
    kSkinParent = 93,
    kSkinTemplate = 94,
    kSkinResolution = 95,
    kSkinScaling = 96,
    kGap = 97,
    kSlider = 98,
};
constexpr int32_t kOptionsRoom = 9, kConsoleOptionsRoom = 10, kMenuRoom = 2;
constexpr int kEscape = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kFace1 = 32769, kFace2 = 32770, kShoulderL = 32773, kShoulderR = 32774, kAxisLH = 32785;

inline double Real(CInstance* instance, const LinkNameRecord& var) { return Var(instance, var).Real(); }
inline double Id(CInstance* instance) { return instance ? double(instance->i_id) : -4; }

class OptionsGame : public MenusGame {
protected:
    // The game started with no "settings.ini" in the save area (the tests
    // that leave the room write one) and what the set-up gives the screen:
    // the window sizes and the map of the flags' texts.
    void Start(bool gl = false)
    {
        StartGame(gl);
        SetupTest::RemoveSaveFile("settings.ini");
        const int sizes[6][2] = {{1280, 720}, {1280, 800}, {1366, 768}, {1600, 900}, {1920, 1080}, {3840, 2160}};
        for (int r = 0; r < 6; ++r) {
            Global(GameVar::display_supported).Write(r, 0) = sizes[r][0];
            Global(GameVar::display_supported).Write(r, 1) = sizes[r][1];
        }
        Global(GameVar::boolMap) = Call("ds_map_create").Real();
        Call("ds_map_set", {Global(GameVar::boolMap).Real(), 1, "ON"});
        Call("ds_map_set", {Global(GameVar::boolMap).Real(), 0, "OFF"});
    }
    // Started, and the room entered.
    void Open(int32_t room = kOptionsRoom, bool gl = false)
    {
        Start(gl);
        Enter(room);
    }

    // The pointer moved to a point of the room, through the room's view 0
    // (its port fills the window).
    void Point(double roomX, double roomY)
    {
        CInstance* any = h.Instances().front();
        const double vx = Builtin(any, GameVar::view_xview, 0), vy = Builtin(any, GameVar::view_yview, 0);
        const double vw = Builtin(any, GameVar::view_wview, 0), vh = Builtin(any, GameVar::view_hview, 0);
        h.MouseMove(int32_t(std::lround((roomX - vx) * kWidth / vw)), int32_t(std::lround((roomY - vy) * kHeight / vh)));
    }
    void Click(int button)
    {
        h.MouseButton(button, true);
        h.Tick();
        h.MouseButton(button, false);
    }
    // A gamepad (connected, at rest) for the face buttons, shoulders and stick.
    GamepadDevice* Pad()
    {
        if (!m_pad) {
            m_pad = GamePads::Add();
            GamePads::Feed(m_pad);
            h.Tick();
        }
        return m_pad;
    }
    // A pad button pressed for one step, then let go (a step at rest follows).
    void Button(int button)
    {
        GamePads::Feed(Pad(), {button});
        h.Tick();
        GamePads::Feed(Pad());
    }
    // Pressing a key in one step, then a step with nothing pressed, so that
    // the tab or row that was handed the focus becomes ready again.
    void Key(int key)
    {
        Press(key);
        h.Tick();
    }

    // The concrete row of `object` (its first instance).
    CInstance* Row(int32_t object) const { return First(object); }
    bool Selected(CInstance* instance) const { return Real(instance, GameVar::isSelected) == 1; }
    bool Active(CInstance* instance) const { return Real(instance, GameVar::isActive) == 1; }

    // The cursor put on `row` directly: its tab shown (not focused), every
    // other tab hidden, no other row selected, the row ready.
    void Put(int32_t object)
    {
        CInstance* row = Row(object);
        ASSERT_NE(row, nullptr) << object;
        for (int32_t tab = kGroupTemplate; tab <= kGeneral; ++tab)
            for (CInstance* t : Of(tab)) {
                Var(t, GameVar::isSelected) = 0;
                Var(t, GameVar::isActive) = 0;
            }
        for (int32_t other = kRowTemplate; other <= 92; ++other)
            for (CInstance* r : Of(other)) Var(r, GameVar::isSelected) = 0;
        CInstance* tab = h.Find(Var(row, GameVar::optParent).Int());
        ASSERT_NE(tab, nullptr) << object;
        Var(tab, GameVar::isSelected) = 1;
        Var(row, GameVar::isSelected) = 1;
        Var(row, GameVar::ready) = 1;
    }

    GamepadDevice* m_pad = nullptr;
};

}  // namespace OptionsTest
