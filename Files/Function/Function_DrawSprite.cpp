// The sprite and background drawing built-ins (draw_self, draw_sprite*,
// draw_background*) and the direct entries of compiled game code.  None
// writes a result; every failure is a non-fatal report and draws nothing.
//
// Sub-images: a sub-image below 0 stands for the calling instance's
// image_index rounded down (the built-ins) or truncated (the direct
// entries); the sprite drawing wraps it into the frame count.  In
// new-format games the background built-ins take a sprite index and draw
// its frame 0.

#include <cmath>
#include <cstdio>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/Function_GraphicArgs.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

using namespace GraphicArgs;

// Every built-in here has the script calling signature; only self and args are named, so the
// result, the other instance and argc stay unused, and no built-in writes a result.
#define BUILTIN(name) void name(RValue*, CInstance* self, CInstance*, int, RValue* args)

// kWhite has no alpha byte and is the blend colour that the non-_ext forms pass, so the image
// keeps its own colours.
constexpr uint32_t kWhite = 0xFFFFFF;
const char kNoSprite[] = "Trying to draw non-existing sprite.";
const char kNoBackground[] = "Trying to draw non-existing background.";

// The instance's image_index rounded down, or truncated.
int32_t ImageFloor(const CInstance* self) { return self ? Real_TruncInt32(std::floor(self->i_imageindex)) : 0; }
// Floor and truncation differ only below zero: an image_index of -0.5 gives -1 from ImageFloor and
// 0 from ImageTrunc, while 2.7 gives 2 from both. A null instance gives 0 either way.
int32_t ImageTrunc(const CInstance* self) { return self ? Real_TruncInt32(self->i_imageindex) : 0; }

// A sub-image argument read as a number (below 0: the image index).
int32_t SubImage(const CInstance* self, const RValue* args, int i)
{
    // The test is made on the float, so an argument of -0.5 already counts as below 0 and selects
    // the image index rather than frame 0.
    const float value = F(args, i);
    return value < 0.0f ? ImageFloor(self) : Real_TruncInt32(value);
}

// The sub-image (first), then the sprite; null after the report when it
// does not exist.
CSprite* SpriteArg(const CInstance* self, const RValue* args, int32_t* frame)
{
    *frame = SubImage(self, args, 1);
    // The frame is written even when the lookup fails, and the report is non-fatal, so every
    // caller must check for null itself before drawing.
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) Error_Report(kNoSprite, false);
    return sprite;
}

// A sprite that the part and corner drawings take: not vector, not skeleton.
bool BitmapKind(const CSprite* sprite, const char* name)
{
    // Only the vector and skeleton kinds get a name here; every other kind passes the check.
    const char* what = sprite->m_kind == SPRITE_KIND_VECTOR     ? "vector sprites"
                       : sprite->m_kind == SPRITE_KIND_SKELETON ? "skeleton based sprites"
                                                                : nullptr;
    if (!what) return true;
    char message[128];
    // For example "draw_sprite_part: not supported for vector sprites"; snprintf cuts a longer
    // text to fit the 128 bytes.
    snprintf(message, sizeof message, "%s: not supported for %s", name, what);
    Error_Report(message, false);
    return false;
}

void DrawSelf(CInstance* self)
{
    // A null instance gets the same report as a missing sprite, so the field reads below run only
    // when both the instance and its sprite exist.
    CSprite* sprite = self ? Sprite_Get(self->i_spriteindex) : nullptr;
    if (!sprite) {
        Error_Report(kNoSprite, false);
        return;
    }
    // The global DrawingInstance holds self only while SpriteDraw runs and is null again once it
    // returns.
    DrawingInstance = self;
    // Every transform comes from the instance's own image fields, and the sub-image is image_index
    // rounded down.
    SpriteDraw(sprite, ImageFloor(self), self->i_x, self->i_y, self->i_imagescalex, self->i_imagescaley,
               self->i_imageangle, self->i_imageblend, self->i_imagealpha);
    DrawingInstance = nullptr;
}

