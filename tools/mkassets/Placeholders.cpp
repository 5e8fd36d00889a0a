#include "tools/mkassets/Placeholders.h"

#include "tools/mkassets/Art.h"
#include "tools/mkassets/Sound.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace placeholders {
namespace {

// ------------------------------------------------------------------ table ---

enum class Shape { Box, Disc, Ring, Bar, Rise };

struct SpriteSpec {
    int width = 32, height = 32, frames = 1;
    bool centred = true;
    int xorigin = 0, yorigin = 0;
    Shape shape = Shape::Box;
    bool precise = false;
    std::string name;
    std::string look, tone;  // the generated art (Art.h); empty: the plain look
    std::uint32_t tint = 0xFFFFFF;
    bool hasTint = false;
};

struct BackgroundSpec {
    int width = 64, height = 64;
    bool ownPage = false;
    std::string name;
    std::string look, tone;
};

struct SoundSpec {
    bool music = false;
    int group = 0;
    int tenths = 0;  // length in tenths of a second; 0: the kind's default
    std::string name;
    std::string voice;  // what it sounds like (Sound.h); empty: a plain tone
};

struct FontSpec {
    std::string key;
    int size = 0;
    std::string face;
    std::string name;
};

struct ShaderSpec {
    std::string name, vertex, fragment;
    std::vector<std::string> uniforms;  // names the fragment source must declare
};

struct Table {
    int spriteCount = 0, backgroundCount = 0, soundCount = 0, fontCount = 0, shaderCount = 0;
    bool backgrounds = true;
    std::map<int, SpriteSpec> sprites;
    std::map<int, BackgroundSpec> backgroundSpecs;
    std::map<int, SoundSpec> sounds;
    std::map<int, std::string> audioGroups;
    std::map<std::string, std::string> fontFiles;  // key -> path
    std::map<int, FontSpec> fonts;
    std::map<int, ShaderSpec> shaders;
};

class TableReader {
public:
    TableReader(const std::string& dir, const std::string& name) : dir_(dir), name_(name) {}

    Table Read(const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++line_;
            words_.clear();
            attrs_.clear();
            for (const std::string& w : Split(raw)) {
                std::size_t eq = w.find('=');
                if (eq != std::string::npos && eq > 0)
                    attrs_[w.substr(0, eq)] = Unquote(w.substr(eq + 1));
                else if (!attrs_.empty())
                    Fail("a value after attributes");
                else
                    words_.push_back(Unquote(w));
            }
            if (words_.empty() && attrs_.empty()) continue;
            if (words_.empty()) Fail("a statement starts with its keyword");
            Statement();
            for (const auto& a : attrs_)
                if (!used_.count(a.first)) Fail("unknown attribute '" + a.first + "'");
            used_.clear();
        }
        Check();
        return std::move(table_);
    }

private:
    [[noreturn]] void Fail(const std::string& message) const
    {
        throw TableError((name_.empty() ? "line " : name_ + ":") + std::to_string(line_) + ": " + message);
    }

