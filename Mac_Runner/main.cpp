// Entry point of the Corvane application.

#include <cstdio>

#include "Platform/MemoryManager.h"

int main(int /*argc*/, char** /*argv*/)
{
    MemoryManager_CreateMutex();
    printf("Corvane runner\n");
    return 0;
}
