// The text built-ins: font and alignment choice, measuring and the eight
// draw_text forms, over the text layer (Files/Graphics/GR_Text).

#include "Files/Font/Font_Text.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GR_Text.h"
#include "Platform/MemoryManager.h"

namespace {

// Only the starting size: the buffer and its capacity are passed to RValue_AppendText by address,
// so the append may swap in a bigger block.
constexpr int32_t kTextBufferStart = 1024;

// A copy of a text for the text layer, released when it goes out of scope.
class TextCopy {
public:
    // Takes ownership of a block that the destructor hands to MEM_FREE, so it must come from the
    // memory manager; null is allowed and then nothing is freed.
    explicit TextCopy(char* text) : m_text(text) {}
    ~TextCopy()
    {
        if (m_text) MEM_FREE(m_text);
    }
    // Copies are deleted so one text is never freed twice by two owners.
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;
    // Non-const because the text layer rewrites the characters while splitting lines; the TextCopy
    // still owns and frees the block.
    char* Get() const { return m_text; }

private:
    char* m_text;
};

// The text of a draw_text value of any kind: the runtime's value-to-text
// rule into a buffer of 1024 bytes that grows as needed, trimmed to its
// length.
char* ValueText(const RValue* value)
{
    int32_t capacity = kTextBufferStart;
    char* buffer = static_cast<char*>(MEM_ALLOC(size_t(capacity), true));
    // pos marks where the append writes next; pos, buffer and capacity may all change when the
    // text outgrows the 1024 bytes.
    char* pos = buffer;
    RValue_AppendText(&pos, &buffer, &capacity, value);
    // Duplicating and then freeing gives back a block sized to the text, not to the buffer's
    // capacity; the caller's TextCopy frees that duplicate.
    char* text = String_Duplicate(buffer);
    MEM_FREE(buffer);
    return text;
}

// The text argument of the measuring built-ins (null, measuring 0, when it
// is not a string).
char* StringArgument(RValue* args) { return String_Duplicate(Argument_GetString(args, 0)); }

// The integer's bit pattern passes through unchanged: -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* args, int index) { return uint32_t(Argument_GetInt32(args, index)); }

// Built-in signature: result, self and other instances, argument count, arguments. The setters
// read only argument 0 and never write the result.
void F_DrawSetFont(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Text_SetFont(Argument_GetInt32(args, 0)); }
void F_DrawSetHalign(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Text_SetHAlign(Argument_GetInt32(args, 0));
}
void F_DrawSetValign(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Text_SetVAlign(Argument_GetInt32(args, 0));
}

// The plain forms pass -1, -1, the separation and width the _ext forms read as "line height, no
// wrapping", so string_width(s) measures like string_width_ext(s, -1, -1).
void F_StringWidth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The copy exists because measuring may rewrite the text; TextCopy frees it when the function
    // returns.
    TextCopy text(StringArgument(args));
    RValue_SetReal(result, GR_Text_Width(text.Get(), -1, -1));
}

void F_StringHeight(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(StringArgument(args));
    RValue_SetReal(result, GR_Text_Height(text.Get(), -1, -1));
}

// Argument 1 is the line separation and argument 2 the wrapping width.
void F_StringWidthExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(StringArgument(args));
    RValue_SetReal(result, GR_Text_Width(text.Get(), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

void F_StringHeightExt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(StringArgument(args));
    RValue_SetReal(result, GR_Text_Height(text.Get(), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2)));
}

// Every draw_text form reads its text (argument 3) before its coordinates.
void F_DrawText(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // ValueText turns any value into its text, so numbers draw as digits, whereas the measuring
    // built-ins get null for anything but a string.
    TextCopy text(ValueText(&args[2]));
    GR_Text_Draw(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), -1, -1);
}

// Separation and width come from arguments 3 and 4; the colour and transform forms below use the
// same pair.
void F_DrawTextExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_Draw(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), Argument_GetInt32(args, 3),
                 Argument_GetInt32(args, 4));
}

// Arguments 3 to 5 are xscale, yscale and angle, the order of Draw_TextTransformed.
void F_DrawTextTransformed(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawTransformed(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), -1, -1,
                            Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), Argument_GetFloat(args, 5));
}

// Separation and width take 3 and 4, so the scales and angle move to 5 to 7.
void F_DrawTextExtTransformed(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawTransformed(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(),
                            Argument_GetInt32(args, 3), Argument_GetInt32(args, 4), Argument_GetFloat(args, 5),
                            Argument_GetFloat(args, 6), Argument_GetFloat(args, 7));
}

// Four colours (arguments 3 to 6) and alpha (7); which corner each colour tints is decided by
// GR_Text_DrawColour.
void F_DrawTextColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), -1, -1, Colour(args, 3),
                       Colour(args, 4), Colour(args, 5), Colour(args, 6), Argument_GetFloat(args, 7));
}

