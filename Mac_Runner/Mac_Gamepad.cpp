#include "Files/State/Shell.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/IO/IO_Gamepad.h"

namespace {

// The controllers this layer drives and the pad record each one feeds.
struct Slot {
    SDL_GameController* controller;
    SDL_JoystickID id;
    int32_t pad;
    float sentLeft, sentRight;  // the rumble last sent
    // Buttons (pad numbering) that went down, and up, since the last update.
    uint32_t wentDown = 0, wentUp = 0;
};
std::vector<Slot> g_slots;
bool g_started = false;

// The pad's buttons in gp_ order; the triggers are axes of SDL's.
constexpr SDL_GameControllerButton kButtons[MAC_GAMEPAD_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr int kLeftTrigger = 6, kRightTrigger = 7;
constexpr SDL_GameControllerAxis kAxes[MAC_GAMEPAD_AXES] = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};

float AxisFraction(int16_t raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

// The pad's button of an SDL button, or -1.
int PadButton(int sdlButton)
{
    for (int i = 0; i < MAC_GAMEPAD_BUTTONS; ++i)
        if (kButtons[i] != SDL_CONTROLLER_BUTTON_INVALID && int(kButtons[i]) == sdlButton) return i;
    return -1;
}

// Watches the controllers' button events as SDL posts them (while the event
// loop reads the window system's events, and during the update), so that a
// press that is over again by the next update still counts.
int WatchButtons(void*, SDL_Event* event)
{
    if (event->type != SDL_CONTROLLERBUTTONDOWN && event->type != SDL_CONTROLLERBUTTONUP) return 1;
    const int button = PadButton(event->cbutton.button);
    if (button < 0) return 1;
    for (Slot& slot : g_slots) {
        if (slot.id != event->cbutton.which) continue;
        if (event->type == SDL_CONTROLLERBUTTONDOWN)
            slot.wentDown |= 1u << button;
        else
            slot.wentUp |= 1u << button;
    }
    return 1;
}

void Start()
{
    if (g_started) return;
    // The pads keep working while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        gMainConsole->Output("Gamepads are not available: %s\n", SDL_GetError());
        return;
    }
    SDL_AddEventWatch(WatchButtons, nullptr);
    g_started = true;
}

// --- The six entry points --------------------------------------------------------------------------

void EnumerateGamepads() { Start(); }

void KeshGamepadInitM() { Start(); }

void KeshGamepadQuitM()
{
    if (!g_started) return;
    // The records stay; with no controller behind them they are no longer
    // connected (quietly: the game is ending).
    for (Slot& slot : g_slots) {
        if (GamepadDevice* pad = Gamepad_Get(slot.pad)) {
            pad->connected = false;
            pad->ClearValues();
        }
        SDL_GameControllerClose(slot.controller);
    }
    g_slots.clear();
    SDL_DelEventWatch(WatchButtons, nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
}

bool Driven(int32_t pad)
{
    return std::any_of(g_slots.begin(), g_slots.end(), [pad](const Slot& s) { return s.pad == pad; });
}

void DropLostControllers()
{
    for (auto it = g_slots.begin(); it != g_slots.end();) {
        if (SDL_GameControllerGetAttached(it->controller)) {
            ++it;
            continue;
        }
        SDL_GameControllerClose(it->controller);
        GamepadDevice* pad = Gamepad_Get(it->pad);
        it = g_slots.erase(it);
        Gamepad_SetConnected(pad, false);
    }
}

void OpenNewControllers()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(g_slots.begin(), g_slots.end(), [id](const Slot& s) { return s.id == id; })) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (!controller) continue;
        int32_t index = 0;
        while (index < Gamepad_Count() && (!Gamepad_Get(index) || Driven(index))) ++index;
        GamepadDevice* pad = Gamepad_Get(index);
        if (!pad) {
            pad = new GamepadDevice(MAC_GAMEPAD_BUTTONS, MAC_GAMEPAD_AXES);
            index = Gamepad_AddDevice(pad);
        }
        pad->Resize(MAC_GAMEPAD_BUTTONS, MAC_GAMEPAD_AXES);
        pad->ClearValues();
        const char* name = SDL_GameControllerName(controller);
        pad->SetDescription(name ? name : "Gamepad");
        g_slots.push_back(Slot{controller, id, index, 0.0f, 0.0f});
        Gamepad_SetConnected(pad, true);
    }
}

