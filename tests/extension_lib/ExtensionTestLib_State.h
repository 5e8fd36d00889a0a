// What the test extension library records of the calls made into it; the
// tests read it through tl_state() of the copy the runner opened.
#pragma once

#include <cstdint>

struct ExtensionTestLibState {
    int calls;               // every recording function counts one call
    int argc;                // arguments of the last call
    char symbol[64];         // the last function called
    char kinds[16];          // per argument: 'd' a real, 't' a text, 'n' a null text
    double reals[16];
    char texts[16][64];
    int initCalls;           // tl_init, tl_init_one
    int finalCalls;          // tl_final
    int registerCalls;       // a RegisterCallbacks function
    void* callbacks[4];      // what it received, in order
};
