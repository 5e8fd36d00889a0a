// Dialog requests: the queue of asynchronous dialogs shown one at a time,
// the answers of the panels and the error window, the maps their events
// carry, and the blocking forms without a panel.  Message boxes are answered
// by the test; the panels are the application's (not launched: no view).

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Files/Debug/Debug_Dialog.h"
#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Mac_Runner/LoginView.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/MessageView.h"
#include "Mac_Runner/QuestionView.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

// One recorded call of the message box: its title, its text and its button labels in order.
struct Box {
    std::string title, text;
    std::vector<std::string> buttons;
};
std::vector<Box> g_boxes;
std::deque<int> g_answers;  // -2 (no box) once they run out

// Replaces the platform message box for the fixture's lifetime. It records every call, turning a
// null title or text into an empty string, and ignores the last two arguments. It answers with the
// oldest queued answer and removes it, so a test queues one answer per box it expects, in the
// order the boxes appear.
int FakeBox(const char* title, const char* text, const char* const* buttons, int count, int, int)
{
    Box box{title ? title : "", text ? text : "", {}};
    for (int i = 0; i < count; ++i) box.buttons.push_back(buttons[i]);
    g_boxes.push_back(box);
    if (g_answers.empty()) return -2;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

// A map entry as text, looked up through the test utilities, so every answer is checked as a
// string.
std::string Entry(int map, const char* key) { return RunnerTest::MapEntryText(map, key); }

// SetUp and TearDown both free every async request and data structure and reset the dialog queue.
// That way no pending dialog, request or map carries from one test into the next. The app delegate
// is this fixture's own member, so its panels are built fresh for each test.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Dialog_Reset();
        g_boxes.clear();
        g_answers.clear();
        Mac_SetMessageBoxFunction(FakeBox);
        g_AppDelegate = &app;
    }
    void TearDown() override
    {
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Dialog_Reset();
        Mac_SetMessageBoxFunction(nullptr);
        // Cleared because `app` is destroyed with the fixture.
        g_AppDelegate = nullptr;
    }
    // Walks the async request list by `m_pNext`. Returns null for an id that is not listed, for
    // example after Deliver has removed it.
    static HTTP_REQ_CONTEXT* Find(int id)
    {
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_id == id) return c;
        return nullptr;
    }
    // False both for a request still pending and for one no longer listed.
    static bool Complete(int id) { return Find(id) && Find(id)->m_state == ASYNC_STATE_COMPLETE; }
    // What the asynchronous pump does with a complete request: its result
    // (the event's subtype and map), then it goes.  The map's id.
    static int Deliver(int id)
    {
        // Returns -1 when the request is missing or unanswered; the expectation above reports the
        // failure and the test carries on.
        HTTP_REQ_CONTEXT* c = Find(id);
        EXPECT_TRUE(c && c->m_state == ASYNC_STATE_COMPLETE) << "request " << id << " is not answered";
        if (!c || c->m_state != ASYNC_STATE_COMPLETE) return -1;
        // Unlinked first, so the request is owned here and deleted below without staying on the
        // list.
        AsyncRequest_Unlink(c);
        int map = -1;
        // The result callback writes the id of the event's map into `map`; its return value is
        // expected to be 63.
        EXPECT_EQ(c->m_pResult(c, c->m_pUserData, &map), 63);
        if (c->m_pCleanup) c->m_pCleanup(c);
        delete c;
        return map;
    }
    // Text entries are shown on the app's message panel.
    MessageView& Panel() { return *app.messagePanel(); }

    // Collects console output; the error window test looks for its line in it.
    RunnerTest::ConsoleCapture console;
    Mac_RunnerAppDelegate app;
};

