#include "Files/State/Shell.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Debug/Debug_Dialog.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Mac_Runner/LoginView.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/Mac_Signals.h"
#include "Mac_Runner/MessageView.h"
#include "Mac_Runner/QuestionView.h"

namespace {

Mac_MessageBoxFunction g_messageBox = nullptr;
Mac_ModalStepHook g_stepHook = nullptr;
void* g_stepHookUser = nullptr;
// The asynchronous message dialog the error window shows, or -1.
int g_errorWindowDialog = -1;

// Whether the window system can show a message box: not under -headless,
// not on SDL's offscreen or dummy video drivers (no screen to show it on).
bool SystemBoxesAvailable()
{
    if (g_Headless) return false;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver) driver = getenv("SDL_VIDEODRIVER");
    return !(driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0));
}

// Line breaks as the message box shows them: CR, CR LF and LF CR become LF.
std::string BoxText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            if ((p[1] == '\r' || p[1] == '\n') && p[1] != *p) ++p;
            out += '\n';
        } else {
            out += *p;
        }
    }
    return out;
}

int SystemMessageBox(const char* title, const char* text, const char* const* buttons, int count, int defaultButton,
                     int escapeButton)
{
    if (!SystemBoxesAvailable() || count <= 0) return -2;
    // The application is ending on a quit signal: no box may hold it up.
    if (Mac_QuitSignals_Requested()) return -2;
    std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        data[size_t(i)].buttonid = i;
        data[size_t(i)].text = buttons[i];
        data[size_t(i)].flags = (i == defaultButton ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                                (i == escapeButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
    }
    std::string body = BoxText(text);
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = g_AppDelegate ? g_AppDelegate->window() : nullptr;
    box.title = title ? title : "";
    box.message = body.c_str();
    box.numbuttons = count;
    box.buttons = data.data();
    int pressed = -1;
    Mac_QuitSignals_BoxBegin();
    int shown = SDL_ShowMessageBox(&box, &pressed);
    Mac_QuitSignals_BoxEnd();
    // A quit signal closed the box: closed without a button.
    if (Mac_QuitSignals_Requested()) return -1;
    if (shown != 0) return -2;
    return pressed < 0 || pressed >= count ? -1 : pressed;
}

// The error window's OK: answers the message dialog it shows.
void ErrorWindowOKClicked()
{
    int id = g_errorWindowDialog;
    if (id < 0) return;
    g_errorWindowDialog = -1;
    Dialog_Complete(id, 1, "OK");
    if (g_PendingDialogId == id) g_PendingDialogId = -1;
}

// Closed without OK: a message dialog is answered with status 0, so that the
// dialogs queued behind it still get their turn.
void ErrorWindowWillClose()
{
    int id = g_errorWindowDialog;
    if (id < 0) return;
    g_errorWindowDialog = -1;
    Dialog_Complete(id, 0, "");
    if (g_PendingDialogId == id) g_PendingDialogId = -1;
}

// The modal error window with the text; `dialogId` is the message dialog it
// answers (-1: a plain message).  Without a box the text goes to standard
// error and a dialog stays unanswered.
void ErrorWindowOpenWithMessage(const char* title, const char* text, int dialogId)
{
    int outer = g_errorWindowDialog;
    g_errorWindowDialog = dialogId;
    static const char* const kOk[] = {"OK"};
    int pressed = Mac_MessageBox(title, text, kOk, 1, 0, 0);
    if (pressed == -2) {
        fprintf(stderr, "%s\n", text ? text : "");
        fflush(stderr);
    } else if (pressed == 0) {
        ErrorWindowOKClicked();
    } else {
        ErrorWindowWillClose();
    }
    g_errorWindowDialog = outer;
}

MessageView* MessagePanel() { return g_AppDelegate ? g_AppDelegate->messagePanel() : nullptr; }
QuestionView* QuestionPanel() { return g_AppDelegate ? g_AppDelegate->questionPanel() : nullptr; }
LoginView* LoginPanel() { return g_AppDelegate ? g_AppDelegate->loginPanel() : nullptr; }
// The drawn panels can be seen and answered only in the game view.
bool HaveView() { return g_AppDelegate && g_AppDelegate->glView(); }

}  // namespace