// --- Sprites ---------------------------------------------------------------------------------------

BUILTIN(F_DrawSelf)
{
    (void)args;
    DrawSelf(self);
}

BUILTIN(F_DrawSprite)
{
    // draw_sprite reads the sub-image as an integer and checks it before the sprite lookup,
    // instead of using SubImage; a negative value still becomes the floored image_index.
    int32_t frame = Argument_GetInt32(args, 1);
    if (frame < 0) frame = ImageFloor(self);
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) {
        Error_Report(kNoSprite, false);
        return;
    }
    // SpriteDrawSimple takes no colour or alpha from the script.
    const float x = F(args, 2), y = F(args, 3);
    SpriteDrawSimple(sprite, frame, x, y);
}

BUILTIN(F_DrawSpriteExt)
{
    int32_t frame;
    // SpriteArg has already reported a missing sprite, so the built-in only returns.
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite) return;
    // The arguments are sprite, sub-image, x, y, xscale, yscale, angle, colour and alpha, at
    // indices 0 to 8.
    const float x = F(args, 2), y = F(args, 3), xscale = F(args, 4), yscale = F(args, 5), angle = F(args, 6);
    const uint32_t colour = C(args, 7);
    SpriteDraw(sprite, frame, x, y, xscale, yscale, angle, colour, F(args, 8));
}

BUILTIN(F_DrawSpritePos)
{
    (void)self;
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) {
        Error_Report(kNoSprite, false);
        return;
    }
    // The kind check runs after the lookup, so a missing sprite gives the missing-sprite report
    // and not a kind report.
    if (!BitmapKind(sprite, "draw_sprite_pos")) return;
    // Index 1 is truncated directly here and does not go through SubImage.
    const int32_t frame = Real_TruncInt32(F(args, 1));
    float p[8];
    // The eight coordinates at indices 2 to 9 go to DrawCorners in argument order, with an
    // all-ones blend and the alpha from index 10.
    for (int i = 0; i < 8; ++i) p[i] = F(args, 2 + i);
    sprite->DrawCorners(frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFFFFu, F(args, 10));
}

BUILTIN(F_DrawSpriteStretched)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite) return;
    const float x = F(args, 2), y = F(args, 3), w = F(args, 4), h = F(args, 5);
    // The plain form draws with white and the current draw alpha from GR_Draw_GetAlpha.
    sprite->DrawStretched(frame, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteStretchedExt)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite) return;
    const float x = F(args, 2), y = F(args, 3), w = F(args, 4), h = F(args, 5);
    const uint32_t colour = C(args, 6);
    sprite->DrawStretched(frame, x, y, w, h, colour, F(args, 7));
}

BUILTIN(F_DrawSpritePart)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite || !BitmapKind(sprite, "draw_sprite_part")) return;
    // PartArgs reads six values from index 2 (left, top, width, height, x, y, up to index 7), so
    // the extra arguments of the _ext and general forms start at index 8.
    const PartArgs p(args, 2);
    sprite->DrawPart(frame, p.left, p.top, p.width, p.height, p.x, p.y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpritePartExt)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite || !BitmapKind(sprite, "draw_sprite_part_ext")) return;
    const PartArgs p(args, 2);
    const float xscale = F(args, 8), yscale = F(args, 9);
    const uint32_t colour = C(args, 10);
    sprite->DrawPart(frame, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, colour, F(args, 11));
}

BUILTIN(F_DrawSpriteGeneral)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite || !BitmapKind(sprite, "draw_sprite_general")) return;
    const PartArgs p(args, 2);
    // The colours c1 to c4 at indices 11 to 14 are four separate values handed to DrawGeneral, and
    // alpha follows at index 15.
    const float xscale = F(args, 8), yscale = F(args, 9), angle = F(args, 10);
    const uint32_t c1 = C(args, 11), c2 = C(args, 12), c3 = C(args, 13), c4 = C(args, 14);
    sprite->DrawGeneral(frame, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, angle, c1, c2, c3, c4,
                        F(args, 15));
}

