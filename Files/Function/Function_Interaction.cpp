/*
 * Implements the interaction built-ins: splash and show settings and displays, message boxes and
 * questions, high-score table settings and drawing, text entry and file-name dialogs, all bound to
 * their names by InitInteractionFunctions. Each handler reads its arguments through the
 * Argument_Get helpers, then either writes the shared globals g_SplashSettings and g_HighscoreForm
 * or calls a platform Mac_, Dialog_ or Show function. Blocking windows are wrapped in BlockingWait
 * so a connected debugger keeps being served, and many handlers call IO_Clear once the window is
 * done. File dialogs record each chosen name at the front of g_chosenOpen or g_chosenSave, which
 * Interaction_ChosenFile reads; Interaction_Reset returns all of this state to its defaults.
 */
#include "Files/Function/Function_Interaction.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Dialog.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Function/Function_String.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Score.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Various.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// Written by the splash_set_ built-ins and by SetShowScreen and show_text; ShowVideo, ShowImage
// and ShowText read fullScreen from it, and ShowText also reads colour, so a setting persists
// until it is changed again or Interaction_Reset runs.
SplashSettings g_SplashSettings;
HighscoreFormSettings g_HighscoreForm;

namespace {

// Names the file dialogs returned, newest first because each is inserted at the front; nothing
// removes entries except Interaction_Reset.
std::vector<std::string> g_chosenOpen, g_chosenSave;

// --- Helpers ------------------------------------------------------------------------------------------

// A message text made of any value: its printed text with '#' as a line
// break.
struct ValueText {
    // When String_FromValue gives null, an owned empty copy is used instead, so Text_HashToNewline
    // and the destructor always get a buffer.
    explicit ValueText(const RValue* value) : text(String_FromValue(value))
    {
        if (!text) text = String_Duplicate("");
        Text_HashToNewline(text);
    }
    // The buffer is owned and freed here; copying is deleted so no two objects ever free the same
    // text.
    ~ValueText() { MEM_FREE(text); }
    ValueText(const ValueText&) = delete;
    ValueText& operator=(const ValueText&) = delete;
    char* text;
};

// A null argument string becomes a literal "", so callers can pass the result straight to platform
// calls; the pointer is not owned by the caller.
const char* Text(const RValue* args, int index)
{
    const char* text = Argument_GetString(args, index);
    return text ? text : "";
}

// A blocking window is up: a connected debugger is served meanwhile.
struct BlockingWait {
    // Whether a debugger was connected is captured once at construction, so the destructor stops
    // the poll thread only when this object started it.
    BlockingWait() : debugger(Debug_IsConnected())
    {
        if (debugger) Debug_StartPollThread();
    }
    ~BlockingWait()
    {
        if (debugger) Debug_StopPollThread();
    }
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;
    bool debugger;
};

// The text goes through "%s" so a '%' in a message is printed as it is rather than read as a
// format.
void Log(const char* text) { gMainConsole->Output("%s", text); }

// --- Splash and show ------------------------------------------------------------------------------------

void F_SplashSetCaption(RValue*, CInstance*, CInstance*, int, RValue* args) { g_SplashSettings.caption = Text(args, 0); }
void F_SplashSetFullscreen(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.fullScreen = Argument_GetBool(args, 0);
}
void F_SplashSetBorder(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.border = Argument_GetBool(args, 0);
}
// Both sizes are read as 32-bit integers; the pair is stored together with no range check.
void F_SplashSetSize(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.width = Argument_GetInt32(args, 0);
    g_SplashSettings.height = Argument_GetInt32(args, 1);
}
void F_SplashSetAdapt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.adapt = Argument_GetBool(args, 0);
}
void F_SplashSetTop(RValue*, CInstance*, CInstance*, int, RValue* args) { g_SplashSettings.top = Argument_GetBool(args, 0); }
void F_SplashSetColor(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.colour = Argument_GetInt32(args, 0);
}
void F_SplashSetMain(RValue*, CInstance*, CInstance*, int, RValue* args) { g_SplashSettings.main = Argument_GetBool(args, 0); }
// The scale is kept as a real, so fractional values are not truncated.
void F_SplashSetScale(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.scale = Argument_GetReal(args, 0);
}
void F_SplashSetCursor(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.cursor = Argument_GetBool(args, 0);
}
void F_SplashSetInterrupt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.interrupt = Argument_GetBool(args, 0);
}
void F_SplashSetStopKey(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.stopKey = Argument_GetBool(args, 0);
}
void F_SplashSetStopMouse(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_SplashSettings.stopMouse = Argument_GetBool(args, 0);
}

