// Entry point of the Corvane application: stores the arguments and the
// bundle's version and identifier, then runs the application (the window,
// the engine-state machine and its event loop).
//
// The compiled game (game/) hands itself over here, before the runner
// starts, and the runner reads its data from assets/game.ios beside the
// executable.  A build without the game runs the code-free sample game made
// from tools/sample/game.txt instead.

#include <cstdio>
#include <cstdlib>

#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_FrameLog.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Platform/MemoryManager.h"
#ifdef CORVANE_LINKS_GAME
#include "game/support/Game_Link.h"
#endif

int main(int argc, char** argv)
{
    // A user asking how to run the game gets the answer, not the game.
    if (Runner_AsksForHelp(argc, argv)) {
        fputs(Runner_UsageText(), stdout);
        return 0;
    }
    MemoryManager_CreateMutex();
    // The memory log (the runner's room changes among its events), for
    // whoever runs the game and wants to follow it from outside.
    if (const char* log = std::getenv("CORVANE_MEMORY_LOG")) MemoryManager::OpenLog(log);
    // The frame log (each frame shown, its step and its picture in blocks),
    // for the same: nothing is read back from the window without it.
    if (const char* log = std::getenv("CORVANE_FRAME_LOG")) {
        const char* block = std::getenv("CORVANE_FRAME_LOG_BLOCK");
        FrameLog_Open(log, block ? std::atoi(block) : 0, std::getenv("CORVANE_FRAME_LOG_ROOMS"));
    }
#ifdef CORVANE_LINKS_GAME
    Code_Link_SetProvider(LinkDescriptor_Fill);
#endif
    Runner_StoreArguments(argc, argv, Mac_GetBundleShortVersion(), Mac_GetBundleIdentifier());
    int status = Mac_ApplicationMain();
    Runner_FreeProcess();
    FrameLog_Close();
    MemoryManager::CloseLog();
    return status;
}
