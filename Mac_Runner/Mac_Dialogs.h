#pragma once
// The application's message and error windows.

// Shows the message in the error window and logs it; returns when dismissed.
void Mac_ShowErrorBox(const char* message);
