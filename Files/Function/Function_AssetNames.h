#pragma once
// The script object model's "resource" object: every resource name mapped to
// its index, read from the loaded resource tables.

// Builds the object that maps every resource name to its index, stored on
// the global object as "resource" (after the chunk walk in object mode).
void JS_BuildAssetNameObject();