// Failure is reported through Error_Report and IO_Clear still runs afterwards; the full-screen
// flag comes from the shared settings, not from an argument.
void ShowVideo(const char* file, bool loop)
{
    if (!Mac_ShowVideo(file, g_SplashSettings.fullScreen, loop)) Error_Report("Video file not found (or name too long).", false);
    IO_Clear();
}
void ShowImage(const char* file, int delay)
{
    if (!Mac_ShowImage(file, g_SplashSettings.fullScreen, delay)) Error_Report("Image file not found.", false);
    IO_Clear();
}
void ShowText(const char* file, int delay)
{
    // Both the stored full-screen flag and the stored colour are passed, so the colour set by
    // splash_set_color or by an earlier show_text applies.
    if (!Mac_ShowText(file, g_SplashSettings.fullScreen, g_SplashSettings.colour, delay))
        Error_Report("Text file not found.", false);
    IO_Clear();
}
// The full-screen setting from the argument, the main setting its opposite.
void SetShowScreen(const RValue* args)
{
    // Argument 1 is the screen flag for all three show_ built-ins; for example show_image(file,
    // true, 500) leaves fullScreen true and main false, and those values persist for later
    // splash_show_ calls.
    g_SplashSettings.fullScreen = Argument_GetBool(args, 1);
    g_SplashSettings.main = !g_SplashSettings.fullScreen;
}

void F_ShowImage(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The file name is read before the settings change; Text never gives null, so ShowImage always
    // receives a string.
    const char* file = Text(args, 0);
    SetShowScreen(args);
    ShowImage(file, Argument_GetInt32(args, 2));
}
void F_ShowVideo(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* file = Text(args, 0);
    SetShowScreen(args);
    ShowVideo(file, Argument_GetBool(args, 2));
}
void F_ShowText(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* file = Text(args, 0);
    SetShowScreen(args);
    // show_text overwrites the stored colour, so a later splash_show_text also uses this colour.
    g_SplashSettings.colour = Argument_GetInt32(args, 2);
    ShowText(file, Argument_GetInt32(args, 3));
}
// The splash_show_ variants leave fullScreen untouched and use whatever splash_set_fullscreen or
// the last show_ call stored.
void F_SplashShowVideo(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    ShowVideo(Text(args, 0), Argument_GetBool(args, 1));
}
void F_SplashShowImage(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    ShowImage(Text(args, 0), Argument_GetInt32(args, 1));
}
void F_SplashShowText(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    ShowText(Text(args, 0), Argument_GetInt32(args, 1));
}

// --- Messages and questions ---------------------------------------------------------------------------------

void F_ShowMessage(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The text is built before the wait and outlives it; the inner block ends the wait, stopping
    // any debugger polling, before IO_Clear runs.
    ValueText text(&args[0]);
    {
        BlockingWait wait;
        Mac_ShowErrorBox(text.text);
    }
    IO_Clear();
}

void F_ShowQuestion(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ValueText text(&args[0]);
    bool yes;
    {
        BlockingWait wait;
        yes = ShowQuestionModal(GR_Window_GetCaption(), text.text);
    }
    IO_Clear();
    // The modal answer becomes 1 for yes and 0 otherwise.
    RValue_SetReal(result, yes ? 1.0 : 0.0);
}

void F_ShowMessageAsync(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ValueText text(&args[0]);
    int id;
    {
        // The error window it is shown in is modal.
        BlockingWait wait;
        id = Dialog_MessageAsync(GR_Window_GetCaption(), text.text);
    }
    IO_Clear();
    RValue_SetReal(result, double(id));
}

void F_ShowQuestionAsync(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ValueText text(&args[0]);
    // Unlike show_message_async, this call is not wrapped in a BlockingWait; the result is the
    // dialog id as a real.
    int id = Dialog_QuestionAsync(GR_Window_GetCaption(), text.text);
    IO_Clear();
    RValue_SetReal(result, double(id));
}