    // The words of a line up to its comment; a quoted part ("a b") keeps its
    // spaces and any '#'.
    std::vector<std::string> Split(const std::string& raw) const
    {
        std::vector<std::string> out;
        std::string word;
        bool quoted = false, any = false;
        for (char c : raw) {
            if (c == '"') {
                quoted = !quoted;
                word += c;
                any = true;
            } else if (!quoted && c == '#') {
                break;
            } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
                if (any) out.push_back(word);
                word.clear();
                any = false;
            } else {
                word += c;
                any = true;
            }
        }
        if (quoted) Fail("a quote is not closed");
        if (any) out.push_back(word);
        return out;
    }

    static std::string Unquote(const std::string& w)
    {
        std::string out;
        for (char c : w)
            if (c != '"') out += c;
        return out;
    }

    void Words(std::size_t least, std::size_t most, const char* usage) const
    {
        if (words_.size() < least || words_.size() > most) Fail(std::string("usage: ") + usage);
    }

    int Int(const std::string& text, int low, int high) const
    {
        char* end = nullptr;
        long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || v < low || v > high)
            Fail("'" + text + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return int(v);
    }

    bool Bool(const std::string& text) const
    {
        if (text == "1" || text == "true" || text == "yes") return true;
        if (text == "0" || text == "false" || text == "no") return false;
        Fail("'" + text + "' is not a boolean");
    }

    const std::string* Attr(const std::string& key)
    {
        auto it = attrs_.find(key);
        if (it == attrs_.end()) return nullptr;
        used_.insert(key);
        return &it->second;
    }

    // INDEX or A-B, each below `count`.
    std::pair<int, int> Range(const std::string& text, int count) const
    {
        if (count <= 0) Fail("'counts' must come before the resources");
        std::size_t dash = text.find('-');
        int a = Int(text.substr(0, dash), 0, count - 1);
        int b = dash == std::string::npos ? a : Int(text.substr(dash + 1), a, count - 1);
        return {a, b};
    }

    // An index, not a range.
    int One(const std::string& text, int count, const std::string& what) const
    {
        auto [a, b] = Range(text, count);
        if (a != b) Fail(what + " line names one index");
        return a;
    }

    // name= of a line that names one index.
    void Name(std::string& into, bool single)
    {
        if (const std::string* v = Attr("name")) {
            if (!single) Fail("name= names one index, not a range");
            into = *v;
        }
    }

    std::pair<int, int> Size(const std::string& text) const
    {
        std::size_t x = text.find('x');
        if (x == std::string::npos) Fail("a size is WxH, not '" + text + "'");
        return {Int(text.substr(0, x), 1, 2048), Int(text.substr(x + 1), 1, 2048)};
    }

    std::string PathOf(const std::string& path) const
    {
        return path.empty() || path[0] == '/' ? path : dir_ + "/" + path;
    }

    void Statement()
    {
        const std::string& kw = words_[0];
        if (kw == "counts") {
            Words(1, 1, "counts sprites=N backgrounds=N sounds=N fonts=N shaders=N");
            const char* keys[] = {"sprites", "backgrounds", "sounds", "fonts", "shaders"};
            int* into[] = {&table_.spriteCount, &table_.backgroundCount, &table_.soundCount, &table_.fontCount,
                           &table_.shaderCount};
            for (int i = 0; i < 5; ++i)
                if (const std::string* v = Attr(keys[i])) *into[i] = Int(*v, 0, 32767);
        } else if (kw == "backgrounds") {
            Words(2, 2, "backgrounds B");
            table_.backgrounds = Bool(words_[1]);
        } else if (kw == "sprite") {
            Words(3, 3, "sprite INDEX WxH [frames=N] [origin=centre|X,Y] [shape=...] [precise=B] [look=NAME] [tone=NAME] [tint=RRGGBB] [name=TEXT]");
            auto [a, b] = Range(words_[1], table_.spriteCount);
            auto [w, h] = Size(words_[2]);
            for (int i = a; i <= b; ++i) {
                SpriteSpec s = table_.sprites.count(i) ? table_.sprites[i] : SpriteSpec{};
                s.width = w;
                s.height = h;
                Sprite(s, a == b);
                table_.sprites[i] = s;
            }
        } else if (kw == "background") {
            Words(3, 3, "background INDEX WxH [own_page=B] [name=TEXT]");
            auto [a, b] = Range(words_[1], table_.backgroundCount);
            auto [w, h] = Size(words_[2]);
            for (int i = a; i <= b; ++i) {
                BackgroundSpec& s = table_.backgroundSpecs[i];
                s.width = w;
                s.height = h;
                if (const std::string* v = Attr("own_page")) s.ownPage = Bool(*v);
                if (const std::string* v = Attr("look")) {
                    if (!art::IsBackgroundLook(*v)) Fail("no background look '" + *v + "'");
                    s.look = *v;
                }
                if (const std::string* v = Attr("tone")) {
                    if (!art::IsTone(*v)) Fail("no tone '" + *v + "'");
                    s.tone = *v;
                }
                Name(s.name, a == b);
            }
        } else if (kw == "sound") {
            Words(3, 3, "sound INDEX music|effect [group=N] [seconds=R] [name=TEXT]");
            auto [a, b] = Range(words_[1], table_.soundCount);
            if (words_[2] != "music" && words_[2] != "effect") Fail("a sound is music or effect");
            for (int i = a; i <= b; ++i) {
                SoundSpec& s = table_.sounds[i];
                s.music = words_[2] == "music";
                if (const std::string* v = Attr("group")) s.group = Int(*v, 0, 255);
                if (const std::string* v = Attr("seconds")) {
                    double seconds = std::strtod(v->c_str(), nullptr);
                    if (!(seconds > 0.0 && seconds <= 30.0)) Fail("seconds= is above 0 and at most 30");
                    s.tenths = std::max(1, int(seconds * 10.0 + 0.5));
                }
                if (const std::string* v = Attr("voice")) {
                    if (!IsVoice(*v)) Fail("no voice '" + *v + "'");
                    s.voice = *v;
                }
                Name(s.name, a == b);
            }
        } else if (kw == "audio_group") {
            Words(3, 3, "audio_group INDEX NAME");
            table_.audioGroups[Int(words_[1], 0, 255)] = words_[2];
        } else if (kw == "font_file") {
            Words(3, 3, "font_file KEY PATH");
            table_.fontFiles[words_[1]] = PathOf(words_[2]);
        } else if (kw == "font") {
            Words(4, 4, "font INDEX KEY SIZE [face=TEXT] [name=TEXT]");
            FontSpec& f = table_.fonts[One(words_[1], table_.fontCount, "a font")];
            f.key = words_[2];
            if (!table_.fontFiles.count(f.key)) Fail("no font_file '" + f.key + "'");
            f.size = Int(words_[3], 4, 200);
            if (const std::string* v = Attr("face")) f.face = *v;
            if (const std::string* v = Attr("name")) f.name = *v;
        } else if (kw == "shader") {
            Words(5, 5, "shader INDEX NAME VERTEX FRAGMENT");
            ShaderSpec& s = table_.shaders[One(words_[1], table_.shaderCount, "a shader")];
            s.name = words_[2];
            s.vertex = PathOf(words_[3]);
            s.fragment = PathOf(words_[4]);
        } else if (kw == "shader_uniform_check") {
            Words(3, 64, "shader_uniform_check INDEX NAME...");
            int index = Int(words_[1], 0, 32767);
            if (!table_.shaders.count(index)) Fail("no shader " + words_[1]);
            table_.shaders[index].uniforms.assign(words_.begin() + 2, words_.end());
        } else {
            Fail("unknown statement '" + kw + "'");
        }
    }

    void Sprite(SpriteSpec& s, bool single)
    {
        if (const std::string* v = Attr("frames")) s.frames = Int(*v, 1, 256);
        if (const std::string* v = Attr("origin")) {
            if (*v == "centre") {
                s.centred = true;
            } else {
                std::size_t comma = v->find(',');
                if (comma == std::string::npos) Fail("origin= is centre or X,Y");
                s.centred = false;
                s.xorigin = Int(v->substr(0, comma), -4096, 4096);
                s.yorigin = Int(v->substr(comma + 1), -4096, 4096);
            }
        }
        if (const std::string* v = Attr("shape")) {
            static const std::map<std::string, Shape> shapes = {
                {"box", Shape::Box}, {"disc", Shape::Disc}, {"ring", Shape::Ring}, {"bar", Shape::Bar},
                {"rise", Shape::Rise}};
            auto it = shapes.find(*v);
            if (it == shapes.end()) Fail("shape= is box, disc, ring, bar or rise");
            s.shape = it->second;
        }
        if (const std::string* v = Attr("precise")) s.precise = Bool(*v);
        if (const std::string* v = Attr("look")) {
            if (!art::IsSpriteLook(*v)) Fail("no sprite look '" + *v + "'");
            s.look = *v;
        }
        if (const std::string* v = Attr("tone")) {
            if (!art::IsTone(*v)) Fail("no tone '" + *v + "'");
            s.tone = *v;
        }
        if (const std::string* v = Attr("tint")) {
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(v->c_str(), &end, 16);
            if (v->size() != 6 || *end != '\0') Fail("tint= is RRGGBB, not '" + *v + "'");
            s.tint = std::uint32_t(rgb);
            s.hasTint = true;
        }
        Name(s.name, single);
    }

    void Check() const
    {
        for (const auto& [i, s] : table_.sounds)
            if (s.group != 0 && !table_.audioGroups.count(s.group))
                throw TableError(name_ + ": sound " + std::to_string(i) + " is in audio group " +
                                 std::to_string(s.group) + ", which no audio_group line names");
    }

    std::string dir_, name_;
    int line_ = 0;
    std::vector<std::string> words_;
    std::map<std::string, std::string> attrs_;
    std::set<std::string> used_;
    Table table_;
};