TEST_F(Dialogs, TextEntriesAreShownOneAtATimeOldestFirst)
{
    int first = Dialog_GetStringAsync("Game", "Name?", "Ann");
    int second = Dialog_GetStringAsync("Game", "Age?", "7");
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().label(), "Name?");
    EXPECT_EQ(Panel().message(), "Ann");
    EXPECT_EQ(g_PendingDialogId, first);

    // Answering the first entry hides the panel and completes only that request, and the pending
    // dialog id goes back to -1.
    Panel().mySetMessage("Bob");
    Panel().pressOk();
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_TRUE(Complete(first));
    EXPECT_FALSE(Complete(second));
    EXPECT_EQ(g_PendingDialogId, -1);
    EXPECT_EQ(Panel().label(), "Name?") << "the second waits for the first answer's event";

    // A text-entry answer carries exactly four entries. Here the value is 0 because "Bob" has no
    // leading number.
    int map = Deliver(first);
    EXPECT_EQ(Entry(map, "id"), std::to_string(first));
    EXPECT_EQ(Entry(map, "result"), "Bob");
    EXPECT_EQ(Entry(map, "value"), "0");
    EXPECT_EQ(Entry(map, "status"), "1");
    EXPECT_EQ(DsMap_Get(map)->Size(), 4);
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().label(), "Age?");
    EXPECT_EQ(Panel().message(), "7");
    EXPECT_EQ(g_PendingDialogId, second);

    // Digits and then letters: the number is the leading part.  Cancel
    // answers with the empty text and status 0.
    Panel().mySetMessage("12 monkeys");
    Panel().pressExit();
    map = Deliver(second);
    EXPECT_EQ(Entry(map, "result"), "");
    EXPECT_EQ(Entry(map, "value"), "0");
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_EQ(g_pPendingDialogs, nullptr);

    int third = Dialog_GetStringAsync("Game", "Count?", "");
    Panel().mySetMessage("12 monkeys");
    // Answered with OK this time, the same text gives value 12, its leading digits, as in the
    // number cases at the end.
    Panel().pressOk();
    map = Deliver(third);
    EXPECT_EQ(Entry(map, "value"), "12");
    EXPECT_EQ(Entry(map, "status"), "1");
}

TEST_F(Dialogs, QuestionsAreAnsweredInTheMessageBox)
{
    struct Case {
        int pressed;
        const char* result;
        const char* value;
    } cases[] = {{0, "1", "1"}, {1, "0", "0"}, {-1, "0", "0"}};  // closing the box answers no
    for (const Case& c : cases) {
        g_boxes.clear();
        g_answers = {c.pressed};
        int id = Dialog_QuestionAsync("Caption", "Really?");
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, "Really?");
        EXPECT_EQ(g_boxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_FALSE(Mac_IsQuestionPanelVisible());
        int map = Deliver(id);
        EXPECT_EQ(Entry(map, "result"), c.result);
        EXPECT_EQ(Entry(map, "value"), c.value);
        EXPECT_EQ(Entry(map, "status"), c.value);
        // The remembered answer is true only after Yes.
        EXPECT_EQ(Dialog_LastQuestionAnswer(), c.pressed == 0);
    }
    // The blocking form returns the answer itself.
    g_answers = {0};
    EXPECT_TRUE(ShowQuestionModal("Caption", "Sure?"));
    g_answers = {1};
    EXPECT_FALSE(ShowQuestionModal("Caption", "Sure?"));
    EXPECT_EQ(AsyncRequestList, nullptr) << "blocking questions make no request";
}

TEST_F(Dialogs, WithoutABoxAQuestionWaitsAndABlockingOneEndsAtOnce)
{
    // No answer is queued, so FakeBox returns -2; the question stays pending and keeps the dialog
    // slot, and the later text entry queues behind it.
    int id = Dialog_QuestionAsync("Caption", "Really?");
    EXPECT_FALSE(Complete(id));
    EXPECT_EQ(g_PendingDialogId, id);
    int later = Dialog_GetStringAsync("Caption", "Name?", "x");
    EXPECT_FALSE(Panel().isVisible()) << "the question is still the dialog on screen";
    EXPECT_FALSE(ShowQuestionModal("Caption", "Sure?")) << "the last answer, no wait";

    // Dropped with the queue: nothing stays listed.
    AsyncRequest_FreeAll();
    EXPECT_EQ(g_pPendingDialogs, nullptr);
    EXPECT_EQ(Find(later), nullptr);
}

TEST_F(Dialogs, LoginAnswersCarryBothTexts)
{
    int id = Dialog_LoginAsync("alice", "pw");
    LoginView& login = *app.loginPanel();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.username(), "alice");
    EXPECT_EQ(login.password(), "pw");
    login.setUsername("a");
    login.setPassword("b");
    login.pressOk();
    EXPECT_FALSE(login.isVisible());
    int map = Deliver(id);
    EXPECT_EQ(Entry(map, "id"), std::to_string(id));
    EXPECT_EQ(Entry(map, "username"), "a");
    EXPECT_EQ(Entry(map, "password"), "b");
    EXPECT_EQ(Entry(map, "status"), "1");

    id = Dialog_LoginAsync("alice", "pw");
    login.pressExit();
    map = Deliver(id);
    EXPECT_EQ(Entry(map, "username"), "");
    EXPECT_EQ(Entry(map, "password"), "");
    EXPECT_EQ(Entry(map, "status"), "0");
}

