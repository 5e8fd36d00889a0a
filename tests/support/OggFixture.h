// Ogg streams whose last page claims a length of its own: the page's
// granule position (the stream's length in sample frames, as a reader takes
// it) is replaced and the page's checksum written again, so the stream still
// opens and decodes as before while claiming, say, a billion frames.  A
// reader counts the length from the first audio page on, so a claim needs
// an audio page before the last: SplitLastPage makes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace OggFixture {

// The page checksum of the Ogg container: CRC-32, polynomial 0x04C11DB7,
// not reflected, starting at 0, over the page with its checksum field 0.
inline uint32_t PageChecksum(const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(page[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

namespace Detail {
inline void PutChecksum(uint8_t* page, size_t size)
{
    memset(page + 22, 0, 4);
    const uint32_t crc = PageChecksum(page, size);
    for (int i = 0; i < 4; ++i) page[22 + i] = uint8_t(crc >> (8 * i));
}
inline void PutGranule(uint8_t* page, int64_t frames)
{
    for (int i = 0; i < 8; ++i) page[6 + i] = uint8_t(uint64_t(frames) >> (8 * i));
}
// Where the last page starts, or the size when there is none.
inline size_t LastPage(const std::vector<uint8_t>& ogg)
{
    size_t last = ogg.size();
    for (size_t at = 0; at + 27 <= ogg.size(); ++at)
        if (memcmp(&ogg[at], "OggS", 4) == 0) last = at;
    return last;
}
}  // namespace Detail

// The stream with its last page cut in two after its first packet: the
// first part ends at granule position 0 (a stream whose first samples are
// trimmed: its length counts from 0), the second keeps the page's own.
// Empty when the last page has no second packet.
inline std::vector<uint8_t> SplitLastPage(const std::vector<uint8_t>& ogg)
{
    const size_t last = Detail::LastPage(ogg);
    if (last == ogg.size()) return {};
    const uint8_t* page = &ogg[last];
    const int segments = page[26];
    if (last + 27 + size_t(segments) > ogg.size()) return {};
    const uint8_t* lacing = page + 27;
    int firstEnd = 0;  // segments of the first packet
    while (firstEnd < segments && lacing[firstEnd] == 255) ++firstEnd;
    ++firstEnd;
    if (firstEnd >= segments) return {};
    size_t firstBytes = 0, restBytes = 0;
    for (int s = 0; s < segments; ++s) (s < firstEnd ? firstBytes : restBytes) += lacing[s];
    const uint8_t* body = lacing + segments;
    if (size_t(body - ogg.data()) + firstBytes + restBytes > ogg.size()) return {};

    std::vector<uint8_t> out(ogg.begin(), ogg.begin() + std::ptrdiff_t(last));
    auto put = [&](uint8_t type, uint32_t sequence, int64_t granule, const uint8_t* laces, int count,
                   const uint8_t* bytes, size_t size) {
        const size_t at = out.size();
        out.insert(out.end(), page, page + 27);
        out[at + 5] = type;
        Detail::PutGranule(&out[at], granule);
        for (int i = 0; i < 4; ++i) out[at + 18 + size_t(i)] = uint8_t(sequence >> (8 * i));
        out[at + 26] = uint8_t(count);
        out.insert(out.end(), laces, laces + count);
        out.insert(out.end(), bytes, bytes + size);
        Detail::PutChecksum(&out[at], out.size() - at);
    };
    uint32_t sequence = 0;
    for (int i = 0; i < 4; ++i) sequence |= uint32_t(page[18 + i]) << (8 * i);
    int64_t granule = 0;
    for (int i = 0; i < 8; ++i) granule |= int64_t(uint64_t(page[6 + i]) << (8 * i));
    put(uint8_t(page[5] & ~4), sequence, 0, lacing, firstEnd, body, firstBytes);
    put(uint8_t(page[5] & 4), sequence + 1, granule, lacing + firstEnd, segments - firstEnd, body + firstBytes,
        restBytes);
    return out;
}

// The stream with its last page's granule position set to `frames`; empty
// when the bytes hold no page.
inline std::vector<uint8_t> ClaimingFrames(std::vector<uint8_t> ogg, int64_t frames)
{
    const size_t last = Detail::LastPage(ogg);
    if (last == ogg.size()) return {};
    uint8_t* page = &ogg[last];
    size_t size = 27 + size_t(page[26]);
    if (last + size > ogg.size()) return {};
    for (int s = 0; s < page[26]; ++s) size += page[27 + s];
    if (last + size > ogg.size()) return {};
    Detail::PutGranule(page, frames);
    Detail::PutChecksum(page, size);
    return ogg;
}

// The stream with every page's serial number set to `serial` (and each
// page's checksum written again): copies of one stream under serials of
// their own, one after another, make a chain of that many links.  Bytes
// after the last whole page are left as they are.
inline std::vector<uint8_t> WithSerial(std::vector<uint8_t> ogg, uint32_t serial)
{
    for (size_t at = 0; at + 27 <= ogg.size();) {
        uint8_t* page = &ogg[at];
        if (memcmp(page, "OggS", 4) != 0) break;
        size_t size = 27 + size_t(page[26]);
        if (at + size > ogg.size()) break;
        for (int s = 0; s < page[26]; ++s) size += page[27 + s];
        if (at + size > ogg.size()) break;
        for (int i = 0; i < 4; ++i) page[14 + i] = uint8_t(serial >> (8 * i));
        Detail::PutChecksum(page, size);
        at += size;
    }
    return ogg;
}

// `links` copies of the stream under the serial numbers first, first + 1, ...
inline std::vector<uint8_t> ChainOf(const std::vector<uint8_t>& ogg, int links, uint32_t first = 1)
{
    std::vector<uint8_t> out;
    out.reserve(ogg.size() * size_t(links > 0 ? links : 0));
    for (int k = 0; k < links; ++k) {
        const std::vector<uint8_t> link = WithSerial(ogg, first + uint32_t(k));
        out.insert(out.end(), link.begin(), link.end());
    }
    return out;
}

}  // namespace OggFixture
