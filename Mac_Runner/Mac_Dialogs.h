#pragma once
// The application's message, question, text-entry, login and error windows.
//
//   error window      the window system's message box with an OK button
//                     (show_message, runtime errors, asynchronous messages)
//   yes/no panel      the window system's message box with Yes and No
//                     (QuestionView); closing it answers no
//   text-entry panel  drawn over the game view (MessageView): a prompt, an
//                     editable field, OK and Cancel
//   login panel       drawn the same way (LoginView): user name, password
//   message window    drawn into the game view by the application, up to
//                     three buttons (show_message_ext); the game waits
//
// Message boxes need a window system: under -headless, or with SDL's
// offscreen or dummy video driver, no box can be shown; the error window
// then writes to standard error, and a question counts as a missing panel.
// The drawn panels need the application's game view.  A missing panel is
// never visible, so a blocking wait for it ends at once.
//
// Every function runs on the main thread.  Texts are UTF-8; '#' has already
// been turned into line breaks by the built-ins.

// --- Error window -----------------------------------------------------------------------------------
// Shows the message modally (titled with the window caption) and, once it
// is closed, logs "Moldra: <message>".
void Mac_ShowErrorBox(const char* message);
// Shows the text of an asynchronous message dialog modally; its OK answers
// that request (status 1, "OK"), closing the box answers nothing.
void Mac_ShowMessageDialog(const char* caption, const char* text, int requestId);

// --- Panels ----------------------------------------------------------------------------------------------
// The text-entry panel: the prompt as its label, the text in its field.  The
// caption is not shown.
void Mac_ShowMessagePanel(const char* caption, const char* prompt, const char* text);
bool Mac_IsMessagePanelVisible();
// The yes/no panel with the text; answered before this returns when a box
// can be shown.
void Mac_ShowQuestionPanel(const char* text);
bool Mac_IsQuestionPanelVisible();
// The login panel with the two texts; its answer completes the request.
void Mac_ShowLoginPanel(const char* userName, const char* password, int requestId);
bool Mac_IsLoginPanelVisible();
// One turn of a blocking wait: 0.01 s of sleep, then the window's events
// (so the panel can be answered) and a frame showing the panel.
void Mac_DialogSleep();

// --- The drawn message window ------------------------------------------------------------------------------
// Shows the message with its buttons and waits for a click.  Answers the
// pressed button's slot 1, 2 or 3 (an empty text is not shown but keeps its
// slot; with all three empty, one unlabelled button answers 1); 0 while the
// game is not running (logged as "Messages are disabled whilst game is
// quitting on Mac (%s)"), without a game view, or when the window system
// asks to quit while the window is up.
int Mac_ShowMessage(const char* message, const char* button1, const char* button2, const char* button3);
// The background (index, -1 none) and button sprite (index) of the window.
void Mac_MessageSetBackground(int background);
void Mac_MessageSetButtonSprite(int sprite);

// --- File dialogs ---------------------------------------------------------------------------------------------
// The open and save dialogs of the file-name built-ins: this platform has
// none, so both answer null.
const char* Mac_GetOpenFileName(const char* filter, const char* name, const char* directory, const char* caption);
const char* Mac_GetSaveFileName(const char* filter, const char* name, const char* directory, const char* caption);

// --- The window system's message box ---------------------------------------------------------------------
// Shows the text under the title with the buttons (left to right; Return
// presses `defaultButton`, Escape `escapeButton`, -1 none) and answers the
// pressed button's index, -1 when the box was closed without one, or -2 when
// no box can be shown.
using Mac_MessageBoxFunction = int (*)(const char* title, const char* text, const char* const* buttons, int count,
                                       int defaultButton, int escapeButton);
int Mac_MessageBox(const char* title, const char* text, const char* const* buttons, int count, int defaultButton,
                   int escapeButton);
// Replaces the message box (tests answer boxes themselves); null returns to
// the window system's.
void Mac_SetMessageBoxFunction(Mac_MessageBoxFunction function);

// Called once per turn of every blocking wait and message-window step, after
// the turn's drawing and before its frame is shown (tests feed input and
// read pixels there); null for none.
using Mac_ModalStepHook = void (*)(void* user);
void Mac_SetModalStepHook(Mac_ModalStepHook hook, void* user);
void Mac_RunModalStepHook();

// The request id the error window answers, -1 when it shows no dialog.
int Mac_ErrorWindowDialogId();
