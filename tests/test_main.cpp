// GoogleTest entry of every test executable.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/MemoryManager.h"
#include "support/NetGuard.h"

namespace {

// A refusal of the network guard fails the test that made it (or, outside
// any test, the run).
void FailOnRefusal(const std::string& message)
{
    fprintf(stderr, "%s\n", message.c_str());
    ADD_FAILURE() << message;
}

// Before each test: the loopback broadcast and the guard's send filter, also
// where an earlier test in this process changed them.
class NetGuardPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { NetGuard_Reset(); }
};

// After the last test: the window system shut down, as the program's own
// end would.  The fixtures keep SDL's video and its GL library for the whole
// process (a GL driver unloaded between tests loses the names of what it
// still holds); here the library's last reference goes, so the driver
// terminates its display and joins its rasteriser and shader threads, and
// the leak check at exit stops a process that runs only this thread.  Every
// shared object stays mapped (made undeletable first): what a driver keeps
// for the process's life is still reachable from its globals, and what it
// leaked is still named by its module.
void ShutDownWindowSystem()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && info->dlpi_name[0] != '\0')
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
        SDL_GL_UnloadLibrary();
    }
    SDL_Quit();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// g++ 12's libasan misreads glibc's dynamic-TLS blocks that land at page
// offset 16, and LeakSanitizer's tracer then faults scanning a range near
// address 0; without the interception of __tls_get_addr it scans no
// dynamic-TLS ranges and finds leaks as before (see test-asan in the
// Makefile).  ASAN_OPTIONS, read after this, can still set it back.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    NetGuard_SetReport(FailOnRefusal);
    NetGuard_Reset();
    // Windows open on the offscreen driver: no test needs a display server.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Sound start-up opens the output device: on the dummy driver unless a
    // test names another.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NetGuardPerTest);
    // Death tests fork; "threadsafe" re-executes the binary so that the child
    // starts from a clean runner state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int status = RUN_ALL_TESTS();
    ShutDownWindowSystem();
    return status;
}