void Feed(Slot& slot)
{
    GamepadDevice* pad = Gamepad_Get(slot.pad);
    if (!pad) return;
    SDL_GameController* c = slot.controller;
    float buttons[MAC_GAMEPAD_BUTTONS];
    for (int i = 0; i < MAC_GAMEPAD_BUTTONS; ++i) {
        if (kButtons[i] == SDL_CONTROLLER_BUTTON_INVALID) {
            buttons[i] = 0.0f;
            continue;
        }
        buttons[i] = float(SDL_GameControllerGetButton(c, kButtons[i]));
        // A change since the last update that is undone by now still shows,
        // for this update: the other way round from what the game saw last.
        const bool wasDown = pad->buttonsNow && i < pad->buttonCount && pad->buttonsNow[i] > 0.0f;
        if (!wasDown && (slot.wentDown >> i) & 1) buttons[i] = 1.0f;
        if (wasDown && (slot.wentUp >> i) & 1) buttons[i] = 0.0f;
    }
    slot.wentDown = slot.wentUp = 0;
    buttons[kLeftTrigger] = std::max(0.0f, AxisFraction(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    buttons[kRightTrigger] =
        std::max(0.0f, AxisFraction(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    float axes[MAC_GAMEPAD_AXES];
    for (int i = 0; i < MAC_GAMEPAD_AXES; ++i) axes[i] = AxisFraction(SDL_GameControllerGetAxis(c, kAxes[i]));
    pad->Update(buttons, axes);
    if (pad->vibrationLeft != slot.sentLeft || pad->vibrationRight != slot.sentRight) {
        slot.sentLeft = pad->vibrationLeft;
        slot.sentRight = pad->vibrationRight;
        // As long as SDL allows; a new value replaces it.
        SDL_GameControllerRumble(c, Uint16(slot.sentLeft * 65535.0f), Uint16(slot.sentRight * 65535.0f), 0xFFFF);
    }
}

void KeshGamepadUpdateM()
{
    if (!g_started) return;
    // An open controller's state is read fresh every frame.  With none open
    // there is nothing to read, and the poll (a system call) is left out:
    // SDL's event pump, which runs every frame before the step, notices
    // devices arriving, and SDL_NumJoysticks counts one as soon as it has.
    if (!g_slots.empty()) SDL_GameControllerUpdate();  // also notices controllers going
    DropLostControllers();
    OpenNewControllers();
    for (Slot& slot : g_slots) Feed(slot);
}

int32_t KeshTranslateGamepadButtonM(int32_t, int32_t button)
{
    const int32_t constant = button - MAC_GAMEPAD_CONSTANT_BASE;
    if (constant >= 0 && constant < MAC_GAMEPAD_BUTTONS) return constant;
    if (constant >= MAC_GAMEPAD_BUTTONS && constant < MAC_GAMEPAD_BUTTONS + MAC_GAMEPAD_AXES)
        return GAMEPAD_INDEX_OTHER_KIND | (constant - MAC_GAMEPAD_BUTTONS);
    if (button >= 0 && button < MAC_GAMEPAD_BUTTONS) return button;
    return -1;
}

int32_t KeshTranslateGamepadAxisM(int32_t, int32_t axis)
{
    const int32_t constant = axis - MAC_GAMEPAD_CONSTANT_BASE;
    if (constant >= MAC_GAMEPAD_BUTTONS && constant < MAC_GAMEPAD_BUTTONS + MAC_GAMEPAD_AXES)
        return constant - MAC_GAMEPAD_BUTTONS;
    if (constant >= 0 && constant < MAC_GAMEPAD_BUTTONS) return GAMEPAD_INDEX_OTHER_KIND | constant;
    if (axis >= 0 && axis < MAC_GAMEPAD_AXES) return axis;
    return -1;
}

constexpr GamepadLibrary kLibrary = {
    EnumerateGamepads,  KeshGamepadInitM,           KeshGamepadQuitM,
    KeshGamepadUpdateM, KeshTranslateGamepadButtonM, KeshTranslateGamepadAxisM,
};

}  // namespace

const GamepadLibrary* Mac_GamepadLibrary() { return &kLibrary; }

void Mac_GamepadSetColour(int32_t device, uint32_t colour)
{
    for (const Slot& slot : g_slots)
        if (slot.pad == device)
            SDL_GameControllerSetLED(slot.controller, Uint8(colour & 0xFF), Uint8((colour >> 8) & 0xFF),
                                     Uint8((colour >> 16) & 0xFF));
}
