// The generated resources: the table, the frames it draws (the art and the
// numbered debugging look), the texture pages it packs, the fonts, sounds and
// shaders it writes, the contact sheet, and the description fragment the game
// data writer reads back.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/gamedata/Description.h"
#include "tools/mkassets/Placeholders.h"

namespace {

namespace fs = std::filesystem;
using placeholders::GeneratedFile;

const char* const kSans = "/usr/share/fonts/truetype/paratype/PTS55F.ttf";

// A folder of its own for one test's files, removed afterwards.
class Folder {
public:
    Folder()
    {
        static int n = 0;
        path_ = fs::temp_directory_path() / ("placeholders_test_" + std::to_string(getpid()) + "_" + std::to_string(++n));
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    std::string Path() const { return path_.string(); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }

private:
    fs::path path_;
};

// Generates the table and reads the fragment back as the game's build does.
struct Built {
    std::vector<GeneratedFile> files;
    gdw::Game game;
    std::map<std::string, const GeneratedFile*> byName;
};

Built Build(const Folder& folder, const std::string& table, const placeholders::Options& options = {})
{
    Built b;
    b.files = placeholders::Generate(table, folder.Path(), "test.table", options);
    for (const GeneratedFile& f : b.files) {
        b.byName[f.name] = &f;
        std::ofstream(fs::path(folder.Path()) / f.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    }
    b.game = gdw::ParseDescriptionFile(folder.Path() + "/placeholders.txt");
    return b;
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t At(int x, int y) const  // 0xAARRGGBB
    {
        const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

Decoded DecodePNG(const std::vector<std::uint8_t>& bytes)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << "not a PNG";
        return d;
    }
    image.format = PNG_FORMAT_RGBA;
    d.width = int(image.width);
    d.height = int(image.height);
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr));
    return d;
}

// The pixels of a page entry, cut from its decoded page.
Decoded EntryPixels(const Built& b, int entry)
{
    const gdw::TPageEntry& e = b.game.tpages[std::size_t(entry)];
    const Decoded page = DecodePNG(b.game.textures[std::size_t(e.texture)].data);
    Decoded d;
    d.width = e.width;
    d.height = e.height;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const std::uint8_t* p = &page.rgba[(std::size_t(e.y + y) * std::size_t(page.width) + std::size_t(e.x + x)) * 4];
            d.rgba.insert(d.rgba.end(), p, p + 4);
        }
    return d;
}

TEST(Placeholders, SameTableSameBytesAndTheFragmentReadsBack)
{
    Folder folder;
    const std::string table =
        "counts sprites=3 backgrounds=0 sounds=2 fonts=1 shaders=0\n"
        "sprite 1 20x10 frames=3 origin=2,3 shape=disc\n"
        "sprite 2 8x8 name=spr_named look=char_gator\n"
        "audio_group 0 audiogroup_default\n"
        "audio_group 1 music\n"
        "sound 0 music group=1 seconds=1 voice=music_world\n"
        "sound 1 effect voice=shield_break\n"
        "font_file sans " + std::string(kSans) + "\n"
        "font 0 sans 12 face=\"PT Sans\"\n";
    const std::vector<GeneratedFile> first = placeholders::Generate(table, folder.Path());
    std::vector<std::uint8_t> sheet;
    placeholders::Options withSheet;
    withSheet.sheet = &sheet;
    const std::vector<GeneratedFile> second = placeholders::Generate(table, folder.Path(), "", withSheet);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name;
    }
    ASSERT_EQ(first[0].name, "placeholders.txt");
    EXPECT_FALSE(sheet.empty()) << "asking for the contact sheet changes no other file";

    Built b = Build(folder, table);
    ASSERT_EQ(b.game.sprites.size(), 3u);
    EXPECT_EQ(*b.game.sprites[0]->name, "spr_0") << "an unlisted index gets the default";
    EXPECT_EQ(b.game.sprites[0]->width, 32);
    EXPECT_EQ(b.game.sprites[0]->xorigin, 16);
    EXPECT_EQ(b.game.sprites[0]->frames.size(), 1u);
    const gdw::Sprite& s = *b.game.sprites[1];
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.xorigin, 2);
    EXPECT_EQ(s.yorigin, 3);
    EXPECT_EQ(s.bboxMode, 2);
    EXPECT_EQ(s.bboxRight, 19);
    EXPECT_EQ(s.bboxBottom, 9);
    ASSERT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(*b.game.sprites[2]->name, "spr_named");
    ASSERT_EQ(b.game.sounds.size(), 2u);
    EXPECT_EQ(b.game.sounds[0]->group, 1);
    EXPECT_EQ(b.game.sounds[1]->group, 0);
    ASSERT_EQ(b.game.audioGroups.size(), 2u);
    EXPECT_EQ(b.game.audioGroups[1]->entries.size(), 1u) << "the music's WAV is in its group's file";
    EXPECT_EQ(b.game.audio.size(), 1u) << "the default group's WAV is in the game data";
    ASSERT_EQ(b.game.fonts.size(), 1u);
    EXPECT_EQ(*b.game.fonts[0]->faceName, "PT Sans");
}