void F_ShowMessageExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int pressed;
    {
        BlockingWait wait;
        // All four arguments are plain strings, with null ones passed as ""; the result is
        // Mac_ShowMessage's return value as a real.
        pressed = Mac_ShowMessage(Text(args, 0), Text(args, 1), Text(args, 2), Text(args, 3));
    }
    IO_Clear();
    RValue_SetReal(result, double(pressed));
}

void F_ShowError(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* message = Text(args, 0);
    // Argument 1 is passed on to Error_Report as a bool; no IO_Clear follows here.
    Error_Report(message, Argument_GetBool(args, 1));
}

void F_ShowInfo(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // Only logs the message and clears input; no window is shown.
    Log("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Log("load_info(str) not supported\n");
    // Logs the message and always answers 0.
    RValue_SetReal(result, 0.0);
}

// --- Message-window settings ------------------------------------------------------------------------------------

void F_MessageBackground(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index = Argument_GetInt32(args, 0);
    // An index for which Background_Get gives null is passed on as -1 instead of the index itself.
    Mac_MessageSetBackground(Background_Get(index) ? index : -1);
}

void F_MessageButton(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index = Argument_GetInt32(args, 0);
    // An index for which Sprite_Get gives null leaves the button sprite setting unchanged.
    if (Sprite_Get(index)) Mac_MessageSetButtonSprite(index);
}

// These message_ settings only write a line to the console and set no result.
void F_MessageAlpha(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_alpha(alpha) not impleneted\n"); }
void F_MessageTextFont(RValue*, CInstance*, CInstance*, int, RValue*)
{
    Log("message_text_font(name,size,color,style) not impleneted\n");
}
void F_MessageButtonFont(RValue*, CInstance*, CInstance*, int, RValue*)
{
    Log("message_button_font(name,size,color,style) not impleneted\n");
}
void F_MessageInputFont(RValue*, CInstance*, CInstance*, int, RValue*)
{
    Log("message_input_font(name,size,color,style) not impleneted\n");
}
void F_MessageMouseColor(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_mouse_color(col) not impleneted\n"); }
void F_MessageInputColor(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_input_color(col) not impleneted\n"); }
void F_MessagePosition(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_position(x,y) not impleneted\n"); }
void F_MessageSize(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_size(w,h)not impleneted\n"); }
void F_MessageCaption(RValue*, CInstance*, CInstance*, int, RValue*) { Log("message_caption(show,str) not impleneted\n"); }

// --- High scores ----------------------------------------------------------------------------------------------

void F_HighscoreShow(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Argument_GetInt32(args, 0);
    Highscore_FormHook();
    IO_Clear();
}

// Both arguments are read before the null check; when the name is null, neither the font name nor
// the size is stored.
void SetHighscoreFont(const RValue* args, int nameIndex, int sizeIndex)
{
    const char* name = Argument_GetString(args, nameIndex);
    int32_t size = Argument_GetInt32(args, sizeIndex);
    if (!name) return;
    Highscore_SetText(HIGHSCORE_FONT, name);
    g_HighscoreForm.fontSize = size;
}

void F_HighscoreShowExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    Argument_GetInt32(args, 0);
    // The form fields are written before SetHighscoreFont and Highscore_FormHook, so the hook runs
    // with this call's values in place.
    g_HighscoreForm.background = Argument_GetInt32(args, 1);
    g_HighscoreForm.border = Argument_GetBool(args, 2);
    g_HighscoreForm.newColour = Argument_GetInt32(args, 3);
    g_HighscoreForm.otherColour = Argument_GetInt32(args, 4);
    SetHighscoreFont(args, 5, 6);
    Highscore_FormHook();
    IO_Clear();
}

void F_HighscoreSetBackground(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_HighscoreForm.background = Argument_GetInt32(args, 0);
}

void F_HighscoreSetBorder(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_HighscoreForm.border = Argument_GetBool(args, 0);
}

void F_HighscoreSetFont(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    SetHighscoreFont(args, 0, 1);
    // The style is stored even when the name was null, unlike the size, which SetHighscoreFont
    // skips in that case.
    g_HighscoreForm.fontStyle = Argument_GetInt32(args, 2);
}

void F_HighscoreSetStrings(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Null arguments are stored as "", because Text never gives null.
    Highscore_SetText(HIGHSCORE_CAPTION, Text(args, 0));
    Highscore_SetText(HIGHSCORE_NOBODY, Text(args, 1));
    Highscore_SetText(HIGHSCORE_ESCAPE, Text(args, 2));
}

void F_HighscoreSetColors(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_HighscoreForm.backColour = Argument_GetInt32(args, 0);
    g_HighscoreForm.newColour = Argument_GetInt32(args, 1);
    g_HighscoreForm.otherColour = Argument_GetInt32(args, 2);
}

void F_HighscoreClear(RValue*, CInstance*, CInstance*, int, RValue*) { Highscore_Clear(); }

void F_HighscoreAdd(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Text(args, 0);
    Highscore_Add(name, Argument_GetInt32(args, 1));
}

void F_HighscoreAddCurrent(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // The current score is added under the fixed name "DEFAULT".
    Highscore_Add("DEFAULT", g_Score);
    IO_Clear();
}

// Places outside 1..10 answer 0 and the empty name.
void F_HighscoreValue(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, double(Highscore_GetValue(Argument_GetInt32(args, 0))));
}

void F_HighscoreName(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Highscore_GetName(Argument_GetInt32(args, 0));
    // A null name from Highscore_GetName is returned as "" rather than left unset.
    RValue_SetString(result, name ? name : "");
}

void F_DrawHighscore(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The four integer corners are passed on unchanged to Highscore_Draw below.
    Highscore_Draw(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                   Argument_GetInt32(args, 3));
}

// --- Menus ------------------------------------------------------------------------------------------------------

void NotImplemented(RValue* result, const char* text)
{
    // Shared by the unimplemented dialogs: the message is logged, the result is set to 0 and input
    // is cleared.
    Log(text);
    RValue_SetReal(result, 0.0);
    IO_Clear();
}
void F_ShowMenu(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "show_menu(str,default) not implemented.\n");
}
void F_ShowMenuPos(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "show_menu_pos(X,Y,str,default) not implemented.\n");
}
void F_GetColor(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    NotImplemented(result, "get_color(def) is not implemented\n");
}

// --- Entry --------------------------------------------------------------------------------------------------------

// The blocking entry: the answered text, or the default when the panel went
// without an answer.
std::string EnterText(const RValue* args)
{
    const char* prompt = Text(args, 0);
    // The prompt is taken as a plain string, while the default may be any value and is printed
    // with '#' as a line break.
    ValueText defaultText(&args[1]);
    // The answer stays null when the dialog gives none, and the empty string is then used.
    char* answer = nullptr;
    {
        BlockingWait wait;
        ShowGetStringModal(GR_Window_GetCaption(), prompt, defaultText.text, &answer);
    }
    // The answer is copied into a std::string before the buffer is freed, so the returned text
    // does not depend on it.
    std::string text = answer ? answer : "";
    MEM_FREE(answer);
    IO_Clear();
    return text;
}

void F_GetString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The temporary string lives until the end of the full expression, so its c_str() is still
    // valid while RValue_SetString runs.
    RValue_SetString(result, EnterText(args).c_str());
}

void F_GetInteger(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The entered text is converted by Dialog_TextToNumber, which also handles the case where the
    // text came from the default.
    RValue_SetReal(result, Dialog_TextToNumber(EnterText(args).c_str()));
}

void F_GetStringAsync(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* prompt = Text(args, 0);
    ValueText defaultText(&args[1]);
    // Returns immediately with the request id as a real; no BlockingWait or IO_Clear is involved.
    RValue_SetReal(result, double(Dialog_GetStringAsync(GR_Window_GetCaption(), prompt, defaultText.text)));
}

void F_GetLoginAsync(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, double(Dialog_LoginAsync(Text(args, 0), Text(args, 1))));
}

