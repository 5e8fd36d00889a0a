/*
 * Implements the string built-ins and the String_* helpers over UTF-8 text held in memory-manager
 * blocks. Positions and counts are in code points: utf8_skip, utf8_length and FindFrom walk
 * characters, while CopyChars re-encodes each copied character. New text is built in a block,
 * either sized up front or grown through TextOut, and SetStringBlock hands that block to the
 * result without copying it. Text that comes out unchanged is returned by sharing the argument's
 * counted string. The String_* helpers instead work on caller-owned char* slots, freeing the old
 * block only once the new one is built.
 */
#include "Files/Function/Function_String.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Platform/MemoryManager.h"

namespace {

// Makes `result` a string that takes over `block` (a memory-manager block
// holding `len` bytes and a terminator).  A re-encoded malformed sequence may
// have put a NUL inside: the recorded length is that of the text.
void SetStringBlock(RValue* result, char* block, size_t len)
{
    // Only the RefString header is allocated here; the text block itself is adopted, so the caller
    // must not free it afterwards.
    RefString* s = static_cast<RefString*>(MEM_ALLOC(sizeof(RefString), false));
    s->m_pString = block;
    s->m_refCount = 1;
    // strnlen caps the scan at len; for example, a block holding a, b, NUL, c with len 4 records
    // size 2.
    s->m_size = int32_t(strnlen(block, len));
    // The old value of result is released before being overwritten, so a result that held a string
    // drops its reference.
    RValue_Release(result);
    result->pRefString = s;
    result->kind = VALUE_STRING;
    result->flags = 0;
}

inline void SetEmptyString(RValue* result) { RValue_SetStringLength(result, "", 0); }

// The result is the argument string itself (shared, counted).
inline void ShareString(RValue* result, const RValue* arg) { RValue_Assign(result, arg); }

inline bool IsString(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_STRING; }

inline char* NewBlock(size_t n) { return static_cast<char*>(MEM_ALLOC(n, false)); }

// Copies the characters of [from, to) re-encoded: each is decoded and written
// in its well-formed encoding, so a malformed sequence comes out as the
// encoding of the code point the decoding rule gives.  `to` is a character
// boundary found by walking from `from`.  The output may be 2 bytes longer
// than the input (a sequence cut by the terminator becomes U+FFFD).
char* CopyChars(char* out, const char* from, const char* to)
{
    while (from < to) {
        unsigned char b = static_cast<unsigned char>(*from);
        if (b < 0x80) {
            // A NUL inside the range ends the copy early, so nothing after it is written.
            if (b == 0) break;
            *out++ = char(b);
            ++from;
        } else {
            utf8_put_char(&out, utf8_next_char(&from));
        }
    }
    return out;
}

// A growable text in a memory-manager block, handed over by Take.
struct TextOut {
    char* data = nullptr;
    size_t len = 0;
    size_t cap = 0;

