#pragma once
// The input layer started as the runner starts it (IO_Init), without a
// gamepad library and without recording or playback, and shut down after
// the test; the view's key and mouse handlers feed the pending input.

#include <gtest/gtest.h>

#include <cstring>

#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Runner_Globals.h"
#include "Mac_Runner/QKGLView.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gamepad_SetLibrary(nullptr);
        g_RecordInput = g_PlaybackInput = false;
        Runner_SetText(&g_InputFileName, nullptr);
        memset(&PendingInput, 0, sizeof PendingInput);
        IO_KeyState = IOKeyState{};
        IO_MouseState = IOMouseState{};
        IO_Init();
    }
    void TearDown() override
    {
        IO_Shutdown();
        Gamepad_DestroyAll();
        Gamepad_UseDefaultLibrary();
        g_RecordInput = g_PlaybackInput = false;
        Runner_SetText(&g_InputFileName, nullptr);
    }

    // The next step's input update.
    static void Step() { IO_Update(); }
    // Keys and buttons as the game view delivers them.
    static void Press(int key) { QKGLView::pressKey(key); }
    static void Release(int key) { QKGLView::releaseKey(key); }
    static void Type(int key, uint16_t character)
    {
        Press(key);
        QKGLView::appendToIOString(character);
    }
    static void Mouse(int bit, bool down)
    {
        PendingInput.buttons = down ? (PendingInput.buttons | bit) : (PendingInput.buttons & ~bit);
    }
};
