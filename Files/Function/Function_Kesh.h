#pragma once
// The platform-service registrars: their constants and built-in variables.

#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_List.h"

// Registers the platform-service constants (reals) with Code_Constant_AddReal;
// the last step of Code_Constant_Init.
void Kesh_Functions_Constants();
// Registers the read-only variables os_type, os_device, os_version,
// os_browser, browser_width and browser_height; the last step of the global
// built-in variable registration.
void Kesh_Functions_Variables();

VARIABLE_BUILTIN_PLATFORM_LIST(VARIABLE_BUILTIN_DECLARE_RW, VARIABLE_BUILTIN_DECLARE_RO)

// Once per step: the pause event requested by the window, the platform tick
// and the achievement cache.  Stand-in until the platform services land:
// there is nothing to do yet.
void Kesh_Functions_Tick();

// The window lost (true) or regained (false) the keyboard: a pause event is
// requested for the next step (os_is_paused).  Stand-in until the platform
// services land: the latest request is only kept.
void PauseEvent_Notify(bool paused);
bool PauseEvent_StandIn_Requested();
