// Sprite, background and font built-ins, and the registrar of the whole
// resource group.
//
// Every routine reads its arguments through GameArgs: a call that passes
// fewer arguments than a form reads gives 0 (false) for the missing ones.

#include "Files/Function/Function_Resource.h"

#include <cstdint>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Sprite/Sprite_Main.h"


// Returns false when the bitmap is invalid or has no pixels. With a null file it still converts
// the pixels and returns true, but writes nothing.
bool Resource_WritePNG(const CBitmap32& bitmap, const char* file)
{
    if (!bitmap.IsValid() || !bitmap.GetPixels()) return false;
    const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
    // The size is computed in size_t, so a large width times height cannot overflow 32-bit
    // arithmetic.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    const uint32_t* words = bitmap.GetPixels();
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        uint32_t p = words[i];
        // Each 32-bit word holds alpha in bits 24-31, then red, green and blue. For example
        // 0x80FF0000 becomes the bytes R=255, G=0, B=0, A=128.
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    if (file) write_png_file(file, rgba.data(), w, h);
    return true;
}

using namespace BuiltinArgs;

namespace {



// Vector and skeleton sprites fail this test, and callers use it to refuse bitmap-only operations
// on them.
bool IsBitmapSprite(const CSprite* s) { return s->m_kind == SPRITE_KIND_BITMAP; }

// Every instance of the current room (active, then deactivated) that shows
// the sprite gets its bounding box marked out of date.
void MarkSpriteUsers(int32_t sprite)
{
    // With no room running, no instance needs its bounding box redone.
    if (!Run_Room) return;
    // Both lists are walked through i_active_next, so deactivated instances are refreshed as well
    // and stay correct when they are reactivated.
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* inst = list->first; inst; inst = inst->i_active_next)
            if (inst->i_spriteindex == sprite) {
                // Both the instance's own flag and its entry in the room's tree are marked, so
                // each gets updated.
                inst->i_bbox_dirty = true;
                RTree_MarkInstanceDirty(inst);
            }
}

// A TBitmap written as a PNG file; false when there are no pixels.
bool SaveBitmap(TBitmap* bitmap, const char* file)
{
    // A null bitmap (for example a sprite with no frames) gives false, which sprite_save reports
    // as a failure.
    if (!bitmap) return false;
    CBitmap32 copy(bitmap, false, false, true);
    // The bitmap is deleted once the CBitmap32 has been built from it, so SaveBitmap frees every
    // non-null bitmap it is given and the caller must not use it afterwards.
    delete bitmap;
    return Resource_WritePNG(copy, file);
}

}  // namespace

// A handle is -1 for none, a pointer to a live texture-page entry, or a plain texture id. The
// pointer case is checked first. Only if that fails is the value read as an id, and then only when
// it fits in 32 bits. For example, 5 that is not a live entry flushes texture 5 if that texture
// exists.
void Resource_FlushTextureHandle(intptr_t handle)
{
    if (handle == -1) return;
    if (GR_TPageEntry_IsLive(reinterpret_cast<const void*>(handle))) {
        const QKTPageEntry* entry = reinterpret_cast<const QKTPageEntry*>(handle);
        if (GR_Texture_Exists(entry->texture)) FlushTexture(GR_Texture_GetGLTexture(entry->texture));
        return;
    }
    if (handle >= INT32_MIN && handle <= INT32_MAX && GR_Texture_Exists(int(handle)))
        FlushTexture(GR_Texture_GetGLTexture(int(handle)));
}