// ----------------------------------------------------------------- images ---

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0) {}
    std::uint8_t* At(int x, int y) { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
    void Put(int x, int y, std::uint32_t rgb, std::uint8_t alpha = 255)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = At(x, y);
        p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb), p[3] = alpha;
    }
};

// A colour of its own for each index (0xRRGGBB), bright enough to read the
// frame number on.
std::uint32_t ColourOf(std::uint32_t seed)
{
    std::uint32_t h = seed * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    std::uint32_t r = 64 + (h & 0x7F), g = 64 + ((h >> 8) & 0x7F), b = 64 + ((h >> 16) & 0x7F);
    return r << 16 | g << 8 | b;
}

// A 3x5 pixel font of the ten digits, a row a 3-bit number, top row first.
const std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Draws the number in dark pixels, centred; scaled up on larger images and
// left out where it does not fit.
void DrawNumber(Image& img, int number)
{
    std::string text = std::to_string(number);
    const int glyphs = int(text.size());
    int scale = std::max(1, std::min(img.width / (4 * glyphs + 1), img.height / 7) / 2);
    const int w = (4 * glyphs - 1) * scale, h = 5 * scale;
    if (w > img.width || h > img.height) return;
    const int left = (img.width - w) / 2, top = (img.height - h) / 2;
    for (int g = 0; g < glyphs; ++g)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[text[std::size_t(g)] - '0'][row] & (4 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            img.Put(left + (g * 4 + col) * scale + sx, top + row * scale + sy, 0x101010);
}

// Twice the squared distance test without floating point: is (x, y) (pixel
// centres) inside the ellipse that fills the image, shrunk by `inset`?
bool InEllipse(int x, int y, int w, int h, int inset)
{
    const std::int64_t rx = std::max(1, w - 2 * inset), ry = std::max(1, h - 2 * inset);
    const std::int64_t dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

Image DrawFrame(const SpriteSpec& s, int index, int frame)
{
    Image img(s.width, s.height);
    const std::uint32_t colour = ColourOf(std::uint32_t(index) * 7919u + 17u);
    const std::uint32_t edge = (colour >> 1) & 0x7F7F7F;
    const int w = s.width, h = s.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = true, border = false;
            switch (s.shape) {
            case Shape::Box:
                border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                break;
            case Shape::Disc:
                inside = InEllipse(x, y, w, h, 0);
                border = inside && !InEllipse(x, y, w, h, 1);
                break;
            case Shape::Ring:
                inside = InEllipse(x, y, w, h, 0) && !InEllipse(x, y, w, h, std::max(2, std::min(w, h) / 5));
                break;
            case Shape::Bar:
                inside = y >= h / 4 && y < h - h / 4;
                border = inside && (x == 0 || x == w - 1 || y == h / 4 || y == h - h / 4 - 1);
                break;
            case Shape::Rise: {
                // The column rises with the frame: frame 0 lowest, the last frame the full height.
                const int top = s.frames > 1 ? (h - 1) - (h - 1) * (frame + 1) / s.frames : 0;
                inside = y >= std::min(top, h - 2);
                border = inside && (x == 0 || x == w - 1 || y == std::min(top, h - 2) || y == h - 1);
                break;
            }
            }
            if (inside) img.Put(x, y, border ? edge : colour);
        }
    DrawNumber(img, frame);
    return img;
}

Image DrawBackground(int index, int w, int h)
{
    Image img(w, h);
    const std::uint32_t a = ColourOf(std::uint32_t(index) * 104729u + 3u), b = (a >> 1) & 0x7F7F7F;
    const int cell = std::max(4, std::min(w, h) / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Put(x, y, ((x / cell + y / cell) & 1) ? a : b);
    DrawNumber(img, index);
    return img;
}

// Runs fn(0) .. fn(n - 1) on up to four threads.  The calls must touch only
// their own results; an exception from one of them is thrown again here.
void ForEachParallel(std::size_t n, const std::function<void(std::size_t)>& fn)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (std::size_t k; (k = next++) < n;) {
            try {
                fn(k);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const std::size_t count = std::min<std::size_t>({4, std::max(1u, std::thread::hardware_concurrency()), n});
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

// The generated art of a frame or a background (Art.h).
Image ArtFrame(const SpriteSpec& s, int index, int frame)
{
    art::Request r;
    r.look = s.look, r.tone = s.tone, r.tint = s.tint, r.hasTint = s.hasTint;
    r.index = index, r.width = s.width, r.height = s.height, r.frame = frame, r.frames = s.frames;
    r.xorigin = s.centred ? s.width / 2 : s.xorigin, r.yorigin = s.centred ? s.height / 2 : s.yorigin;
    Image img(s.width, s.height);
    img.rgba = art::DrawSprite(r);
    return img;
}

Image ArtBackground(const BackgroundSpec& b, int index)
{
    art::Request r;
    r.look = b.look, r.tone = b.tone, r.index = index, r.width = b.width, r.height = b.height;
    Image img(b.width, b.height);
    img.rgba = art::DrawBackground(r);
    return img;
}

// Every generated image on one sheet, each in a cell with its index under it
// ("S12.3": sprite 12, frame 3; "B7": background 7), shrunk to fit the cell.
std::vector<std::uint8_t> ContactSheet(const std::vector<std::vector<Image>>& frames, const std::vector<Image>& backgrounds)
{
    struct Cell {
        const Image* img;
        std::string label;
    };
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t f = 0; f < frames[i].size(); ++f)
        {
            std::string label(1, 'S');
            label += std::to_string(i);
            if (frames[i].size() > 1) label.append(1, '.').append(std::to_string(f));
            cells.push_back({&frames[i][f], label});
        }
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        std::string label(1, 'B');
        label += std::to_string(i);
        cells.push_back({&backgrounds[i], label});
    }
    const int box = 96, cellW = box + 8, cellH = box + 20, columns = 20;
    const int rows = (int(cells.size()) + columns - 1) / columns;
    const int width = columns * cellW, height = std::max(1, rows * cellH);
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A dark checker, so that light and transparent pictures show.
            const std::uint8_t v = ((x / 8 + y / 8) & 1) ? 0x3A : 0x30;
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = v, p[1] = v, p[2] = std::uint8_t(v + 8), p[3] = 255;
        }
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const Image& img = *cells[k].img;
        const int cx = int(k % columns) * cellW + 4, cy = int(k / columns) * cellH + 4;
        int shrink = 1;
        while (img.width / shrink > box || img.height / shrink > box) ++shrink;
        const int w = img.width / shrink, h = img.height / shrink;
        const int ox = cx + (box - w) / 2, oy = cy + (box - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* s = &img.rgba[(std::size_t(y * shrink) * std::size_t(img.width) + std::size_t(x * shrink)) * 4];
                std::uint8_t* p = &rgba[(std::size_t(oy + y) * std::size_t(width) + std::size_t(ox + x)) * 4];
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((s[c] * s[3] + p[c] * (255 - s[3])) / 255);
            }
        art::DrawLabel(rgba, width, height, cx, cy + box + 4, cells[k].label, 1, 0xE0E0E0);
    }
    return EncodePNG(width, height, rgba);
}