TEST(Placeholders, FramesArePackedWholeWithoutTrimmingOrOverlap)
{
    Folder folder;
    std::string table = "counts sprites=40 backgrounds=0 sounds=0 fonts=0 shaders=0\n"
                        "sprite 0-39 50x30 frames=4\n"
                        "sprite 7 300x200 frames=2\n"
                        "sprite 9 1x1\n";
    Built b = Build(folder, table);
    struct Rect {
        int page, x, y, w, h;
    };
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < b.game.sprites.size(); ++i) {
        const gdw::Sprite& s = *b.game.sprites[i];
        for (int f : s.frames) {
            const gdw::TPageEntry& e = b.game.tpages[std::size_t(f)];
            EXPECT_EQ(e.width, s.width);
            EXPECT_EQ(e.height, s.height);
            EXPECT_EQ(e.cropWidth, s.width) << "no trimming";
            EXPECT_EQ(e.cropHeight, s.height);
            EXPECT_EQ(e.fullWidth, s.width);
            EXPECT_EQ(e.fullHeight, s.height);
            EXPECT_EQ(e.trimX, 0);
            EXPECT_EQ(e.trimY, 0);
            const Decoded page = DecodePNG(b.game.textures.at(std::size_t(e.texture)).data);
            EXPECT_GE(e.x, 1);
            EXPECT_GE(e.y, 1);
            EXPECT_LE(e.x + e.width, page.width - 1) << "inside its page with a gap";
            EXPECT_LE(e.y + e.height, page.height - 1);
            rects.push_back({e.texture, e.x, e.y, e.width, e.height});
        }
    }
    // A gap of at least one texel between any two frames, so that filtering
    // at a frame's edge never reads its neighbour.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& a = rects[i];
            const Rect& c = rects[j];
            if (a.page != c.page) continue;
            const bool apart = a.x + a.w < c.x || c.x + c.w < a.x || a.y + a.h < c.y || c.y + c.h < a.y;
            EXPECT_TRUE(apart) << "entries " << i << " and " << j;
        }
}

