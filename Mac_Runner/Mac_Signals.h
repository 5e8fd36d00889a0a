#pragma once
// The process's quit signals: SIGTERM (a service manager, `timeout`, `kill`)
// and SIGINT (Ctrl-C in the terminal) ask the application to end, whatever
// it is doing at the time.
//
// The handler only notes the request.  The event loop and every modal wait
// of the application (the drawn panels, the message window, the blocking
// dialog waits) take it the next time they look at the window system's
// events, as the window system's quit event, so that a quit ends the game
// as closing the window does (Room End, Game End and the saves they make).
//
// The window system's message box (errors, show_message, questions, the
// asynchronous message dialog) holds the main thread until it is answered,
// and the window system draws it in a helper process of its own.  A quit
// that arrives while such a box is up ends that helper, so the box closes
// unanswered and the wait behind it returns; once a quit has arrived no
// further box is shown.  A second signal that arrives before the first one
// was taken ends the process at once, as if it had no handler.

// Installs the handlers of SIGTERM and SIGINT (before the window system is
// started, which then leaves them alone).  Once per application; the
// previous handlers come back with Mac_QuitSignals_Uninstall.
void Mac_QuitSignals_Install();
void Mac_QuitSignals_Uninstall();
bool Mac_QuitSignals_Installed();

// A quit signal arrived that has not been taken yet: true once for it (the
// caller turns it into the quit request).
bool Mac_QuitSignals_Take();
// A quit signal arrived since the handlers were installed (stays set).
bool Mac_QuitSignals_Requested();

// Brackets the window system's message box on the main thread: a quit
// during it closes the box.
void Mac_QuitSignals_BoxBegin();
void Mac_QuitSignals_BoxEnd();
