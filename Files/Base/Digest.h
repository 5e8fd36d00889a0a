#pragma once
// MD5 (RFC 1321) and SHA-1 (FIPS 180-1, with the context conventions of
// RFC 3174), our own incremental implementations: start a context, feed it any
// number of byte runs, finish it once.  They serve the string, file and buffer
// digest built-ins and the device identifier.
//
// The functions have C++ linkage on purpose: their symbols never meet the
// like-named C functions of a system crypto library that another dependency
// may load.

#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t count[2];   // bits fed so far: low word, high word
    uint32_t state[4];   // chaining words
    uint8_t buffer[64];  // the block being filled
    uint8_t digest[16];  // valid after MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, size_t length);
void MD5_Final(MD5Context* context);

struct SHA1Context {
    uint32_t intermediateHash[5];  // the digest once computed
    uint32_t lengthLow;            // message length in bits
    uint32_t lengthHigh;
    int32_t blockIndex;            // bytes in messageBlock
    uint8_t messageBlock[64];
    bool computed;
    bool corrupted;  // input after the result, or more than 2^64 bits
};

void SHA1_Reset(SHA1Context* context);
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// False when the context is corrupted; otherwise pads once and the digest is
// the five intermediate hash words.
bool SHA1_Result(SHA1Context* context);

// Text forms: 32 lowercase hexadecimal digits ("%02x" per digest byte) into
// 33 bytes; 40 lowercase digits ("%08x" per hash word) into 41 bytes.
void MD5_DigestText(const MD5Context* context, char out[33]);
void SHA1_DigestText(const SHA1Context* context, char out[41]);
