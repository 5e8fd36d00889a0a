// Display names of events, as error reports and the debugger show them.
// Texts that have to be built live in one shared buffer until the next call.

#include "Files/Object/Object_Names.h"

#include <cstdio>

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"

namespace {

// Shared by Event_GetDescription and Event_GetShortName; the next call to either overwrites a
// pointer returned into it, so callers must copy the text before calling again.
char g_text[512];
// Holds built key names such as "A-key" or "F1". It is kept apart from g_text so that a key name
// can be formatted into g_text without overwriting its own source.
char g_keyText[32];

// Returned for every code that no switch or range covers.
const char* const kUnknown = "<unknown>";

}  // namespace

// Named special keys come from the switch. Letters, digits, keypad digits and function keys are
// built into g_keyText, so such a result lasts only until the next call that builds one.
const char* Event_GetKeyName(int code)
{
    switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    // Digit and letter codes equal their characters, so code 65 prints as "A-key" and code 48 as
    // "0-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        snprintf(g_keyText, sizeof g_keyText, "%c-key", char(code));
        return g_keyText;
    }
    // Keypad digits start at 96, so code 99 gives "Keypad-3".
    if (code >= 96 && code <= 105) {
        snprintf(g_keyText, sizeof g_keyText, "Keypad-%d", code - 96);
        return g_keyText;
    }
    // Function keys start at 112, so 112 gives "F1" and 123 gives "F12".
    if (code >= 112 && code <= 123) {
        snprintf(g_keyText, sizeof g_keyText, "F%d", code - 111);
        return g_keyText;
    }
    return kUnknown;
}

// Returns only string literals, so the result stays valid across later calls.
const char* Event_GetMouseName(int code)
{
    static const char* const kJoystickButtons1[] = {"Joystick 1 Button 1", "Joystick 1 Button 2",
                                                    "Joystick 1 Button 3", "Joystick 1 Button 4",
                                                    "Joystick 1 Button 5", "Joystick 1 Button 6",
                                                    "Joystick 1 Button 7", "Joystick 1 Button 8"};
    static const char* const kJoystickButtons2[] = {"Joystick 2 Button 1", "Joystick 2 Button 2",
                                                    "Joystick 2 Button 3", "Joystick 2 Button 4",
                                                    "Joystick 2 Button 5", "Joystick 2 Button 6",
                                                    "Joystick 2 Button 7", "Joystick 2 Button 8"};
    switch (code) {
    case 0: return "Left Button";
    case 1: return "Right Button";
    case 2: return "Middle Button";
    case 3: return "No Button";
    case 4: return "Left Pressed";
    case 5: return "Right Pressed";
    case 6: return "Middle Pressed";
    case 7: return "Left Released";
    case 8: return "Right Released";
    case 9: return "Middle Released";
    case 10: return "Mouse Enter";
    case 11: return "Mouse Leave";
    case 16: return "Joystick 1 Left";
    case 17: return "Joystick 1 Right";
    case 18: return "Joystick 1 Up";
    case 19: return "Joystick 1 Down";
    case 31: return "Joystick 2 Left";
    case 32: return "Joystick 2 Right";
    case 33: return "Joystick 2 Up";
    case 34: return "Joystick 2 Down";
    case 50: return "Glob Left Button";
    case 51: return "Glob Right Button";
    case 52: return "Glob Middle Button";
    case 53: return "Glob Left Pressed";
    case 54: return "Glob Right Pressed";
    case 55: return "Glob Middle Pressed";
    case 56: return "Glob Left Released";
    case 57: return "Glob Right Released";
    case 58: return "Glob Middle Released";
    case 60: return "Mouse Wheel Up";
    case 61: return "Mouse Wheel Down";
    default: break;
    }
    // Button codes 21..28 index the first table from zero, so code 23 is "Joystick 1 Button 3",
    // and codes 36..43 do the same for the second joystick. Codes such as 12..15 or 29..30 fall
    // through to "<unknown>".
    if (code >= 21 && code <= 28) return kJoystickButtons1[code - 21];
    if (code >= 36 && code <= 43) return kJoystickButtons2[code - 36];
    return kUnknown;
}

// Fixed names come first. User, outside-view and boundary-view events are ranges mapped onto
// tables, so code 12 is "User Defined 2", 45 is "Outside View 5" and 53 is "Boundary View 3".
const char* Event_GetOtherName(int code)
{
    static const char* const kUser[] = {"User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
                                        "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
                                        "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
                                        "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
    static const char* const kOutsideView[] = {"Outside View 0", "Outside View 1", "Outside View 2",
                                               "Outside View 3", "Outside View 4", "Outside View 5",
                                               "Outside View 6", "Outside View 7"};
    static const char* const kBoundaryView[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2",
                                                "Boundary View 3", "Boundary View 4", "Boundary View 5",
                                                "Boundary View 6", "Boundary View 7"};
    switch (code) {
    case 0: return "Outside Room";
    case 1: return "Intersect Boundary";
    case 2: return "Game Start";
    case 3: return "Game End";
    case 4: return "Room Start";
    case 5: return "Room End";
    case 6: return "No More Lives";
    case 7: return "Animation End";
    case 8: return "End Of Path";
    case 9: return "No More Health";
    case 30: return "Close Button";
    case 58: return "Animation Update";
    default: break;
    }
    if (code >= 10 && code <= 25) return kUser[code - 10];
    if (code >= 40 && code <= 47) return kOutsideView[code - 40];
    if (code >= 50 && code <= 57) return kBoundaryView[code - 50];
    return kUnknown;
}

// Only codes 60..75, with a gap at 64..66, have names; anything else, including 0..59, gives
// "<unknown>".
const char* Event_GetAsyncName(int code)
{
    switch (code) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    default: return kUnknown;
    }
}