    // The first Reserve allocates initial + 1 bytes: room for initial bytes plus a terminator.
    explicit TextOut(size_t initial) { Reserve(initial); }
    ~TextOut()
    {
        if (data) MEM_FREE(data);
    }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Reserve(size_t n)
    {
        // Room is always kept for a terminator beyond len + n. Growth doubles cap, or jumps
        // straight to the need if doubling is short: with cap 14, len 12 and n 5 the need is 18,
        // so cap becomes 28; from cap 0 it becomes exactly len + n + 1.
        if (len + n + 1 <= cap) return;
        size_t c = cap * 2;
        if (c < len + n + 1) c = len + n + 1;
        data = static_cast<char*>(MEM_REALLOC(data, c));
        cap = c;
    }
    void Bytes(const char* p, size_t n)
    {
        Reserve(n);
        memcpy(data + len, p, n);
        len += n;
    }
    void Chars(const char* from, const char* to)
    {
        // Reserves 2 bytes more than the input range because CopyChars may write up to 2 extra;
        // len is then recomputed from where CopyChars stopped, since re-encoding can change the
        // byte count.
        Reserve(size_t(to - from) + 2);
        len = size_t(CopyChars(data + len, from, to) - data);
    }
    // The terminated text; the caller owns the block.
    char* Take(size_t* length)
    {
        // Reserve(0) guarantees that the byte at len exists for the terminator; data is then
        // cleared so the destructor no longer frees a block the caller now owns.
        Reserve(0);
        data[len] = '\0';
        *length = len;
        char* d = data;
        data = nullptr;
        return d;
    }
};

// The code-point position of `sub` (of n code points) in `text` from `p` on,
// compared code point by code point at every character start; null if none.
const char* FindFrom(const char* p, const char* sub, int n)
{
    // The first code point serves as a cheap filter before the full n-character comparison.
    // Example: searching "bc" in "abcd" skips 'a', matches at 'b' and returns a pointer to it.
    uint16_t first = utf8_char_at(sub);
    while (*p) {
        if (utf8_char_at(p) == first && utf8_compare_n(p, sub, n) == 0) return p;
        utf8_next_char(&p);
    }
    return nullptr;
}

// The text that string_delete leaves, in a new block; null when nothing is
// deleted (the text stays as it is).
char* DeleteChars(const char* text, int index, int count, size_t* outLen)
{
    // index is 1-based; an index below 1, or a count of 0 or less, deletes nothing and gives null.
    if (!text || index < 1 || count <= 0) return nullptr;
    const char* start = utf8_skip(text, index - 1);
    if (!*start) return nullptr;  // index past the end
    // Example: with text "hello", index 2 and count 3, start points at "ello" and end at "o", so
    // the result is "ho" with length 2.
    const char* end = utf8_skip(start, count);
    size_t len = strlen(text);
    // len + 3 covers the terminator plus the 2 bytes re-encoding can add; deleting adds no other
    // bytes.
    char* block = NewBlock(len + 3);
    char* out = CopyChars(block, text, start);
    out = CopyChars(out, end, text + len);
    *out = '\0';
    *outLen = size_t(out - block);
    return block;
}

char* ReplaceText(const char* text, const char* sub, const char* replacement, bool all, size_t* outLen)
{
    // A null text or replacement acts as an empty string; a null or empty sub gives n = 0, and the
    // text is then copied unchanged apart from re-encoding.
    if (!text) text = "";
    if (!replacement) replacement = "";
    size_t textLen = strlen(text);
    size_t newLen = strlen(replacement);
    TextOut out(textLen + 3);
    const char* rest = text;
    const char* end = text + textLen;
    int n = sub ? utf8_length(sub) : 0;
    while (*rest) {
        if (n == 0) break;
        const char* j = FindFrom(rest, sub, n);
        if (!j) break;
        // Text before the match goes through Chars and is re-encoded; the replacement goes through
        // Bytes as raw bytes.
        out.Chars(rest, j);
        out.Bytes(replacement, newLen);
        // Scanning resumes after the n matched characters, so replaced text is never searched
        // again. Example: replacing every X in "aXbXc" with "yy" gives "ayybyyc".
        rest = utf8_skip(j, n);
        // Without all, only the first match is replaced and the rest of the text is copied after
        // the loop.
        if (!all) break;
    }
    out.Chars(rest, end);
    return out.Take(outLen);
}

// Keeps the ASCII characters that `keep` accepts; others are dropped whole.
template <class Keep>
void FilterString(RValue* result, const char* text, Keep keep)
{
    if (!text) {
        SetEmptyString(result);
        return;
    }
    // Each kept character is one byte and consumed at least one byte of input, so the output is
    // never longer than the input and len + 1 suffices.
    size_t len = strlen(text);
    char* block = NewBlock(len + 1);
    char* out = block;
    const char* p = text;
    while (*p) {
        // Each code point is decoded whole, so a multi-byte character is dropped entirely rather
        // than byte by byte. Example with IsAsciiLetter: "a1é-b" gives "ab".
        uint16_t c = utf8_next_char(&p);
        if (c < 0x80 && keep(int(c))) *out++ = char(c);
    }
    *out = '\0';
    SetStringBlock(result, block, size_t(out - block));
}

inline bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }

