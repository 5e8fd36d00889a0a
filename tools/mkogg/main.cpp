// mkogg: writes a short Ogg Vorbis file of a generated signal, for test
// fixtures and placeholder sounds.  It is a program of its own so that the
// Vorbis encoder never shares a binary with the runner's integer decoder.
//
//   mkogg OUTPUT [--rate HZ] [--channels N] [--frames N | --seconds S]
//          [--tone HZ] [--amplitude A] [--quality Q] [--serial N]
//
// The signal is a sine tone (default 440 Hz at amplitude 0.5; channel c is
// played a fifth higher per channel, wrapping back down an octave at a time
// above 8 kHz, so that channels can be told apart), or
// silence with --amplitude 0.  The encoder writes the exact frame count as
// the stream's length.  OUTPUT "-" writes to standard output.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Printed to standard error after each argument error and when OUTPUT is missing.
const char* kUsage =
    "usage: mkogg OUTPUT [--rate HZ] [--channels N] [--frames N | --seconds S] [--tone HZ]\n"
    "             [--amplitude A] [--quality Q] [--serial N]\n";

// The defaults give one second of mono 440 Hz tone at 44100 Hz; main overrides fields from the
// options and then checks their ranges.
struct Settings {
    long rate = 44100;
    int channels = 1;
    long frames = 44100;
    double tone = 440.0;
    double amplitude = 0.5;
    // Passed unchecked to vorbis_encode_init_vbr; a value the encoder rejects is reported by
    // Encode.
    float quality = 0.3f;
    int serial = 12345;
};

// Succeeds only when strtod consumes the whole text and at least one character: "12" passes, while
// "12x" and "" fail.
bool ParseNumber(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end && end != text && *end == 0;
}

// False on any short write of the page's header or body.
bool WritePage(FILE* out, const ogg_page& page)
{
    return std::fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
}

bool Encode(const Settings& s, FILE* out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, s.channels, s.rate, s.quality) != 0) {
        std::fprintf(stderr, "mkogg: the encoder refuses %d channels at %ld Hz\n", s.channels, s.rate);
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "mkogg");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, s.serial);

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    bool ok = true;
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = WritePage(out, page);

    constexpr long kChunk = 1024;
    const double twoPi = 6.283185307179586;
    long done = 0;
    bool ended = false;
    while (ok && !ended) {
        long n = s.frames - done < kChunk ? s.frames - done : kChunk;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (int c = 0; c < s.channels; ++c) {
                double freq = s.tone * std::pow(1.5, c);
                while (freq > 8000.0) freq /= 2.0;
                for (long i = 0; i < n; ++i)
                    buffer[c][i] = float(s.amplitude * std::sin(twoPi * freq * double(done + i) / double(s.rate)));
            }
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ok && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = WritePage(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Settings s;
    std::string output = argv[1];
    bool framesGiven = false;
    double seconds = -1;
    for (int i = 2; i < argc; ++i) {
        std::string key = argv[i];
        double v = 0;
        if (i + 1 >= argc || !ParseNumber(argv[i + 1], &v)) {
            std::fprintf(stderr, "mkogg: %s needs a number\n%s", key.c_str(), kUsage);
            return 2;
        }
        ++i;
        if (key == "--rate") s.rate = long(v);
        else if (key == "--channels") s.channels = int(v);
        else if (key == "--frames") s.frames = long(v), framesGiven = true;
        else if (key == "--seconds") seconds = v;
        else if (key == "--tone") s.tone = v;
        else if (key == "--amplitude") s.amplitude = v;
        else if (key == "--quality") s.quality = float(v);
        else if (key == "--serial") s.serial = int(v);
        else {
            std::fprintf(stderr, "mkogg: unknown option %s\n%s", key.c_str(), kUsage);
            return 2;
        }
    }
    if (seconds >= 0 && !framesGiven) s.frames = long(std::lround(seconds * double(s.rate)));
    if (s.rate < 1000 || s.rate > 192000 || s.channels < 1 || s.channels > 255 || s.frames < 0 ||
        s.amplitude < 0 || s.amplitude > 1) {
        std::fprintf(stderr, "mkogg: rate 1000..192000, channels 1..255, frames >= 0, amplitude 0..1\n");
        return 2;
    }

    FILE* out = output == "-" ? stdout : std::fopen((output + ".tmp").c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "mkogg: cannot write '%s'\n", output.c_str());
        return 1;
    }
    bool ok = Encode(s, out);
    if (output == "-") return ok && std::fflush(stdout) == 0 ? 0 : 1;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename((output + ".tmp").c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "mkogg: writing '%s' failed\n", output.c_str());
        std::remove((output + ".tmp").c_str());
        return 1;
    }
    return 0;
}
