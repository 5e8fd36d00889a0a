/*
 * Gives the modal-message hook an empty body, so callers can call it anywhere.
 */
#include "Files/Graphics/GR_Hooks.h"

void GR_BeforeModalMessage() {}