// ------------------------------------------------------------------- PNG ---

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// ----------------------------------------------------------------- packer ---

struct Placed {
    int page = 0, x = 0, y = 0;
};

constexpr int kPageSize = 2048;
constexpr int kGap = 2;  // empty texels around each image, so that filtering never reads a neighbour

// Shelf packing in order of decreasing height (ties by their order), each
// image with a gap around it.  Images with `own` get a page of their size.
class Packer {
public:
    int Add(const Image* img, bool own)
    {
        items_.push_back({img, own});
        return int(items_.size() - 1);
    }

    void Pack()
    {
        placed_.assign(items_.size(), {});
        std::vector<int> order;
        for (int i = 0; i < int(items_.size()); ++i)
            if (!items_[std::size_t(i)].own) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return items_[std::size_t(a)].img->height > items_[std::size_t(b)].img->height;
        });
        int x = kGap, y = kGap, shelf = 0, page = -1;
        for (int i : order) {
            const Image* img = items_[std::size_t(i)].img;
            if (page < 0 || x + img->width + kGap > kPageSize) {
                x = kGap;
                y += shelf;
                shelf = 0;
            }
            if (page < 0 || y + img->height + kGap > kPageSize) {
                page = NewPage(kPageSize, kPageSize);
                x = kGap;
                y = kGap;
                shelf = 0;
            }
            placed_[std::size_t(i)] = {page, x, y};
            x += img->width + kGap;
            shelf = std::max(shelf, img->height + kGap);
        }
        // Shared pages are cut to the height they use (rounded to a power of two).
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            int used = 1;
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (!items_[i].own && placed_[i].page == int(p))
                    used = std::max(used, placed_[i].y + items_[i].img->height + kGap);
            int h = 1;
            while (h < used) h <<= 1;
            pages_[p] = Image(kPageSize, h);
        }
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].own) placed_[i] = {NewPage(items_[i].img->width, items_[i].img->height), 0, 0};
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Image* img = items_[i].img;
            Image& page = pages_[std::size_t(placed_[i].page)];
            for (int row = 0; row < img->height; ++row)
                std::memcpy(page.At(placed_[i].x, placed_[i].y + row), &img->rgba[std::size_t(row) * std::size_t(img->width) * 4],
                            std::size_t(img->width) * 4);
        }
    }

    const Placed& Where(int item) const { return placed_[std::size_t(item)]; }
    const std::vector<Image>& Pages() const { return pages_; }

