// Secure map files: ds_map_secure_save, ds_map_secure_load and their buffer
// forms.
//
// Stand-in until secure map files land: the savers write nothing (result 0,
// and -1 for the buffer form: nothing was written), the loaders find nothing
// (result -1).

#include "Files/Support/DS_Functions.h"

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0.0); }

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }

void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }

void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1.0); }