// Case mapping without touching the process locale: switching it for the
// call would make the result depend on the environment, race with number
// printing on other threads and reset any locale the process had.  Code
// points up to 127 use the C table; larger ones the text locale's
// wide-character mapping (Files/Base/UTF8.h), made once.
void CaseMap(RValue* result, const char* text, bool upper)
{
    if (!text) {
        SetEmptyString(result);
        return;
    }
    size_t len = 0;
    bool ascii = true;
    // A single pass measures the byte length and detects whether any byte is 0x80 or above.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++len)
        if (*p >= 0x80) ascii = false;
    // Pure ASCII text keeps its length, so it is mapped byte by byte into a block of exactly len +
    // 1.
    if (ascii) {
        char* block = NewBlock(len + 1);
        for (size_t i = 0; i < len; ++i) {
            char c = text[i];
            if (upper) {
                if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
            } else {
                if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
            }
            block[i] = c;
        }
        block[len] = '\0';
        SetStringBlock(result, block, len);
        return;
    }
    // A mapped code point may take more or fewer bytes than the one it
    // replaces: size the output first.
    size_t size = 0;
    for (const char* p = text; *p;) {
        uint16_t c = utf8_next_char(&p);
        // The utf8_char_size of each mapped code point is summed, so the block is exact even when
        // mapping changes a character's byte count.
        size += size_t(utf8_char_size(upper ? utf8_to_upper(c) : utf8_to_lower(c)));
    }
    char* block = NewBlock(size + 1);
    char* out = block;
    for (const char* p = text; *p;) {
        uint16_t c = utf8_next_char(&p);
        utf8_put_char(&out, upper ? utf8_to_upper(c) : utf8_to_lower(c));
    }
    *out = '\0';
    // size from the first pass is the output length; SetStringBlock still stops at any NUL.
    SetStringBlock(result, block, size);
}

// Text for reals: most are short, so one block of 32 bytes usually suffices.
char* ValueText(const RValue* v, size_t* len)
{
    // RValue_AppendText receives the position, the block and its capacity by pointer, so it can
    // move or enlarge the block; the block returned may be larger than len + 1.
    int32_t capacity = 32;
    char* buffer = NewBlock(size_t(capacity));
    buffer[0] = '\0';
    char* pos = buffer;
    RValue_AppendText(&pos, &buffer, &capacity, v);
    *len = size_t(pos - buffer);
    return buffer;
}

}  // namespace

// --- Helpers ----------------------------------------------------------------------

char* String_FromValue(const RValue* v)
{
    size_t len = 0;
    char* buffer = ValueText(v, &len);
    // Copies into a block of exactly len + 1 bytes and frees the working one, so the caller gets a
    // tight block it must free.
    char* exact = NewBlock(len + 1);
    memcpy(exact, buffer, len + 1);
    MEM_FREE(buffer);
    return exact;
}

void String_Substring(char** target, const char* text, int start, int count)
{
    // Any old block in *target is freed first, so *target must be null or a memory-manager block.
    if (*target) MEM_FREE(*target);
    // start counts characters skipped from the beginning (0-based, not a 1-based index); a count
    // of 0 or less gives an empty string. Bytes are copied raw, without re-encoding.
    const char* from = utf8_skip(text ? text : "", start);
    const char* to = count > 0 ? utf8_skip(from, count) : from;
    size_t n = size_t(to - from);
    char* block = NewBlock(n + 1);
    memcpy(block, from, n);
    block[n] = '\0';
    *target = block;
}

void String_Delete(char** slot, int index, int count)
{
    size_t len = 0;
    char* block = DeleteChars(*slot, index, count, &len);
    // When DeleteChars deletes nothing, the slot keeps its old block.
    if (!block) return;
    MEM_FREE(*slot);
    *slot = block;
}

void String_Append(char** slot, const char* text)
{
    // The joined text is built before the old slot is freed, because String_Concat reads that
    // slot.
    char* joined = String_Concat(*slot ? *slot : "", text ? text : "");
    if (*slot) MEM_FREE(*slot);
    *slot = joined;
}

void String_Replace(char** out, const char* text, const char* sub, const char* replacement, bool all)
{
    size_t len = 0;
    char* block = ReplaceText(text, sub, replacement, all, &len);
    // The old *out is freed only after ReplaceText has built the new text, which keeps this
    // correct when text is *out itself.
    if (*out) MEM_FREE(*out);
    *out = block;
}

char* String_ToAscii(const char* text)
{
    // Null or empty text gives null rather than an empty block, and non-ASCII code points are
    // dropped; the caller owns any block returned.
    if (!text || !*text) return nullptr;
    char* block = NewBlock(strlen(text) + 1);
    char* out = block;
    for (const char* p = text; *p;) {
        uint16_t c = utf8_next_char(&p);
        if (c < 0x80) *out++ = char(c);
    }
    *out = '\0';
    return block;
}

int String_Ord(const char* text)
{
    // Returns the first code point of the text, or 0 for null or empty text.
    if (!text || !*text) return 0;
    return utf8_char_at(text);
}

