// The INI built-ins: one current document (Ini_Open, Ini_OpenFromString),
// read and written through IniFile.

#include <cstdio>
#include <cstdlib>

#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"

namespace {
// The current document, or null after the message.
IniFile* Current(const char* message)
{
    // Returns the open document, or reports the message through Error_Report and returns null when
    // none is open; every caller must test the result before using it.
    IniFile* ini = Ini_Current();
    if (!ini) Error_Report(message, false);
    return ini;
}

// ForReading and ForChanging differ only in the message reported when no document is open.
IniFile* ForReading() { return Current("Trying to read from undefined INI file"); }
IniFile* ForChanging() { return Current("Trying to change undefined INI file"); }
}  // namespace

void F_IniOpenFromString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    // A null text opens an empty document rather than being passed on.
    Ini_OpenFromString(text ? text : "");
}

void F_IniOpen(RValue*, CInstance*, CInstance*, int, RValue* args) { Ini_Open(Argument_GetString(args, 0)); }

void F_IniClose(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Ini_Close hands back allocated text, released with MEM_FREE once stored in the result; a
    // null text gives an empty string.
    char* text = Ini_Close();
    RValue_SetString(result, text ? text : "");
    MEM_FREE(text);
}

void F_IniReadString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    if (!ini) return;
    const char* section = Argument_GetString(args, 0);
    const char* key = Argument_GetString(args, 1);
    // A found key gives its stored text; otherwise argument 2 is turned into text by
    // String_FromValue, so a numeric default such as 5 comes back as its text.
    if (IniKey* k = ini->FindKey(section, key)) {
        RValue_SetString(result, k->value);
        return;
    }
    char* text = String_FromValue(&args[2]);
    RValue_SetString(result, text);
    MEM_FREE(text);
}

void F_IniReadReal(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    // Without a document the default (argument 2) is still returned, after the error report.
    if (!ini) {
        RValue_SetReal(result, Argument_GetReal(args, 2));
        return;
    }
    const char* section = Argument_GetString(args, 0);
    const char* key = Argument_GetString(args, 1);
    IniKey* k = ini->FindKey(section, key);
    // strtod reads only the leading number, so a stored "12abc" gives 12 and a value with no
    // leading number gives 0, not the default.
    RValue_SetReal(result, k ? strtod(k->value, nullptr) : Argument_GetReal(args, 2));
}

void F_IniWriteString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    if (!ini) return;
    const char* section = Argument_GetString(args, 0);
    const char* key = Argument_GetString(args, 1);
    ini->WriteString(section, key, Argument_GetString(args, 2));
}

void F_IniWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    if (!ini) return;
    const char* section = Argument_GetString(args, 0);
    const char* key = Argument_GetString(args, 1);
    // Room for the longest "%f" text of a double (309 digits and six
    // decimals), so a large value is never stored cut short.
    char text[512];
    // "%f" always writes six decimals, so 2.5 is stored as "2.500000".
    snprintf(text, sizeof text, "%f", Argument_GetReal(args, 2));
    ini->WriteString(section, key, text);
}

void F_IniKeyExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    // Without a document the result is left as the caller set it.
    if (!ini) return;
    const char* section = Argument_GetString(args, 0);
    const char* key = Argument_GetString(args, 1);
    RValue_SetReal(result, ini->FindKey(section, key) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForReading();
    if (!ini) return;
    RValue_SetReal(result, ini->FindSection(Argument_GetString(args, 0)) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForChanging();
    if (!ini) return;
    const char* section = Argument_GetString(args, 0);
    ini->DeleteKey(section, Argument_GetString(args, 1));
}

void F_IniSectionDelete(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = ForChanging();
    // A missing document reports the change message and deletes nothing.
    if (ini) ini->DeleteSection(Argument_GetString(args, 0));
}
