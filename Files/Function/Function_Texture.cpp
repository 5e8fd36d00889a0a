// The texture built-ins: texture values of sprite frames, backgrounds and
// fonts, the texture coordinates of an image on its page, texture queries
// and the sampling switches.
//
// A texture value is handed out as a pointer value: -1 (none), a texture id,
// or the address of a texture-page entry.  Every value a script gives back
// goes through TextureValue_Resolve, which follows an address only when the
// texture table knows it as a live page entry.

#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// The order of the tests decides what a value means. -1 is none. A value from 0 to INT32_MAX that
// names an existing texture is an id. Only after that test fails is the value treated as an
// address. The outputs are reset first, so a false return leaves id -1 and entry null. A true
// return with a null entry means a bare texture id, and one with an entry means a page entry.
// Example: value 3 while texture 3 exists gives id 3 and a null entry, even if 3 were also some
// address.
bool TextureValue_Resolve(intptr_t value, int32_t* textureId, const QKTPageEntry** entry)
{
    *textureId = -1;
    *entry = nullptr;
    if (value == -1) return false;
    // The range test keeps the int cast from truncating. A large address skips the id lookup and
    // falls through to the address check.
    if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(int(value))) {
        *textureId = int32_t(value);
        return true;
    }
    const void* p = reinterpret_cast<const void*>(value);
    // The address is dereferenced only after the texture table confirms it as a live entry; any
    // other value resolves to nothing.
    if (!GR_TPageEntry_IsLive(p)) return false;
    const auto* e = static_cast<const QKTPageEntry*>(p);
    // An entry whose page texture no longer exists counts as no texture at all.
    if (!GR_Texture_Exists(e->texture)) return false;
    *textureId = e->texture;
    *entry = e;
    return true;
}