// The file-name dialogs: the name the platform's dialog gave (a copy kept at
// the head of the chosen names; a save name may then be written to), or "".
void FileName(RValue* result, const RValue* args, int argc, bool save)
{
    // argc here is the count fixed by the wrapper (2 or 4), not the caller's; the directory and
    // caption default to "" in the two-argument forms.
    const char* filter = Text(args, 0);
    const char* name = Text(args, 1);
    const char* directory = argc > 2 ? Text(args, 2) : "";
    const char* caption = argc > 3 ? Text(args, 3) : "";
    const char* chosen = save ? Mac_GetSaveFileName(filter, name, directory, caption)
                              : Mac_GetOpenFileName(filter, name, directory, caption);
    // Only a non-null name is recorded; a save name is also added to g_FileWhitelist, with false
    // as the flag.
    if (chosen) {
        std::vector<std::string>& list = save ? g_chosenSave : g_chosenOpen;
        // Inserting at the front keeps index 0 as the most recent choice; every older entry shifts
        // up by one.
        list.insert(list.begin(), chosen);
        if (save) FileWhitelist_Add(&g_FileWhitelist, chosen, false);
    }
    RValue_SetString(result, chosen ? chosen : "");
    IO_Clear();
}
// The built-in's own argc is ignored, so the two-argument forms never read arguments 2 and 3.
void F_GetOpenFilename(RValue* result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, 2, false); }
void F_GetSaveFilename(RValue* result, CInstance*, CInstance*, int, RValue* args) { FileName(result, args, 2, true); }
void F_GetOpenFilenameExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    FileName(result, args, 4, false);
}
void F_GetSaveFilenameExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    FileName(result, args, 4, true);
}

