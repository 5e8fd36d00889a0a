/*
 * Builds a zip archive in memory, byte by byte. Each entry is packed first, then damaged as it
 * asks, and only then described, so its headers give the packed size after the damage but the CRC
 * of the intact bytes. Local headers and data go straight to the output while the central
 * directory grows in a second buffer, which is appended after the last entry and followed by the
 * end records.
 */
#include "ZipFixtures.h"

#include <zlib.h>

#include <cstring>

namespace ZipFixtures {

namespace {

constexpr uint64_t kMiB = 1 << 20;

// Low byte first, as zip wants it; bits above the 16th are dropped. U16(b, 0x0314) appends 14 03.
void U16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void U32(Bytes& b, uint32_t v)
{
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
}
void U64(Bytes& b, uint64_t v)
{
    U32(b, uint32_t(v));
    U32(b, uint32_t(v >> 32));
}

// Raw deflate (level 9, no header) of `n` bytes, ended by `flush`.
Bytes RawDeflate(const uint8_t* data, size_t n, int flush)
{
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum, which have no place in a zip
    // entry.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflate is called once, so its whole output must fit here, the flush marker included.
    Bytes out(deflateBound(&z, uLong(n)) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(n);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Raw deflate of `n` zero bytes, ended by a full flush (byte-aligned, no
// final block, nothing carried over): such pieces may follow one another.
Bytes FlushedZeros(uint64_t n)
{
    const Bytes zeros(n, 0);
    return RawDeflate(zeros.data(), zeros.size(), Z_FULL_FLUSH);
}

// The final, empty block that ends a deflate stream.
Bytes FinalBlock() { return RawDeflate(nullptr, 0, Z_FINISH); }

struct Packed {
    Bytes data;
    uint32_t crc;
    uint64_t size;
    uint16_t method;
};

// Raw deflate of the bytes, a whole stream.
Bytes DeflateAll(const std::string& data)
{
    return RawDeflate(reinterpret_cast<const uint8_t*>(data.data()), data.size(), Z_FINISH);
}

Packed PackHonest(const Entry& e)
{
    if (e.zeros == 0) {
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        if (e.deflate) return {DeflateAll(e.data), crc, e.data.size(), 8};
        return {Bytes(e.data.begin(), e.data.end()), crc, e.data.size(), 0};
    }
    // Compressed once per process, at the first entry of zeros, then copied for each MiB.
    static const Bytes mib = FlushedZeros(kMiB);
    static const uint32_t mibCrc = [] {
        const Bytes zeros(kMiB, 0);
        return uint32_t(crc32(0, zeros.data(), uInt(kMiB)));
    }();
    Packed p{{}, 0, e.zeros, 8};
    uint64_t left = e.zeros;
    // For 2.5 MiB this runs twice and leaves 524288 bytes for the shorter piece below.
    for (; left >= kMiB; left -= kMiB) {
        p.data.insert(p.data.end(), mib.begin(), mib.end());
        // Joins the two CRCs by the length of the second part, so the zeros are not read again.
        p.crc = uint32_t(crc32_combine(p.crc, mibCrc, z_off_t(kMiB)));
    }
    if (left > 0) {
        const Bytes rest = FlushedZeros(left);
        p.data.insert(p.data.end(), rest.begin(), rest.end());
        const Bytes zeros(left, 0);
        p.crc = uint32_t(crc32_combine(p.crc, uint32_t(crc32(0, zeros.data(), uInt(left))), z_off_t(left)));
    }
    // The flushed pieces hold no final block; without this one an inflater would still expect more
    // input.
    const Bytes end = FinalBlock();
    p.data.insert(p.data.end(), end.begin(), end.end());
    return p;
}

Packed Pack(const Entry& e)
{
    Packed p = PackHonest(e);
    // An index past the packed bytes changes nothing. The flip comes before the cut, so it counts
    // in the full packed bytes.
    if (e.flip >= 0 && size_t(e.flip) < p.data.size()) p.data[size_t(e.flip)] ^= 0xFF;
    if (e.kept < 1) p.data.resize(size_t(double(p.data.size()) * e.kept));
    if (e.claim >= 0) p.size = uint64_t(e.claim);
    return p;
}

}  // namespace

Bytes Archive(const std::vector<Entry>& entries)
{
    Bytes out, directory;
    for (const Entry& e : entries) {
        const Packed p = Pack(e);
        // Taken before the local header is written, because the directory must point at that
        // header and not at the data.
        const uint32_t offset = uint32_t(out.size());
        U32(out, 0x04034b50);  // local file header
        U16(out, 20);
        U16(out, 0);
        U16(out, p.method);
        U16(out, 0);
        U16(out, 0x21);  // 1980-01-01
        U32(out, p.crc);
        U32(out, uint32_t(p.data.size()));
        U32(out, uint32_t(p.size));
        U16(out, uint32_t(e.name.size()));
        U16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), p.data.begin(), p.data.end());

        U32(directory, 0x02014b50);  // central directory header
        U16(directory, e.unixMode ? 0x0314 : 20);  // made on Unix when it records a mode
        U16(directory, 20);
        U16(directory, 0);
        U16(directory, p.method);
        U16(directory, 0);
        U16(directory, 0x21);
        U32(directory, p.crc);
        U32(directory, uint32_t(p.data.size()));
        U32(directory, uint32_t(p.size));
        U16(directory, uint32_t(e.name.size()));
        U16(directory, 0);
        U16(directory, 0);
        U16(directory, 0);
        U16(directory, 0);
        // The mode goes in the upper 16 bits with the regular-file bit: 0755 becomes 0x81ED0000.
        // Without a mode, 0x10 is the DOS folder bit.
        if (e.unixMode)
            U32(directory, (0100000u | e.unixMode) << 16);
        else
            U32(directory, !e.name.empty() && e.name.back() == '/' ? 0x10 : 0);
        U32(directory, offset);
        directory.insert(directory.end(), e.name.begin(), e.name.end());
    }
    const uint32_t at = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // 0xFFFF sends a reader to the 64-bit record, so exactly 65535 entries need that record too.
    const uint32_t count = entries.size() >= 0xFFFF ? 0xFFFF : uint32_t(entries.size());
    if (entries.size() >= 0xFFFF) {
        // The count does not fit the end record: the 64-bit end record and
        // its locator hold it.
        const uint64_t record = out.size();
        U32(out, 0x06064b50);
        // The bytes that follow this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        U64(out, 44);
        U16(out, 45);
        U16(out, 45);
        U32(out, 0);
        U32(out, 0);
        U64(out, entries.size());
        U64(out, entries.size());
        U64(out, directory.size());
        U64(out, at);
        // The locator has a fixed size and sits right before the end record, so a reader coming
        // from the end finds the 64-bit record through it.
        U32(out, 0x07064b50);
        U32(out, 0);
        U64(out, record);
        U32(out, 1);
    }
    U32(out, 0x06054b50);  // end of central directory
    U16(out, 0);
    U16(out, 0);
    U16(out, count);
    U16(out, count);
    U32(out, uint32_t(directory.size()));
    U32(out, at);
    U16(out, 0);
    return out;
}

}  // namespace ZipFixtures
