/*
 * Defines the one hook table the Debugger_ wrappers read; zero-initialised, so every question
 * answers false until start-up fills it.
 */
#include "Files/State/Debug_Hooks.h"

DebugHooks g_DebugHooks = {};
