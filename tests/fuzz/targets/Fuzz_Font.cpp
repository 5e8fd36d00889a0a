// TrueType files: font_add of the bytes as a file, and a
// text of characters from the face's first to past U+FFFF measured and
// looked up (which renders each glyph into the glyph cache).

#include <string>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzSupport.h"

int Fuzz_Font(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    // One slot, replaced by every input: added fonts always append.
    static int32_t slot = -1;
    if (slot < 0) Font_Init();  // the FreeType library
    const std::string path = Fuzz::WriteSaveFile("fuzz.ttf", data, size);
    if (slot < 0)
        slot = Font_Add(path.c_str(), 16, false, false, 32, 127);
    else
        Font_Replace(slot, path.c_str(), 16, false, false, 32, 127);
    if (CFontMoldra* font = Font_Get(slot)) {
        const uint16_t text[] = {'A', 'V', 0x25AF, 0xD800, 0xFFFF, 0};
        font->TextWidth(text);
        for (const uint16_t* c = text; *c; ++c) font->GetGlyph(*c);
    }
    return 0;
}