BUILTIN(F_DrawSpriteTiled)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite) return;
    const float x = F(args, 2), y = F(args, 3);
    // RoomArea's width and height bound the tiled area.
    const RoomArea room;
    // Unit scale, white and the draw alpha are used here; the two true flags and the two zeros are
    // the same constants that every tiled draw in this file passes.
    sprite->DrawTiled(frame, x, y, 1.0f, 1.0f, true, true, 0.0f, 0.0f, room.width, room.height, kWhite,
                      GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteTiledExt)
{
    int32_t frame;
    CSprite* sprite = SpriteArg(self, args, &frame);
    if (!sprite) return;
    const float x = F(args, 2), y = F(args, 3), xscale = F(args, 4), yscale = F(args, 5);
    const uint32_t colour = C(args, 6);
    const float alpha = F(args, 7);
    const RoomArea room;
    // This is the same call as draw_sprite_tiled, with the caller's scales, colour and alpha.
    sprite->DrawTiled(frame, x, y, xscale, yscale, true, true, 0.0f, 0.0f, room.width, room.height, colour, alpha);
}

// --- Backgrounds -----------------------------------------------------------------------------------

// The background (old format) or sprite (new format) of the first argument;
// both null after the report when it does not resolve.
struct BackgroundArg {
    // At most one of the two pointers is set, depending on the game format, so callers branch on
    // whichever one is non-null.
    CBackground* background = nullptr;
    CSprite* sprite = nullptr;
    explicit BackgroundArg(const RValue* args)
    {
        const int32_t index = Argument_GetInt32(args, 0);
        // The same index is looked up in the sprite table in new-format games and in the
        // background table otherwise.
        if (GameData_IsNewFormat()) sprite = Sprite_Get(index);
        else background = Background_Get(index);
        if (!background && !sprite) Error_Report(kNoBackground, false);
    }
    // This is false only when the lookup failed, and the report has already been made by then.
    explicit operator bool() const { return background || sprite; }
};

BUILTIN(F_DrawBackground)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2);
    // A sprite in place of a background always draws frame 0.
    if (b.background) b.background->DrawSimple(x, y);
    else SpriteDrawSimple(b.sprite, 0, x, y);
}

BUILTIN(F_DrawBackgroundExt)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const uint32_t colour = C(args, 6);
    const float alpha = F(args, 7);
    if (b.background) b.background->Draw(x, y, xscale, yscale, angle, colour, alpha);
    else SpriteDraw(b.sprite, 0, x, y, xscale, yscale, angle, colour, alpha);
}

// The stretched built-ins share this helper, so the branch between formats appears only once.
void BackgroundStretched(const BackgroundArg& b, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    if (b.background) b.background->DrawStretched(x, y, w, h, colour, alpha);
    else b.sprite->DrawStretched(0, x, y, w, h, colour, alpha);
}

BUILTIN(F_DrawBackgroundStretched)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    // Backgrounds take index 0 for the background itself, so their coordinates start at index 1,
    // one lower than in the sprite forms.
    BackgroundStretched(b, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundStretchedExt)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    const uint32_t colour = C(args, 5);
    BackgroundStretched(b, x, y, w, h, colour, F(args, 6));
}

void BackgroundPart(const BackgroundArg& b, const PartArgs& p, float xscale, float yscale, uint32_t colour,
                    float alpha)
{
    if (b.background) b.background->DrawPart(p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, colour, alpha);
    else b.sprite->DrawPart(0, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, colour, alpha);
}

BUILTIN(F_DrawBackgroundPart)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    // PartArgs starts at index 1 and fills indices 1 to 6, so xscale of the _ext form is at index
    // 7.
    const PartArgs p(args, 1);
    BackgroundPart(b, p, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundPartExt)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const PartArgs p(args, 1);
    const float xscale = F(args, 7), yscale = F(args, 8);
    const uint32_t colour = C(args, 9);
    BackgroundPart(b, p, xscale, yscale, colour, F(args, 10));
}