private:
    int NewPage(int w, int h)
    {
        pages_.emplace_back(w, h);
        return int(pages_.size() - 1);
    }

    struct Item {
        const Image* img;
        bool own;
    };
    std::vector<Item> items_;
    std::vector<Placed> placed_;
    std::vector<Image> pages_;
};

// ------------------------------------------------------------------ fonts ---

struct GlyphOut {
    int ch, x, y, w, h, advance, offset;
};

struct FontSheet {
    Image sheet;
    std::vector<GlyphOut> glyphs;
};

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Widens every stroke of a glyph by one texel to the right and one down (the
// cell grows a column): the game draws most of its text on 1920x1080 screens
// scaled down to the window, where a stroke one texel thin can fall between
// the sampled texels and vanish ("2" losing its foot reads as "7").  Two
// texels always keep one at any scale down to a half.
void Thicken(int& w, int h, std::vector<std::uint8_t>& alpha)
{
    const int nw = w + 1;
    std::vector<std::uint8_t> out(std::size_t(nw) * std::size_t(h), 0);
    auto at = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < nw; ++x)
            out[std::size_t(y) * std::size_t(nw) + std::size_t(x)] =
                std::uint8_t(std::max({at(x, y), at(x - 1, y), at(x, y - 1), at(x - 1, y - 1)}));
    w = nw;
    alpha.swap(out);
}