// messages[0] covers a non-array argument, messages[1] a null or multi-row array, and messages[2]
// (with the index) a non-real entry. The result stays -1 unless every entry is visited. For
// example, [3, "x", 7] handles 3, reports entry 1, handles 7, and ends with 0.
void Resource_ForEachArrayEntry(RValue* result, const RValue* value, const char* const messages[3],
                                bool (*each)(int32_t index, const void* context, bool flush), const void* context,
                                bool flush)
{
    SetReal(result, -1.0);
    if (RValue_Kind(*value) != VALUE_ARRAY) {
        gMainConsole->Output("%s", messages[0]);
        return;
    }
    if (!value->pRefArray || RValue_ArrayRowCount(value) != 1) {
        gMainConsole->Output("%s", messages[1]);
        return;
    }
    const RefArrayRow& row = value->pRefArray->m_rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& entry = row.items[i];
        // A wrong-typed entry is only reported and skipped; the loop goes on with the next entry.
        if (RValue_Kind(entry) != VALUE_REAL) {
            gMainConsole->Output(messages[2], i);
            continue;
        }
        // The real value is truncated to int32. A false from the callback stops the loop and
        // leaves the result at -1.
        if (!each(int32_t(entry.val), context, flush)) return;
    }
    SetReal(result, 0.0);
}

// --- Sprite queries -------------------------------------------------------------------------------

BUILTIN(F_SpriteExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Sprite_Exists(I(a, 0)));
}

BUILTIN(F_SpriteName)
{
    GameArgs<1> a(argc, argv);
    // Registered under both sprite_name and sprite_get_name.
    RValue_SetString(result, Sprite_GetName(I(a, 0)));
}

// A sprite query: the field, or -1 for a missing sprite.
#define SPRITE_QUERY(Name, expr)                       \
    BUILTIN(Name)                                      \
    {                                                  \
        GameArgs<1> a(argc, argv);                     \
        const CSprite* s = Sprite_Get(I(a, 0));        \
        SetReal(result, s ? double(expr) : -1.0);      \
    }

// Boolean fields come back as 1 or 0. A missing sprite gives -1 for every query.
SPRITE_QUERY(F_SpriteGetNumber, s->m_numFrames)
SPRITE_QUERY(F_SpriteGetWidth, s->m_width)
SPRITE_QUERY(F_SpriteGetHeight, s->m_height)
SPRITE_QUERY(F_SpriteGetTransparent, s->m_transparent ? 1 : 0)
SPRITE_QUERY(F_SpriteGetSmooth, s->m_smooth ? 1 : 0)
SPRITE_QUERY(F_SpriteGetPreload, s->m_preload ? 1 : 0)
SPRITE_QUERY(F_SpriteGetXOffset, s->m_xorigin)
SPRITE_QUERY(F_SpriteGetYOffset, s->m_yorigin)
SPRITE_QUERY(F_SpriteGetBBoxMode, s->m_bboxMode)
SPRITE_QUERY(F_SpriteGetBBoxLeft, s->m_bbox.left)
SPRITE_QUERY(F_SpriteGetBBoxRight, s->m_bbox.right)
SPRITE_QUERY(F_SpriteGetBBoxTop, s->m_bbox.top)
SPRITE_QUERY(F_SpriteGetBBoxBottom, s->m_bbox.bottom)
SPRITE_QUERY(F_SpriteGetPrecise, s->m_precise ? 1 : 0)

// --- Sprite setters ---------------------------------------------------------------------------------

BUILTIN(F_SpriteSetOffset)
{
    GameArgs<3> a(argc, argv);
    int32_t index = I(a, 0);
    CSprite* s = Sprite_Get(index);
    // A missing sprite leaves the result untouched and changes nothing.
    if (!s) return;
    s->m_xorigin = I(a, 1);
    s->m_yorigin = I(a, 2);
    // Instances showing this sprite depend on its origin, so their bounding boxes are marked out
    // of date.
    MarkSpriteUsers(index);
}

