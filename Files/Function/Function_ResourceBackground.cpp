// The background resource built-ins over the background table.

#include <cstdint>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Platform/TBitmap.h"


using namespace BuiltinArgs;

namespace {


// A new slot (made before the capture) takes the captured image.
void FillFromCapture(int32_t index, TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    // The slot is looked up again by its index after the capture; when either the slot or the
    // captured bitmap is missing, nothing is filled and the slot stays as Background_CreateEmpty
    // left it.
    CBackground* b = Background_Get(index);
    if (b && bitmap) b->CreateFromBitmap(bitmap, transparent, smooth, preload, keepAlpha);
    // The captured bitmap belongs to this helper and is deleted on every path, whether or not it
    // was copied into the background.
    delete bitmap;
}

}  // namespace

BUILTIN(F_BackgroundExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Background_Exists(I(a, 0)));
}

BUILTIN(F_BackgroundName)
{
    GameArgs<1> a(argc, argv);
    RValue_SetString(result, Background_GetName(I(a, 0)));
}

// Each generated query reads one index and answers -1 for a missing background, so the three flag
// queries answer 1, 0 or -1 rather than a plain boolean.
#define BACKGROUND_QUERY(Name, expr)                   \
    BUILTIN(Name)                                      \
    {                                                  \
        GameArgs<1> a(argc, argv);                     \
        const CBackground* b = Background_Get(I(a, 0)); \
        SetReal(result, b ? double(expr) : -1.0);      \
    }

BACKGROUND_QUERY(F_BackgroundGetWidth, b->GetWidth())
BACKGROUND_QUERY(F_BackgroundGetHeight, b->GetHeight())
BACKGROUND_QUERY(F_BackgroundGetTransparent, b->GetTransparent() ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetSmooth, b->GetSmooth() ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetPreload, b->GetPreload() ? 1 : 0)

BUILTIN(F_BackgroundSetAlphaFromBackground)
{
    GameArgs<2> a(argc, argv);
    CBackground* b = Background_Get(I(a, 0));
    const CBackground* source = Background_Get(I(a, 1));
    // Both backgrounds must exist; otherwise the call does nothing and reports nothing.
    if (b && source) b->SetAlphaFrom(source);
}

// background_create_color / _colour (w, h, colour[, preload]).
BUILTIN(F_BackgroundCreateColour)
{
    GameArgs<4> a(argc, argv);
    // The slot is made before the size and colour are used, so its index is returned even when
    // Background_Get finds nothing to fill.
    int32_t index = Background_CreateEmpty();
    // With three arguments the background is preloaded; a fourth argument, when given, decides
    // instead.
    bool preload = argc >= 4 ? B(a, 3) : true;
    if (CBackground* b = Background_Get(index)) b->CreateColour(I(a, 0), I(a, 1), uint32_t(I(a, 2)), preload);
    SetReal(result, index);
}

// background_create_gradient (w, h, colour1, colour2, kind[, preload]).
BUILTIN(F_BackgroundCreateGradient)
{
    GameArgs<6> a(argc, argv);
    int32_t index = Background_CreateEmpty();
    // Preload defaults to true unless a sixth argument is passed.
    bool preload = argc >= 6 ? B(a, 5) : true;
    if (CBackground* b = Background_Get(index))
        b->CreateGradient(I(a, 0), I(a, 1), uint32_t(I(a, 2)), uint32_t(I(a, 3)), I(a, 4), preload);
    SetReal(result, index);
}