// Renders characters 32 to 255 that the face has into one sheet: every glyph
// is a cell of the line's height with the image at its place on the line,
// so that drawing a glyph's cell from the line's top sets it on the baseline.
FontSheet RenderFont(FT_Library library, const std::vector<std::uint8_t>& file, int size)
{
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, file.data(), FT_Long(file.size()), 0, &face) != 0)
        throw std::runtime_error("FreeType cannot open a font file");
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> hold(face, FT_Done_Face);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) throw std::runtime_error("FreeType cannot size a font");
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = std::max(1, int((face->size->metrics.ascender - face->size->metrics.descender) >> 6));
    struct Rendered {
        int ch, w, advance, offset;
        std::vector<std::uint8_t> alpha;  // w x lineHeight
    };
    std::vector<Rendered> rendered;
    for (int ch = 32; ch <= 255; ++ch) {
        FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(ch));
        if (glyph == 0) continue;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Rendered r;
        r.ch = ch;
        r.advance = int(slot->advance.x >> 6);
        r.offset = bm.width > 0 ? slot->bitmap_left : 0;
        r.w = std::max(1, int(bm.width));
        r.alpha.assign(std::size_t(r.w) * std::size_t(lineHeight), 0);
        for (int row = 0; row < int(bm.rows); ++row) {
            const int y = ascender - slot->bitmap_top + row;
            if (y < 0 || y >= lineHeight) continue;
            for (int col = 0; col < int(bm.width); ++col)
                r.alpha[std::size_t(y) * std::size_t(r.w) + std::size_t(col)] = bm.buffer[row * bm.pitch + col];
        }
        if (bm.width > 0) Thicken(r.w, lineHeight, r.alpha);
        rendered.push_back(std::move(r));
    }
    // Rows of cells, 512 texels wide at most.
    const int sheetWidth = 512;
    int x = 0, y = 0;
    std::vector<std::pair<int, int>> at;
    for (const Rendered& r : rendered) {
        if (x + r.w > sheetWidth) {
            x = 0;
            y += lineHeight + kGap;
        }
        at.emplace_back(x, y);
        x += r.w + kGap;
    }
    FontSheet out;
    out.sheet = Image(sheetWidth, y + lineHeight);
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const Rendered& r = rendered[i];
        for (int row = 0; row < lineHeight; ++row)
            for (int col = 0; col < r.w; ++col)
                out.sheet.Put(at[i].first + col, at[i].second + row, 0xFFFFFF,
                              r.alpha[std::size_t(row) * std::size_t(r.w) + std::size_t(col)]);
        out.glyphs.push_back({r.ch, at[i].first, at[i].second, r.w, lineHeight, r.advance, r.offset});
    }
    return out;
}

// ------------------------------------------------------------------ sounds ---

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A 16-bit mono PCM WAV image at 22050 Hz.  Integer synthesis only, so that
// every machine makes the same bytes: a triangle wave whose pitch follows the
// index; effects fade out, music alternates two notes and loops cleanly (its
// length is a whole number of the note's periods in each half).
std::vector<std::uint8_t> SynthWav(int index, const SoundSpec& s)
{
    const std::uint32_t rate = 22050;
    const int tenths = s.tenths > 0 ? s.tenths : (s.music ? 30 : 2);
    const std::uint32_t count = rate * std::uint32_t(tenths) / 10;
    // Periods in samples: 50 (441 Hz) down to ~20 steps lower, by index.
    const std::uint32_t period = 30 + std::uint32_t(index % 24) * 3;
    std::vector<std::int16_t> pcm(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t p = period;
        if (s.music && (i / (rate / 2)) % 2 == 1) p = period * 4 / 3;  // the second note
        const std::uint32_t phase = i % p;
        std::int32_t tri = phase < p / 2 ? std::int32_t(phase * 4 * 8000 / p) - 8000
                                         : 8000 - std::int32_t((phase - p / 2) * 4 * 8000 / p);
        if (!s.music) tri = tri * std::int32_t(count - i) / std::int32_t(count);  // fade out
        pcm[i] = std::int16_t(tri);
    }
    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = count * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, rate, 4);
    PutLE(out, rate * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLE(out, dataBytes, 4);
    for (std::int16_t v : pcm) PutLE(out, std::uint16_t(v), 2);
    return out;
}