BUILTIN(F_SpriteSetBBoxMode)
{
    GameArgs<2> a(argc, argv);
    int32_t index = I(a, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    s->SetBoundingBoxMode(I(a, 1));
    MarkSpriteUsers(index);
}

BUILTIN(F_SpriteSetBBox)
{
    GameArgs<5> a(argc, argv);
    int32_t index = I(a, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    tagQKRECT box;
    box.left = I(a, 1);
    box.top = I(a, 2);
    box.right = I(a, 3);
    box.bottom = I(a, 4);
    s->SetBoundingBox(box);
    MarkSpriteUsers(index);
}

BUILTIN(F_SpriteSetPrecise)
{
    GameArgs<2> a(argc, argv);
    int32_t index = I(a, 0);
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    bool precise = Positive(a, 1);
    // Turning precise on is refused only for non-bitmap sprites whose masks are not yet built.
    // Turning it off is always allowed.
    if (precise && !IsBitmapSprite(s) && !s->m_masksBuilt) {
        Error_Report("sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
                     "generated",
                     false);
        return;
    }
    s->SetPrecise(precise);
    MarkSpriteUsers(index);
}

BUILTIN(F_SpriteCollisionMask)
{
    GameArgs<9> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 0));
    // Returns silently for a missing sprite or one with no frames. The vector check comes only
    // after that.
    if (!s || s->m_numFrames <= 0) return;
    if (!IsBitmapSprite(s)) {
        Error_Report("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    tagQKRECT box;
    box.left = I(a, 3);
    box.top = I(a, 4);
    box.right = I(a, 5);
    box.bottom = I(a, 6);
    // m_precise is set before GenerateMasks runs, and arguments 3-6 form the box passed in the
    // middle of the call.
    s->m_precise = true;
    s->GenerateMasks(Positive(a, 1), I(a, 2), box, I(a, 7), uint32_t(I(a, 8)));
}

BUILTIN(F_ResourceNothing)
{
    // Bound to the cache-size calls and sprite_get_tpe, which answer 0 and do nothing else.
    SetReal(result, 0.0);
}

BUILTIN(F_ResourceUnsupported)
{
    gMainConsole->Output("unsupported function\n");
    SetReal(result, -1.0);
}

// --- Sprite creation and change ---------------------------------------------------------------------

// sprite_add: (file, frames, remove back, smooth, x origin, y origin) or
// (file, frames, precise, transparent, smooth, preload, x origin, y origin).
BUILTIN(F_SpriteAdd)
{
    GameArgs<8> a(argc, argv);
    int32_t index;
    // The argument count chooses the form. The 6-argument form passes remove back into the
    // transparent slot, with precise and preload false. For example, sprite_add("a.png", 4, true,
    // false, 16, 16) calls Sprite_Add(file, 4, false, true, false, false, 16, 16).
    if (argc >= 8)
        index = Sprite_Add(S(a, 0), I(a, 1), Positive(a, 2), Positive(a, 3), Positive(a, 4), Positive(a, 5),
                           I(a, 6), I(a, 7));
    else
        index = Sprite_Add(S(a, 0), I(a, 1), false, Positive(a, 2), Positive(a, 3), false, I(a, 4), I(a, 5));
    SetReal(result, index);
}

BUILTIN(F_SpriteAddAlpha)
{
    GameArgs<6> a(argc, argv);
    SetReal(result, Sprite_AddAlpha(S(a, 0), I(a, 1), Positive(a, 2), B(a, 3), I(a, 4), I(a, 5)));
}

BUILTIN(F_SpriteReplace)
{
    GameArgs<9> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Sprite_Exists(index)) {
        SetReal(result, -1.0);
        return;
    }
    bool ok;
    // Unlike sprite_add, the short form here passes precise and preload as true.
    if (argc >= 9)
        ok = Sprite_Replace(index, S(a, 1), I(a, 2), Positive(a, 3), Positive(a, 4), Positive(a, 5), Positive(a, 6),
                            I(a, 7), I(a, 8));
    else
        ok = Sprite_Replace(index, S(a, 1), I(a, 2), true, Positive(a, 3), Positive(a, 4), true, I(a, 5), I(a, 6));
    SetBool(result, ok);
}

BUILTIN(F_SpriteReplaceAlpha)
{
    GameArgs<7> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing sprite answers -1, while a failed replace answers false (0), so callers can tell
    // the two apart.
    if (!Sprite_Exists(index)) {
        SetReal(result, -1.0);
        return;
    }
    SetBool(result, Sprite_ReplaceAlpha(index, S(a, 1), I(a, 2), Positive(a, 3), Positive(a, 4), I(a, 5), I(a, 6)));
}

namespace {

// The new sprite (made before the capture) takes the captured image; with no
// image it stays empty.
void FillFromCapture(int32_t index, TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                     int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // A null bitmap leaves the sprite empty, and deleting null is harmless, so a failed capture
    // still returns the new index.
    CSprite* s = Sprite_Get(index);
    if (s && bitmap) s->LoadFromBitmap(bitmap, precise, transparent, smooth, preload, xorigin, yorigin, keepAlpha);
    delete bitmap;
}

}  // namespace

BUILTIN(F_SpriteCreateFromScreen)
{
    GameArgs<10> a(argc, argv);
    int32_t index = Sprite_AddEmpty();
    TBitmap* bitmap = GR_Screen_CaptureToBitmap(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
    // The long form never keeps alpha. The short form keeps it when remove back (argument 4) is 0
    // or below. For example, a short call with remove back 0 passes transparent false and
    // keepAlpha true.
    if (argc >= 10)
        FillFromCapture(index, bitmap, Positive(a, 4), Positive(a, 5), Positive(a, 6), Positive(a, 7), I(a, 8),
                        I(a, 9), false);
    else
        FillFromCapture(index, bitmap, true, Positive(a, 4), Positive(a, 5), true, I(a, 6), I(a, 7),
                        I(a, 4) <= 0);
    SetReal(result, index);
}

BUILTIN(F_SpriteCreateFromSurface)
{
    GameArgs<11> a(argc, argv);
    int32_t index = Sprite_AddEmpty();
    TBitmap* bitmap = GR_Surface_CaptureToBitmap(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4));
    // Unlike the screen version, the long form always keeps alpha and the short form passes
    // preload as false.
    if (argc >= 11)
        FillFromCapture(index, bitmap, Positive(a, 5), Positive(a, 6), Positive(a, 7), Positive(a, 8), I(a, 9),
                        I(a, 10), true);
    else
        FillFromCapture(index, bitmap, true, Positive(a, 5), Positive(a, 6), false, I(a, 7), I(a, 8),
                        I(a, 5) <= 0);
    SetReal(result, index);
}

// sprite_add_from_screen (sprite, x, y, w, h[, remove back, smooth]): the
// short form passes no flags, which then are false (arguments the call did
// not pass are never read).
BUILTIN(F_SpriteAddFromScreen)
{
    GameArgs<7> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 0));
    if (!s) return;
    if (!IsBitmapSprite(s)) {
        Error_Report("sprite_add_from_screen: not supported with vector sprites", false);
        return;
    }
    int32_t removeBack = argc >= 7 ? I(a, 5) : 0;
    bool smooth = argc >= 7 && Positive(a, 6);
    TBitmap* bitmap = GR_Screen_CaptureToBitmap(I(a, 1), I(a, 2), I(a, 3), I(a, 4));
    // The two flags come from one value and are exclusive: remove back above 0 sets the second
    // argument, and 0 or below sets the last one.
    if (bitmap) s->AddFrameFromBitmap(bitmap, removeBack > 0, smooth, removeBack <= 0);
    delete bitmap;
}

