#pragma once
// Secure map files: the header that ties the data to this machine.  The four
// built-ins are declared with the other data-structure built-ins
// (DS_Functions.h).
//
// Header: from the device identifier I (n characters), p = I[2 mod n] mod n;
// t = "%03d" of the code of I[p] XOR a fixed byte (one for even p, another
// for odd p); s = I with t inserted before position p; then the SHA-1 words
// of s and of t (each hashed with its terminating zero byte) interleaved as
// "%08x": s word 0, t word 0, s word 1, ... (80 characters).

constexpr int DSMAPSECURE_HEADER_SIZE = 80;

// The header of this machine and a terminating zero byte.
void DsMapSecure_MakeHeader(char out[DSMAPSECURE_HEADER_SIZE + 1]);
// True when the 80 characters are this machine's header.
bool DsMapSecure_CheckHeader(const char* header);
