// The background resource built-ins.
//
// Stand-in until backgrounds land: the background table offers only sizes
// (no names, flags, images or files), so the built-ins answer from the sizes,
// the creating forms make a background of the asked size (the file forms
// cannot load and answer -1 or 0), and saving, prefetching and flushing find
// no image.  The names, their order and argument counts, the messages and
// the missing-index answers are final.

#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Function/Function_GameArgs.h"
#include "Files/Function/Function_Resource.h"


using namespace BuiltinArgs;

BUILTIN(F_BackgroundExists)
{
    GameArgs<1> a(argc, argv);
    SetReal(result, Background_Exists(I(a, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_BackgroundName)
{
    GameArgs<1> a(argc, argv);
    const char* name = Background_Exists(I(a, 0)) ? Background_GetName(I(a, 0)) : nullptr;
    RValue_SetString(result, name ? name : "<undefined>");
}

BUILTIN(F_BackgroundGetWidth)
{
    GameArgs<1> a(argc, argv);
    const CBackground* b = Background_Get(I(a, 0));
    SetReal(result, b ? b->GetWidth() : -1);
}

BUILTIN(F_BackgroundGetHeight)
{
    GameArgs<1> a(argc, argv);
    const CBackground* b = Background_Get(I(a, 0));
    SetReal(result, b ? b->GetHeight() : -1);
}

// Transparent, smooth and preload: the stand-in records keep no flags.
BUILTIN(F_BackgroundGetFlag)
{
    GameArgs<1> a(argc, argv);
    SetReal(result, Background_Exists(I(a, 0)) ? 0.0 : -1.0);
}

BUILTIN(F_BackgroundNone)
{
}

// create_color, create_gradient: a background of the asked size.
BUILTIN(F_BackgroundCreateSized)
{
    GameArgs<2> a(argc, argv);
    SetReal(result, Background_StandIn_Add(I(a, 0), I(a, 1)));
}

// create_from_screen (x, y, w, h, ...).
BUILTIN(F_BackgroundCreateFromScreen)
{
    GameArgs<4> a(argc, argv);
    SetReal(result, Background_StandIn_Add(I(a, 2), I(a, 3)));
}

// create_from_surface (surface, x, y, w, h, ...).
BUILTIN(F_BackgroundCreateFromSurface)
{
    GameArgs<5> a(argc, argv);
    SetReal(result, Background_StandIn_Add(I(a, 3), I(a, 4)));
}

BUILTIN(F_BackgroundAdd)
{
    SetReal(result, -1.0);
}

namespace {

// A background that must exist for the call: false after the message.
bool Need(const RValue* a, const char* message)
{
    if (Background_Exists(I(a, 0))) return true;
    Error_Report(message, false);
    return false;
}

}  // namespace

BUILTIN(F_BackgroundReplace)
{
    GameArgs<1> a(argc, argv);
    Need(a, "Trying to replace non-existing background.");
    SetReal(result, 0.0);
}

BUILTIN(F_BackgroundDelete)
{
    GameArgs<1> a(argc, argv);
    Need(a, "Trying to delete non-existing background.");
    SetReal(result, 0.0);
}

BUILTIN(F_BackgroundDuplicate)
{
    GameArgs<1> a(argc, argv);
    if (!Need(a, "Trying to duplicate non-existing background.")) {
        SetReal(result, -1.0);
        return;
    }
    const CBackground* b = Background_Get(I(a, 0));
    SetReal(result, Background_StandIn_Add(b->GetWidth(), b->GetHeight()));
}

BUILTIN(F_BackgroundAssign)
{
    GameArgs<2> a(argc, argv);
    CBackground* destination = Background_Get(I(a, 0));
    const CBackground* source = Background_Get(I(a, 1));
    if (!destination || !source) {
        Error_Report("Error assigning a background.", false);
        return;
    }
    destination->m_width = source->m_width;
    destination->m_height = source->m_height;
}

BUILTIN(F_BackgroundSave)
{
    GameArgs<2> a(argc, argv);
    if (!Background_Exists(I(a, 0)) || !Argument_GetString(a, 1)) {
        Error_Report("Trying to save non-existing background bitmap.", false);
        return;
    }
    gMainConsole->Output("background_save() failed - no bitmap data available\n");
}

namespace {

const char* const kPrefetchMessages[] = {
    "background_prefetch_multi: parameter should be array of sprite indices\n",
    "background_prefetch_multi: array parameter invalid\n", "background_prefetch_multi: array entry %d has wrong type\n",
    "background_prefetch_multi: Background id %d not found\n"};
const char* const kFlushMessages[] = {
    "background_flush_multi: parameter should be array of sprite indices\n",
    "background_flush_multi: array parameter invalid\n", "background_flush_multi: array entry %d has wrong type\n",
    "background_flush_multi: Background id %d not found\n"};

void One(RValue* result, int32_t index, const char* notFound)
{
    SetReal(result, -1.0);
    if (!Background_Exists(index)) gMainConsole->Output(notFound, index);
    SetReal(result, 0.0);
}

void Multi(RValue* result, const RValue* value, const char* const* m)
{
    SetReal(result, -1.0);
    if (RValue_Kind(*value) != VALUE_ARRAY) {
        gMainConsole->Output("%s", m[0]);
        return;
    }
    if (!value->pRefArray || RValue_ArrayRowCount(value) != 1) {
        gMainConsole->Output("%s", m[1]);
        return;
    }
    const RefArrayRow& row = value->pRefArray->m_rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        if (RValue_Kind(row.items[i]) != VALUE_REAL) {
            gMainConsole->Output(m[2], i);
            continue;
        }
        int32_t index = int32_t(row.items[i].val);
        if (!Background_Exists(index)) gMainConsole->Output(m[3], index);
    }
    SetReal(result, 0.0);
}

}  // namespace

BUILTIN(F_BackgroundPrefetch)
{
    GameArgs<1> a(argc, argv);
    One(result, I(a, 0), "background_prefetch: Background id %d not found\n");
}

BUILTIN(F_BackgroundFlush)
{
    GameArgs<1> a(argc, argv);
    One(result, I(a, 0), "background_flush: Background id %d not found\n");
}

BUILTIN(F_BackgroundPrefetchMulti)
{
    GameArgs<1> a(argc, argv);
    Multi(result, &a[0], kPrefetchMessages);
}

BUILTIN(F_BackgroundFlushMulti)
{
    GameArgs<1> a(argc, argv);
    Multi(result, &a[0], kFlushMessages);
}

BUILTIN(F_BackgroundUnsupported)
{
    gMainConsole->Output("unsupported function\n");
    SetReal(result, -1.0);
}

void Resource_RegisterBackgrounds()
{
    static const BuiltinRegistration kBackgrounds[] = {
        {"background_name", F_BackgroundName, 1},
        {"background_exists", F_BackgroundExists, 1},
        {"background_get_name", F_BackgroundName, 1},
        {"background_get_width", F_BackgroundGetWidth, 1},
        {"background_get_height", F_BackgroundGetHeight, 1},
        {"background_get_transparent", F_BackgroundGetFlag, 1},
        {"background_get_smooth", F_BackgroundGetFlag, 1},
        {"background_get_preload", F_BackgroundGetFlag, 1},
        {"background_set_alpha_from_background", F_BackgroundNone, 2},
        {"background_create_color", F_BackgroundCreateSized, 3},
        {"background_create_colour", F_BackgroundCreateSized, 3},
        {"background_replace", F_BackgroundReplace, 4},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
        {"background_create_gradient", F_BackgroundCreateSized, 5},
        {"background_add", F_BackgroundAdd, 3},
        {"background_add_background", F_BackgroundUnsupported, 1},
        {"background_create_color", F_BackgroundCreateSized, 4},
        {"background_create_colour", F_BackgroundCreateSized, 4},
        {"background_replace", F_BackgroundReplace, 5},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 7},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 8},
        {"background_create_gradient", F_BackgroundCreateSized, 6},
        {"background_add", F_BackgroundAdd, 4},
        {"background_add_alpha", F_BackgroundAdd, 2},
        {"background_replace_alpha", F_BackgroundReplace, 3},
        {"background_delete", F_BackgroundDelete, 1},
        {"background_duplicate", F_BackgroundDuplicate, 1},
        {"background_assign", F_BackgroundAssign, 2},
        {"background_save", F_BackgroundSave, 2},
        {"background_prefetch", F_BackgroundPrefetch, 1},
        {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1},
        {"background_flush", F_BackgroundFlush, 1},
        {"background_flush_multi", F_BackgroundFlushMulti, 1},
    };
    Builtin_RegisterAll(kBackgrounds);
}