void F_GetDirectory(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Logs the message and returns an empty string, then clears input.
    Log("get_directory(dname) not implemented.\n");
    RValue_SetString(result, "");
    IO_Clear();
}
void F_GetDirectoryAlt(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Log("get_directory_alt(capt,root) not implemented.\n");
    RValue_SetString(result, "");
    IO_Clear();
}

}  // namespace

// --- Outside ----------------------------------------------------------------------------------------------------

void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The row spacing is the integer height divided by 10; for example y1 = 0 and y2 = 105 gives a
    // step of 10, so rows are drawn at y 0, 10, 20 and so on.
    int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int place = 1; place <= HIGHSCORE_ENTRIES; ++place) {
        const char* name = Highscore_GetName(place);
        std::string buffer = name ? name : "";
        // Each name is drawn left-aligned at x1, and a null name is drawn as an empty string.
        GR_Text_Draw(float(x1), float(y), buffer.data(), -1, -1);
        // Sixteen bytes hold any 32-bit integer in decimal, which needs at most 11 characters plus
        // the terminator.
        char score[16];
        snprintf(score, sizeof score, "%d", Highscore_GetValue(place));
        int32_t width = GR_Text_Width(score, -1, -1);
        snprintf(score, sizeof score, "%d", Highscore_GetValue(place));
        // The score is right-aligned by drawing it at x2 minus its measured width; for example x2
        // = 300 and a width of 40 draws it at x 260.
        GR_Text_Draw(float(x2 - width), float(y), score, -1, -1);
        y += step;
    }
}

int Interaction_ChosenFileCount(bool save) { return int((save ? g_chosenSave : g_chosenOpen).size()); }

const char* Interaction_ChosenFile(bool save, int index)
{
    const std::vector<std::string>& list = save ? g_chosenSave : g_chosenOpen;
    // An index outside 0..count-1 gives nullptr; the pointer may not survive the next dialog of
    // the same kind or Interaction_Reset, since both modify the list.
    return index >= 0 && index < int(list.size()) ? list[size_t(index)].c_str() : nullptr;
}

void Interaction_Reset()
{
    // Both settings structs are replaced by value-initialised defaults, and both name lists are
    // emptied.
    g_SplashSettings = SplashSettings();
    g_HighscoreForm = HighscoreFormSettings();
    g_chosenOpen.clear();
    g_chosenSave.clear();
}