BUILTIN(F_SpriteAddFromSurface)
{
    GameArgs<8> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 0));
    if (!s) return;
    if (!IsBitmapSprite(s)) {
        Error_Report("sprite_add_from_surface: not supported with vector sprites", false);
        return;
    }
    // Same layout as the screen form, shifted by one for the surface id, so the flags are
    // arguments 6 and 7.
    int32_t removeBack = argc >= 8 ? I(a, 6) : 0;
    bool smooth = argc >= 8 && Positive(a, 7);
    TBitmap* bitmap = GR_Surface_CaptureToBitmap(I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5));
    if (bitmap) s->AddFrameFromBitmap(bitmap, removeBack > 0, smooth, removeBack <= 0);
    delete bitmap;
}

BUILTIN(F_SpriteSetAlphaFromSprite)
{
    GameArgs<2> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 0));
    CSprite* source = Sprite_Get(I(a, 1));
    // Either sprite missing ends the call silently. The destination's kind is checked before the
    // source's.
    if (!s || !source) return;
    if (!IsBitmapSprite(s)) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
                     "sprite",
                     false);
        return;
    }
    if (!IsBitmapSprite(source)) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                     "transparency from is a vector sprite",
                     false);
        return;
    }
    s->SetAlphaFromSprite(source);
}

BUILTIN(F_SpriteDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing sprite answers -1, and otherwise the answer is Sprite_Delete's result as true or
    // false.
    if (!Sprite_Exists(index)) {
        SetReal(result, -1.0);
        return;
    }
    SetBool(result, Sprite_Delete(index));
}

