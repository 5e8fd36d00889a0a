#pragma once
// Base64 text (the standard alphabet "A-Za-z0-9+/" with "=" padding), used by
// the buffer built-ins, the secure map files and the platform services.

// Writes the encoding of `length` bytes and a NUL into `out`, which must hold
// 4 * ceil(length / 3) + 1 bytes.  A length of 0 or less gives the empty text.
void Base64Encode(const void* data, int length, char* out);

// Decodes the NUL-terminated `text` into `out`, writing at most outSize - 1
// bytes and, when `terminate` is set, a NUL after them.  Decoding stops at the
// first "=" or character outside the alphabet (a space or line break
// included) and at a group cut short.  Gives the number of bytes written
// (callers usually size `out` as strlen(text) * 3 / 4 + 4).
int Base64Decode(const char* text, int outSize, void* out, bool terminate);