void InitInteractionFunctions()
{
    // The window caption comes from the game header's display name; the question, entry and async
    // dialogs use it as their title.
    GR_Window_SetCaption(g_GameHeader.displayName.c_str());

    Code_Function_Add("splash_set_caption", F_SplashSetCaption, 1);
    Code_Function_Add("splash_set_fullscreen", F_SplashSetFullscreen, 1);
    Code_Function_Add("splash_set_border", F_SplashSetBorder, 1);
    Code_Function_Add("splash_set_size", F_SplashSetSize, 2);
    Code_Function_Add("splash_set_adapt", F_SplashSetAdapt, 1);
    Code_Function_Add("splash_set_top", F_SplashSetTop, 1);
    Code_Function_Add("splash_set_color", F_SplashSetColor, 1);
    Code_Function_Add("splash_set_main", F_SplashSetMain, 1);
    Code_Function_Add("splash_set_scale", F_SplashSetScale, 1);
    Code_Function_Add("splash_set_cursor", F_SplashSetCursor, 1);
    Code_Function_Add("splash_set_interrupt", F_SplashSetInterrupt, 1);
    Code_Function_Add("splash_set_stop_key", F_SplashSetStopKey, 1);
    Code_Function_Add("splash_set_stop_mouse", F_SplashSetStopMouse, 1);
    Code_Function_Add("show_image", F_ShowImage, 3);
    Code_Function_Add("show_video", F_ShowVideo, 3);
    Code_Function_Add("show_text", F_ShowText, 4);
    Code_Function_Add("splash_show_video", F_SplashShowVideo, 2);
    Code_Function_Add("splash_show_image", F_SplashShowImage, 2);
    Code_Function_Add("splash_show_text", F_SplashShowText, 2);

    Code_Function_Add("show_message", F_ShowMessage, 1);
    Code_Function_Add("show_message_async", F_ShowMessageAsync, 1);
    Code_Function_Add("show_question", F_ShowQuestion, 1);
    Code_Function_Add("show_question_async", F_ShowQuestionAsync, 1);
    Code_Function_Add("show_message_ext", F_ShowMessageExt, 4);
    Code_Function_Add("show_error", F_ShowError, 2);
    Code_Function_Add("show_info", F_ShowInfo, 0);
    Code_Function_Add("load_info", F_LoadInfo, 1);
    Code_Function_Add("message_background", F_MessageBackground, 1);
    Code_Function_Add("message_button", F_MessageButton, 1);
    Code_Function_Add("message_alpha", F_MessageAlpha, 1);
    Code_Function_Add("message_text_font", F_MessageTextFont, 4);
    Code_Function_Add("message_button_font", F_MessageButtonFont, 4);
    Code_Function_Add("message_input_font", F_MessageInputFont, 4);
    Code_Function_Add("message_mouse_color", F_MessageMouseColor, 1);
    Code_Function_Add("message_input_color", F_MessageInputColor, 1);
    Code_Function_Add("message_position", F_MessagePosition, 2);
    Code_Function_Add("message_size", F_MessageSize, 2);
    Code_Function_Add("message_caption", F_MessageCaption, 2);

    Code_Function_Add("highscore_show", F_HighscoreShow, 1);
    Code_Function_Add("highscore_show_ext", F_HighscoreShowExt, 7);
    Code_Function_Add("highscore_set_background", F_HighscoreSetBackground, 1);
    Code_Function_Add("highscore_set_border", F_HighscoreSetBorder, 1);
    Code_Function_Add("highscore_set_font", F_HighscoreSetFont, 3);
    Code_Function_Add("highscore_set_strings", F_HighscoreSetStrings, 3);
    Code_Function_Add("highscore_set_colors", F_HighscoreSetColors, 3);
    Code_Function_Add("highscore_clear", F_HighscoreClear, 0);
    Code_Function_Add("highscore_add", F_HighscoreAdd, 2);
    Code_Function_Add("highscore_add_current", F_HighscoreAddCurrent, 0);
    Code_Function_Add("highscore_value", F_HighscoreValue, 1);
    Code_Function_Add("highscore_name", F_HighscoreName, 1);
    Code_Function_Add("draw_highscore", F_DrawHighscore, 4);

    Code_Function_Add("show_menu", F_ShowMenu, 2);
    Code_Function_Add("show_menu_pos", F_ShowMenuPos, 4);
    Code_Function_Add("get_color", F_GetColor, 1);

    Code_Function_Add("get_string", F_GetString, 2);
    Code_Function_Add("get_integer", F_GetInteger, 2);
    Code_Function_Add("get_string_async", F_GetStringAsync, 2);
    // get_integer_async is bound to the same handler as get_string_async, so it returns the same
    // kind of request id.
    Code_Function_Add("get_integer_async", F_GetStringAsync, 2);
    Code_Function_Add("get_login_async", F_GetLoginAsync, 2);
    Code_Function_Add("get_open_filename", F_GetOpenFilename, 2);
    Code_Function_Add("get_save_filename", F_GetSaveFilename, 2);
    Code_Function_Add("get_open_filename_ext", F_GetOpenFilenameExt, 4);
    Code_Function_Add("get_save_filename_ext", F_GetSaveFilenameExt, 4);
    Code_Function_Add("get_directory", F_GetDirectory, 1);
    Code_Function_Add("get_directory_alt", F_GetDirectoryAlt, 2);

    // The keyboard and mouse built-ins are registered last, as part of this call.
    InitKeyboardMouseFunctions();
}