void F_DrawTextExtColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), Argument_GetInt32(args, 3),
                       Argument_GetInt32(args, 4), Colour(args, 5), Colour(args, 6), Colour(args, 7), Colour(args, 8),
                       Argument_GetFloat(args, 9));
}

// Scales and angle at 3 to 5 push the colours to 6 to 9 and alpha to 10.
void F_DrawTextTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawTransformedColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(), -1, -1,
                                  Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), Argument_GetFloat(args, 5),
                                  Colour(args, 6), Colour(args, 7), Colour(args, 8), Colour(args, 9),
                                  Argument_GetFloat(args, 10));
}

// The longest form: 13 arguments, 0 to 12, with alpha last.
void F_DrawTextExtTransformedColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    TextCopy text(ValueText(&args[2]));
    GR_Text_DrawTransformedColour(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), text.Get(),
                                  Argument_GetInt32(args, 3), Argument_GetInt32(args, 4), Argument_GetFloat(args, 5),
                                  Argument_GetFloat(args, 6), Argument_GetFloat(args, 7), Colour(args, 8),
                                  Colour(args, 9), Colour(args, 10), Colour(args, 11), Argument_GetFloat(args, 12));
}

}  // namespace

// Each count is the highest argument index the handler reads plus one, e.g.
// draw_text_ext_transformed_colour reads args[0..12], so 13. The color and colour spellings share
// one handler.
void InitTextDrawFunctions()
{
    Code_Function_Add("draw_set_font", F_DrawSetFont, 1);
    Code_Function_Add("draw_set_halign", F_DrawSetHalign, 1);
    Code_Function_Add("draw_set_valign", F_DrawSetValign, 1);
    Code_Function_Add("string_width", F_StringWidth, 1);
    Code_Function_Add("string_height", F_StringHeight, 1);
    Code_Function_Add("string_width_ext", F_StringWidthExt, 3);
    Code_Function_Add("string_height_ext", F_StringHeightExt, 3);
    Code_Function_Add("draw_text", F_DrawText, 3);
    Code_Function_Add("draw_text_ext", F_DrawTextExt, 5);
    Code_Function_Add("draw_text_transformed", F_DrawTextTransformed, 6);
    Code_Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8);
    Code_Function_Add("draw_text_color", F_DrawTextColour, 8);
    Code_Function_Add("draw_text_colour", F_DrawTextColour, 8);
    Code_Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10);
    Code_Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10);
    Code_Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11);
    Code_Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11);
    Code_Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13);
    Code_Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13);
}

// --- Direct entries ---------------------------------------------------------------------------------

void Draw_SetFont(int32_t font) { GR_Text_SetFont(font); }
// The direct setters reach the same text-layer state as the draw_set_* built-ins, so both kinds of
// code see one font and alignment.
void Draw_SetHalign(int32_t alignment) { GR_Text_SetHAlign(alignment); }
void Draw_SetValign(int32_t alignment) { GR_Text_SetVAlign(alignment); }

// The caller's text is const, so it is duplicated before the text layer splits and rewrites it.
void Draw_Text(float x, float y, const char* text)
{
    TextCopy copy(String_Duplicate(text));
    GR_Text_Draw(x, y, copy.Get(), -1, -1);
}

void Draw_TextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle)
{
    TextCopy copy(String_Duplicate(text));
    GR_Text_DrawTransformed(x, y, copy.Get(), -1, -1, xscale, yscale, angle);
}

// Forwards with separation and width -1, matching draw_text_colour.
void Draw_TextColour(float x, float y, const char* text, int32_t colour1, int32_t colour2, int32_t colour3,
                     int32_t colour4, float alpha)
{
    Draw_TextExtColour(x, y, text, -1, -1, colour1, colour2, colour3, colour4, alpha);
}

void Draw_TextExtColour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t colour1,
                        int32_t colour2, int32_t colour3, int32_t colour4, float alpha)
{
    TextCopy copy(String_Duplicate(text));
    GR_Text_DrawColour(x, y, copy.Get(), separation, width, uint32_t(colour1), uint32_t(colour2), uint32_t(colour3),
                       uint32_t(colour4), alpha);
}

// Forwards with separation and width -1, matching draw_text_transformed_colour.
void Draw_TextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
                                int32_t colour1, int32_t colour2, int32_t colour3, int32_t colour4, float alpha)
{
    Draw_TextExtTransformedColour(x, y, text, -1, -1, xscale, yscale, angle, colour1, colour2, colour3, colour4,
                                  alpha);
}

// Colours are reinterpreted as uint32_t like the built-ins' Colour, so both paths pass the same
// bits.
void Draw_TextExtTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                                   int32_t colour3, int32_t colour4, float alpha)
{
    TextCopy copy(String_Duplicate(text));
    GR_Text_DrawTransformedColour(x, y, copy.Get(), separation, width, xscale, yscale, angle, uint32_t(colour1),
                                  uint32_t(colour2), uint32_t(colour3), uint32_t(colour4), alpha);
}
