#include "Files/Object/Object_Names.h"

// Stand-ins until object types and events land.
const char* Object_GetName(int) { return "<undefined>"; }
const char* Event_GetDescription(int, int) { return "<unknown event>"; }
