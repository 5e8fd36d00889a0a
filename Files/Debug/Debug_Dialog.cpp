/*
 * Queues and shows dialog requests, and turns the answers from their panels into completed
 * requests whose result callbacks build event maps. An asynchronous call builds a
 * DIALOG_REQ_CONTEXT with copied texts and links it at the head of g_pPendingDialogs. The dialog
 * is shown at once only if the list was empty, and Dialog_ShowNext always shows the tail, which is
 * the oldest. A panel's answer finds its request through g_PendingDialogId or a request id and
 * fills the body through Dialog_CompleteBytes. The result callback then reads the body into a map,
 * unlists the request through Finish and shows the next dialog. The blocking forms share the
 * answer functions through g_waitingResult and g_lastQuestionAnswer.
 */
#include "Files/Debug/Debug_Dialog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Graphics/GR_Hooks.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

DIALOG_REQ_CONTEXT* g_pPendingDialogs = nullptr;
int g_PendingDialogId = -1;

namespace {

// The result text of a blocking text entry while its panel is up.
char** g_waitingResult = nullptr;
// Set by every yes/no answer, asynchronous or blocking, and read by ShowQuestionModal and
// Dialog_LastQuestionAnswer, so it keeps the previous answer until a new one arrives.
bool g_lastQuestionAnswer = false;

// A null text stays null, so an absent text reaches Dialog_ShowNext as null rather than as an
// empty copy.
char* Duplicate(const char* text) { return text ? String_Duplicate(text) : nullptr; }

// Puts a new dialog on the pending list (shown when it is the only one);
// its request id.
int Queue(DIALOG_REQ_CONTEXT* dialog)
{
    int id = dialog->m_id;
    // Checked before linking: only a dialog that finds the list empty is shown at once. Later ones
    // wait for Finish to call Dialog_ShowNext, because the oldest sits at the tail.
    bool wasEmpty = g_pPendingDialogs == nullptr;
    dialog->m_pNextDialog = g_pPendingDialogs;
    g_pPendingDialogs = dialog;
    if (wasEmpty) Dialog_ShowNext();
    return id;
}

void Unlist(DIALOG_REQ_CONTEXT* dialog)
{
    // The walk goes through the link addresses, so the head and inner nodes unlink the same way. A
    // dialog that is not on the list is left unchanged, and the return stops after the first
    // match.
    for (DIALOG_REQ_CONTEXT** link = &g_pPendingDialogs; *link; link = &(*link)->m_pNextDialog) {
        if (*link != dialog) continue;
        *link = dialog->m_pNextDialog;
        dialog->m_pNextDialog = nullptr;
        return;
    }
}

DIALOG_REQ_CONTEXT* Create(AsyncResultCallback result, int kind, const char* a, const char* b, const char* c)
{
    // The texts are copied, so callers may free their own; the destructor frees the copies with
    // MEM_FREE.
    DIALOG_REQ_CONTEXT* dialog = new DIALOG_REQ_CONTEXT(result);
    dialog->m_pText1 = Duplicate(a);
    dialog->m_pText2 = Duplicate(b);
    dialog->m_pText3 = Duplicate(c);
    dialog->m_kind = kind;
    return dialog;
}

// The answer's bytes up to the byte count, as a text.
std::string BodyText(const HTTP_REQ_CONTEXT* context)
{
    // A request that was never completed (no buffer) or has a zero count gives an empty text.
    // Embedded NULs within the count are kept by std::string.
    if (!context->m_pBuffer || context->m_received <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(context->m_pBuffer), size_t(context->m_received));
}

// The pump's side of every result: the request leaves the pending list and
// the next dialog is shown.
int Finish(HTTP_REQ_CONTEXT* context, int* mapId, int map)
{
    *mapId = map;
    // The dynamic_cast lets the shared tail accept any request. Only a dialog request is unlisted,
    // but the next dialog is shown either way.
    DIALOG_REQ_CONTEXT* dialog = dynamic_cast<DIALOG_REQ_CONTEXT*>(context);
    if (dialog) Unlist(dialog);
    // Shows whatever is now the oldest pending dialog; with the list empty this does nothing.
    Dialog_ShowNext();
    return ASYNC_EVENT_DIALOG;
}

int TextResult(HTTP_REQ_CONTEXT* context, int* mapId)
{
    // Dialog_Complete stores the text with its NUL, so the answer "42" arrives as 3 bytes. c_str
    // then gives result "42", value 42 and, from Dialog_AnswerText, status 1.
    std::string body = BodyText(context);
    // The text up to its NUL.
    const char* text = body.c_str();
    const DsMapEntry entries[] = {
        {"id", double(context->m_id), nullptr},
        {"result", 0.0, text},
        {"value", Dialog_TextToNumber(text), nullptr},
        {"status", double(context->m_httpStatus), nullptr},
    };
    return Finish(context, mapId, DsMap_CreateFromEntryArray(4, entries));
}

}  // namespace

// --- The request ---------------------------------------------------------------------------------

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(AsyncResultCallback result)
    : HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr, false)
{
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    Unlist(this);
    MEM_FREE(m_pText1);
    MEM_FREE(m_pText2);
    MEM_FREE(m_pText3);
}

