/*
 * Checks the MD5 and SHA-1 digests against known vectors, at lengths around the 64-byte block
 * padding, when fed in many chunks, and in SHA-1's corrupted state. Each digest runs Init or
 * Reset, then any number of Update or Input calls, then Final or Result, and only then is its hex
 * text read. MD5Of and SHA1Of run that whole sequence on a single buffer, and the chunk tests
 * compare against their output.
 */
#include "Files/Base/Digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text buffer holds 32 hex digits and the terminator.
std::string MD5Of(const void* data, size_t n)
{
    MD5Context c;
    MD5_Init(&c);
    MD5_Update(&c, data, n);
    MD5_Final(&c);
    char text[33];
    MD5_DigestText(&c, text);
    return text;
}

// Here the buffer holds 40 hex digits and the terminator.
std::string SHA1Of(const void* data, size_t n)
{
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, data, n);
    // SHA1_Result is false when the context is corrupted, so a failing digest shows here and not
    // only as a wrong text.
    EXPECT_TRUE(SHA1_Result(&c));
    char text[41];
    SHA1_DigestText(&c, text);
    return text;
}

std::string MD5Of(const std::string& s) { return MD5Of(s.data(), s.size()); }
std::string SHA1Of(const std::string& s) { return SHA1Of(s.data(), s.size()); }

// Bytes that differ from block to block, so a lost or repeated block shows.
std::vector<uint8_t> Pattern(size_t n)
{
    // Byte i is i*7+3 modulo 256: v[0] = 3, v[1] = 10, v[64] = 195. Equal offsets in neighbouring
    // 64-byte blocks therefore hold different bytes.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
    return v;
}

TEST(Digest, MD5MatchesTheRfcTestSuite)
{
    const struct { const char* message; const char* digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(MD5Of(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Digest, SHA1MatchesTheStandardVectors)
{
    EXPECT_EQ(SHA1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(SHA1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SHA1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A million bytes runs many full blocks through both digests before the padding.
    const std::string million(1000000, 'a');
    EXPECT_EQ(SHA1Of(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(MD5Of(million), "7707d6ae4e027c70eea2a935c2296f21");
}

// Lengths around the padding boundary: up to 55 bytes the length fits in the
// last block, from 56 an extra block is needed; 64 and 120 fill blocks exactly.
TEST(Digest, PaddingEdges)
{
    const struct { size_t n; const char* md5; const char* sha1; } cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b", "ddf57317ef34bfee3b6df83d359098930eb278bc"},
        {56, "46c9907fc908ee68b1e7b8e71286a518", "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
        {63, "a62f6d59e837867693f042f5b8f5a236", "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead", "bede92be29c3874e1b54ddc77988d606fc857a8e"},
        {65, "70bd662e7aefbda85a0f7244167b7897", "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143", "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
        {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc", "82134b02fb3f702491be9bed581eeab59334acb2"},
        {128, "10b2da1a82f16d99a81a7203fe9f02cb", "a09133e6730ffe899efb70204cb5646cd5dc24ee"},
    };
    // Each length is checked with both digests from the same pattern.
    for (const auto& c : cases) {
        const std::vector<uint8_t> m = Pattern(c.n);
        EXPECT_EQ(MD5Of(m.data(), m.size()), c.md5) << c.n;
        EXPECT_EQ(SHA1Of(m.data(), m.size()), c.sha1) << c.n;
    }
}

TEST(Digest, ChunkedInputGivesTheSameDigest)
{
    const std::vector<uint8_t> m = Pattern(1000);
    const std::string md5 = MD5Of(m.data(), m.size());
    const std::string sha1 = SHA1Of(m.data(), m.size());
    // The sizes fall below, at and above the 64-byte block, so buffered partial blocks get joined
    // across calls.
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), size_t(55), size_t(63), size_t(64), size_t(65), size_t(129)}) {
        MD5Context mc;
        SHA1Context sc;
        MD5_Init(&mc);
        SHA1_Reset(&sc);
        for (size_t at = 0; at < m.size(); at += chunk) {
            // The last piece is shorter whenever 1000 is not a multiple of the chunk size. For
            // 129, seven pieces cover 903 bytes and the eighth has 97.
            const size_t n = std::min(chunk, m.size() - at);
            MD5_Update(&mc, m.data() + at, n);
            SHA1_Input(&sc, m.data() + at, n);
            MD5_Update(&mc, m.data(), 0);  // empty runs change nothing
            SHA1_Input(&sc, m.data(), 0);
        }
        MD5_Final(&mc);
        ASSERT_TRUE(SHA1_Result(&sc));
        char text[41];
        MD5_DigestText(&mc, text);
        EXPECT_EQ(text, md5) << "chunk " << chunk;
        SHA1_DigestText(&sc, text);
        EXPECT_EQ(text, sha1) << "chunk " << chunk;
    }
}

TEST(Digest, SHA1ResultIsFinalAndLaterInputCorruptsTheContext)
{
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&c));
    // The first state word is kept to show that the second Result leaves it alone.
    const uint32_t first = c.intermediateHash[0];
    ASSERT_TRUE(SHA1_Result(&c));  // a second result does not pad again
    EXPECT_EQ(c.intermediateHash[0], first);
    EXPECT_FALSE(c.corrupted);

    // Input after a finished Result sets corrupted, and every later Result then returns false.
    SHA1_Input(&c, "d", 1);
    EXPECT_TRUE(c.corrupted);
    EXPECT_FALSE(SHA1_Result(&c));

    SHA1_Reset(&c);  // a reset makes the context usable again
    SHA1_Input(&c, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&c));
    char text[41];
    SHA1_DigestText(&c, text);
    EXPECT_STREQ(text, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Digest, SHA1MessageLengthOverflowCorruptsTheContext)
{
    SHA1Context c;
    SHA1_Reset(&c);
    // Two bytes short of 2^64 bits: one more byte fits, the next one wraps.
    c.lengthHigh = 0xFFFFFFFFu;
    c.lengthLow = 0xFFFFFFF0u;
    // One byte adds 8 bits to the low word: 0xFFFFFFF0 becomes 0xFFFFFFF8.
    SHA1_Input(&c, "x", 1);
    EXPECT_FALSE(c.corrupted);
    EXPECT_EQ(c.lengthLow, 0xFFFFFFF8u);
    // 16 more bits carry out of the low word, and a high word that is already full cannot take the
    // carry.
    SHA1_Input(&c, "yz", 2);
    EXPECT_TRUE(c.corrupted);
    EXPECT_FALSE(SHA1_Result(&c));
}

}  // namespace