TEST_F(Dialogs, TheErrorWindowAnswersOnlyTheMessageItShows)
{
    g_answers = {0};
    // A message box has a single OK button, and its answer map holds only the id and the status.
    int message = Dialog_MessageAsync("Caption", "Hello");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].title, "Caption");
    EXPECT_EQ(g_boxes[0].text, "Hello");
    EXPECT_EQ(g_boxes[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(Complete(message)) << "the box is modal: answered when the call returns";
    int map = Deliver(message);
    EXPECT_EQ(Entry(map, "id"), std::to_string(message));
    EXPECT_EQ(Entry(map, "status"), "1");
    EXPECT_EQ(DsMap_Get(map)->Size(), 2);

    // A plain error box over an open text entry leaves the entry pending.
    int entry = Dialog_GetStringAsync("Caption", "Name?", "");
    // This answer is taken by the error box below; the text entry's request is not touched.
    g_answers = {0};
    Mac_ShowErrorBox("Something broke");
    EXPECT_FALSE(Complete(entry));
    EXPECT_EQ(g_PendingDialogId, entry);
    EXPECT_NE(console.Text().find("Moldra: Something broke\n"), std::string::npos);
    // Answering the entry afterwards lets it complete and be delivered, so nothing is left
    // pending.
    Panel().pressOk();
    Deliver(entry);

    // A message box closed without OK still answers, with status 0, so the
    // dialogs behind it get their turn.
    g_answers = {-1};
    // After this answer, neither a pending dialog nor an error window dialog remains (both ids
    // -1).
    message = Dialog_MessageAsync("Caption", "Closed");
    map = Deliver(message);
    EXPECT_EQ(Entry(map, "status"), "0");
    EXPECT_EQ(g_PendingDialogId, -1);
    EXPECT_EQ(Mac_ErrorWindowDialogId(), -1);
}

TEST_F(Dialogs, AMessageWithoutABoxWaitsAndTheTextGoesToStandardError)
{
    testing::internal::CaptureStderr();
    // With no answer queued the box gets -2, and the message text goes to standard error with a
    // line break added.
    int id = Dialog_MessageAsync("Caption", "Nobody sees this");
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "Nobody sees this\n");
    EXPECT_FALSE(Complete(id));
    EXPECT_EQ(g_PendingDialogId, id);
}

// With no view, the blocking entry returns 1 and a copy of the default. The copy comes from the
// memory manager, so the caller frees it with MEM_FREE.
TEST_F(Dialogs, BlockingEntryWithoutAViewKeepsTheDefault)
{
    char* answer = nullptr;
    EXPECT_EQ(ShowGetStringModal("Caption", "Name?", "Ann", &answer), 1);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "Ann");
    MEM_FREE(answer);
    EXPECT_EQ(AsyncRequestList, nullptr);
}

TEST_F(Dialogs, AnAnswerWithNothingPendingCompletesNothing)
{
    // A request built directly, still pending; answers given while no dialog is pending must leave
    // it unchanged.
    HTTP_REQ_CONTEXT* other = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    Dialog_AnswerText("x");
    Dialog_AnswerQuestion(true);
    Dialog_AnswerLogin(true, "a", "b");
    EXPECT_EQ(other->m_state, ASYNC_STATE_PENDING);
    // The question answer is still remembered even though no request took it.
    EXPECT_TRUE(Dialog_LastQuestionAnswer());
}

// Leading spaces and a sign are read. An exponent is taken only with digits after it: "2e" gives
// 2, "1.5e-1z" gives 0.15. Text that begins with neither a digit nor a point followed by digits
// gives 0, and so do "inf", "nan" and "0x10". A null text gives 0 as well.
TEST(DialogNumbers, TheLeadingNumberOfAText)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},       {"12abc", 12},   {"  -3.5x", -3.5}, {"1e3", 1000}, {"2e", 2},  {".5", 0.5},
        {"+7", 7},        {"abc", 0},      {"", 0},           {"-", 0},      {".", 0},   {"0x10", 0},
        {"inf", 0},       {"nan", 0},      {"1.5e-1z", 0.15},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Dialog_TextToNumber(c.text), c.value) << c.text;
    EXPECT_EQ(Dialog_TextToNumber(nullptr), 0);
}

}  // namespace
