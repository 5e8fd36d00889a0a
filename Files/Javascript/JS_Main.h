#pragma once
// The script object model as the game data loader sees it.

// Builds the built-in object graph (script object mode, header read).
void JS_InitBuiltinObjects();
// Builds the object that maps every resource name to its index (after the
// chunk walk in script object mode).
void JS_BuildAssetNameObject();