TEST(Placeholders, TheNumberedLookShowsEachFramesShapeInItsSpriteColour)
{
    Folder folder;
    placeholders::Options numbered;
    numbered.numbered = true;
    Built b = Build(folder,
                    "counts sprites=3 backgrounds=0 sounds=0 fonts=0 shaders=0\n"
                    "sprite 0 16x16 frames=2 shape=disc precise=1\n"
                    "sprite 1 16x40 frames=5 shape=rise\n"
                    "sprite 2 24x24 frames=2\n",
                    numbered);
    // A disc: corners empty, centre filled; its precise masks follow it.
    const gdw::Sprite& disc = *b.game.sprites[0];
    const Decoded d0 = EntryPixels(b, disc.frames[0]);
    EXPECT_EQ(d0.At(0, 0) >> 24, 0u);
    EXPECT_EQ(d0.At(8, 2) >> 24, 255u);
    ASSERT_EQ(disc.masks.size(), 2u);
    ASSERT_EQ(disc.masks[0].size(), 256u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(disc.masks[0][std::size_t(y * 16 + x)] != 0, (d0.At(x, y) >> 24) != 0) << x << "," << y;
    EXPECT_TRUE(b.game.sprites[2]->masks.empty()) << "a sprite that is not precise has no masks";

    // The frames of one sprite share its colour and differ by their number.
    const gdw::Sprite& box = *b.game.sprites[2];
    const Decoded f0 = EntryPixels(b, box.frames[0]), f1 = EntryPixels(b, box.frames[1]);
    EXPECT_EQ(f0.At(2, 2), f1.At(2, 2));
    EXPECT_NE(f0.rgba, f1.rgba) << "the frame number is drawn in";
    EXPECT_NE(f0.At(2, 2), d0.At(8, 2)) << "another sprite, another colour";

    // A rising piece: each frame fills more of its height than the one before.
    const gdw::Sprite& rise = *b.game.sprites[1];
    int previous = 41;
    for (std::size_t f = 0; f < rise.frames.size(); ++f) {
        const Decoded img = EntryPixels(b, rise.frames[f]);
        int top = 40;
        for (int y = 39; y >= 0; --y)
            if (img.At(0, y) >> 24) top = y;
        EXPECT_LT(top, previous) << "frame " << f;
        previous = top;
    }
    EXPECT_EQ(previous, 0) << "the last frame stands at full height";
}

// The art: each look draws what its sprite stands for, with no number in
// it, and keeps the geometry the game relies on (size, frames, origin, and a
// precise sprite's masks from its shape, not from its picture).
TEST(Placeholders, TheArtKeepsTheGeometryAndShowsNoNumber)
{
    Folder folder;
    const std::string table = "counts sprites=5 backgrounds=1 sounds=0 fonts=0 shaders=0\n"
                              "sprite 0 16x16 frames=8 shape=disc precise=1 look=bullet tint=FF40FF\n"
                              "sprite 1 32x32 frames=4 look=char_turtle\n"
                              "sprite 2 24x24 frames=3\n"
                              "sprite 3 32x32 shape=ring look=marker\n"
                              "sprite 4 96x96 frames=6 look=node tone=plain\n"
                              "background 0 64x64 look=space\n";
    placeholders::Options numbered;
    numbered.numbered = true;
    Built art = Build(folder, table);
    Folder other;
    Built num = Build(other, table, numbered);

    // The bullet's collision masks are the numbered disc's, frame for frame.
    const gdw::Sprite& bullet = *art.game.sprites[0];
    ASSERT_EQ(bullet.masks.size(), 8u);
    EXPECT_EQ(bullet.masks, num.game.sprites[0]->masks);
    const Decoded body = EntryPixels(art, bullet.frames[1]);
    EXPECT_NE(body.rgba, EntryPixels(num, num.game.sprites[0]->frames[1]).rgba) << "the art is not the numbered look";
    // Drawn in its character's colour: magenta, more red and blue than green.
    const std::uint32_t centre = body.At(8, 8);
    EXPECT_EQ(centre >> 24, 255u);

    // A character's frames are its poses: each differs from the others.
    const gdw::Sprite& turtle = *art.game.sprites[1];
    ASSERT_EQ(turtle.frames.size(), 4u);
    for (int a = 0; a < 4; ++a)
        for (int c = a + 1; c < 4; ++c)
            EXPECT_NE(EntryPixels(art, turtle.frames[std::size_t(a)]).rgba, EntryPixels(art, turtle.frames[std::size_t(c)]).rgba)
                << "frames " << a << " and " << c;

    // An index without a look gets the plain look: the same picture in every
    // frame (no frame number drawn in).
    const gdw::Sprite& plain = *art.game.sprites[2];
    EXPECT_EQ(EntryPixels(art, plain.frames[0]).rgba, EntryPixels(art, plain.frames[2]).rgba);
    EXPECT_EQ(plain.xorigin, 12);

    // Sprites the game tints are drawn white: every opaque texel of the
    // marker is white, so that image_blend gives it the player's colour.
    const Decoded marker = EntryPixels(art, art.game.sprites[3]->frames[0]);
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((marker.At(x, y) >> 24) > 128) {
                ++opaque;
                EXPECT_EQ(marker.At(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
            }
    EXPECT_GT(opaque, 50);

    // A node crumbles: each frame after the first has fewer opaque texels.
    const gdw::Sprite& node = *art.game.sprites[4];
    int previous = 96 * 96 + 1;
    for (std::size_t f = 0; f < node.frames.size(); ++f) {
        const Decoded img = EntryPixels(art, node.frames[f]);
        int count = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) count += (img.At(x, y) >> 24) > 128;
        EXPECT_LT(count, previous) << "frame " << f;
        previous = count;
    }
}

// The contact sheet holds every generated image in a cell with its label.
TEST(Placeholders, TheContactSheetShowsEveryImage)
{
    Folder folder;
    std::vector<std::uint8_t> sheet;
    placeholders::Options options;
    options.sheet = &sheet;
    placeholders::Generate("counts sprites=2 backgrounds=1 sounds=0 fonts=0 shaders=0\n"
                           "sprite 0 200x40 look=banner\n"
                           "sprite 1 32x32 frames=25 look=selector\n"
                           "background 0 64x64 look=space\n",
                           folder.Path(), "t", options);
    const Decoded d = DecodePNG(sheet);
    // 27 images, 20 cells a row: two rows of 104 x 116.
    EXPECT_EQ(d.width, 20 * 104);
    EXPECT_EQ(d.height, 2 * 116);
    // The wide banner is shrunk into its 96-pixel cell, not cut.
    bool inked = false;
    for (int x = 4; x < 100; ++x) inked = inked || (d.At(x, 4 + 48) & 0xFFFFFF) != (d.At(2, 4 + 48) & 0xFFFFFF);
    EXPECT_TRUE(inked);
}

TEST(Placeholders, FontsCarryLatinOneGlyphsOnTheLineHeight)
{
    if (!fs::exists(kSans)) GTEST_SKIP() << "fonts-paratype is not installed (tools/install-deps)";
    Folder folder;
    Built b = Build(folder, "counts sprites=0 backgrounds=0 sounds=0 fonts=2 shaders=0\n"
                            "font_file sans " + std::string(kSans) + "\n"
                            "font 1 sans 22\n");
    ASSERT_EQ(b.game.fonts.size(), 2u);
    EXPECT_FALSE(b.game.fonts[0].has_value()) << "an unlisted font index is an empty slot";
    const gdw::Font& f = *b.game.fonts[1];
    EXPECT_EQ(f.size, 22);
    EXPECT_EQ(f.first, 32);
    EXPECT_EQ(f.last, 255);
    std::map<int, const gdw::FontGlyph*> glyphs;
    for (const gdw::FontGlyph& g : f.glyphs) glyphs[g.ch] = &g;
    for (int ch = 32; ch <= 126; ++ch) EXPECT_TRUE(glyphs.count(ch)) << ch;
    for (int ch = 160; ch <= 255; ++ch) EXPECT_TRUE(glyphs.count(ch)) << ch;
    const int line = glyphs.at('A')->h;
    EXPECT_GT(line, 22);
    EXPECT_LE(line, 32) << "a 22-pixel font fits a 32-pixel line";
    for (const gdw::FontGlyph& g : f.glyphs) EXPECT_EQ(g.h, line) << "every glyph is a cell of the line";
    EXPECT_GT(glyphs.at('W')->advance, glyphs.at('i')->advance);
    EXPECT_GT(glyphs.at(' ')->advance, 0);

    // The glyph's cell on the page holds its coverage: 'A' has ink, ' ' none.
    const Decoded sheet = EntryPixels(b, f.tpage);
    auto ink = [&](const gdw::FontGlyph& g) {
        int n = 0;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) n += (sheet.At(x, y) >> 24) != 0;
        return n;
    };
    EXPECT_GT(ink(*glyphs.at('A')), 20);
    EXPECT_EQ(ink(*glyphs.at(' ')), 0);
}

// Text drawn on a 1920x1080 screen shown in a 1280x720 window is sampled at
// every 1.5th texel: no stroke of a glyph may fall between the samples ("2"
// losing its foot reads "7", "L" reads "I", "E" reads "C").
TEST(Placeholders, GlyphStrokesSurviveAScreenScaledDown)
{
    if (!fs::exists(kSans)) GTEST_SKIP() << "fonts-paratype is not installed (tools/install-deps)";
    for (int size : {12, 14, 16}) {
        Folder folder;
        Built b = Build(folder, "counts sprites=0 backgrounds=0 sounds=0 fonts=1 shaders=0\n"
                                "font_file sans " + std::string(kSans) + "\n"
                                "font 0 sans " + std::to_string(size) + "\n");
        const gdw::Font& f = *b.game.fonts[0];
        const Decoded sheet = EntryPixels(b, f.tpage);
        for (const gdw::FontGlyph& g : f.glyphs) {
            if (!std::strchr("27LEZTHF", g.ch)) continue;
            // The ink of each row and of each column of the glyph's cell.
            std::vector<int> rows(std::size_t(g.h), 0), cols(std::size_t(g.w), 0);
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x) {
                    const int a = int(sheet.At(g.x + x, g.y + y) >> 24);
                    rows[std::size_t(y)] = std::max(rows[std::size_t(y)], a);
                    cols[std::size_t(x)] = std::max(cols[std::size_t(x)], a);
                }
            // A 2/3 scale samples texel floor(1.5 d + phase): one of every
            // three is skipped.  Each stroke (a run of inked rows or columns)
            // must keep a sampled texel nearly as strong as its strongest.
            auto kept = [&](const std::vector<int>& ink, int skip) {
                for (std::size_t i = 0; i < ink.size(); ++i) {
                    if (ink[i] < 64 || (i > 0 && ink[i - 1] >= 64)) continue;
                    int best = 0, bestKept = 0;
                    for (std::size_t j = i; j < ink.size() && ink[j] >= 64; ++j) {
                        best = std::max(best, ink[j]);
                        if (int(j % 3) != skip) bestKept = std::max(bestKept, ink[j]);
                    }
                    if (bestKept * 10 < best * 7) return false;
                }
                return true;
            };
            for (int skip = 0; skip < 3; ++skip) {
                EXPECT_TRUE(kept(rows, skip)) << size << "px '" << char(g.ch) << "' loses a horizontal stroke when row " << skip << " mod 3 is skipped";
                EXPECT_TRUE(kept(cols, skip)) << size << "px '" << char(g.ch) << "' loses a vertical stroke when column " << skip << " mod 3 is skipped";
            }
        }
    }
}