// ------------------------------------------------------------ description ---

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string ReadText(const std::string& path)
{
    std::vector<std::uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<std::uint8_t> EncodePNG(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng cannot start a write");
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(&rgba[std::size_t(y) * std::size_t(width) * 4]);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to encode a page");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // Fast settings: the pages are made on every build of the data.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<GeneratedFile> Generate(const std::string& tableText, const std::string& tableDir,
                                    const std::string& tableName, const Options& options)
{
    const Table table = TableReader(tableDir, tableName).Read(tableText);

    // Every image first, then one packing of them all.
    std::vector<SpriteSpec> sprites(std::size_t(table.spriteCount));
    for (int i = 0; i < table.spriteCount; ++i) {
        auto it = table.sprites.find(i);
        if (it != table.sprites.end()) sprites[std::size_t(i)] = it->second;
    }
    std::vector<BackgroundSpec> backgrounds(std::size_t(table.backgrounds ? table.backgroundCount : 0));
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        auto it = table.backgroundSpecs.find(int(i));
        if (it != table.backgroundSpecs.end()) backgrounds[i] = it->second;
    }
    std::vector<std::vector<Image>> frames(sprites.size());
    std::vector<Image> backgroundImages(backgrounds.size());
    std::map<int, FontSheet> sheets;

    // A precise sprite's masks come from its shape, never from its art, so
    // that collisions are the same whatever the pictures look like.
    std::vector<std::vector<Image>> shapes(sprites.size());
    Packer packer;
    std::vector<std::vector<int>> frameItems(sprites.size());
    // Each picture depends on its own line only: they are drawn on several
    // threads, then packed in index order (the same bytes either way).
    ForEachParallel(sprites.size() + backgrounds.size(), [&](std::size_t k) {
        if (k >= sprites.size()) {
            const std::size_t i = k - sprites.size();
            backgroundImages[i] = options.numbered ? DrawBackground(int(i), backgrounds[i].width, backgrounds[i].height)
                                                   : ArtBackground(backgrounds[i], int(i));
            return;
        }
        const SpriteSpec& s = sprites[k];
        for (int f = 0; f < s.frames; ++f) {
            if (options.numbered || s.precise) shapes[k].push_back(DrawFrame(s, int(k), f));
            frames[k].push_back(options.numbered ? shapes[k].back() : ArtFrame(s, int(k), f));
        }
    });
    for (std::size_t i = 0; i < sprites.size(); ++i)
        for (const Image& img : frames[i]) frameItems[i].push_back(packer.Add(&img, false));
    std::vector<int> backgroundItems;
    for (std::size_t i = 0; i < backgrounds.size(); ++i)
        backgroundItems.push_back(packer.Add(&backgroundImages[i], backgrounds[i].ownPage));
    if (options.sheet) *options.sheet = ContactSheet(frames, backgroundImages);
    std::map<int, int> fontItems;
    if (!table.fonts.empty()) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
        std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> hold(library, FT_Done_FreeType);
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& [index, f] : table.fonts) {
            const std::string& path = table.fontFiles.at(f.key);
            if (!files.count(path)) files[path] = ReadFile(path);
            sheets[index] = RenderFont(library, files[path], f.size);
        }
        for (const auto& [index, sheet] : sheets) fontItems[index] = packer.Add(&sheet.sheet, false);
    }
    packer.Pack();

    std::vector<GeneratedFile> out;
    out.push_back({"placeholders.txt", {}});
    std::ostringstream d;
    // The table's file name without its folder: the same table gives the
    // same bytes wherever the tree lies.
    const std::string tableFile = tableName.substr(tableName.find_last_of('/') == std::string::npos
                                                       ? 0
                                                       : tableName.find_last_of('/') + 1);
    d << "# Placeholder resources, generated by mkassets from " << (tableFile.empty() ? "its table" : tableFile)
      << ".\n# Do not edit: change the table and build again.\n\n";

    // Texture pages and their entries.
    std::vector<std::vector<std::uint8_t>> encoded(packer.Pages().size());
    ForEachParallel(encoded.size(), [&](std::size_t p) {
        const Image& page = packer.Pages()[p];
        encoded[p] = EncodePNG(page.width, page.height, page.rgba);
    });
    for (std::size_t p = 0; p < packer.Pages().size(); ++p) {
        std::string name = "page_" + std::to_string(p) + ".png";
        out.push_back({name, std::move(encoded[p])});
        d << "texture file=" << name << "\n";
    }
    int entries = 0;
    auto entry = [&](int item, int w, int h) {
        const Placed& at = packer.Where(item);
        d << "tpage x=" << at.x << " y=" << at.y << " width=" << w << " height=" << h << " crop_width=" << w
          << " crop_height=" << h << " full_width=" << w << " full_height=" << h << " texture=" << at.page << "\n";
        return entries++;
    };

    d << "\n# Sprites\n";
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const SpriteSpec& s = sprites[i];
        std::vector<int> list;
        for (int item : frameItems[i]) list.push_back(entry(item, s.width, s.height));
        const int xo = s.centred ? s.width / 2 : s.xorigin, yo = s.centred ? s.height / 2 : s.yorigin;
        d << "sprite " << (s.name.empty() ? "spr_" + std::to_string(i) : s.name) << " width=" << s.width
          << " height=" << s.height << " xorigin=" << xo << " yorigin=" << yo << " mode=2 bbox_left=0 bbox_top=0"
          << " bbox_right=" << s.width - 1 << " bbox_bottom=" << s.height - 1 << " precise=" << (s.precise ? 1 : 0)
          << " frames=";
        for (std::size_t k = 0; k < list.size(); ++k) d << (k ? "," : "") << list[k];
        if (s.precise) {
            std::vector<std::uint8_t> masks;
            for (const Image& img : shapes[i])
                for (std::size_t p = 0; p < img.rgba.size(); p += 4) masks.push_back(img.rgba[p + 3] ? 1 : 0);
            d << " masks=" << Hex(masks);
        }
        d << "\n";
    }

    if (!backgrounds.empty()) d << "\n# Backgrounds\n";
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        const BackgroundSpec& b = backgrounds[i];
        const int e = entry(backgroundItems[i], b.width, b.height);
        d << "background " << (b.name.empty() ? "bg_" + std::to_string(i) : b.name) << " page=" << e << "\n";
    }

    // Fonts: the glyph sheet's entry and the glyphs relative to it.
    if (table.fontCount > 0) d << "\n# Fonts\n";
    for (int i = 0; i < table.fontCount; ++i) {
        auto it = table.fonts.find(i);
        if (it == table.fonts.end()) {
            d << "empty font\n";
            continue;
        }
        const FontSheet& sheet = sheets.at(i);
        const int e = entry(fontItems.at(i), sheet.sheet.width, sheet.sheet.height);
        const FontSpec& f = it->second;
        d << "font " << (f.name.empty() ? "fnt_" + std::to_string(i) : f.name) << " face="
          << Quote(f.face.empty() ? f.key : f.face) << " size=" << f.size << " first=32 last=255 antialias=3 tpage=" << e
          << "\n";
        for (const GlyphOut& g : sheet.glyphs)
            d << "  glyph " << g.ch << " x=" << g.x << " y=" << g.y << " w=" << g.w << " h=" << g.h
              << " advance=" << g.advance << " offset=" << g.offset << "\n";
        d << "end\n";
    }

    // Sounds: the audio groups, then each sound with its WAV image in its group's table.
    d << "\n# Audio groups and sounds\n";
    int groups = table.audioGroups.empty() ? 0 : table.audioGroups.rbegin()->first + 1;
    for (int g = 0; g < groups; ++g) {
        auto it = table.audioGroups.find(g);
        if (it == table.audioGroups.end())
            d << "empty audio_group\n";
        else
            d << "audio_group " << it->second << "\n";
    }
    std::vector<std::vector<std::uint8_t>> waves(std::size_t(std::max(0, table.soundCount)));
    ForEachParallel(waves.size(), [&](std::size_t i) {
        auto it = table.sounds.find(int(i));
        const SoundSpec s = it == table.sounds.end() ? SoundSpec{} : it->second;
        waves[i] = s.voice.empty() ? SynthWav(int(i), s) : SynthVoice(s.voice, int(i), s.music, s.tenths);
    });
    for (int i = 0; i < table.soundCount; ++i) {
        auto it = table.sounds.find(i);
        const SoundSpec s = it == table.sounds.end() ? SoundSpec{} : it->second;
        const std::string file = "sound_" + std::to_string(i) + ".wav";
        out.push_back({file, std::move(waves[std::size_t(i)])});
        d << "sound " << (s.name.empty() ? "snd_" + std::to_string(i) : s.name) << " kind=0 extension=.wav group="
          << s.group << " audio=" << file << "\n";
    }

    if (table.shaderCount > 0) d << "\n# Shaders\n";
    for (int i = 0; i < table.shaderCount; ++i) {
        auto it = table.shaders.find(i);
        if (it == table.shaders.end()) {
            // The runner numbers the shader records it reads, skipping
            // empty slots: an unused index is a record without programs.
            d << "shader sh_unused_" << i << "\n  type 1\nend\n";
            continue;
        }
        const ShaderSpec& s = it->second;
        const std::string vertex = ReadText(s.vertex), fragment = ReadText(s.fragment);
        for (const std::string& u : s.uniforms)
            if (fragment.find(u) == std::string::npos && vertex.find(u) == std::string::npos)
                throw TableError(tableName + ": shader " + std::to_string(i) + " declares no uniform '" + u + "'");
        d << "shader " << s.name << "\n  type 1\n  source 3 " << Quote(vertex) << "\n  source 4 " << Quote(fragment)
          << "\n  attribute in_Position\n  attribute in_Colour\n  attribute in_TextureCoord\nend\n";
    }

    const std::string text = d.str();
    out[0].bytes.assign(text.begin(), text.end());
    return out;
}

}  // namespace placeholders