// --- The message box ---------------------------------------------------------------------------------------

int Mac_MessageBox(const char* title, const char* text, const char* const* buttons, int count, int defaultButton,
                   int escapeButton)
{
    if (g_messageBox) return g_messageBox(title, text, buttons, count, defaultButton, escapeButton);
    return SystemMessageBox(title, text, buttons, count, defaultButton, escapeButton);
}

void Mac_SetMessageBoxFunction(Mac_MessageBoxFunction function) { g_messageBox = function; }

void Mac_SetModalStepHook(Mac_ModalStepHook hook, void* user)
{
    g_stepHook = hook;
    g_stepHookUser = user;
}

void Mac_RunModalStepHook()
{
    if (g_stepHook) g_stepHook(g_stepHookUser);
}

int Mac_ErrorWindowDialogId() { return g_errorWindowDialog; }

// --- Error window ----------------------------------------------------------------------------------------------

void Mac_ShowErrorBox(const char* message)
{
    if (!message) message = "";
    ErrorWindowOpenWithMessage(GR_Window_GetCaption(), message, -1);
    gMainConsole->Output("Moldra: %s\n", message);
}

void Mac_ShowMessageDialog(const char* caption, const char* text, int requestId)
{
    g_PendingDialogId = requestId;
    ErrorWindowOpenWithMessage(caption, text, requestId);
}

// --- Panels ------------------------------------------------------------------------------------------------------

void Mac_ShowMessagePanel(const char*, const char* prompt, const char* text)
{
    MessageView* panel = MessagePanel();
    if (!panel) return;
    panel->mySetLabel(prompt);
    panel->mySetMessage(text);
    panel->show();
}

bool Mac_IsMessagePanelVisible()
{
    MessageView* panel = MessagePanel();
    return panel && HaveView() && panel->isVisible();
}

void Mac_ShowQuestionPanel(const char* text)
{
    QuestionView* panel = QuestionPanel();
    if (!panel) return;
    panel->mySetLabel(text);
    panel->show();
}

bool Mac_IsQuestionPanelVisible()
{
    QuestionView* panel = QuestionPanel();
    return panel && panel->isVisible();
}

void Mac_ShowLoginPanel(const char* userName, const char* password, int requestId)
{
    g_PendingDialogId = requestId;
    LoginView* panel = LoginPanel();
    if (!panel) return;
    panel->setUsername(userName);
    panel->setPassword(password);
    panel->show();
}

bool Mac_IsLoginPanelVisible()
{
    LoginView* panel = LoginPanel();
    return panel && HaveView() && panel->isVisible();
}

void Mac_DialogSleep()
{
    Clock_Sleep(10000);
    if (g_AppDelegate)
        g_AppDelegate->dialogStep();
    else
        Mac_RunModalStepHook();
}

// --- The drawn message window ------------------------------------------------------------------------------------

int Mac_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3)
{
    if (!message) message = "";
    if (!g_Running) {
        gMainConsole->Output("Messages are disabled whilst game is quitting on Mac (%s)\n", message);
        return 0;
    }
    if (!HaveView()) {
        gMainConsole->Output("Message (no window to show it in): %s\n", message);
        return 0;
    }
    return g_AppDelegate->Message_ShowMessage(message, button1, button2, button3);
}

void Mac_MessageSetBackground(int background)
{
    if (g_AppDelegate) g_AppDelegate->Message_SetBackground(background);
}

void Mac_MessageSetButtonSprite(int sprite)
{
    if (g_AppDelegate) g_AppDelegate->Message_SetButtonSprite(sprite);
}

// --- File dialogs ---------------------------------------------------------------------------------------------------

const char* Mac_GetOpenFileName(const char*, const char*, const char*, const char*) { return nullptr; }
const char* Mac_GetSaveFileName(const char*, const char*, const char*, const char*) { return nullptr; }