BUILTIN(F_DrawBackgroundGeneral)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const PartArgs p(args, 1);
    const float xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    const uint32_t c1 = C(args, 10), c2 = C(args, 11), c3 = C(args, 12), c4 = C(args, 13);
    const float alpha = F(args, 14);
    // The general form branches inline because no other built-in shares this call.
    if (b.background)
        b.background->DrawGeneral(p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, angle, c1, c2, c3, c4,
                                  alpha);
    else
        b.sprite->DrawGeneral(0, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, angle, c1, c2, c3, c4,
                              alpha);
}

void BackgroundTiled(const BackgroundArg& b, float x, float y, float xscale, float yscale, uint32_t colour,
                     float alpha)
{
    // RoomArea is built once per call and gives both branches the same bounds.
    const RoomArea room;
    if (b.background)
        b.background->DrawTiled(x, y, xscale, yscale, true, true, 0.0f, 0.0f, room.width, room.height, colour, alpha);
    else
        b.sprite->DrawTiled(0, x, y, xscale, yscale, true, true, 0.0f, 0.0f, room.width, room.height, colour, alpha);
}

BUILTIN(F_DrawBackgroundTiled)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2);
    BackgroundTiled(b, x, y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundTiledExt)
{
    (void)self;
    const BackgroundArg b(args);
    if (!b) return;
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4);
    const uint32_t colour = C(args, 5);
    BackgroundTiled(b, x, y, xscale, yscale, colour, F(args, 6));
}

}  // namespace

// --- Direct entries ------------------------------------------------------------------------------------

void Draw_Self(CInstance* instance) { DrawSelf(instance); }

// In the direct entries a negative sub-image becomes the truncated image_index, and a missing
// sprite draws nothing without any report, unlike the built-ins.
void Draw_Sprite(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y)
{
    if (subimage < 0) subimage = ImageTrunc(instance);
    if (CSprite* s = Sprite_Get(sprite)) SpriteDrawSimple(s, subimage, x, y);
}

void Draw_SpriteExt(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha)
{
    if (subimage < 0) subimage = ImageTrunc(instance);
    if (CSprite* s = Sprite_Get(sprite)) SpriteDraw(s, subimage, x, y, xscale, yscale, angle, colour, alpha);
}

void Draw_SpritePart(CInstance* instance, int32_t sprite, int32_t subimage, float left, float top, float width,
                     float height, float x, float y)
{
    if (subimage < 0) subimage = ImageTrunc(instance);
    if (CSprite* s = Sprite_Get(sprite))
        s->DrawPart(subimage, left, top, width, height, x, y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}

// Each registered count is the highest argument index the built-in reads plus one; for example
// draw_sprite_general reads up to index 15 and registers 16.
void InitSpriteDrawFunctions()
{
    Code_Function_Add("draw_self", F_DrawSelf, 0);
    Code_Function_Add("draw_sprite", F_DrawSprite, 4);
    Code_Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9);
    Code_Function_Add("draw_sprite_pos", F_DrawSpritePos, 11);
    Code_Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6);
    Code_Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8);
    Code_Function_Add("draw_sprite_part", F_DrawSpritePart, 8);
    Code_Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12);
    Code_Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16);
    Code_Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4);
    Code_Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8);
    Code_Function_Add("draw_background", F_DrawBackground, 3);
    Code_Function_Add("draw_background_ext", F_DrawBackgroundExt, 8);
    Code_Function_Add("draw_background_stretched", F_DrawBackgroundStretched, 5);
    Code_Function_Add("draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7);
    Code_Function_Add("draw_background_part", F_DrawBackgroundPart, 7);
    Code_Function_Add("draw_background_part_ext", F_DrawBackgroundPartExt, 11);
    Code_Function_Add("draw_background_general", F_DrawBackgroundGeneral, 15);
    Code_Function_Add("draw_background_tiled", F_DrawBackgroundTiled, 3);
    Code_Function_Add("draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7);
}