// background_create_from_screen (x, y, w, h, remove back, smooth[, preload]).
BUILTIN(F_BackgroundCreateFromScreen)
{
    GameArgs<7> a(argc, argv);
    int32_t index = Background_CreateEmpty();
    // The region is captured first; FillFromCapture then takes over the bitmap and deletes it.
    TBitmap* bitmap = GR_Screen_CaptureToBitmap(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
    // With seven arguments the seventh sets preload and no alpha is kept; with six, preload is
    // false and alpha is kept only when the remove-back argument is 0 or less, so (0, 0, 64, 64,
    // 0, 1) keeps the captured alpha.
    if (argc >= 7)
        FillFromCapture(index, bitmap, Positive(a, 4), Positive(a, 5), Positive(a, 6), false);
    else
        FillFromCapture(index, bitmap, Positive(a, 4), Positive(a, 5), false, I(a, 4) <= 0);
    SetReal(result, index);
}

// background_create_from_surface (surface, x, y, w, h, remove back, smooth[, preload]).
BUILTIN(F_BackgroundCreateFromSurface)
{
    GameArgs<8> a(argc, argv);
    int32_t index = Background_CreateEmpty();
    TBitmap* bitmap = GR_Surface_CaptureToBitmap(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4));
    bool removeBack = B(a, 5), smooth = B(a, 6);
    // With eight arguments the eighth sets preload and alpha is dropped; with seven, preload is
    // true and alpha is kept exactly when remove back is false, which differs from the screen
    // form's defaults.
    if (argc >= 8)
        FillFromCapture(index, bitmap, removeBack, smooth, B(a, 7), false);
    else
        FillFromCapture(index, bitmap, removeBack, smooth, true, !removeBack);
    SetReal(result, index);
}

// background_add (file, remove back, smooth[, preload]).
BUILTIN(F_BackgroundAdd)
{
    GameArgs<4> a(argc, argv);
    // A missing fourth argument preloads the new background.
    bool preload = argc >= 4 ? B(a, 3) : true;
    SetReal(result, Background_Add(S(a, 0), B(a, 1), B(a, 2), preload));
}

BUILTIN(F_BackgroundAddAlpha)
{
    GameArgs<2> a(argc, argv);
    SetReal(result, Background_AddAlpha(S(a, 0), B(a, 1)));
}

namespace {

// A background that must exist for the call: false after the message.
bool Need(int32_t index, const char* message)
{
    if (Background_Exists(index)) return true;
    Error_Report(message, false);
    return false;
}

}  // namespace

// background_replace (background, file, remove back, smooth[, preload]).
BUILTIN(F_BackgroundReplace)
{
    GameArgs<5> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing background is reported without stopping the game and answers 0; only an existing
    // one reaches Background_Replace, whose success becomes the boolean result.
    if (!Need(index, "Trying to replace non-existing background.")) {
        SetReal(result, 0.0);
        return;
    }
    bool preload = argc >= 5 ? B(a, 4) : true;
    SetBool(result, Background_Replace(index, S(a, 1), B(a, 2), B(a, 3), preload));
}

BUILTIN(F_BackgroundReplaceAlpha)
{
    GameArgs<3> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Need(index, "Trying to replace non-existing background.")) {
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Background_ReplaceAlpha(index, S(a, 1), B(a, 2)));
}

BUILTIN(F_BackgroundDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Need(index, "Trying to delete non-existing background.")) {
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Background_Delete(index));
}

BUILTIN(F_BackgroundDuplicate)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Need(index, "Trying to duplicate non-existing background.")) {
        // A missing source answers -1 here, while replace and delete answer 0 for a missing
        // background.
        SetReal(result, -1.0);
        return;
    }
    SetReal(result, Background_Duplicate(index));
}

BUILTIN(F_BackgroundAssign)
{
    GameArgs<2> a(argc, argv);
    // A failed assignment is only reported; the result is left as the caller set it.
    if (!Background_Assign(I(a, 0), I(a, 1))) Error_Report("Error assigning a background.", false);
}

