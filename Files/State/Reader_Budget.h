#pragma once
// What reading outside bytes may cost.  Every reader of bytes from outside
// the runner (files the player or a download can change, packets from the
// network) has a row here: the most heap it may have in use at once while it
// reads one input, above what was in use before, and the most processor time
// it may take, each a floor plus so much for every byte of the input and,
// where a format honestly expands (images, sound, archives), so much for
// every byte of output the data has been shown to hold (decoded, not
// claimed; a PNG's image once its compressed data is found able to hold it,
// as its pixels are made then, whether its rows decode or not), within the
// caps the readers keep (8,192 x 8,192 pixels, 256 MiB of samples, an
// archive's 64 MiB plus 32 times its size).  A reader whose
// cost follows anything else (a count a header claims, a structure's
// nesting, work it throws away) leaves its row far behind.
//
// The times hold for every build the checks run in (the libFuzzer programs
// with their sanitizers, the tests' debug build), so in the build a player
// runs the readers keep well within them.
//
// The fuzz programs and the corpus replay of `make test` measure every input
// against its row (tests/fuzz/targets/FuzzBudget.h); README.md lists the
// same table, and a test holds the two alike.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

struct CReaderBudget {
    const char* reader;  // the reader's name, its fuzz program's (fuzz_<reader>)
    const char* what;    // what it reads
    // Heap: bytes for any input, then for every byte of input and of output.
    int64_t memoryFloor;
    double memoryPerByte;
    double memoryPerOutputByte;
    // Processor time: seconds for any input, then for every MiB of input and
    // of output.
    double secondsFloor;
    double secondsPerMiB;
    double secondsPerOutputMiB;
    const char* output;  // what counts as output (null: the reader has none)
    // The most output the reader makes of an input (the caps it keeps):
    // bytes, then for every byte of input.
    int64_t outputMostFloor;
    double outputMostPerByte;
};

constexpr int64_t READER_BUDGET_MIB = int64_t(1) << 20;

