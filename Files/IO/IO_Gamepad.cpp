/*
 * Each pad holds button and axis values for the current step and the one before, and the script
 * built-ins here read them. A platform library is chosen either by Gamepad_SetLibrary or by
 * default, and its optional hooks run at init, every update and shutdown, and also translate
 * button and axis numbers. Pads join the list through Gamepad_AddDevice. Gamepad_SetConnected
 * posts a "discovered" or "lost" async map event whenever a pad's state changes. ButtonValue and
 * AxisValue read the arrays that Update shifts each step, and flag bits in an index let a button
 * query read an axis or an axis query read a button. Pressed and released edges come from
 * comparing the previous and current values against the pad's threshold.
 */
#include "Files/IO/IO_Gamepad.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Input.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// --- GamepadDevice ------------------------------------------------------------------------------------

namespace {

float* NewValues(int32_t count)
{
    // A count of 0 gives no array, which is why every reader checks the count before it indexes.
    return count > 0 ? static_cast<float*>(MEM_ALLOC(sizeof(float) * size_t(count), true)) : nullptr;
}

void FreeValues(float** values)
{
    // The pointer is reset so that a later FreeArrays or Resize never frees the same block twice.
    if (*values) MEM_FREE(*values);
    *values = nullptr;
}

void ZeroValues(float* values, int32_t count)
{
    if (values) memset(values, 0, sizeof(float) * size_t(count));
}

// An axis value read as a button value: its size beyond the dead zone in
// the chosen direction, else 0.
float AxisAsButton(float v, float deadZone, bool negative)
{
    // With a dead zone of 0.25, a reading of -0.8 taken as the negative direction gives 0.8. A
    // reading of 0.8 on that side gives 0, and -0.2 lies inside the zone and also gives 0.
    if (negative) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

}  // namespace

GamepadDevice::GamepadDevice(int32_t buttons, int32_t axes)
{
    // Negative counts are taken as 0, which leaves the arrays below null.
    buttonCount = buttons > 0 ? buttons : 0;
    axisCount = axes > 0 ? axes : 0;
    buttonsPrevious = NewValues(buttonCount);
    buttonsNow = NewValues(buttonCount);
    axesNow = NewValues(axisCount);
    axesPrevious = NewValues(axisCount);
    // Reports the axis count and the address of the previous-axis array to the main console.
    gMainConsole->Output("GAMEPAD: %d axis values (last) at %p\n", axisCount, static_cast<void*>(axesPrevious));
}

GamepadDevice::~GamepadDevice() { FreeArrays(); }

void GamepadDevice::FreeArrays()
{
    FreeValues(&buttonsPrevious);
    FreeValues(&buttonsNow);
    FreeValues(&axesNow);
    FreeValues(&axesPrevious);
}

void GamepadDevice::Reset()
{
    // Freeing before the counts are cleared leaves zero counts matched with null arrays.
    FreeArrays();
    connected = false;
    buttonCount = axisCount = 0;
    // Restores the defaults: a threshold of 0.5 and no dead zone.
    buttonThreshold = 0.5f;
    axisDeadZone = 0.0f;
    description[0] = '\0';
}

void GamepadDevice::Resize(int32_t buttons, int32_t axes)
{
    if (buttons < 0) buttons = 0;
    if (axes < 0) axes = 0;
    // Only a changed count reallocates. The values of the kind that changed are lost, while the
    // other kind keeps its values.
    if (buttons != buttonCount) {
        FreeValues(&buttonsPrevious);
        FreeValues(&buttonsNow);
        buttonCount = buttons;
        buttonsPrevious = NewValues(buttons);
        buttonsNow = NewValues(buttons);
    }
    if (axes != axisCount) {
        FreeValues(&axesNow);
        FreeValues(&axesPrevious);
        axisCount = axes;
        axesNow = NewValues(axes);
        axesPrevious = NewValues(axes);
    }
}

void GamepadDevice::ClearValues()
{
    ZeroValues(buttonsPrevious, buttonCount);
    ZeroValues(buttonsNow, buttonCount);
    ZeroValues(axesNow, axisCount);
    ZeroValues(axesPrevious, axisCount);
}

void GamepadDevice::SetDescription(const char* text)
{
    if (!text) text = "";
    // An unchanged text is not copied again; a longer one is cut to fit, with a NUL kept in the
    // last byte.
    if (strcmp(description, text) == 0) return;
    strncpy(description, text, sizeof description - 1);
    description[sizeof description - 1] = '\0';
}

void GamepadDevice::Update(const float* buttons, const float* axes)
{
    if (buttonCount > 0) {
        // Current values always move to previous first. With a null source the current ones stay,
        // so previous equals current and that step shows no press or release.
        memcpy(buttonsPrevious, buttonsNow, sizeof(float) * size_t(buttonCount));
        if (buttons) memcpy(buttonsNow, buttons, sizeof(float) * size_t(buttonCount));
    }
    if (axisCount > 0) {
        memcpy(axesPrevious, axesNow, sizeof(float) * size_t(axisCount));
        if (axes) memcpy(axesNow, axes, sizeof(float) * size_t(axisCount));
    }
}

float GamepadDevice::ButtonValue(int32_t index, bool previous) const
{
    if (index < 0) return 0.0f;
    // When GAMEPAD_INDEX_OTHER_KIND is set, the number names an axis: the flag bits are masked off
    // to get its index, and GAMEPAD_INDEX_NEGATIVE picks which side counts.
    if (index & GAMEPAD_INDEX_OTHER_KIND) {
        const int32_t axis = index & ~(GAMEPAD_INDEX_OTHER_KIND | GAMEPAD_INDEX_NEGATIVE | GAMEPAD_INDEX_FLAG_4000);
        // Indexes past the count answer 0 instead of reading the arrays.
        if (axis >= axisCount) return 0.0f;
        const float v = previous ? axesPrevious[axis] : axesNow[axis];
        return AxisAsButton(v, axisDeadZone, (index & GAMEPAD_INDEX_NEGATIVE) != 0);
    }
    if (index >= buttonCount) return 0.0f;
    return previous ? buttonsPrevious[index] : buttonsNow[index];
}

float GamepadDevice::AxisValue(int32_t index) const
{
    if (index < 0) return 0.0f;
    // An axis query with GAMEPAD_INDEX_OTHER_KIND answers the current value of the button in the
    // GAMEPAD_INDEX_BUTTON_MASK bits, with no dead zone applied.
    if (index & GAMEPAD_INDEX_OTHER_KIND) {
        const int32_t button = index & GAMEPAD_INDEX_BUTTON_MASK;
        return button < buttonCount ? buttonsNow[button] : 0.0f;
    }
    // GAMEPAD_INDEX_INVERT flips the sign and is removed before the range check.
    const float m = (index & GAMEPAD_INDEX_INVERT) ? -1.0f : 1.0f;
    index &= ~GAMEPAD_INDEX_INVERT;
    if (index >= axisCount) return 0.0f;
    const float v = axesNow[index];
    const float dz = axisDeadZone;
    if (dz <= 0.0f) return v * m;
    const float size = std::fabs(v);
    if (size < dz) return 0.0f;
    const float sign = v >= 0.0f ? 1.0f : -1.0f;
    // A dead zone of 1 leaves only full deflection, which reads as full
    // (rescaling would divide 0 by 0).
    if (dz >= 1.0f) return sign * m;
    // The range left outside the dead zone is stretched back to 0..1. With a dead zone of 0.2 and
    // a reading of -0.6, the size is 0.6, (0.6 - 0.2) / 0.8 = 0.5, and the sign makes it -0.5, or
    // 0.5 when inverted. A reading of 0.1 answers 0.
    return (size - dz) / (1.0f - dz) * sign * m;
}

// --- The pad list and the library ------------------------------------------------------------------

namespace {

// This holds g_padCount slots, and a slot may be null.
GamepadDevice** g_pads = nullptr;
int32_t g_padCount = 0;

const GamepadLibrary* g_library = nullptr;  // the started library, or null
bool g_noLibrary = false;
// When set, Gamepad_Init takes Mac_GamepadLibrary; otherwise it takes g_chosenLibrary, which may
// be null.
bool g_useDefaultLibrary = true;
const GamepadLibrary* g_chosenLibrary = nullptr;

void ResizeList(int32_t count)
{
    const int32_t old = g_padCount;
    if (count <= 0) {
        if (g_pads) MEM_FREE(g_pads);
        g_pads = nullptr;
        g_padCount = 0;
        return;
    }
    // The reallocation keeps the existing slots, and only the newly added ones are set to null.
    g_pads = static_cast<GamepadDevice**>(MEM_REALLOC(g_pads, sizeof(GamepadDevice*) * size_t(count)));
    for (int32_t i = old; i < count; ++i) g_pads[i] = nullptr;
    g_padCount = count;
}

int32_t IndexOf(const GamepadDevice* pad)
{
    for (int32_t i = 0; i < g_padCount; ++i)
        if (g_pads[i] == pad) return i;
    return -1;
}

void PostPadEvent(bool discovered, int32_t index)
{
    // This is the map shown as async_load: event_type names the change and pad_index gives the
    // pad's slot in the list.
    const DsMapEntry entries[] = {
        {"event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost"},
        {"pad_index", double(index), nullptr},
    };
    // The map is posted at the tail with the gamepad subtype, and the pump destroys it after the
    // event.
    AsyncEvent_PostMap(DsMap_CreateFromEntryArray(2, entries), GAMEPAD_ASYNC_EVENT);
}

}  // namespace

void Gamepad_SetLibrary(const GamepadLibrary* library)
{
    // The choice takes effect at the next Gamepad_Init, where a null library means no library
    // rather than the default.
    g_useDefaultLibrary = false;
    g_chosenLibrary = library;
}

void Gamepad_UseDefaultLibrary()
{
    g_useDefaultLibrary = true;
    g_chosenLibrary = nullptr;
}

void Gamepad_Init()
{
    // Without a library every pad is destroyed and no hook runs.
    const GamepadLibrary* library = g_useDefaultLibrary ? Mac_GamepadLibrary() : g_chosenLibrary;
    if (!library) {
        g_library = nullptr;
        g_noLibrary = true;
        Gamepad_DestroyAll();
        return;
    }
    g_library = library;
    g_noLibrary = false;
    // Each hook is optional, and a null one is skipped.
    if (library->EnumerateGamepads) library->EnumerateGamepads();
    if (library->KeshGamepadInitM) library->KeshGamepadInitM();
}

void Gamepad_Update()
{
    if (g_library && g_library->KeshGamepadUpdateM) g_library->KeshGamepadUpdateM();
}

void Gamepad_Shutdown()
{
    // With a library only its quit hook runs and the pad list is kept; without one the pads are
    // destroyed here.
    if (g_library) {
        if (g_library->KeshGamepadQuitM) g_library->KeshGamepadQuitM();
        return;
    }
    Gamepad_DestroyAll();
}

bool Gamepad_LibraryLoaded() { return g_library != nullptr; }

int32_t Gamepad_TranslateButton(int32_t device, int32_t button)
{
    // Without a library or hook the number passes through unchanged.
    if (g_library && g_library->KeshTranslateGamepadButtonM)
        return g_library->KeshTranslateGamepadButtonM(device, button);
    return button;
}

int32_t Gamepad_TranslateAxis(int32_t device, int32_t axis)
{
    if (g_library && g_library->KeshTranslateGamepadAxisM) return g_library->KeshTranslateGamepadAxisM(device, axis);
    return axis;
}

int32_t Gamepad_Count() { return g_padCount; }

GamepadDevice* Gamepad_Get(int32_t device)
{
    // A device out of range answers null, which the built-ins turn into 0 or "".
    return device >= 0 && device < g_padCount ? g_pads[device] : nullptr;
}

int32_t Gamepad_AddDevice(GamepadDevice* pad)
{
    const int32_t index = g_padCount;
    // The list grows by one slot and holds the pad from then on, since Gamepad_DestroyAll deletes
    // every slot.
    ResizeList(index + 1);
    g_pads[index] = pad;
    return index;
}

void Gamepad_DestroyAll()
{
    // Deleting a null slot does nothing.
    for (int32_t i = 0; i < g_padCount; ++i) delete g_pads[i];
    ResizeList(0);
}

void Gamepad_SetConnected(GamepadDevice* pad, bool connected)
{
    if (!pad) return;
    const bool was = pad->connected;
    pad->connected = connected;
    // An event is posted only when the state actually changes, so repeated reports stay quiet.
    // Values are zeroed on every disconnect, so a lost pad reads as idle with no edges.
    if (was != connected) PostPadEvent(connected, IndexOf(pad));
    if (!connected) pad->ClearValues();
}

void Gamepad_DisconnectAll()
{
    for (int32_t i = 0; i < g_padCount; ++i) Gamepad_SetConnected(g_pads[i], false);
}

void Gamepad_RepostConnected()
{
    // Posts "discovered" again for each connected pad without changing any state, and skips null
    // slots.
    for (int32_t i = 0; i < g_padCount; ++i)
        if (g_pads[i] && g_pads[i]->connected) PostPadEvent(true, i);
}

// --- Built-ins ------------------------------------------------------------------------------------------------

namespace {

using Rule = bool (*)(const GamepadDevice& pad, int32_t index);

bool Held(const GamepadDevice& pad, int32_t index)
{
    return pad.ButtonValue(index, false) >= pad.buttonThreshold;
}

bool Pressed(const GamepadDevice& pad, int32_t index)
{
    // With a threshold of 0.5, a previous value of 0.3 and a current value of 0.7, both Pressed
    // and Held are true. On the next step, with 0.7 on both sides, only Held stays true.
    return pad.ButtonValue(index, false) >= pad.buttonThreshold &&
           pad.ButtonValue(index, true) < pad.buttonThreshold;
}

bool Released(const GamepadDevice& pad, int32_t index)
{
    return pad.ButtonValue(index, true) >= pad.buttonThreshold &&
           pad.ButtonValue(index, false) < pad.buttonThreshold;
}

// The pad of the device argument, or null (the built-in then answers 0).
GamepadDevice* PadArgument(RValue* args) { return Gamepad_Get(Argument_GetInt32(args, 0)); }

void ButtonQuery(RValue* result, RValue* args, Rule rule)
{
    RValue_SetReal(result, 0.0);
    GamepadDevice* pad = PadArgument(args);
    if (!pad) return;
    // The device argument is read again to pass to the translation hook. A negative translated
    // index leaves the result at 0.
    const int32_t index = Gamepad_TranslateButton(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    if (index >= 0 && rule(*pad, index)) RValue_SetReal(result, 1.0);
}

// A threshold or dead zone must be a number from 0 to 1.
bool InUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

// Always answers 1, whether or not a library or pad exists.
void F_GamepadIsSupported(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 1.0); }

void F_GamepadGetDeviceCount(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, Gamepad_Count());
}

void F_GamepadIsConnected(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadDevice* pad = PadArgument(args);
    // An invalid device answers 0, the same as a disconnected pad.
    RValue_SetReal(result, pad && pad->connected ? 1.0 : 0.0);
}

void F_GamepadGetDescription(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadDevice* pad = PadArgument(args);
    RValue_SetString(result, pad ? pad->description : "");
}

// A pad's float setting: the getter answers it (0 for an invalid device);
// the setter takes a number from 0 to 1 and shows the message otherwise.
using PadSetting = float GamepadDevice::*;

void GetSetting(RValue* result, RValue* args, PadSetting setting)
{
    GamepadDevice* pad = PadArgument(args);
    RValue_SetReal(result, pad ? double(pad->*setting) : 0.0);
}

void SetSetting(RValue* result, RValue* args, PadSetting setting, const char* message)
{
    RValue_SetReal(result, 0.0);
    GamepadDevice* pad = PadArgument(args);
    if (!pad) return;
    const double value = Argument_GetReal(args, 1);
    // Only values from 0 to 1 are accepted, so 1.5 or -0.1 shows the message and keeps the old
    // setting, while 0 and 1 themselves are stored.
    if (!InUnitRange(value)) {
        Error_Show(message, false);
        return;
    }
    pad->*setting = float(value);
}

void F_GamepadGetButtonThreshold(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetSetting(result, args, &GamepadDevice::buttonThreshold);
}

void F_GamepadSetButtonThreshold(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    SetSetting(result, args, &GamepadDevice::buttonThreshold, "Button threshold is outside the accepted range");
}

void F_GamepadGetAxisDeadzone(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GetSetting(result, args, &GamepadDevice::axisDeadZone);
}

void F_GamepadSetAxisDeadzone(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    SetSetting(result, args, &GamepadDevice::axisDeadZone, "Axis dead zone is outside the accepted range");
}

void F_GamepadButtonCount(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadDevice* pad = PadArgument(args);
    // A disconnected pad answers 0 even though its arrays keep their size.
    RValue_SetReal(result, pad && pad->connected ? pad->buttonCount : 0);
}

void F_GamepadButtonCheck(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ButtonQuery(result, args, Held);
}

void F_GamepadButtonCheckPressed(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ButtonQuery(result, args, Pressed);
}

void F_GamepadButtonCheckReleased(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ButtonQuery(result, args, Released);
}

void F_GamepadButtonValue(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    GamepadDevice* pad = PadArgument(args);
    if (!pad) return;
    const int32_t index = Gamepad_TranslateButton(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    // A negative translated index makes ButtonValue answer 0.
    RValue_SetReal(result, double(pad->ButtonValue(index, false)));
}

void F_GamepadAxisCount(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadDevice* pad = PadArgument(args);
    RValue_SetReal(result, pad && pad->connected ? pad->axisCount : 0);
}

void F_GamepadAxisValue(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    GamepadDevice* pad = PadArgument(args);
    if (!pad) return;
    const int32_t index = Gamepad_TranslateAxis(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    RValue_SetReal(result, double(pad->AxisValue(index)));
}

// Clamped to 0..1 (a value that is not a number counts as 0).
float Strength(double value)
{
    // Writing the test as !(value > 0.0) lets NaN fail it too. For example, -0.3 gives 0, 0.4
    // stays 0.4 and 2 gives 1.
    if (!(value > 0.0)) return 0.0f;
    return value > 1.0 ? 1.0f : float(value);
}

void F_GamepadSetVibration(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    GamepadDevice* pad = PadArgument(args);
    if (!pad) return;
    // The strengths are only stored on the pad; nothing in this file sends them to the device.
    pad->vibrationLeft = Strength(Argument_GetReal(args, 1));
    pad->vibrationRight = Strength(Argument_GetReal(args, 2));
}

void F_GamepadSetColour(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    const int32_t device = Argument_GetInt32(args, 0);
    if (!Gamepad_Get(device)) return;
    // Keeps the low 24 bits and sets bit 24. For example, 0xFF8000 becomes 0x1FF8000, and
    // 0xAB112233 becomes 0x1112233.
    const uint32_t colour = (Argument_GetUint32(args, 1) & 0xFFFFFFu) | 0x1000000u;
    gMainConsole->Output("setting pad color to 0x%x\n", colour);
    // The platform receives the device number, not the pad.
    Mac_GamepadSetColour(device, colour);
}

}  // namespace

void InitGamepadFunctions()
{
    // The library is started before any built-in is registered.
    Gamepad_Init();
    Code_Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0);
    Code_Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0);
    Code_Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1);
    Code_Function_Add("gamepad_get_description", F_GamepadGetDescription, 1);
    Code_Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1);
    Code_Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2);
    Code_Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1);
    Code_Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2);
    Code_Function_Add("gamepad_button_count", F_GamepadButtonCount, 1);
    Code_Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2);
    Code_Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2);
    Code_Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2);
    Code_Function_Add("gamepad_button_value", F_GamepadButtonValue, 2);
    Code_Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1);
    Code_Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2);
    Code_Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3);
    // Both spellings register the same function.
    Code_Function_Add("gamepad_set_color", F_GamepadSetColour, 2);
    Code_Function_Add("gamepad_set_colour", F_GamepadSetColour, 2);
}
