#include "Files/Javascript/JS_Main.h"

// Stand-in until the script object model lands: Corvane never switches it on.
void JS_InitBuiltinObjects() {}
void JS_BuildAssetNameObject() {}
