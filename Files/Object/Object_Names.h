#pragma once
// Names of object types and events, as error reports and the debugger show them.

const char* Object_GetName(int objectIndex);
const char* Event_GetDescription(int type, int number);