BUILTIN(F_SpriteDuplicate)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    const CSprite* s = Sprite_Get(index);
    if (!s) {
        SetReal(result, -1.0);
        return;
    }
    // Vector and skeleton sprites are reported and the result is left unset. Any other kind goes
    // on to Sprite_Duplicate.
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        Error_Report("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (s->m_kind == SPRITE_KIND_SKELETON) {
        Error_Report("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    SetReal(result, Sprite_Duplicate(index));
}

namespace {

// The checks of sprite_assign and sprite_merge in their order; false after
// the first message that applies.
bool CheckPair(const CSprite* destination, const CSprite* source, const char* verb, const char* name)
{
    // The text is built with snprintf into 160 bytes, so any longer message is cut short rather
    // than overrunning the buffer.
    char text[160];
    if (!destination || !source) {
        snprintf(text, sizeof text, "Cannot %s to or from non-existing sprite", verb);
        Error_Report(text, false);
        return false;
    }
    struct Check {
        const CSprite* sprite;
        int32_t kind;
        const char* what;
    };
    // Checked in this order, and only the first match is reported. For example, if both sprites
    // are vector, only the destination message appears.
    const Check checks[] = {
        {destination, SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Check& c : checks)
        if (c.sprite->m_kind == c.kind) {
            snprintf(text, sizeof text, "%s: %s", name, c.what);
            Error_Report(text, false);
            return false;
        }
    return true;
}

}  // namespace

BUILTIN(F_SpriteAssign)
{
    GameArgs<2> a(argc, argv);
    int32_t destination = I(a, 0), source = I(a, 1);
    if (!CheckPair(Sprite_Get(destination), Sprite_Get(source), "assign", "sprite_assign")) return;
    // Kind and existence failures were already reported by CheckPair, so this message covers only
    // a failed assign.
    if (!Sprite_Assign(destination, source)) Error_Report("Error assigning a sprite.", false);
}

BUILTIN(F_SpriteMerge)
{
    GameArgs<2> a(argc, argv);
    CSprite* destination = Sprite_Get(I(a, 0));
    CSprite* source = Sprite_Get(I(a, 1));
    if (!CheckPair(destination, source, "merge", "sprite_merge")) return;
    // CheckPair returned true, so both pointers are non-null here.
    destination->Merge(source);
}

BUILTIN(F_SpriteSave)
{
    GameArgs<3> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 0));
    if (!s) return;
    if (!IsBitmapSprite(s)) {
        Error_Report("sprite_save: not supported for vector sprites", false);
        return;
    }
    // The file is argument 2 and the frame is argument 1, passed through FrameIndex. A sprite with
    // no frames yields a null bitmap, which leads to the failure message.
    const char* file = S(a, 2);
    TBitmap* bitmap = s->m_numFrames > 0 ? s->GetFrameBitmap(s->FrameIndex(I(a, 1))) : nullptr;
    if (!SaveBitmap(bitmap, file)) gMainConsole->Output("sprite_save() failed - no bitmap data available\n");
}

// --- Prefetching and flushing ---------------------------------------------------------------------

