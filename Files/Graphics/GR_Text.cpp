/*
 * Draws and measures multi-line text with the current font and alignment. Each call picks its font
 * through GR_Text_Prepare: the font at the set index, or a default font built on first use over
 * the debug overlay texture. GR_Text_SplitLines then turns the string into 16-bit code units in a
 * TStringList and cuts it into lines that end in 0. A pen steps by the line separation, and its
 * start is shifted for vertical alignment and each line for horizontal alignment. Wrapping cuts at
 * the last space before the width is reached, or inserts a space where an over-long word
 * overflowed.
 */
#include "Files/Graphics/GR_Text.h"

#include <cmath>

#include "Files/Base/UTF8.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"

namespace {

// -1 means no font is chosen, and GR_Text_Prepare then uses the default font.
int32_t g_fontIndex = -1;
CFontMoldra* g_defaultFont = nullptr;
// Set by every GR_Text_Prepare call; GR_Text_SplitLines measures wrapped lines with it, so the
// width matches the font of the draw.
CFontMoldra* g_currentFont = nullptr;
// The setters store only 0, 1 or 2; in AlignOffset, 1 centres a line and 2 puts its right end at
// x.
int32_t g_halign = 0;
int32_t g_valign = 0;

// A negative maxWidth maps to this value, which then selects the unwrapped split, so a maxWidth of
// exactly this value also splits without wrapping.
constexpr int32_t kNoWrap = 10000000;
constexpr uint16_t kLF = 10, kCR = 13, kSpace = 32;
constexpr uint32_t kTextMarkerColour = 0x00FFFF00u;

// Opens the "Text" timing marker for the length of a draw.
struct TextMarker {
    // The marker's end runs in the destructor, so it closes however the draw returns.
    TextMarker() { GR_Timing_Begin(kTextMarkerColour, "Text"); }
    ~TextMarker() { GR_Timing_End(); }
    TextMarker(const TextMarker&) = delete;
    TextMarker& operator=(const TextMarker&) = delete;
};

// Emits [start, end) as a line: its break becomes the line's terminator.
void Emit(TStringList* lines, size_t start, size_t end)
{
    // Writes 0 over the break character, so each line ends in place inside the shared buffer and
    // m_starts holds its offset; GR_Text_SplitLines leaves a 0 at index n, so end == n is allowed.
    lines->m_buffer[end] = 0;
    lines->m_starts.push_back(start);
}

// Breaks at LF or CR, and an LF-CR or CR-LF pair counts as one break. Example: "a\r\nb" gives "a"
// and "b". A trailing break adds no empty last line, but "a\n\nb" keeps an empty middle line.
// Reading b[p + 1] at p = n - 1 hits the terminating 0.
void SplitUnwrapped(TStringList* lines, size_t n)
{
    std::vector<uint16_t>& b = lines->m_buffer;
    size_t s = 0;
    while (s < n) {
        size_t p = s;
        while (p < n && b[p] != kLF && b[p] != kCR) ++p;
        size_t next = p + 1;
        if (p < n && ((b[p] == kLF && b[p + 1] == kCR) || (b[p] == kCR && b[p + 1] == kLF))) next = p + 2;
        Emit(lines, s, p);
        s = next;
    }
}

// Here only CR ends a line early; LF is measured like any other character.
void SplitWrapped(TStringList* lines, size_t n, int32_t wrap, const CFontMoldra* font)
{
    std::vector<uint16_t>& b = lines->m_buffer;
    size_t s = 0;
    while (s < n) {
        // Leading spaces stay in the line but do not count towards its width.
        size_t q = s;
        while (q < n && b[q] == kSpace) ++q;
        size_t p = q;
        if (q < n && wrap > 0) {
            // Widths add up until they reach wrap, and one character is taken back if the total
            // overshot. Example: wrap 10 with 4-pixel characters gives sums 4, 8, 12, then p goes
            // back by one so two characters fit; widths 5 and 5 give exactly 10 and both stay.
            int32_t sum = 0;
            while (p < n && b[p] != kCR) {
                sum += font ? font->CharWidth(b[p]) : 0;
                ++p;
                if (sum >= wrap) break;
            }
            if (sum > wrap) --p;
        }
        if (p < n && b[p] == kCR) {
            Emit(lines, s, p);
            s = p + 1;
            continue;
        }
        // Nothing fits at the line start, or after its leading spaces (a
        // maximum width of 0 included): no further line can be made, and
        // cutting there would only insert spaces for ever.
        if (p == s || p == q) return;
        // The cut falls inside a word, so p goes back to the last space after the line's first
        // character.
        if (p < n && b[p] != kSpace) {
            size_t space = p;
            while (space > s + 1 && b[space - 1] != kSpace) --space;
            if (space > s + 1 && b[space - 1] == kSpace) {
                p = space - 1;
            } else {
                // A word longer than the line: cut it where it overflowed.
                b.insert(b.begin() + std::ptrdiff_t(p), kSpace);
                ++n;
            }
        }
        while (p > s && b[p - 1] == kSpace) --p;
        // Only spaces lie before the cut, so one character is stepped over and the loop tries
        // again instead of emitting an empty line.
        if (p == s) {
            s = s + 1;
            continue;
        }
        Emit(lines, s, p);
        s = p + 1;
    }
}

CFontMoldra* CreateDefaultFont()
{
    // The default font's texture wraps the debug font texture at 256 x 128, with the overlay glyph
    // range.
    const int texture = GR_Texture_CreateFromGLTexture(GR_Debug_GetFontTexture(), 256, 128);
    return new CFontMoldra(g_OverlayFontGlyphs, OVERLAY_FONT_FIRST, OVERLAY_FONT_LAST, texture);
}

// A negative separation means the font's height: -1 with a 16-pixel font gives 16.
int32_t Separation(int32_t separation, const CFontMoldra* font)
{
    return separation < 0 ? (font ? font->GetHeight() : 0) : separation;
}

// The x offset of a line of that width under the horizontal alignment.
int32_t AlignOffset(int32_t width)
{
    // Integer division: a 7-pixel line is shifted by -3.
    if (g_halign == 1) return -(width / 2);
    if (g_halign == 2) return -width;
    return 0;
}

template <class DrawLine>
void DrawLines(float x, float y, char* text, int32_t separation, int32_t maxWidth, DrawLine draw)
{
    CFontMoldra* font = GR_Text_Prepare();
    TStringList lines;
    GR_Text_SplitLines(text, maxWidth, &lines);
    const int32_t sep = Separation(separation, font);
    const int32_t count = lines.Count();
    // Integer arithmetic: 3 lines with separation 16 move y up by 24 for valign 1.
    if (g_valign == 1)
        y -= float(sep * count / 2);
    else if (g_valign == 2)
        y -= float(sep * count);
    for (int i = 0; i < count; ++i) {
        const uint16_t* line = lines.Line(i);
        // Empty lines draw nothing but still move the pen down.
        if (line[0] != 0 && font) draw(font, x + float(AlignOffset(font->TextWidth(line))), y, line);
        y += float(sep);
    }
}

template <class DrawLine>
void DrawLinesTransformed(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                          float yscale, float angle, DrawLine draw)
{
    CFontMoldra* font = GR_Text_Prepare();
    TStringList lines;
    GR_Text_SplitLines(text, maxWidth, &lines);
    const int32_t sep = Separation(separation, font);
    const float r = angle * GR_DEG_TO_RAD, s = sinf(r), c = cosf(r);
    // Each line steps along the rotated downward direction, scaled by yscale. Example: at 90
    // degrees, s = 1 and c = 0, so the pen moves sep * yscale in x and 0 in y.
    const float stepX = float(sep) * yscale * s, stepY = float(sep) * yscale * c;
    const int32_t count = lines.Count();
    float penX = x, penY = y;
    if (g_valign == 2) {
        penX -= float(count) * stepX;
        penY -= float(count) * stepY;
    } else if (g_valign == 1) {
        // Unlike DrawLines, the centring offset here is not truncated to a whole number.
        penX -= float(count) * (0.5f * stepX);
        penY -= float(count) * (0.5f * stepY);
    }
    for (int i = 0; i < count; ++i) {
        const uint16_t* line = lines.Line(i);
        if (line[0] != 0 && font) {
            const float width = float(font->TextWidth(line));
            float v = 0.0f;
            if (g_halign == 1)
                v = -0.5f * xscale * width;
            else if (g_halign == 2)
                v = -(width * xscale);
            // The horizontal offset v is applied along the rotated x axis, as (v * c, -v * s).
            draw(font, penX + v * c, penY - v * s, line);
        }
        penX += stepX;
        penY += stepY;
    }
}

}  // namespace

