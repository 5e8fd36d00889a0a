#include "Mac_Runner/Mac_Dialogs.h"

#include <cstdio>

// Until the application window exists the error window is standard error.
void Mac_ShowErrorBox(const char* message)
{
    fprintf(stderr, "%s\n", message ? message : "");
    fflush(stderr);
}