namespace {

// One sprite prefetched or flushed; false (after the message) for a sprite
// that is not a bitmap sprite, which stops the call.
bool SpriteTextures(int32_t index, bool flush, const char* notFound, const char* vector)
{
    // A missing sprite is reported but returns true, so a _multi call moves on to the next entry.
    // A non-bitmap sprite returns false, which stops it.
    CSprite* s = Sprite_Get(index);
    if (!s) {
        gMainConsole->Output(notFound, index);
        return true;
    }
    if (!IsBitmapSprite(s)) {
        gMainConsole->Output(vector, index);
        return false;
    }
    for (int32_t f = 0; f < s->m_numFrames; ++f) {
        // Each frame's handle is fetched, and it is passed on to be flushed only in flush mode.
        intptr_t handle = s->GetTexture(f);
        if (flush) Resource_FlushTextureHandle(handle);
    }
    return true;
}

// context is one of the five-message tables. Entries 3 and 4 are used here, while entries 0-2 are
// used by Resource_ForEachArrayEntry.
bool EachSprite(int32_t index, const void* context, bool flush)
{
    // The messages of the _multi form: not found, then not a bitmap sprite.
    const char* const* m = static_cast<const char* const*>(context);
    return SpriteTextures(index, flush, m[3], m[4]);
}

// The _multi forms' messages: not an array, invalid array, wrong entry,
// not found, not a bitmap sprite.
const char* const kSpritePrefetch[5] = {
    "sprite_prefetch_multi: parameter should be array of sprite indices\n",
    "sprite_prefetch_multi: array parameter invalid\n", "sprite_prefetch_multi: array entry %d has wrong type\n",
    "sprite_prefetch_multi: Sprite id %d not found\n",
    "sprite_prefetch_multi: not supported for vector sprites (sprite id %d)\n"};
// Same five-entry layout as the prefetch table, with the sprite_flush_multi prefix.
const char* const kSpriteFlush[5] = {
    "sprite_flush_multi: parameter should be array of sprite indices\n", "sprite_flush_multi: array parameter invalid\n",
    "sprite_flush_multi: array entry %d has wrong type\n", "sprite_flush_multi: Sprite id %d not found\n",
    "sprite_flush_multi: not supported for vector sprites (sprite id %d)\n"};

}  // namespace

BUILTIN(F_SpritePrefetch)
{
    GameArgs<1> a(argc, argv);
    SetReal(result, -1.0);
    int32_t index = I(a, 0);
    // The existence check is taken separately because SpriteTextures returns true for a missing
    // sprite. Without it, a missing id would answer 0 instead of -1.
    bool found = Sprite_Exists(index);
    if (SpriteTextures(index, false, "sprite_prefetch: Sprite id %d not found\n",
                       "sprite_prefetch: not supported for vector sprites (sprite id %d)\n") &&
        found)
        SetReal(result, 0.0);
}

BUILTIN(F_SpriteFlush)
{
    GameArgs<1> a(argc, argv);
    SetReal(result, -1.0);
    int32_t index = I(a, 0);
    bool found = Sprite_Exists(index);
    if (SpriteTextures(index, true, "sprite_flush: Sprite id %d not found\n",
                       "sprite_flush: not supported for vector sprites (sprite id %d)\n") &&
        found)
        SetReal(result, 0.0);
}

BUILTIN(F_SpritePrefetchMulti)
{
    GameArgs<1> a(argc, argv);
    // The same table serves both as the message list and as the callback's context.
    Resource_ForEachArrayEntry(result, &a[0], kSpritePrefetch, EachSprite, kSpritePrefetch, false);
}

BUILTIN(F_SpriteFlushMulti)
{
    GameArgs<1> a(argc, argv);
    Resource_ForEachArrayEntry(result, &a[0], kSpriteFlush, EachSprite, kSpriteFlush, true);
}

// --- Fonts ----------------------------------------------------------------------------------------

BUILTIN(F_FontExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Font_Exists(I(a, 0)));
}

BUILTIN(F_FontName)
{
    GameArgs<1> a(argc, argv);
    RValue_SetString(result, Font_GetName(I(a, 0)));
}

BUILTIN(F_FontGetFontName)
{
    GameArgs<1> a(argc, argv);
    const CFontMoldra* f = Font_Get(I(a, 0));
    // A missing font or a font with no name gives an empty string.
    RValue_SetString(result, f && f->GetName() ? f->GetName() : "");
}

