#pragma once
// Gamepads.
//
// Game code sees a list of pads; a pad's index in it is the device number
// the gamepad_* built-ins take.  Each pad (GamepadDevice) keeps its button
// values (0..1) and axis values (-1..1) of the current and the previous
// update, a button threshold (a value at or above it counts as pressed), an
// axis dead zone, vibration values and a description.  Connecting and
// losing a pad raise the asynchronous system event (subtype 75) with
// "event_type" "gamepad discovered" or "gamepad lost" and "pad_index".
//
// The device side is a gamepad library reached through six entry points
// (GamepadLibrary): enumerate, initialise, quit, update, and the translation
// of the button and axis numbers game code passes into an encoded index:
//   negative                 no such input
//   button query, 0x1000     an axis read as a button (the index without
//                            0x1000, 0x2000 and 0x4000; 0x2000 selects the
//                            axis's negative direction)
//   axis query, 0x1000       a button read as an axis (index & 0x3FFFEFFF)
//   axis query, 0x8000       the axis inverted (index without 0x8000)
//   otherwise                the plain button or axis number
// The library also owns the pad records: it adds them to the list
// (Gamepad_AddDevice), feeds them values once per step (GamepadDevice::
// Update, from its update entry point) and reports connection changes
// (Gamepad_SetConnected).  The runner's library is the SDL2 game-controller
// layer (Mac_Runner/Mac_Gamepad.cpp); without a library there are no pads and
// every query answers its default.

#include <cstdint>

constexpr int GAMEPAD_ASYNC_EVENT = 75;  // the system event subtype
constexpr int GAMEPAD_DESCRIPTION_SIZE = 512;

// Index encoding of the translation entry points.
constexpr int32_t GAMEPAD_INDEX_OTHER_KIND = 0x1000;  // axis as a button / button as an axis
constexpr int32_t GAMEPAD_INDEX_NEGATIVE = 0x2000;    // axis as a button: its negative direction
constexpr int32_t GAMEPAD_INDEX_FLAG_4000 = 0x4000;
constexpr int32_t GAMEPAD_INDEX_INVERT = 0x8000;      // axis: inverted
constexpr int32_t GAMEPAD_INDEX_BUTTON_MASK = 0x3FFFEFFF;

class GamepadDevice {
public:
    GamepadDevice(int32_t buttonCount, int32_t axisCount);
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    // Not connected, no buttons or axes (arrays freed), threshold 0.5, dead
    // zone 0, empty description.
    void Reset();
    // New counts; an array is made again (zero-filled) when its count changes.
    void Resize(int32_t buttonCount, int32_t axisCount);
    // All four value arrays zeroed.
    void ClearValues();
    // At most GAMEPAD_DESCRIPTION_SIZE - 1 characters are kept.
    void SetDescription(const char* text);
    // The values now become the previous ones and the new values (button
    // count and axis count of them) the current ones.
    void Update(const float* buttons, const float* axes);

    // Button or axis value as the translated index selects it (see the
    // header comment); 0 for an index that names nothing.
    float ButtonValue(int32_t index, bool previous) const;
    float AxisValue(int32_t index) const;

    bool connected = false;
    int32_t buttonCount = 0;
    int32_t axisCount = 0;
    float* buttonsPrevious = nullptr;
    float* buttonsNow = nullptr;
    float* axesNow = nullptr;
    float* axesPrevious = nullptr;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;
    char description[GAMEPAD_DESCRIPTION_SIZE] = {};

private:
    void FreeArrays();
};

// The six entry points of a gamepad library.
struct GamepadLibrary {
    void (*EnumerateGamepads)();
    void (*KeshGamepadInitM)();
    void (*KeshGamepadQuitM)();
    void (*KeshGamepadUpdateM)();
    int32_t (*KeshTranslateGamepadButtonM)(int32_t device, int32_t button);
    int32_t (*KeshTranslateGamepadAxisM)(int32_t device, int32_t axis);
};

// The library Gamepad_Init starts: the SDL2 layer unless another one (a
// test's) was installed; null installs "no library".  Takes effect at the
// next Gamepad_Init.
void Gamepad_SetLibrary(const GamepadLibrary* library);
void Gamepad_UseDefaultLibrary();

// Called by the gamepad registrar: enumerates and initialises the library;
// without one the pad list is emptied.
void Gamepad_Init();
// Once per step, live input only: the library's update.
void Gamepad_Update();
// IO shutdown: the library's quit (its pad records stay); without a library
// every pad record is destroyed.
void Gamepad_Shutdown();
// The library's translation, or the number unchanged without a library.
int32_t Gamepad_TranslateButton(int32_t device, int32_t button);
int32_t Gamepad_TranslateAxis(int32_t device, int32_t axis);
bool Gamepad_LibraryLoaded();

// The pad list.
int32_t Gamepad_Count();
// The pad of a device number, or null (out of range, or an empty slot).
GamepadDevice* Gamepad_Get(int32_t device);
// Appends a pad (the list takes it over); its device number.
int32_t Gamepad_AddDevice(GamepadDevice* pad);
// Destroys every pad and empties the list.
void Gamepad_DestroyAll();

// Stores the state; a change posts "gamepad discovered" or "gamepad lost"
// with the pad's index, and a lost pad's values are zeroed.
void Gamepad_SetConnected(GamepadDevice* pad, bool connected);
void Gamepad_DisconnectAll();
// "gamepad discovered" again for every connected pad, in list order (game
// restart; also declared in IO_Input.h for the frame loop).
void Gamepad_RepostConnected();

// The gamepad built-ins; loads the library (Gamepad_Init).
void InitGamepadFunctions();
