#pragma once
// The interaction built-ins: messages, questions and text or number entry
// (blocking and asynchronous), the login dialog, error reports, the
// high-score built-ins and their table drawing, the splash and show
// settings of older games, the message-window settings, menus and file
// dialogs, registered together with the keyboard and mouse built-ins.
//
// Message texts of show_message, show_question and their asynchronous forms,
// and the default texts of the entry built-ins, may be any value: they are
// turned into text as strings are printed and each '#' becomes a line break.
// Dialogs are captioned with the window caption.  Built-ins that show a
// window empty the input state afterwards (IO_Clear), so the keys and
// buttons used in it do not reach the game; while a blocking window is up a
// connected debugger is served from its poll thread.

#include <cstdint>
#include <string>

// Sets the window caption to the game's display name, then registers the
// splash, show, message, high-score, menu and entry built-ins in their fixed
// order (show_message ... get_directory_alt), then the keyboard and mouse
// built-ins.
void InitInteractionFunctions();

// The settings the splash built-ins store (nothing else reads them).
struct SplashSettings {
    std::string caption;
    bool fullScreen = false;
    bool border = true;
    int32_t width = 0, height = 0;
    bool adapt = true;
    bool top = true;
    int32_t colour = 0;
    bool main = true;
    double scale = 1.0;
    bool cursor = true;
    bool interrupt = true;
    bool stopKey = true;
    bool stopMouse = true;
};
extern SplashSettings g_SplashSettings;

// The high-score form settings (stored only).
struct HighscoreFormSettings {
    int32_t background = -1;
    bool border = true;
    int32_t fontSize = 10;
    int32_t fontStyle = 0;
    int32_t backColour = 0xFFFFFF;
    int32_t newColour = 0x0000FF;
    int32_t otherColour = 0;
};
extern HighscoreFormSettings g_HighscoreForm;

// Draws the high-score table between y1 and y2 (see draw_highscore).
void Highscore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The names the file-name dialogs gave, newest first (open and save).
int Interaction_ChosenFileCount(bool save);
const char* Interaction_ChosenFile(bool save, int index);
// Back to the start values (the game's start and tests).
void Interaction_Reset();
