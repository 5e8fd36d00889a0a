// Entry point of the Corvane application: stores the arguments and the
// bundle's version and identifier, then runs the runner.
//
// The compiled game hands itself over here, before the runner starts:
//     Code_Link_SetProvider(LinkDescriptor_Fill);
// Until the game exists the runner runs the game data in assets/ beside the
// executable (made at build time from tools/sample/game.txt), which has no
// code of its own.

#include "Files/Runner/Runner_Main.h"
#include "Mac_Runner/Mac_Paths.h"
#include "Platform/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    Runner_StoreArguments(argc, argv, Mac_GetBundleShortVersion(), Mac_GetBundleIdentifier());
    int status = Runner_Run();
    Runner_FreeProcess();
    return status;
}