// clang-format off
inline constexpr CReaderBudget g_ReaderBudgets[] = {
    // reader, what; heap: floor, x input, x output; time: s, s per MiB, s per MiB of output; output, at most
    {"gamedata",      "the game data file, loaded and freed",                32 * READER_BUDGET_MIB, 16,  0,  1.0,  1.0, 0,    nullptr, 0, 0},
    {"audiogroup",    "an audio-group file, loaded with its sounds",         32 * READER_BUDGET_MIB, 4,   3,  0.5,  1.0, 0.1,  "decoded samples", 256 * READER_BUDGET_MIB, 2},
    {"png",           "a PNG image decoded",                                 16 * READER_BUDGET_MIB, 16,  2,  0.25, 0.5, 0.05, "pixels of the image its data can hold", 256 * READER_BUDGET_MIB, 0},
    {"jpeg",          "a JPEG image decoded",                                16 * READER_BUDGET_MIB, 16,  4,  0.25, 1.0, 0.1,  "decoded pixels", 256 * READER_BUDGET_MIB, 0},
    {"gif",           "a GIF image's first frame decoded",                   16 * READER_BUDGET_MIB, 16,  2,  0.25, 1.0, 0.05, "decoded pixels", 256 * READER_BUDGET_MIB, 0},
    {"wav",           "a WAV sound read into a buffer",                      16 * READER_BUDGET_MIB, 4,   2,  0.25, 0.5, 0.05, "samples", 0, 2},
    {"ogg",           "an Ogg Vorbis sound decoded whole",                   16 * READER_BUDGET_MIB, 2,   3,  0.5,  1.0, 0.1,  "decoded samples", 256 * READER_BUDGET_MIB, 0},
    {"ini",           "an INI document, as a file and as a text",            16 * READER_BUDGET_MIB, 64,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    // json-c's own tree takes about 800 bytes for each "{}," of text (about
    // 280 a byte) before the runner's maps are made: 512 a byte leaves room.
    {"json",          "json_decode of a text, json_encode of the result",    16 * READER_BUDGET_MIB, 512, 0,  0.5,  1.0, 0,    nullptr, 0, 0},
    // A text is read in one walk: its fuzz inputs take a few milliseconds,
    // even in the fuzz programs.
    {"ds_text",       "a data structure read from its text and written",     16 * READER_BUDGET_MIB, 64,  0,  0.25, 1.0, 0,    nullptr, 0, 0},
    {"csv",           "load_csv of a file",                                  16 * READER_BUDGET_MIB, 64,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"buffer",        "buffer_load of a file, reads, digests and base64",    16 * READER_BUDGET_MIB, 8,   0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"buffer_load",   "buffer_load alone (a part of the buffer target)",     1 * READER_BUDGET_MIB,  1.25, 0, 0.25, 0.25, 0,   nullptr, 0, 0},
    {"ds_map_secure", "ds_map_secure_load of a file",                        16 * READER_BUDGET_MIB, 64,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"zip",           "zip_unzip of an archive, its files checked",          16 * READER_BUDGET_MIB, 16,  0,  1.0,  4.0, 0.05, "bytes written", 64 * READER_BUDGET_MIB, 32},
    {"savegame",      "a saved game loaded into the running game",           32 * READER_BUDGET_MIB, 64,  0,  1.0,  2.0, 0,    nullptr, 0, 0},
    {"playback",      "a -playback recording played",                        16 * READER_BUDGET_MIB, 4,   0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"handshake",     "the TCP handshake's answer from a server",            16 * READER_BUDGET_MIB, 16,  0,  1.0,  1.0, 0,    nullptr, 0, 0},
    {"framing",       "stream bytes framed into packets",                    16 * READER_BUDGET_MIB, 16,  0,  1.0,  4.0, 0,    nullptr, 0, 0},
    {"skeleton",      "a skeleton's JSON",                                   16 * READER_BUDGET_MIB, 64,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"atlas",         "a skeleton's atlas text",                             16 * READER_BUDGET_MIB, 64,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"number_parse",  "a text read as a number and as a date",               16 * READER_BUDGET_MIB, 16,  0,  0.5,  1.0, 0,    nullptr, 0, 0},
    {"font",          "a TrueType font added and its glyphs drawn",          32 * READER_BUDGET_MIB, 16,  0,  1.0,  1.0, 0,    nullptr, 0, 0},
    {"mp3",           "an MP3 music file played",                            32 * READER_BUDGET_MIB, 256, 0,  1.0,  1.0, 0,    nullptr, 0, 0},
    {"lan_packets",   "a LAN datagram to the game, and one step of it",      32 * READER_BUDGET_MIB, 64,  0,  1.0,  4.0, 0,    nullptr, 0, 0},
};
// clang-format on

// The row of the reader of that name, or null.
inline const CReaderBudget* ReaderBudget_Find(const char* reader)
{
    if (!reader) return nullptr;
    for (const CReaderBudget& row : g_ReaderBudgets)
        if (strcmp(row.reader, reader) == 0) return &row;
    return nullptr;
}

// What the row allows an input of `in` bytes shown to hold `out` bytes of
// output: heap in bytes, and processor seconds.
constexpr double ReaderBudget_Bytes(const CReaderBudget& row, uint64_t in, uint64_t out)
{
    return double(row.memoryFloor) + row.memoryPerByte * double(in) + row.memoryPerOutputByte * double(out);
}
constexpr double ReaderBudget_Seconds(const CReaderBudget& row, uint64_t in, uint64_t out)
{
    return row.secondsFloor + row.secondsPerMiB * double(in) / double(READER_BUDGET_MIB) +
           row.secondsPerOutputMiB * double(out) / double(READER_BUDGET_MIB);
}

// The most output the reader makes of an input of `in` bytes, and the most
// time the row allows such an input whatever its output.
constexpr double ReaderBudget_OutputAtMost(const CReaderBudget& row, uint64_t in)
{
    return double(row.outputMostFloor) + row.outputMostPerByte * double(in);
}
constexpr double ReaderBudget_SecondsAtMost(const CReaderBudget& row, uint64_t in)
{
    return ReaderBudget_Seconds(row, in, uint64_t(ReaderBudget_OutputAtMost(row, in)));
}

// The row's terms as README.md writes them: "16 MiB + 64 x input",
// "0.5 s + 2 s per MiB".
inline std::string ReaderBudget_MemoryText(const CReaderBudget& row)
{
    char text[160];
    int n = snprintf(text, sizeof text, "%lld MiB + %g x input", static_cast<long long>(row.memoryFloor / READER_BUDGET_MIB),
                     row.memoryPerByte);
    if (row.memoryPerOutputByte > 0 && n > 0 && size_t(n) < sizeof text)
        snprintf(text + n, sizeof text - size_t(n), " + %g x output", row.memoryPerOutputByte);
    return text;
}
// What the most output is: "decoded pixels, at most 256 MiB", "bytes
// written, at most 64 MiB + 32 x input"; empty without output.
inline std::string ReaderBudget_OutputText(const CReaderBudget& row)
{
    if (!row.output) return "";
    std::string text = std::string(row.output) + ", at most ";
    char number[64];
    if (row.outputMostFloor > 0) {
        snprintf(number, sizeof number, "%lld MiB", static_cast<long long>(row.outputMostFloor / READER_BUDGET_MIB));
        text += number;
    }
    if (row.outputMostPerByte > 0) {
        snprintf(number, sizeof number, "%s%g x input", row.outputMostFloor > 0 ? " + " : "", row.outputMostPerByte);
        text += number;
    }
    return text;
}

inline std::string ReaderBudget_SecondsText(const CReaderBudget& row)
{
    char text[160];
    int n = snprintf(text, sizeof text, "%g s + %g s per MiB of input", row.secondsFloor, row.secondsPerMiB);
    if (row.secondsPerOutputMiB > 0 && n > 0 && size_t(n) < sizeof text)
        snprintf(text + n, sizeof text - size_t(n), " + %g s per MiB of output", row.secondsPerOutputMiB);
    return text;
}
