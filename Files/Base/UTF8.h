#pragma once
// UTF-8 text with 16-bit code points: every runner text is a NUL-terminated
// UTF-8 byte string whose characters take one to three bytes.  Characters
// above U+FFFF cannot be represented: a four-byte lead is read as a
// three-byte lead.
//
// Decoding takes the length of a sequence from its first byte alone and does
// not validate the bytes that follow:
//   b0 < 0x80                      one byte:    b0
//   b0 >= 0x80, bit 0x20 clear     two bytes:   (b0 & 0x1F) << 6 | (b1 & 0x3F)
//   b0 >= 0x80, bit 0x20 set       three bytes: (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)
// A sequence cut short by the terminator (a lead byte whose following bytes
// run past the end of the text) is never read beyond the terminator: it
// decodes as U+FFFD and the cursor stops on the terminator.  (Taking the
// claimed bytes on trust, as the decoding rule alone would, reads past the
// end of a text that ends inside a sequence and walks on through whatever
// memory follows it.)
//
// The case mapping of code points above 127 and the formatting of dates use
// one locale object made on first use (the user's locale when it is UTF-8,
// else "C.UTF-8"); the process locale is never changed.

#include <clocale>
#include <cstddef>
#include <cstdint>

#include <locale.h>

// The code point that stands for a sequence cut short by the terminator.
constexpr uint16_t UTF8_CUT_SEQUENCE = 0xFFFD;

// Number of bytes the sequence that starts with `lead` claims (1 to 3).
inline int utf8_sequence_size(unsigned char lead)
{
    if (lead < 0x80) return 1;
    return (lead & 0x20) ? 3 : 2;
}

// Decodes the character at `*cursor` and moves the cursor past it (onto the
// terminator for a cut sequence).  On the terminator itself it gives 0 and
// the cursor stays, so no caller can walk off the end of a text.
inline uint16_t utf8_next_char(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned b0 = p[0];
    if (b0 < 0x80) {
        *cursor += (b0 != 0);
        return uint16_t(b0);
    }
    unsigned b1 = p[1];
    if (b1 == 0) {
        *cursor += 1;
        return UTF8_CUT_SEQUENCE;
    }
    if (!(b0 & 0x20)) {
        *cursor += 2;
        return uint16_t(((b0 & 0x1F) << 6) | (b1 & 0x3F));
    }
    unsigned b2 = p[2];
    if (b2 == 0) {
        *cursor += 2;
        return UTF8_CUT_SEQUENCE;
    }
    *cursor += 3;
    return uint16_t(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}
inline uint16_t utf8_next_char(char** cursor)
{
    const char* p = *cursor;
    uint16_t c = utf8_next_char(&p);
    *cursor += p - *cursor;
    return c;
}

// The code point of the character at `p`.
inline uint16_t utf8_char_at(const char* p) { return utf8_next_char(&p); }

// Number of bytes the encoding of `c` takes.
inline int utf8_char_size(uint16_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : 3); }

// Writes the encoding of `c` (1 to 3 bytes, no terminator) and moves the
// cursor past it.
inline void utf8_put_char(char** cursor, uint16_t c)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    if (c < 0x80) {
        p[0] = static_cast<unsigned char>(c);
        *cursor += 1;
    } else if (c < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | ((c >> 6) & 0x1F));
        p[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 2;
    } else {
        p[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 0x0F));
        p[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        *cursor += 3;
    }
}

// Number of code points before the terminator; null gives 0.
int utf8_length(const char* text);

// The position after `n` code points of `text` (the terminator when the text
// is shorter).  A negative n gives `text`.
const char* utf8_skip(const char* text, int n);

// 0 when equal; otherwise the code point of a minus the code point of b at the
// first difference (the terminator counts as code point 0).  Null reads as "".
int utf8_compare(const char* a, const char* b);
// As utf8_compare, deciding equality on the code points lowered with the C
// library's ASCII table; the difference returned is of the unchanged ones.
int utf8_compare_nocase(const char* a, const char* b);
// As utf8_compare over at most n code points; 0 once n code points matched.
int utf8_compare_n(const char* a, const char* b, int n);
// The first position in `text` (at a character start) where the whole of
// `sub` matches, or null.  An empty sub matches at the start.
const char* utf8_find(const char* text, const char* sub);

// --- Locale-independent case mapping ------------------------------------------

// The locale object for case mapping and date formatting: made once, on first
// use, and kept for the run.
locale_t UTF8_TextLocale();

// ASCII letters by the C table; code points above 127 by the text locale's
// wide-character classification and mapping.  Other code points unchanged.
uint16_t utf8_to_upper(uint16_t c);
uint16_t utf8_to_lower(uint16_t c);