BUILTIN(F_BackgroundSave)
{
    GameArgs<2> a(argc, argv);
    const CBackground* b = Background_Get(I(a, 0));
    const char* file = S(a, 1);
    // A missing background or a file argument that gives no string is reported as an error; a
    // background without bitmap data, or a PNG write that fails, only prints a console line.
    if (!b || !file) {
        Error_Report("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = b->GetBitmap();
    if (!bitmap || !Resource_WritePNG(*bitmap, file))
        gMainConsole->Output("background_save() failed - no bitmap data available\n");
}

namespace {

// Each list holds four messages: Resource_ForEachArrayEntry uses the first three, and
// EachBackground takes the fourth from the same array, passed again as its context.
const char* const kPrefetchMessages[] = {
    "background_prefetch_multi: parameter should be array of sprite indices\n",
    "background_prefetch_multi: array parameter invalid\n", "background_prefetch_multi: array entry %d has wrong type\n",
    "background_prefetch_multi: Background id %d not found\n"};
const char* const kFlushMessages[] = {
    "background_flush_multi: parameter should be array of sprite indices\n",
    "background_flush_multi: array parameter invalid\n", "background_flush_multi: array entry %d has wrong type\n",
    "background_flush_multi: Background id %d not found\n"};

// One background prefetched (its texture handle asked for) or flushed.
void Textures(int32_t index, bool flush, const char* notFound)
{
    const CBackground* b = Background_Get(index);
    if (!b) {
        gMainConsole->Output(notFound, index);
        return;
    }
    // Asking for the handle is the whole prefetch; only a flush hands the handle on to be dropped.
    intptr_t handle = b->GetTexture();
    if (flush) Resource_FlushTextureHandle(handle);
}

bool EachBackground(int32_t index, const void* context, bool flush)
{
    // Always true, so a missing background prints its message but never stops the walk over the
    // array.
    Textures(index, flush, static_cast<const char* const*>(context)[3]);
    return true;
}

}  // namespace

BUILTIN(F_BackgroundPrefetch)
{
    GameArgs<1> a(argc, argv);
    // The result is -1 while the work runs and 0 afterwards, so even a missing background ends
    // with 0.
    SetReal(result, -1.0);
    Textures(I(a, 0), false, "background_prefetch: Background id %d not found\n");
    SetReal(result, 0.0);
}

BUILTIN(F_BackgroundFlush)
{
    GameArgs<1> a(argc, argv);
    SetReal(result, -1.0);
    Textures(I(a, 0), true, "background_flush: Background id %d not found\n");
    SetReal(result, 0.0);
}

BUILTIN(F_BackgroundPrefetchMulti)
{
    GameArgs<1> a(argc, argv);
    // The message array is also the context, which is how EachBackground finds its not-found
    // message.
    Resource_ForEachArrayEntry(result, &a[0], kPrefetchMessages, EachBackground, kPrefetchMessages, false);
}

BUILTIN(F_BackgroundFlushMulti)
{
    GameArgs<1> a(argc, argv);
    Resource_ForEachArrayEntry(result, &a[0], kFlushMessages, EachBackground, kFlushMessages, true);
}

BUILTIN(F_BackgroundUnsupported)
{
    gMainConsole->Output("unsupported function\n");
    // Prints a console line and answers -1; background_add_background is registered to this
    // routine.
    SetReal(result, -1.0);
}

void Resource_RegisterBackgrounds()
{
    // Several names appear twice with different counts (create_color 3 and 4, replace 4 and 5,
    // create_from_screen 6 and 7, and so on); each pair shares one routine that tells the forms
    // apart by argc, and background_name and background_get_name share F_BackgroundName.
    static const BuiltinRegistration kBackgrounds[] = {
        {"background_name", F_BackgroundName, 1},
        {"background_exists", F_BackgroundExists, 1},
        {"background_get_name", F_BackgroundName, 1},
        {"background_get_width", F_BackgroundGetWidth, 1},
        {"background_get_height", F_BackgroundGetHeight, 1},
        {"background_get_transparent", F_BackgroundGetTransparent, 1},
        {"background_get_smooth", F_BackgroundGetSmooth, 1},
        {"background_get_preload", F_BackgroundGetPreload, 1},
        {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
        {"background_create_color", F_BackgroundCreateColour, 3},
        {"background_create_colour", F_BackgroundCreateColour, 3},
        {"background_replace", F_BackgroundReplace, 4},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
        {"background_create_gradient", F_BackgroundCreateGradient, 5},
        {"background_add", F_BackgroundAdd, 3},
        {"background_add_background", F_BackgroundUnsupported, 1},
        {"background_create_color", F_BackgroundCreateColour, 4},
        {"background_create_colour", F_BackgroundCreateColour, 4},
        {"background_replace", F_BackgroundReplace, 5},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 7},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 8},
        {"background_create_gradient", F_BackgroundCreateGradient, 6},
        {"background_add", F_BackgroundAdd, 4},
        {"background_add_alpha", F_BackgroundAddAlpha, 2},
        {"background_replace_alpha", F_BackgroundReplaceAlpha, 3},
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