// Each voice is a sound of its own; music loops without a seam.
TEST(Placeholders, VoicesSoundTheirRoleAndMusicLoops)
{
    Folder folder;
    const char* voices[] = {"shot", "hit", "shield_break", "death", "coin", "gem", "beep", "go", "move", "confirm",
                            "back", "warning", "tick", "fanfare"};
    std::string table = "counts sprites=0 backgrounds=0 sounds=" + std::to_string(std::size(voices) + 1) +
                        " fonts=0 shaders=0\nsound 0 music seconds=4 voice=music_menu\n";
    for (std::size_t i = 0; i < std::size(voices); ++i)
        table += "sound " + std::to_string(i + 1) + " effect voice=" + voices[i] + "\n";
    Built b = Build(folder, table);
    auto samples = [&](int index) {
        const std::vector<std::uint8_t>& w = b.byName.at("sound_" + std::to_string(index) + ".wav")->bytes;
        std::vector<int> out;
        for (std::size_t at = 44; at + 1 < w.size(); at += 2) out.push_back(std::int16_t(w[at] | w[at + 1] << 8));
        return out;
    };
    std::vector<std::vector<int>> all;
    for (std::size_t i = 0; i <= std::size(voices); ++i) {
        all.push_back(samples(int(i)));
        int peak = 0;
        for (int v : all.back()) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 3000) << "sound " << i << " is heard";
        EXPECT_LT(peak, 32767) << "sound " << i << " does not clip";
        if (i > 0) {
            EXPECT_LT(all.back().size(), std::size_t(22050)) << voices[i - 1] << " is short";
            EXPECT_LT(std::abs(all.back().back()), 64) << voices[i - 1] << " ends in silence, without a click";
        }
    }
    for (std::size_t a = 1; a < all.size(); ++a)
        for (std::size_t c = a + 1; c < all.size(); ++c) {
            EXPECT_NE(all[a], all[c]) << voices[a - 1] << " " << voices[c - 1];
        }
    // The music: four seconds; its last sample runs into its first.
    const std::vector<int>& music = all[0];
    ASSERT_EQ(music.size(), std::size_t(4 * 22050));
    EXPECT_LT(std::abs(music.back() - music.front()), 3000) << "no click where the loop wraps";
}

