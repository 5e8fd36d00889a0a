#pragma once
// Conversions between values and text, and the string built-ins.  Positions
// are 1-based code-point positions unless a built-in says bytes; lengths are
// counts of code points (Files/Base/UTF8.h).
//
// The C-level helpers below hand out blocks from the memory manager that the
// caller frees with MEM_FREE.

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

// --- Helpers for other areas ----------------------------------------------------

// The text of a value as RValue_AppendText writes it, in a block of exactly
// its size.
char* String_FromValue(const RValue* v);
// Frees *target and stores a new text of at most `count` code points of
// `text` from code point `start` (0-based); a start at or past the end (or a
// negative count) gives the empty text.
void String_Substring(char** target, const char* text, int start, int count);
// Replaces *slot by the text without `count` code points from position
// `index` (1-based), as string_delete does.
void String_Delete(char** slot, int index, int count);
// Replaces *slot by a new block holding the old text followed by `text`.
void String_Append(char** slot, const char* text);
// Frees *out and stores `text` with the first (or, with `all`, every
// non-overlapping) occurrence of `sub` replaced by `replacement`, as
// string_replace and string_replace_all do.  A null text gives "".
void String_Replace(char** out, const char* text, const char* sub, const char* replacement, bool all);
// A new text holding only the code points below 128; null for a null or
// empty text.
char* String_ToAscii(const char* text);
// Code point of the first character; 0 for null or "".
int String_Ord(const char* text);
// 0-based code-point position of the first occurrence of `sub` in `text`, or
// -1 (also for a null or empty text or sub).
int String_Pos(const char* sub, const char* text);
// The byte at the 1-based byte position, read as a signed 8-bit number; an
// index below 1 reads the first byte, one past the end the last; 0 for an
// empty or null text.
int String_ByteAt(const char* text, int index);

// --- Built-ins ------------------------------------------------------------------

void F_Real(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_String(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringFormat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Chr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnsiChar(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ord(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringPos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCharAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringOrdAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringSetByteAt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLower(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringUpper(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLetters(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringLettersDigits(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringReplaceAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the 27 conversion and string built-ins, from `real` to
// `string_count`.  InitMathFunctions calls it between `lerp` and
// `point_distance`; nothing else should.
void InitStringFunctions();
