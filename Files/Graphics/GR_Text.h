#pragma once
// Text layout and drawing: line splitting, wrapping, alignment and the
// current font, over the fonts' one-line drawing (CFontMoldra).
//
// Every operation takes a writable, 0-terminated UTF-8 buffer owned by the
// caller: in games of the old format (and unless the game uses the new text
// mode) splitting turns '#' into a line break in place (and "\#" into '#').  A separation below 0 means the
// font's line height; a maximum width below 0 means no wrapping.  Colours
// are script colours (0x00BBGGRR), alpha 0..1, angles in degrees.
//
// Without wrapping, LF, CR, LF CR and CR LF each end a line (a break at the
// very end adds no line).  With wrapping only CR ends a line; lines break
// at the last space that fits, a word wider than the line is cut where it
// overflows, and splitting ends where not even one character fits.

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontMoldra;

// The lines of one split: the whole text as 16-bit units with a 0 written
// over each line's break, and where each line starts.
class TStringList {
public:
    int Count() const { return int(m_starts.size()); }
    const uint16_t* Line(int i) const { return m_buffer.data() + m_starts[size_t(i)]; }
    void Clear()
    {
        m_buffer.clear();
        m_starts.clear();
    }

    std::vector<uint16_t> m_buffer;
    std::vector<size_t> m_starts;
};

// The font chosen by index (-1 or an index that names no font: the default
// font, created when missing).
void GR_Text_SetFont(int32_t index);
int32_t GR_Text_GetFont();
// 0 left, 1 centre, 2 right (any other value: left); likewise top, middle,
// bottom.
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
// The font the next measurement or draw uses (resolved again every call).
CFontMoldra* GR_Text_Prepare();
// The built-in default font (made over the overlay font sheet when missing).
CFontMoldra* GR_Text_DefaultFont();

void GR_Text_SplitLines(char* text, int32_t maxWidth, TStringList* lines);
// The widest line; 0 without lines.
int32_t GR_Text_Width(char* text, int32_t separation, int32_t maxWidth);
// 0 without lines, else the line height plus separation x (lines - 1).
int32_t GR_Text_Height(char* text, int32_t separation, int32_t maxWidth);

void GR_Text_Draw(float x, float y, char* text, int32_t separation, int32_t maxWidth);
void GR_Text_DrawTransformed(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, uint32_t colour1,
                        uint32_t colour2, uint32_t colour3, uint32_t colour4, float alpha);
void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t separation, int32_t maxWidth, float xscale,
                                   float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                   uint32_t colour4, float alpha);

// Creates the default font when missing.
void GR_Text_Init();
// Font -1, both alignments 0, draw colour opaque black (game end).
void GR_Text_Reset();
// Forgets the overlay font texture, deletes the default font, then resets
// (runner teardown).
void GR_Text_Shutdown();