namespace {

#define BUILTIN(name) void name(RValue* result, CInstance* self, CInstance*, int, RValue* args)

void Real(RValue* result, double v) { RValue_SetReal(result, v); }
// Every kind of texture value is returned as a pointer-kind value carrying the raw intptr: -1, a
// bare id or an entry address. Scripts hand these back through Argument_GetPtrOrInt.
void TextureResult(RValue* result, intptr_t value) { RValue_SetPtr(result, reinterpret_cast<void*>(value)); }

// The uvs of a texture value: left, top, right, bottom of the image on its
// page, then the trim offset and the stored part of the untrimmed size;
// (0, 0, 1, 1, 0, 0, 1, 1) for anything that is no live page entry.
void UVs(intptr_t value, double out[8])
{
    // The defaults are written before any test, so every early return leaves the full-texture
    // values in place.
    const double defaults[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(defaults, defaults + 8, out);
    int32_t page = -1;
    const QKTPageEntry* e = nullptr;
    // A bare texture id has no entry and also keeps the defaults, since a whole texture spans
    // 0..1.
    if (!TextureValue_Resolve(value, &page, &e) || !e) return;
    const GRTexture* t = GR_Texture_Get(page);
    // Pixel positions on the page are scaled by the page's texel size. Example: x 64 and cropWidth
    // 32 on a page with texelWidth 1/256 give left 0.25 and right 0.375.
    const float tu = t->texelWidth, tv = t->texelHeight;
    out[0] = float(e->x) * tu;
    out[1] = float(e->y) * tv;
    out[2] = float(e->x + e->cropWidth) * tu;
    out[3] = float(e->y + e->cropHeight) * tv;
    out[4] = e->trimX;
    out[5] = e->trimY;
    // These are ratios of the stored size to the untrimmed size. Example: width 30 of fullWidth 40
    // gives 0.75.
    out[6] = double(e->width) / double(e->fullWidth);
    out[7] = double(e->height) / double(e->fullHeight);
}

// The count picks how many leading values go into the array: 4 gives only the rectangle, and 8
// adds the trim offset and size ratios.
void UVResult(RValue* result, intptr_t value, int count)
{
    double uvs[8];
    UVs(value, uvs);
    make_real_array_result(result, count, uvs);
}

int32_t SubImage(const CInstance* self, int32_t subimage)
{
    // A negative sub-image means the caller's image index, floored. Example: -1 with image index
    // 2.7 gives frame 2. With no instance it gives 0.
    if (subimage >= 0) return subimage;
    return self ? Real_TruncInt32(std::floor(self->i_imageindex)) : 0;
}

// The sprite of a texture built-in (sub-image read first); null after the
// report when it does not resolve.
CSprite* TextureSprite(const CInstance* self, const RValue* args, int32_t* frame)
{
    *frame = SubImage(self, Argument_GetInt32(args, 1));
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) Error_Report("Trying to get texture from non-existing sprite.", false);
    return sprite;
}

BUILTIN(F_SpriteGetTexture)
{
    int32_t frame;
    CSprite* sprite = TextureSprite(self, args, &frame);
    if (!sprite) return;
    // Vector and skeleton sprites have no frame texture. They report the error and return -1
    // (none) instead of leaving the result unset.
    if (sprite->m_kind == SPRITE_KIND_VECTOR || sprite->m_kind == SPRITE_KIND_SKELETON) {
        Error_Report(sprite->m_kind == SPRITE_KIND_VECTOR
                         ? "sprite_get_texture: not supported for vector sprites"
                         : "sprite_get_texture: not supported for skeleton based sprites",
                     false);
        TextureResult(result, -1);
        return;
    }
    TextureResult(result, sprite->GetTexture(frame));
}

BUILTIN(F_SpriteGetUVs)
{
    int32_t frame;
    CSprite* sprite = TextureSprite(self, args, &frame);
    if (!sprite) return;
    // Only bitmap sprites get uvs. Any other kind reports and leaves the result untouched.
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Report("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    UVResult(result, sprite->GetTexture(frame), 8);
}

CBackground* TextureBackground(const RValue* args)
{
    CBackground* b = Background_Get(Argument_GetInt32(args, 0));
    if (!b) Error_Report("Trying to get texture from non-existing background.", false);
    return b;
}

BUILTIN(F_BackgroundGetTexture)
{
    (void)self;
    if (CBackground* b = TextureBackground(args)) TextureResult(result, b->GetTexture());
}

BUILTIN(F_BackgroundGetUVs)
{
    (void)self;
    // Backgrounds return only the four rectangle values, with no trim data.
    if (CBackground* b = TextureBackground(args)) UVResult(result, b->GetTexture(), 4);
}

// The font's page entry when it has one, else its own texture id.
bool FontTexture(const RValue* args, intptr_t* value)
{
    const CFontMoldra* font = Font_Get(Argument_GetInt32(args, 0));
    if (!font) {
        Error_Report("trying to get texture from non-existing font", false);
        return false;
    }
    *value = font->GetPageEntry() ? reinterpret_cast<intptr_t>(font->GetPageEntry()) : intptr_t(font->GetTextureId());
    return true;
}

BUILTIN(F_FontGetTexture)
{
    (void)self;
    intptr_t value;
    if (FontTexture(args, &value)) TextureResult(result, value);
}

BUILTIN(F_FontGetUVs)
{
    (void)self;
    intptr_t value;
    if (FontTexture(args, &value)) UVResult(result, value, 4);
}

BUILTIN(F_TextureGetUVs)
{
    (void)self;
    // Any script value is accepted. One that does not resolve silently yields the default uvs
    // rather than an error.
    UVResult(result, Argument_GetPtrOrInt(args, 0), 8);
}

BUILTIN(F_TextureExists)
{
    (void)self;
    int32_t id;
    const QKTPageEntry* e;
    // This answers 1 for both bare ids and live page entries, and 0 for -1 or any unknown value.
    Real(result, TextureValue_Resolve(Argument_GetPtrOrInt(args, 0), &id, &e) ? 1.0 : 0.0);
}

// The part of the texture the image covers: a texture's own, or a page
// entry's part of its page.
double TextureCover(const RValue* args, bool width)
{
    int32_t id;
    const QKTPageEntry* e;
    // A value that does not resolve answers 1.0, the same as a texture fully covered.
    if (!TextureValue_Resolve(Argument_GetPtrOrInt(args, 0), &id, &e)) return 1.0;
    // A bare texture id answers the texture's own width or height query unchanged.
    if (!e) return width ? GR_Texture_GetWidth(id) : GR_Texture_GetHeight(id);
    const GRTexture* page = GR_Texture_Get(id);
    // A page entry answers its untrimmed stored size times the texel size. Example: width 32 ×
    // 1/256 = 0.125 of the page.
    return width ? float(e->width) * page->texelWidth : float(e->height) * page->texelHeight;
}

BUILTIN(F_TextureGetWidth)
{
    (void)self;
    Real(result, TextureCover(args, true));
}

BUILTIN(F_TextureGetHeight)
{
    (void)self;
    Real(result, TextureCover(args, false));
}

// The sampling switches pass the script's value straight to the graphics layer; nothing is stored
// here.
BUILTIN(F_TextureSetInterpolation)
{
    (void)self, (void)result;
    GR_Texture_SetInterpolation(Argument_GetBool(args, 0));
}

BUILTIN(F_TextureSetInterpolationExt)
{
    (void)self, (void)result;
    // The stage number goes to the ext call exactly as read.
    const int32_t stage = Argument_GetInt32(args, 0);
    GR_Texture_SetInterpolationExt(stage, Argument_GetBool(args, 1));
}

BUILTIN(F_TextureSetRepeat)
{
    (void)self, (void)result;
    GR_Texture_SetRepeat(Argument_GetBool(args, 0));
}

BUILTIN(F_TextureSetRepeatExt)
{
    (void)self, (void)result;
    const int32_t stage = Argument_GetInt32(args, 0);
    GR_Texture_SetRepeatExt(stage, Argument_GetBool(args, 1));
}

BUILTIN(F_TextureSetBlending)
{
    (void)self, (void)result;
    GR_Texture_SetBlending(Argument_GetBool(args, 0));
}

BUILTIN(F_TexturePreload)
{
    (void)self, (void)result;
    int32_t id;
    const QKTPageEntry* e;
    // A value that does not resolve is ignored. A page entry preloads its whole page texture, not
    // just its own area.
    if (TextureValue_Resolve(Argument_GetPtrOrInt(args, 0), &id, &e)) GR_Texture_Preload(id);
}

BUILTIN(F_TextureSetPriority)
{
    (void)self, (void)result;
    const intptr_t value = Argument_GetPtrOrInt(args, 0);
    const int32_t priority = Argument_GetInt32(args, 1);
    int32_t id;
    const QKTPageEntry* e;
    // The priority is set on the resolved texture id, so for a page entry it applies to the whole
    // page and every entry on it.
    if (TextureValue_Resolve(value, &id, &e)) GR_Texture_SetPriority(id, priority);
}

BUILTIN(F_TextureGlobalScale)
{
    (void)self, (void)result;
    const int32_t scale = Argument_GetInt32(args, 0);
    // n & (n - 1) clears the lowest set bit and is zero only for powers of two. Example: 8 & 7 = 0
    // is accepted, and 6 & 5 = 4 is rejected. Zero and negatives are rejected first.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        ScriptError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    // Only the global value is stored here; nothing else reads or applies it in this code.
    GR_TextureGlobalScale = scale;
}

}  // namespace

// Registers each texture built-in under its script name with the argument count given.
void InitTextureFunctions()
{
    Code_Function_Add("sprite_get_texture", F_SpriteGetTexture, 2);
    Code_Function_Add("sprite_get_uvs", F_SpriteGetUVs, 2);
    Code_Function_Add("background_get_texture", F_BackgroundGetTexture, 1);
    Code_Function_Add("background_get_uvs", F_BackgroundGetUVs, 2);
    Code_Function_Add("font_get_texture", F_FontGetTexture, 1);
    Code_Function_Add("font_get_uvs", F_FontGetUVs, 2);
    Code_Function_Add("texture_get_uvs", F_TextureGetUVs, 1);
    Code_Function_Add("texture_exists", F_TextureExists, 1);
    Code_Function_Add("texture_get_width", F_TextureGetWidth, 1);
    Code_Function_Add("texture_get_height", F_TextureGetHeight, 1);
    Code_Function_Add("texture_set_interpolation", F_TextureSetInterpolation, 1);
    Code_Function_Add("texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2);
    Code_Function_Add("texture_set_repeat", F_TextureSetRepeat, 1);
    Code_Function_Add("texture_set_repeat_ext", F_TextureSetRepeatExt, 2);
    Code_Function_Add("texture_set_blending", F_TextureSetBlending, 1);
    Code_Function_Add("texture_preload", F_TexturePreload, 1);
    Code_Function_Add("texture_set_priority", F_TextureSetPriority, 2);
    Code_Function_Add("texture_global_scale", F_TextureGlobalScale, 1);
}