DIALOG_REQ_CONTEXT* Dialog_CreateGetString(const char* caption, const char* prompt, const char* defaultText)
{
    return Create(Dialog_GetStringResult, DIALOG_GET_STRING, caption, prompt, defaultText);
}

DIALOG_REQ_CONTEXT* Dialog_CreateQuestion(const char* caption, const char* question)
{
    return Create(Dialog_QuestionResult, DIALOG_QUESTION, caption, question, nullptr);
}

DIALOG_REQ_CONTEXT* Dialog_CreateMessage(const char* caption, const char* message)
{
    return Create(Dialog_MessageResult, DIALOG_MESSAGE, caption, message, nullptr);
}

DIALOG_REQ_CONTEXT* Dialog_CreateLogin(const char* userName, const char* password)
{
    return Create(Dialog_LoginResult, DIALOG_LOGIN, userName, password, nullptr);
}

// --- Asynchronous dialogs --------------------------------------------------------------------------

int Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText)
{
    // GR_BeforeModalMessage runs before queuing, so it comes before any panel that Queue shows.
    GR_BeforeModalMessage();
    return Queue(Dialog_CreateGetString(caption, prompt, defaultText));
}

int Dialog_QuestionAsync(const char* caption, const char* question)
{
    GR_BeforeModalMessage();
    return Queue(Dialog_CreateQuestion(caption, question));
}

int Dialog_MessageAsync(const char* caption, const char* message)
{
    GR_BeforeModalMessage();
    return Queue(Dialog_CreateMessage(caption, message));
}

int Dialog_LoginAsync(const char* userName, const char* password)
{
    GR_BeforeModalMessage();
    return Queue(Dialog_CreateLogin(userName, password));
}

void Dialog_ShowNext()
{
    // The list is newest first, so walking to the tail finds the oldest. With A queued and then B,
    // the list is B then A, and A is shown.
    DIALOG_REQ_CONTEXT* oldest = g_pPendingDialogs;
    if (!oldest) return;
    while (oldest->m_pNextDialog) oldest = oldest->m_pNextDialog;
    // Only the text-entry and question kinds set g_PendingDialogId. The message and login windows
    // get the request id as an argument instead. An unknown kind shows nothing.
    switch (oldest->m_kind) {
    case DIALOG_GET_STRING:
        g_PendingDialogId = oldest->m_id;
        Mac_ShowMessagePanel(oldest->m_pText1, oldest->m_pText2, oldest->m_pText3);
        break;
    case DIALOG_QUESTION:
        g_PendingDialogId = oldest->m_id;
        // The question panel receives only the question; the caption in m_pText1 is not passed.
        Mac_ShowQuestionPanel(oldest->m_pText2);
        break;
    case DIALOG_MESSAGE:
        Mac_ShowMessageDialog(oldest->m_pText1, oldest->m_pText2, oldest->m_id);
        break;
    case DIALOG_LOGIN:
        Mac_ShowLoginPanel(oldest->m_pText1, oldest->m_pText2, oldest->m_id);
        break;
    default:
        break;
    }
}

// --- Answers ---------------------------------------------------------------------------------------------

void Dialog_CompleteBytes(int id, int status, const char* bytes, int length)
{
    // A negative length counts as an empty body.
    if (length < 0) length = 0;
    // There is no break, so every queued request with this id is completed, and each gets its own
    // copy of the bytes.
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request; request = request->m_pNext) {
        if (request->m_id != id) continue;
        request->m_state = ASYNC_STATE_COMPLETE;
        request->m_httpStatus = status;
        MEM_FREE(request->m_pBuffer);
        // At least one byte is allocated, so a zero-length answer still leaves a non-null buffer.
        // m_received is then 0, and BodyText gives an empty text.
        request->m_pBuffer = static_cast<uint8_t*>(MEM_ALLOC(size_t(length > 0 ? length : 1), true));
        if (length > 0 && bytes) memcpy(request->m_pBuffer, bytes, size_t(length));
        request->m_bufferSize = length;
        request->m_received = length;
    }
}

void Dialog_Complete(int id, int status, const char* text)
{
    // A null text is sent as the empty text, which is a single NUL byte with length 1.
    if (!text) text = "";
    Dialog_CompleteBytes(id, status, text, int(strlen(text)) + 1);
}

void Dialog_AnswerText(const char* text)
{
    if (!text) text = "";
    // The id is cleared after completing, so a second answer cannot complete the same request
    // again.
    if (g_PendingDialogId >= 0) {
        // The status follows the first character: "" gives 0 and "a" gives 1.
        Dialog_Complete(g_PendingDialogId, text[0] ? 1 : 0, text);
        g_PendingDialogId = -1;
    }
    // A blocking entry's slot receives the same answer, independently of any asynchronous dialog.
    if (g_waitingResult) {
        MEM_FREE(*g_waitingResult);
        *g_waitingResult = String_Duplicate(text);
    }
}