#define FONT_QUERY(Name, expr, missing)                \
    BUILTIN(Name)                                      \
    {                                                  \
        GameArgs<1> a(argc, argv);                     \
        const CFontMoldra* f = Font_Get(I(a, 0));      \
        SetReal(result, f ? double(expr) : (missing)); \
    }

// A missing font answers 0 for size, bold and italic, but -1 for first and last.
FONT_QUERY(F_FontGetSize, f->GetSize(), 0.0)
FONT_QUERY(F_FontGetBold, f->GetBold() ? 1 : 0, 0.0)
FONT_QUERY(F_FontGetItalic, f->GetItalic() ? 1 : 0, 0.0)
FONT_QUERY(F_FontGetFirst, f->GetFirst(), -1.0)
FONT_QUERY(F_FontGetLast, f->GetLast(), -1.0)

BUILTIN(F_FontAdd)
{
    GameArgs<6> a(argc, argv);
    SetReal(result, Font_Add(S(a, 0), I(a, 1), B(a, 2), B(a, 3), I(a, 4), I(a, 5)));
}

namespace {

// font_add_sprite and its _ext form: the sprite must exist.
template <class Add>
void AddSpriteFont(RValue* result, const RValue* a, Add add)
{
    // Only the sprite index is checked here. The remaining arguments are read inside the add
    // callback, which runs after the check passes.
    int32_t sprite = I(a, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to create font from non-existing sprite.", false);
        SetReal(result, -1.0);
        return;
    }
    SetReal(result, add(sprite));
}

}  // namespace

BUILTIN(F_FontAddSprite)
{
    GameArgs<4> a(argc, argv);
    // The lambda captures a pointer to a's storage and runs inside AddSpriteFont while a still
    // exists.
    const RValue* v = a;
    AddSpriteFont(result, a, [v](int32_t sprite) { return Font_AddSprite(sprite, I(v, 1), B(v, 2), I(v, 3)); });
}

BUILTIN(F_FontAddSpriteExt)
{
    GameArgs<4> a(argc, argv);
    const RValue* v = a;
    AddSpriteFont(result, a, [v](int32_t sprite) { return Font_AddSpriteExt(sprite, S(v, 1), B(v, 2), I(v, 3)); });
}