int String_Pos(const char* sub, const char* text)
{
    // Returns a 0-based code-point index, or -1 when there is no match; an empty sub or an empty
    // text never matches.
    if (!sub || !*sub || !text || !*text) return -1;
    int n = utf8_length(sub);
    uint16_t first = utf8_char_at(sub);
    int position = 0;
    for (const char* p = text; *p; ++position) {
        if (utf8_char_at(p) == first && utf8_compare_n(p, sub, n) == 0) return position;
        utf8_next_char(&p);
    }
    return -1;
}

int String_ByteAt(const char* text, int index)
{
    if (!text) return 0;
    size_t len = strlen(text);
    if (len == 0) return 0;
    // index is 1-based and clamped into [1, len]: on "abc", index 0 gives 'a' and index 99 gives
    // 'c'. The byte is read as signed, so 0xC3 comes back as -61.
    size_t i = index < 1 ? 1 : size_t(index);
    if (i > len) i = len;
    return int(static_cast<signed char>(text[i - 1]));
}

// --- Conversions -----------------------------------------------------------------

void F_Real(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, RValue_ToReal(&args[0]));
}

void F_String(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // A string argument is shared rather than copied; a string without text gives "".
    if (IsString(args[0])) {
        if (args[0].pRefString && args[0].pRefString->m_pString)
            ShareString(result, &args[0]);
        else
            SetEmptyString(result);
        return;
    }
    size_t len = 0;
    // Values of other kinds are printed through ValueText, and the block is adopted as it is.
    char* text = ValueText(&args[0], &len);
    SetStringBlock(result, text, len);
}

void F_Int64(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetInt64(result, RValue_ToInt64(&args[0]));
}

void F_Ptr(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetPtr(result, reinterpret_cast<void*>(RValue_ToPointer(&args[0])));
}

void F_StringFormat(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // A string argument passes through unchanged, shared.
    if (IsString(args[0])) {
        ShareString(result, &args[0]);
        return;
    }
    double x = Argument_GetReal(args, 0);
    int64_t tot = Argument_GetInt32(args, 1);
    int64_t dec = Argument_GetInt32(args, 2);
    // The conversion is "%<tot+dec>.<dec>f" (a negative width left-justifies).
    // The result keeps at most 255 bytes, so the width and the decimals are
    // bounded where larger ones could not change those bytes; a negative
    // number of decimals prints none.
    int64_t width = tot + dec;
    if (width > 1024) width = 1024;
    if (width < -1024) width = -1024;
    int precision = dec < 0 ? 0 : (dec > 300 ? 300 : int(dec));
    char buffer[256];
    // Example: x 3.14159, tot 3 and dec 2 build "%5.2f" and give " 3.14"; snprintf truncates
    // anything beyond 255 bytes.
    snprintf(buffer, sizeof buffer, "%*.*f", int(width), precision, x);
    RValue_SetString(result, buffer);
}

void F_Chr(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t n = Argument_GetInt32(args, 0);
    unsigned char bytes[4];
    size_t len;
    // Encodes n as UTF-8 by hand: up to 127 in one byte, up to 2047 in two, and anything larger
    // masked to 16 bits in three. Example: 233 gives C3 A9, and 8364 gives E2 82 AC.
    if (n <= 127) {
        bytes[0] = static_cast<unsigned char>(n & 0x7F);
        // A zero byte yields an empty string rather than a one-byte string holding NUL.
        len = bytes[0] ? 1 : 0;
    } else if (n <= 2047) {
        bytes[0] = static_cast<unsigned char>(0xC0 | ((n >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 | (n & 0x3F));
        len = 2;
    } else {
        uint32_t c = uint32_t(n) & 0xFFFF;
        bytes[0] = static_cast<unsigned char>(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        len = 3;
    }
    RValue_SetStringLength(result, reinterpret_cast<const char*>(bytes), len);
}

void F_AnsiChar(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Only the low 8 bits are used, written as a single raw byte; 0 gives an empty string.
    char c = char(Argument_GetInt32(args, 0) & 0xFF);
    RValue_SetStringLength(result, &c, c ? 1 : 0);
}

void F_Ord(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, String_Ord(Argument_GetString(args, 0)));
}

// --- Lengths, searching and slicing ---------------------------------------------

void F_StringLength(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, utf8_length(Argument_GetString(args, 0)));
}

void F_StringPos(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    // String_Pos is 0-based with -1 for no match; adding 1 makes the result 1-based with 0 for no
    // match. Example: "b" in "abc" gives 2.
    RValue_SetReal(result, String_Pos(sub, text) + 1);
}

void F_StringCopy(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    int32_t count = Argument_GetInt32(args, 2);
    if (!text) {
        SetEmptyString(result);
        return;
    }
    // index is clamped to 1 and a negative count to 0. Example: ("hello", 2, 3) gives "ell".
    if (index < 1) index = 1;
    if (count < 0) count = 0;
    const char* from = utf8_skip(text, index - 1);
    const char* to = utf8_skip(from, count);
    RValue_SetStringLength(result, from, size_t(to - from));
}

void F_StringCharAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    if (!text) {
        SetEmptyString(result);
        return;
    }
    if (index < 1) index = 1;
    const char* p = utf8_skip(text, index - 1);
    char bytes[4];
    char* out = bytes;
    // Past the end nothing is written and the result is empty; strnlen drops a decoded NUL.
    if (*p) utf8_put_char(&out, utf8_next_char(&p));
    RValue_SetStringLength(result, bytes, strnlen(bytes, size_t(out - bytes)));
}