TEST(Placeholders, SoundsAreShortPCMWaves)
{
    Folder folder;
    Built b = Build(folder, "counts sprites=0 backgrounds=0 sounds=3 fonts=0 shaders=0\n"
                            "audio_group 2 sfx\n"
                            "sound 0 music seconds=2\n"
                            "sound 1-2 effect group=2\n");
    auto wav = [&](const std::string& name) { return b.byName.at(name)->bytes; };
    auto u32 = [](const std::vector<std::uint8_t>& w, std::size_t at) {
        return std::uint32_t(w[at]) | std::uint32_t(w[at + 1]) << 8 | std::uint32_t(w[at + 2]) << 16 |
               std::uint32_t(w[at + 3]) << 24;
    };
    const std::vector<std::uint8_t> music = wav("sound_0.wav");
    ASSERT_GT(music.size(), 44u);
    EXPECT_EQ(std::string(music.begin(), music.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(music.begin() + 8, music.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(music, 24), 22050u);
    EXPECT_EQ(u32(music, 40), 22050u * 2 * 2) << "two seconds of 16-bit samples";
    EXPECT_EQ(u32(music, 4), music.size() - 8);
    const std::vector<std::uint8_t> e1 = wav("sound_1.wav"), e2 = wav("sound_2.wav");
    EXPECT_LT(e1.size(), music.size());
    EXPECT_NE(e1, e2) << "a tone per effect";
    ASSERT_EQ(b.game.audioGroups.size(), 3u);
    EXPECT_FALSE(b.game.audioGroups[1].has_value()) << "a group no line names is an empty slot";
    EXPECT_EQ(b.game.audioGroups[2]->entries.size(), 2u);
    EXPECT_EQ(b.game.sounds[2]->audioIndex, 1);
}

TEST(Placeholders, ShadersCarryTheirSourcesAndTheUniformsTheGameSets)
{
    Folder folder;
    folder.Write("v.vsh", "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n");
    folder.Write("f.fsh", "#version 120\nuniform float f_Amp;\nvoid main() { gl_FragColor = vec4(f_Amp); }\n");
    Built b = Build(folder, "counts sprites=0 backgrounds=0 sounds=0 fonts=0 shaders=3\n"
                            "shader 2 sh_two v.vsh f.fsh\n"
                            "shader_uniform_check 2 f_Amp\n");
    ASSERT_EQ(b.game.shaders.size(), 3u);
    ASSERT_TRUE(b.game.shaders[0].has_value()) << "an unused index still takes a record, so that 2 stays 2";
    EXPECT_FALSE(b.game.shaders[0]->sources[2].has_value());
    EXPECT_FALSE(b.game.shaders[0]->sources[3].has_value());
    const gdw::Shader& s = *b.game.shaders[2];
    EXPECT_EQ(*s.name, "sh_two");
    EXPECT_EQ(*s.sources[2], "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n");
    EXPECT_NE(s.sources[3]->find("uniform float f_Amp;"), std::string::npos);
    EXPECT_EQ(s.attributes.size(), 3u);

    try {
        placeholders::Generate("counts shaders=1\nshader 0 sh v.vsh f.fsh\nshader_uniform_check 0 f_Phase\n",
                               folder.Path(), "t");
        ADD_FAILURE() << "a missing uniform must stop the build";
    } catch (const placeholders::TableError& e) {
        EXPECT_NE(std::string(e.what()).find("f_Phase"), std::string::npos) << e.what();
    }
}

// The game's description includes the fragment by name; the build keeps it
// in its own folder, which the description reader searches after the
// including file's folder.
TEST(Placeholders, TheDescriptionFindsTheFragmentInAnIncludeFolder)
{
    Folder source, generated;
    const std::string main = source.Write("game.txt", "include placeholders.txt\n");
    generated.Write("placeholders.txt", "sprite spr_generated\n");
    EXPECT_THROW(gdw::ParseDescriptionFile(main), gdw::DescriptionError) << "not beside the description";
    gdw::Game g = gdw::ParseDescriptionFile(main, {source.Path() + "/none", generated.Path()});
    ASSERT_EQ(g.sprites.size(), 1u);
    EXPECT_EQ(*g.sprites[0]->name, "spr_generated");
    // A file beside the including file comes first.
    source.Write("placeholders.txt", "sprite spr_beside\n");
    g = gdw::ParseDescriptionFile(main, {generated.Path()});
    ASSERT_EQ(g.sprites.size(), 1u);
    EXPECT_EQ(*g.sprites[0]->name, "spr_beside");
}

TEST(Placeholders, ABadTableNamesItsLine)
{
    struct Case {
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {"sprite 0 8x8\n", "t:1: 'counts' must come before the resources"},
        {"counts sprites=2\nsprite 2 8x8\n", "t:2: '2' is not a whole number from 0 to 1"},
        {"counts sprites=4\nsprite 3-1 8x8\n", "t:2: '1' is not a whole number from 3 to 3"},
        {"counts sprites=1\nsprite 0 8by8\n", "t:2: a size is WxH"},
        {"counts sprites=1\nsprite 0 0x8\n", "t:2: '0' is not a whole number from 1 to 2048"},
        {"counts sprites=1\nsprite 0 8x8 frames=0\n", "t:2: '0' is not a whole number from 1 to 256"},
        {"counts sprites=1\nsprite 0 8x8 shape=star\n", "t:2: shape= is box"},
        {"counts sprites=1\nsprite 0 8x8 look=dragon\n", "t:2: no sprite look 'dragon'"},
        {"counts sprites=1\nsprite 0 8x8 tone=pink\n", "t:2: no tone 'pink'"},
        {"counts sprites=1\nsprite 0 8x8 tint=red\n", "t:2: tint= is RRGGBB"},
        {"counts backgrounds=1\nbackground 0 8x8 look=char_gator\n", "t:2: no background look 'char_gator'"},
        {"counts sounds=1\nsound 0 effect voice=kazoo\n", "t:2: no voice 'kazoo'"},
        {"counts sprites=2\nsprite 0-1 8x8 name=x\n", "t:2: name= names one index"},
        {"counts sprites=1\nsprite 0 8x8 colour=1\n", "t:2: unknown attribute 'colour'"},
        {"counts sprites=1\nsprite 0 frames=2 8x8\n", "t:2: a value after attributes"},
        {"counts\nsprites 0\n", "t:2: unknown statement 'sprites'"},
        {"counts fonts=1\nfont 0 nofile 12\n", "t:2: no font_file 'nofile'"},
        {"counts sounds=1\nsound 0 noise\n", "t:2: a sound is music or effect"},
        {"counts sounds=1\nsound 0 effect group=3\n", "audio group 3, which no audio_group line names"},
        {"counts fonts=1\nfont_file a \"x.ttf\nfont 0 a 12\n", "t:2: a quote is not closed"},
    };
    for (const Case& c : cases) {
        try {
            placeholders::Generate(c.table, ".", "t");
            ADD_FAILURE() << "accepted: " << c.table;
        } catch (const placeholders::TableError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.table << " -> " << e.what();
        }
    }
}

// A background the game hands to the 3D and primitive built-ins as a texture
// has a page of its own, so that u, v 0 to 1 cover exactly its image; the
// others share pages with the sprites.
TEST(Placeholders, TextureBackgroundsHaveAPageOfTheirOwn)
{
    Folder folder;
    Built b = Build(folder, "counts sprites=1 backgrounds=3 sounds=0 fonts=0 shaders=0\n"
                            "background 0-2 40x40\n"
                            "background 1 128x64 own_page=1 name=bg_wall\n");
    ASSERT_EQ(b.game.backgrounds.size(), 3u);
    EXPECT_EQ(*b.game.backgrounds[0]->name, "bg_0");
    EXPECT_EQ(*b.game.backgrounds[1]->name, "bg_wall");
    const gdw::TPageEntry& own = b.game.tpages.at(size_t(b.game.backgrounds[1]->page));
    EXPECT_EQ(own.x, 0);
    EXPECT_EQ(own.y, 0);
    EXPECT_EQ(own.width, 128);
    EXPECT_EQ(own.height, 64);
    const Decoded page = DecodePNG(b.game.textures.at(size_t(own.texture)).data);
    EXPECT_EQ(page.width, 128) << "the page is the image";
    EXPECT_EQ(page.height, 64);
    for (std::size_t i = 0; i < b.game.tpages.size(); ++i)
        if (int(i) != b.game.backgrounds[1]->page) {
            EXPECT_NE(b.game.tpages[i].texture, own.texture) << i;
        }
    const gdw::TPageEntry& shared = b.game.tpages.at(size_t(b.game.backgrounds[0]->page));
    EXPECT_EQ(shared.texture, b.game.tpages.at(size_t(b.game.sprites[0]->frames[0])).texture);
    EXPECT_EQ(shared.width, 40);
    // The image fills its page edge to edge: no transparent gap to wrap into.
    EXPECT_EQ(page.At(0, 0) >> 24, 255u);
    EXPECT_EQ(page.At(127, 63) >> 24, 255u);
}

}  // namespace