BUILTIN(F_FontReplace)
{
    GameArgs<7> a(argc, argv);
    int32_t font = I(a, 0);
    // Unlike font_replace_sprite, a missing font ends the call with 0.
    if (!Font_Exists(font)) {
        Error_Report("Trying to replace non-existing font.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Font_Replace(font, S(a, 1), I(a, 2), B(a, 3), B(a, 4), I(a, 5), I(a, 6)));
}

namespace {

// font_replace_sprite and its _ext form: a missing font is reported and the
// call goes on (the slot is filled); a missing sprite ends it with 0.
template <class Replace>
void ReplaceSpriteFont(RValue* result, const RValue* a, Replace replace)
{
    int32_t font = I(a, 0), sprite = I(a, 1);
    // The missing-font message does not stop the call. For example, with font 99 missing and
    // sprite 3 present, the message is followed by the replace call's own result.
    if (!Font_Exists(font)) Error_Report("Trying to replace non-existing font.", false);
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to replace font from non-existing sprite.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, replace(font, sprite));
}

}  // namespace

BUILTIN(F_FontReplaceSprite)
{
    GameArgs<5> a(argc, argv);
    const RValue* v = a;
    ReplaceSpriteFont(result, a, [v](int32_t font, int32_t sprite) {
        return Font_ReplaceSprite(font, sprite, I(v, 2), B(v, 3), I(v, 4));
    });
}

BUILTIN(F_FontReplaceSpriteExt)
{
    GameArgs<5> a(argc, argv);
    const RValue* v = a;
    ReplaceSpriteFont(result, a, [v](int32_t font, int32_t sprite) {
        return Font_ReplaceSpriteExt(font, sprite, S(v, 2), B(v, 3), I(v, 4));
    });
}

BUILTIN(F_FontDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t font = I(a, 0);
    // A missing font is reported and answers 0, the same value as a failed delete.
    if (!Font_Exists(font)) {
        Error_Report("Trying to delete non-existing font.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Font_Delete(font));
}

// --- Registration ---------------------------------------------------------------------------------

void Resource_RegisterSprites()
{
    // Several names appear twice with different argument counts, such as sprite_add with 6 and 8,
    // each bound to the same routine, which picks its form from argc.
    static const BuiltinRegistration kSprites[] = {
        {"sprite_name", F_SpriteName, 1},
        {"sprite_exists", F_SpriteExists, 1},
        {"sprite_get_name", F_SpriteName, 1},
        {"sprite_get_number", F_SpriteGetNumber, 1},
        {"sprite_get_width", F_SpriteGetWidth, 1},
        {"sprite_get_height", F_SpriteGetHeight, 1},
        {"sprite_get_transparent", F_SpriteGetTransparent, 1},
        {"sprite_get_smooth", F_SpriteGetSmooth, 1},
        {"sprite_get_preload", F_SpriteGetPreload, 1},
        {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
        {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
        {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
        {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
        {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
        {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
        {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
        {"sprite_get_precise", F_SpriteGetPrecise, 1},
        {"sprite_collision_mask", F_SpriteCollisionMask, 9},
        {"sprite_set_cache_size", F_ResourceNothing, 2},
        {"sprite_set_cache_size_ext", F_ResourceNothing, 3},
        {"font_set_cache_size", F_ResourceNothing, 2},
        {"sprite_get_tpe", F_ResourceNothing, 2},
        {"sprite_set_offset", F_SpriteSetOffset, 3},
        {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
        {"sprite_set_bbox", F_SpriteSetBBox, 5},
        {"sprite_set_precise", F_SpriteSetPrecise, 2},
        {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
        {"sprite_add", F_SpriteAdd, 6},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
        {"sprite_replace", F_SpriteReplace, 7},
        {"sprite_add_sprite", F_ResourceUnsupported, 1},
        {"sprite_replace_sprite", F_ResourceUnsupported, 2},
        {"sprite_add", F_SpriteAdd, 8},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 5},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 6},
        {"sprite_replace", F_SpriteReplace, 9},
        {"sprite_add_alpha", F_SpriteAddAlpha, 6},
        {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7},
        {"sprite_delete", F_SpriteDelete, 1},
        {"sprite_duplicate", F_SpriteDuplicate, 1},
        {"sprite_assign", F_SpriteAssign, 2},
        {"sprite_merge", F_SpriteMerge, 2},
        {"sprite_save", F_SpriteSave, 3},
        {"sprite_prefetch", F_SpritePrefetch, 1},
        {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
        {"sprite_flush", F_SpriteFlush, 1},
        {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    };
    // The whole table is handed over in one call.
    Builtin_RegisterAll(kSprites);
}

void Resource_RegisterFonts()
{
    static const BuiltinRegistration kFonts[] = {
        {"font_name", F_FontName, 1},
        {"font_exists", F_FontExists, 1},
        {"font_get_name", F_FontName, 1},
        {"font_get_fontname", F_FontGetFontName, 1},
        {"font_get_size", F_FontGetSize, 1},
        {"font_get_bold", F_FontGetBold, 1},
        {"font_get_italic", F_FontGetItalic, 1},
        {"font_get_first", F_FontGetFirst, 1},
        {"font_get_last", F_FontGetLast, 1},
        {"font_add", F_FontAdd, 6},
        {"font_replace", F_FontReplace, 7},
        {"font_add_sprite", F_FontAddSprite, 4},
        {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
        {"font_replace_sprite", F_FontReplaceSprite, 5},
        {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
        {"font_delete", F_FontDelete, 1},
    };
    Builtin_RegisterAll(kFonts);
}

void InitResourceFunctions()
{
    // The groups are registered in this fixed order: sprites, backgrounds, sounds, fonts, then
    // tables.
    Resource_RegisterSprites();
    Resource_RegisterBackgrounds();
    Resource_RegisterSounds();
    Resource_RegisterFonts();
    Resource_RegisterTables();
}