// Only subtypes 1 and 2 get a prefix, and every other subtype gets an empty one, so
// Event_GetShortName yields "BeginStep", "EndStep" or plain "Step".
const char* Event_GetStepPrefix(int code)
{
    if (code == 1) return "Begin";
    if (code == 2) return "End";
    return "";
}

namespace {
// Object_GetName already returns "<undefined>" for unknown indexes, so this fallback only applies
// to a known type with a null name.
const char* ObjectNameOrNull(int index)
{
    const char* name = Object_GetName(index);
    return name ? name : "(null)";
}

// The other-event name of a subtype: asynchronous above 59.
const char* OtherOrAsync(int subtype)
{
    // For example, subtype 62 gives "HTTP" and subtype 4 gives "Room Start".
    return subtype > 59 ? Event_GetAsyncName(subtype) : Event_GetOtherName(subtype);
}
}  // namespace

// Create, Destroy and Draw return literals, and the other known types are formatted into g_text,
// so the g_text rule applies to them; an unlisted type returns "<Unknown Event>".
const char* Event_GetDescription(int type, int number)
{
    switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_DRAW: return "Draw Event";
    // number is the alarm slot, so alarm 3 reads "Alarm Event for alarm 3".
    case EVENT_ALARM: snprintf(g_text, sizeof g_text, "Alarm Event for alarm %d", number); break;
    case EVENT_STEP: snprintf(g_text, sizeof g_text, " Step Event%d", number); break;
    case EVENT_COLLISION: snprintf(g_text, sizeof g_text, " Step Event%s", ObjectNameOrNull(number)); break;
    case EVENT_KEYBOARD:
        // Event_GetKeyName writes to g_keyText, not g_text, so its result survives this
        // formatting; code 13 gives "Keyboard Event for <Enter> Key".
        snprintf(g_text, sizeof g_text, "%s%s%s", "Keyboard Event for ", Event_GetKeyName(number), " Key");
        break;
    case EVENT_KEYPRESS:
        snprintf(g_text, sizeof g_text, "%s%s%s", "Key Press Event for ", Event_GetKeyName(number), " Key");
        break;
    case EVENT_KEYRELEASE:
        snprintf(g_text, sizeof g_text, "%s%s%s", "Key Release Event for ", Event_GetKeyName(number), " Key");
        break;
    case EVENT_MOUSE: snprintf(g_text, sizeof g_text, "%s%s", "Mouse Event for ", Event_GetMouseName(number)); break;
    case EVENT_OTHER:
        // Subtypes above 59 are asynchronous: 62 reads "Async Event: HTTP", while 4 reads "Other
        // Event: Room Start".
        if (number > 59)
            snprintf(g_text, sizeof g_text, "Async Event: %s", Event_GetAsyncName(number));
        else
            snprintf(g_text, sizeof g_text, "Other Event: %s", Event_GetOtherName(number));
        break;
    default: return "<Unknown Event>";
    }
    return g_text;
}

// Uses the same g_text buffer as Event_GetDescription, so a description and a short name cannot
// both be held without copying one of them.
const char* Event_GetShortName(int type, int number)
{
    switch (type) {
    case EVENT_CREATE: return "Create";
    case EVENT_DESTROY: return "Destroy";
    case EVENT_ALARM: snprintf(g_text, sizeof g_text, "Alarm %d", number); break;
    // Subtype 1 gives "BeginStep" and subtype 0 gives "Step".
    case EVENT_STEP: snprintf(g_text, sizeof g_text, "%sStep", Event_GetStepPrefix(number)); break;
    // For a collision, number is the other object's index, which is shown by its name.
    case EVENT_COLLISION: snprintf(g_text, sizeof g_text, "%s", ObjectNameOrNull(number)); break;
    case EVENT_KEYBOARD: snprintf(g_text, sizeof g_text, "%s", Event_GetKeyName(number)); break;
    case EVENT_MOUSE: snprintf(g_text, sizeof g_text, "%s", Event_GetMouseName(number)); break;
    case EVENT_OTHER: snprintf(g_text, sizeof g_text, "%s", OtherOrAsync(number)); break;
    case EVENT_DRAW: return "Draw";
    // Code 32 gives "press <Space>".
    case EVENT_KEYPRESS: snprintf(g_text, sizeof g_text, "press %s", Event_GetKeyName(number)); break;
    case EVENT_KEYRELEASE: snprintf(g_text, sizeof g_text, "release %s", Event_GetKeyName(number)); break;
    default: return "<Unknown Event>";
    }
    return g_text;
}