void F_StringOrdAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    if (!text) {
        RValue_SetReal(result, -1);
        return;
    }
    if (index < 1) index = 1;
    const char* p = utf8_skip(text, index - 1);
    // Gives -1 for null text or an index past the end; an index below 1 reads the first character.
    RValue_SetReal(result, *p ? double(utf8_char_at(p)) : -1.0);
}

void F_StringByteLength(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    RValue_SetReal(result, text ? double(strlen(text)) : 0.0);
}

void F_StringByteAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    RValue_SetReal(result, String_ByteAt(text, index));
}

void F_StringSetByteAt(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    int32_t byte = Argument_GetInt32(args, 2);
    if (!text) {
        SetEmptyString(result);
        return;
    }
    size_t len = strlen(text);
    // The index is 1-based and must fall within the bytes; an out-of-range index reports an error
    // and returns the text unchanged as a new copy.
    if (index < 1 || size_t(index) > len) {
        Error_Report("string_set_byte_at : index beyond end of string", false);
        RValue_SetStringLength(result, text, len);
        return;
    }
    char* block = NewBlock(len + 1);
    memcpy(block, text, len + 1);
    // A byte of 0 puts a NUL inside the text, and SetStringBlock then records the length only up
    // to it: ("abc", 2, 0) gives "a".
    block[index - 1] = char(byte & 0xFF);
    SetStringBlock(result, block, len);
}

void F_StringDelete(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t index = Argument_GetInt32(args, 1);
    int32_t count = Argument_GetInt32(args, 2);
    if (!text) {
        SetEmptyString(result);
        return;
    }
    size_t len = 0;
    char* block = DeleteChars(text, index, count, &len);
    // A new block is adopted; when nothing was deleted, the argument's string is shared instead of
    // copied.
    if (block)
        SetStringBlock(result, block, len);
    else
        ShareString(result, &args[0]);
}

void F_StringInsert(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    int32_t index = Argument_GetInt32(args, 2);
    if (!sub) sub = "";
    if (!text) text = "";
    size_t subLen = strlen(sub), len = strlen(text);
    // index is 1-based, and 0 or less inserts at the front. Example: ("X", "abc", 2) gives "aXbc".
    const char* at = utf8_skip(text, index <= 0 ? 0 : index - 1);
    // The +3 covers the terminator and the 2 bytes re-encoding may add; sub itself is copied raw.
    char* block = NewBlock(len + subLen + 3);
    char* out = CopyChars(block, text, at);
    memcpy(out, sub, subLen);
    out = CopyChars(out + subLen, at, text + len);
    *out = '\0';
    SetStringBlock(result, block, size_t(out - block));
}

// --- Case, repetition and filters ------------------------------------------------

void F_StringLower(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CaseMap(result, Argument_GetString(args, 0), false);
}

void F_StringUpper(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    CaseMap(result, Argument_GetString(args, 0), true);
}

void F_StringRepeat(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    int32_t count = Argument_GetInt32(args, 1);
    // Null or empty text, or a count of 0 or less, gives "".
    if (!text || count <= 0 || !*text) {
        SetEmptyString(result);
        return;
    }
    size_t len = strlen(text);
    // The multiplication is done in 64 bits so the product cannot wrap: 3 bytes times 1000000000
    // gives 3000000000, which the test below refuses.
    uint64_t total = uint64_t(len) * uint64_t(count);
    // A string's length is a 32-bit count: a larger result cannot be held,
    // and is refused instead of overflowing the size computation.
    if (total >= 0x7FFFFFF0u) {
        Error_Report("string_repeat : resulting string is too long", false);
        SetEmptyString(result);
        return;
    }
    char* block = NewBlock(size_t(total) + 1);
    if (!block) {
        Error_Report("string_repeat : resulting string is too long", false);
        SetEmptyString(result);
        return;
    }
    char* out = block;
    // count copies of len bytes are laid end to end, filling exactly total bytes before the
    // terminator.
    for (int32_t i = 0; i < count; ++i, out += len) memcpy(out, text, len);
    *out = '\0';
    SetStringBlock(result, block, size_t(total));
}