void Dialog_AnswerQuestion(bool yes)
{
    if (g_PendingDialogId >= 0) {
        Dialog_Complete(g_PendingDialogId, yes ? 1 : 0, yes ? "1" : "0");
        g_PendingDialogId = -1;
    }
    g_lastQuestionAnswer = yes;
}

void Dialog_AnswerLogin(bool confirmed, const char* userName, const char* password)
{
    if (g_PendingDialogId < 0) return;
    // Cancelling sends two empty texts, a body of just two NULs. A confirmed "ann" and "pw" give
    // the 7 bytes ann\0pw\0.
    std::string body = confirmed && userName ? userName : "";
    body += '\0';
    body += confirmed && password ? password : "";
    body += '\0';
    Dialog_CompleteBytes(g_PendingDialogId, confirmed ? 1 : 0, body.data(), int(body.size()));
    g_PendingDialogId = -1;
}

// --- Results ----------------------------------------------------------------------------------------------

int Dialog_GetStringResult(HTTP_REQ_CONTEXT* context, void*, int* mapId) { return TextResult(context, mapId); }

// Questions reuse the text result: the body "1" or "0" gives result "1" or "0" and value 1 or 0.
int Dialog_QuestionResult(HTTP_REQ_CONTEXT* context, void*, int* mapId) { return TextResult(context, mapId); }

// A message has no answer text, so only its id and status go into the map.
int Dialog_MessageResult(HTTP_REQ_CONTEXT* context, void*, int* mapId)
{
    const DsMapEntry entries[] = {
        {"id", double(context->m_id), nullptr},
        {"status", double(context->m_httpStatus), nullptr},
    };
    return Finish(context, mapId, DsMap_CreateFromEntryArray(2, entries));
}

int Dialog_LoginResult(HTTP_REQ_CONTEXT* context, void*, int* mapId)
{
    std::string body = BodyText(context);
    // For the body "ann\0pw\0" the first NUL is at 3, giving user "ann"; the rest, "pw\0", cut at
    // its NUL gives password "pw". With no NUL at all, the whole body becomes the user name and
    // the password stays empty.
    size_t nul = body.find('\0');
    std::string user = body.substr(0, nul);
    std::string password;
    if (nul != std::string::npos) {
        password = body.substr(nul + 1);
        password = password.substr(0, password.find('\0'));
    }
    const DsMapEntry entries[] = {
        {"id", double(context->m_id), nullptr},
        {"username", 0.0, user.c_str()},
        {"password", 0.0, password.c_str()},
        {"status", double(context->m_httpStatus), nullptr},
    };
    return Finish(context, mapId, DsMap_CreateFromEntryArray(4, entries));
}

// --- Blocking waits ---------------------------------------------------------------------------------------

int ShowGetStringModal(const char* caption, const char* prompt, const char* defaultText, char** result)
{
    *result = String_Duplicate(defaultText ? defaultText : "");
    // The panel may be answered while it is being shown.
    g_waitingResult = result;
    // Mac_DialogSleep runs until the panel hides, and the answer reaches *result through
    // Dialog_AnswerText meanwhile.
    Mac_ShowMessagePanel(caption, prompt, defaultText);
    while (Mac_IsMessagePanelVisible()) Mac_DialogSleep();
    // Cleared so that a later answer cannot write through the pointer after this call has
    // returned.
    g_waitingResult = nullptr;
    // Always 1, whether or not an answer came; without one, *result keeps the copy of the default.
    return 1;
}

bool ShowQuestionModal(const char*, const char* question)
{
    // The caption is unused. The result is g_lastQuestionAnswer as it stands when the panel hides,
    // as last set by Dialog_AnswerQuestion.
    Mac_ShowQuestionPanel(question);
    while (Mac_IsQuestionPanelVisible()) Mac_DialogSleep();
    return g_lastQuestionAnswer;
}

bool Dialog_LastQuestionAnswer() { return g_lastQuestionAnswer; }

double Dialog_TextToNumber(const char* text)
{
    if (!text) return 0.0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    // A number needs digits before or after the point. ".5" and "5." count, while "." or "-" alone
    // give 0.
    bool whole = p > digits;
    bool fraction = false;
    if (*p == '.') {
        const char* f = ++p;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
        fraction = p > f;
    }
    if (!whole && !fraction) return 0.0;
    // The exponent is taken only when a digit follows the e and its optional sign, so "3e+" stops
    // before the e and gives 3.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isdigit(static_cast<unsigned char>(*e))) {
            p = e;
            while (isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    // Only the number's own characters reach strtod (no hexadecimal, no
    // "inf" or "nan" words).
    std::string number(start, size_t(p - start));
    return strtod(number.c_str(), nullptr);
}

void Dialog_Reset()
{
    // Dialogs are unlinked, not deleted. Clearing each link lets a later destructor's Unlist find
    // nothing to do.
    while (DIALOG_REQ_CONTEXT* dialog = g_pPendingDialogs) {
        g_pPendingDialogs = dialog->m_pNextDialog;
        dialog->m_pNextDialog = nullptr;
    }
    g_PendingDialogId = -1;
    g_waitingResult = nullptr;
    g_lastQuestionAnswer = false;
}
