#include "Files/Function/Function_Push.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

// One queued event; text is a private copy made by PushQueue_Add (or null) and is released with
// the node in PushQueue_Free.
struct PushEvent {
    PushEvent* next;
    bool flag;
    int32_t type;
    char* text;
};

// Head of the singly linked list, newest event first; read or written only while g_pushMutex is
// held.
PushEvent* g_pushHead = nullptr;
// Stays null until the first PushQueue_Prepare, which is how Count and Free tell that the list is
// still empty.
Mutex* g_pushMutex = nullptr;

// Ignores all of its arguments and answers 0 after the message.
void F_PushLocalNotification(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    gMainConsole->Output("Push notification functionality not supported on this platform\n");
    RValue_SetReal(result, 0.0);
}

// The first, next and cancel built-ins: the notification set is always empty.
void F_PushNone(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }

// The single routine bound to every win8_ name, so all of them behave the same.
void F_Win8(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    gMainConsole->Output("Windows8 functionality not supported\n");
    RValue_SetReal(result, 0.0);
}

}  // namespace

void InitPushFunctions()
{
    gMainConsole->Output("InitPushFunctions...");
    // The number after each routine is the argument count the name is registered with.
    Code_Function_Add("push_local_notification", F_PushLocalNotification, 4);
    Code_Function_Add("push_get_first_local_notification", F_PushNone, 1);
    Code_Function_Add("push_get_next_local_notification", F_PushNone, 1);
    Code_Function_Add("push_cancel_local_notification", F_PushNone, 1);
}

void InitWin8Functions()
{
    struct Registration {
        const char* name;
        int argc;
    };
    static const Registration kWin8[] = {
        {"win8_livetile_tile_notification", 4},
        {"win8_livetile_tile_clear", 0},
        {"win8_livetile_badge_notification", 1},
        {"win8_livetile_badge_clear", 0},
        {"win8_livetile_queue_enable", 1},
        {"win8_appbar_enable", 1},
        {"win8_appbar_add_element", 6},
        {"win8_appbar_remove_element", 1},
        {"win8_share_image", 3},
        {"win8_share_screenshot", 2},
        {"win8_share_file", 3},
        {"win8_share_url", 3},
        {"win8_share_text", 3},
        {"win8_settingscharm_add_entry", 2},
        {"win8_settingscharm_add_html_entry", 3},
        {"win8_settingscharm_add_xaml_entry", 4},
        {"win8_settingscharm_set_xaml_property", 4},
        {"win8_settingscharm_get_xaml_property", 3},
        {"win8_settingscharm_remove_entry", 1},
        {"win8_search_enable", 1},
        {"win8_search_disable", 0},
        {"win8_search_add_suggestions", 1},
        {"win8_device_touchscreen_available", 0},
        {"win8_secondarytile_pin", 8},
        {"win8_secondarytile_delete", 1},
        {"win8_secondarytile_badge_notification", 2},
        {"win8_livetile_notification_begin", 1},
        {"win8_livetile_notification_secondary_begin", 2},
        {"win8_livetile_notification_expiry", 1},
        {"win8_livetile_notification_tag", 1},
        {"win8_livetile_notification_text_add", 1},
        {"win8_livetile_notification_image_add", 1},
        {"win8_livetile_notification_end", 0},
    };
    for (const Registration& r : kWin8) Code_Function_Add(r.name, F_Win8, r.argc);
}

void ProcessPushNotifications() {}

void PushQueue_Prepare()
{
    // Repeat calls keep the first mutex, so every caller ends up locking the same object.
    if (!g_pushMutex) g_pushMutex = new Mutex("PushQMutex");
}

void PushQueue_Add(bool flag, int32_t type, const char* text)
{
    // The node is allocated and filled before the lock is taken, so only the two linking steps run
    // inside the critical section.
    PushEvent* node = static_cast<PushEvent*>(MEM_ALLOC(sizeof(PushEvent), true));
    node->flag = flag;
    node->type = type;
    node->text = text ? String_Duplicate(text) : nullptr;
    gMainConsole->Output("Queue PushEvent: type=%d\n", type);
    // Must run before the MutexLock below, since the lock dereferences g_pushMutex.
    PushQueue_Prepare();
    MutexLock lock(*g_pushMutex);
    // Pushing at the head takes constant time and keeps the list in newest-first order.
    node->next = g_pushHead;
    g_pushHead = node;
}

int32_t PushQueue_Count()
{
    // A null mutex means PushQueue_Add never ran, so the count is 0.
    if (!g_pushMutex) return 0;
    MutexLock lock(*g_pushMutex);
    int32_t n = 0;
    for (const PushEvent* e = g_pushHead; e; e = e->next) ++n;
    return n;
}

// The mutex is kept after the list is emptied, so events can be queued again later.
void PushQueue_Free()
{
    if (!g_pushMutex) return;
    {
        MutexLock lock(*g_pushMutex);
        // Each node is unlinked before it is freed, so the head never points at released memory.
        while (PushEvent* e = g_pushHead) {
            g_pushHead = e->next;
            MEM_FREE(e->text);
            MEM_FREE(e);
        }
    }
}