void F_StringLetters(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    FilterString(result, Argument_GetString(args, 0), IsAsciiLetter);
}

void F_StringDigits(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    FilterString(result, Argument_GetString(args, 0), IsAsciiDigit);
}

void F_StringLettersDigits(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Keeps a character when it is either an ASCII letter or an ASCII digit: "a1é-b" gives "a1b".
    FilterString(result, Argument_GetString(args, 0), [](int c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

// --- Replacing and counting -------------------------------------------------------

static void ReplaceBuiltin(RValue* result, RValue* args, bool all)
{
    // A text argument that is not a string, such as a number, gives "".
    if (!IsString(args[0])) {
        SetEmptyString(result);
        return;
    }
    const char* text = Argument_GetString(args, 0);
    const char* sub = Argument_GetString(args, 1);
    const char* replacement = Argument_GetString(args, 2);
    if (!sub) {
        // A substring that is not a string leaves str as it is.
        if (text)
            ShareString(result, &args[0]);
        else
            SetEmptyString(result);
        return;
    }
    size_t len = 0;
    // ReplaceText treats a null replacement as empty.
    char* block = ReplaceText(text, sub, replacement, all, &len);
    SetStringBlock(result, block, len);
}

void F_StringReplace(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceBuiltin(result, args, false);
}

void F_StringReplaceAll(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceBuiltin(result, args, true);
}

void F_StringCount(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* sub = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    int count = 0;
    // Null or empty text, or a null sub, counts 0; an empty sub counts every code point of the
    // text.
    if (text && *text && sub) {
        if (!*sub) {
            count = utf8_length(text);
        } else {
            int n = utf8_length(sub);
            // After each match the search resumes one character later rather than after the match,
            // so "aa" in "aaa" counts 2.
            for (const char* p = text; (p = FindFrom(p, sub, n)) != nullptr;) {
                ++count;
                utf8_next_char(&p);  // overlapping occurrences count too
            }
        }
    }
    RValue_SetReal(result, count);
}

// --- Registration ------------------------------------------------------------------

void InitStringFunctions()
{
    Code_Function_Add("real", F_Real, 1);
    Code_Function_Add("string", F_String, 1);
    Code_Function_Add("int64", F_Int64, 1);
    Code_Function_Add("ptr", F_Ptr, 1);
    Code_Function_Add("string_format", F_StringFormat, 3);
    Code_Function_Add("chr", F_Chr, 1);
    Code_Function_Add("ansi_char", F_AnsiChar, 1);
    Code_Function_Add("ord", F_Ord, 1);
    Code_Function_Add("string_length", F_StringLength, 1);
    Code_Function_Add("string_pos", F_StringPos, 2);
    Code_Function_Add("string_copy", F_StringCopy, 3);
    Code_Function_Add("string_char_at", F_StringCharAt, 2);
    Code_Function_Add("string_ord_at", F_StringOrdAt, 2);
    Code_Function_Add("string_byte_length", F_StringByteLength, 1);
    Code_Function_Add("string_byte_at", F_StringByteAt, 2);
    Code_Function_Add("string_set_byte_at", F_StringSetByteAt, 3);
    Code_Function_Add("string_delete", F_StringDelete, 3);
    Code_Function_Add("string_insert", F_StringInsert, 3);
    Code_Function_Add("string_lower", F_StringLower, 1);
    Code_Function_Add("string_upper", F_StringUpper, 1);
    Code_Function_Add("string_repeat", F_StringRepeat, 2);
    Code_Function_Add("string_letters", F_StringLetters, 1);
    Code_Function_Add("string_digits", F_StringDigits, 1);
    Code_Function_Add("string_lettersdigits", F_StringLettersDigits, 1);
    Code_Function_Add("string_replace", F_StringReplace, 3);
    Code_Function_Add("string_replace_all", F_StringReplaceAll, 3);
    Code_Function_Add("string_count", F_StringCount, 2);
}