void GR_Text_SetFont(int32_t index)
{
    // An unknown index builds the default font if it is missing and clears the index to -1.
    if (!Font_Exists(index)) {
        GR_Text_DefaultFont();
        g_fontIndex = -1;
        return;
    }
    g_fontIndex = index;
}

int32_t GR_Text_GetFont() { return g_fontIndex; }

// Any value other than 1 or 2 is stored as 0.
void GR_Text_SetHAlign(int32_t align) { g_halign = (align == 1 || align == 2) ? align : 0; }
void GR_Text_SetVAlign(int32_t align) { g_valign = (align == 1 || align == 2) ? align : 0; }
int32_t GR_Text_GetHAlign() { return g_halign; }
int32_t GR_Text_GetVAlign() { return g_valign; }

CFontMoldra* GR_Text_DefaultFont()
{
    if (!g_defaultFont) g_defaultFont = CreateDefaultFont();
    return g_defaultFont;
}

CFontMoldra* GR_Text_Prepare()
{
    // Looked up again on every call, so a font index that no longer exists falls back to the
    // default font.
    g_currentFont = Font_Exists(g_fontIndex) ? Font_Get(g_fontIndex) : nullptr;
    if (!g_currentFont) g_currentFont = GR_Text_DefaultFont();
    return g_currentFont;
}

