#include "Files/TimeLine/TimeLine_Names.h"

// Stand-in until timelines land.
const char* TimeLine_GetName(int) { return "<undefined>"; }
