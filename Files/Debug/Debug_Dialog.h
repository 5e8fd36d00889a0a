#pragma once
// Dialog requests: the game's text entries, yes/no questions, messages and
// logins, blocking or asynchronous.
//
// An asynchronous dialog is a DIALOG_REQ_CONTEXT on the request queue
// (Files/IO/IO_Async.h) and, until its result has been delivered, on the
// pending-dialog list (newest first).  Only the oldest pending dialog is on
// screen; its window answers through Dialog_AnswerText, Dialog_AnswerQuestion,
// Dialog_AnswerLogin or the error window's OK (Dialog_Complete), which makes
// the request complete.  The asynchronous pump then calls its result
// callback, which builds the event's map (subtype 63), takes the dialog off
// the pending list and shows the next one.
//
// The blocking forms show a panel and poll its visibility until it is gone
// (Mac_DialogSleep keeps the window's events flowing meanwhile).
//
// Everything runs on the main thread.

#include "Files/IO/IO_Async.h"

constexpr int ASYNC_EVENT_DIALOG = 63;

enum DialogKind { DIALOG_GET_STRING = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    // No url, no body buffer, no cleanup, no user data; linked at the head of
    // the request list (which gives it its id).
    explicit DIALOG_REQ_CONTEXT(AsyncResultCallback result);
    // Frees the three texts and takes the dialog off the pending list (a
    // request dropped before its result was delivered leaves no dangling
    // entry behind).
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* m_pNextDialog = nullptr;  // the next older pending dialog
    char* m_pText1 = nullptr;
    char* m_pText2 = nullptr;
    char* m_pText3 = nullptr;
    int m_kind = DIALOG_GET_STRING;
};

// The pending dialogs, newest first; the last one is on screen.
extern DIALOG_REQ_CONTEXT* g_pPendingDialogs;
// The request id of the asynchronous dialog waiting for its answer, or -1.
extern int g_PendingDialogId;

// Each builds its request (texts copied; null stays null), puts it on the
// pending list, shows it when no other dialog was pending, and answers the
// request id.
int Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int Dialog_QuestionAsync(const char* caption, const char* question);
int Dialog_MessageAsync(const char* caption, const char* message);
int Dialog_LoginAsync(const char* userName, const char* password);

DIALOG_REQ_CONTEXT* Dialog_CreateGetString(const char* caption, const char* prompt, const char* defaultText);
DIALOG_REQ_CONTEXT* Dialog_CreateQuestion(const char* caption, const char* question);
DIALOG_REQ_CONTEXT* Dialog_CreateMessage(const char* caption, const char* message);
DIALOG_REQ_CONTEXT* Dialog_CreateLogin(const char* userName, const char* password);

// Shows the oldest pending dialog in its window (nothing when none).
void Dialog_ShowNext();

// Completes every request of the queue with that id: state complete, the
// status, and the text with its terminating NUL as the body.
void Dialog_Complete(int id, int status, const char* text);
// The same with `length` bytes of body (the login answer holds two texts).
void Dialog_CompleteBytes(int id, int status, const char* bytes, int length);

// The text-entry panel's answer: completes the pending dialog (status 1 for
// a text that is not empty, else 0) and takes a blocking entry's result.
void Dialog_AnswerText(const char* text);
// The yes/no panel's answer: completes the pending dialog ("1" or "0") and
// becomes the last question answer.
void Dialog_AnswerQuestion(bool yes);
// The login panel's answer: completes the pending dialog with the user
// name, a NUL, the password and a NUL; status 1 when confirmed, 0 when
// cancelled (both texts then empty).
void Dialog_AnswerLogin(bool confirmed, const char* userName, const char* password);

// The result callbacks (subtype 63 with the kind's map).
int Dialog_GetStringResult(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);
int Dialog_QuestionResult(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);
int Dialog_MessageResult(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);
int Dialog_LoginResult(HTTP_REQ_CONTEXT* context, void* userData, int* mapId);

// Blocking text entry: *result becomes a memory-manager copy of the default,
// replaced by the answer when one arrives while the panel is up.  Answers 1.
int ShowGetStringModal(const char* caption, const char* prompt, const char* defaultText, char** result);
// Blocking question: the last question answer once the panel is gone.
bool ShowQuestionModal(const char* caption, const char* question);
bool Dialog_LastQuestionAnswer();

// The leading number of a text ("12ab" gives 12, "-1.5e2x" -150), 0 when it
// does not start with one; blanks before it are skipped.
double Dialog_TextToNumber(const char* text);

// Back to no pending dialog and no answers (end of the game and tests); the
// requests themselves belong to the request queue.
void Dialog_Reset();