void GR_Text_SplitLines(char* text, int32_t maxWidth, TStringList* lines)
{
    if (!text) return;
    // Only a negative maxWidth disables wrapping; 0 is a real width, and SplitWrapped then
    // produces no lines.
    const int32_t wrap = maxWidth < 0 ? kNoWrap : maxWidth;
    lines->Clear();
    // Only games of the old format write line breaks as '#'.
    const int count = GameData_IsNewFormat() ? utf8_length(text) : Text_HashToNewline(text);
    // The extra slot holds a 0, which keeps the b[p + 1] reads and Emit at index n inside the
    // buffer.
    lines->m_buffer.resize(size_t(count) + 1);
    const char* cursor = text;
    for (int i = 0; i < count; ++i) lines->m_buffer[size_t(i)] = utf8_next_char(&cursor);
    lines->m_buffer[size_t(count)] = 0;
    // Empty text yields no lines, so GR_Text_Height returns 0 and nothing is drawn.
    if (count == 0) return;
    if (wrap == kNoWrap)
        SplitUnwrapped(lines, size_t(count));
    else
        SplitWrapped(lines, size_t(count), wrap, g_currentFont ? g_currentFont : GR_Text_Prepare());
}

// The second parameter is unused; the result is the width of the widest line after splitting.
int32_t GR_Text_Width(char* text, int32_t, int32_t maxWidth)
{
    CFontMoldra* font = GR_Text_Prepare();
    TStringList lines;
    GR_Text_SplitLines(text, maxWidth, &lines);
    int32_t widest = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const int32_t w = font ? font->TextWidth(lines.Line(i)) : 0;
        if (w > widest) widest = w;
    }
    return widest;
}

int32_t GR_Text_Height(char* text, int32_t separation, int32_t maxWidth)
{
    CFontMoldra* font = GR_Text_Prepare();
    TStringList lines;
    GR_Text_SplitLines(text, maxWidth, &lines);
    if (lines.Count() == 0) return 0;
    // The font height plus one separation per extra line: 3 lines, a 16-pixel font and separation
    // 20 give 16 + 2 * 20 = 56.
    return (font ? font->GetHeight() : 0) + Separation(separation, font) * (lines.Count() - 1);
}

void GR_Text_Draw(float x, float y, char* text, int32_t separation, int32_t maxWidth)
{
    TextMarker marker;
    // The colour is cut to its low 24 bits, and alpha is passed separately.
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
    const float alpha = GR_Draw_GetAlpha();
    DrawLines(x, y, text, separation, maxWidth,
              [&](CFontMoldra* font, float lx, float ly, const uint16_t* line) { font->Draw(lx, ly, line, colour, alpha); });
}

void GR_Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                             float yscale, float angle)
{
    TextMarker marker;
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
    const float alpha = GR_Draw_GetAlpha();
    DrawLinesTransformed(x, y, text, separation, maxWidth, xscale, yscale, angle,
                         [&](CFontMoldra* font, float lx, float ly, const uint16_t* line) {
                             font->DrawTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
}

void GR_Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, uint32_t colour1,
                        uint32_t colour2, uint32_t colour3, uint32_t colour4, float alpha)
{
    // Unlike GR_Text_Draw, this opens no timing marker and reads no draw colour or alpha.
    DrawLines(x, y, text, separation, maxWidth, [&](CFontMoldra* font, float lx, float ly, const uint16_t* line) {
        font->DrawColour(lx, ly, line, colour1, colour2, colour3, colour4, alpha);
    });
}

void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                                   float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                   uint32_t colour4, float alpha)
{
    DrawLinesTransformed(x, y, text, separation, maxWidth, xscale, yscale, angle,
                         [&](CFontMoldra* font, float lx, float ly, const uint16_t* line) {
                             font->DrawTransformedColour(lx, ly, line, xscale, yscale, angle, colour1, colour2,
                                                         colour3, colour4, alpha);
                         });
}

// Builds the default font up front, so later calls do not have to build it on first use.
void GR_Text_Init() { GR_Text_DefaultFont(); }

void GR_Text_Reset()
{
    g_fontIndex = -1;
    g_halign = g_valign = 0;
    GR_Draw_ResetColour();
}

void GR_Text_Shutdown()
{
    // The debug font texture is forgotten before the default font built on it is deleted.
    // g_currentFont is cleared as well, since it may point at that font.
    GR_Debug_ForgetFontTexture();
    delete g_defaultFont;
    g_defaultFont = nullptr;
    g_currentFont = nullptr;
    // Also resets the draw colour, through GR_Text_Reset.
    GR_Text_Reset();
}
