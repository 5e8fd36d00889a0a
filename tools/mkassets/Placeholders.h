// The placeholder resources of a game: sprites, backgrounds, texture pages,
// fonts, sounds and shaders made from a short table of what each index needs
// (its size, frame count, origin, mask, page), so that every resource the
// game's code names by index exists with the geometry the code relies on.
//
// Nothing here is drawn by hand: every frame is drawn by the look its table
// line names (Art.h: a character, a floor tile, a bullet, ...), or, with the
// numbered option, as a simple shape in a colour of its own index with the
// frame number drawn in; the frames are packed onto texture pages without
// trimming; fonts are rasterised with FreeType from TrueType files; sounds
// are 16-bit PCM WAV images synthesised by the voice their line names
// (Sound.h).  The result
// is a game description fragment ("placeholders.txt", format
// tools/gamedata/FORMAT.md) and the page images and sound files it names,
// all beside each other.  The same table always gives the same bytes.
//
// Table format (one statement per line, `#` starts a comment; an index may
// be a range A-B; a later line for an index replaces what it sets):
//
//   sprite INDEX|A-B WxH [frames=N] [origin=centre|X,Y] [shape=box|disc|ring|bar|rise]
//          [precise=B] [look=NAME] [tone=NAME] [tint=RRGGBB] [name=TEXT]
//          (shape= is the numbered look's shape and a precise sprite's mask)
//   background INDEX|A-B WxH [own_page=B] [look=NAME] [tone=NAME] [name=TEXT]
//   backgrounds B               (whether backgrounds are written at all)
//   sound INDEX|A-B music|effect [group=N] [seconds=R] [voice=NAME] [name=TEXT]
//   audio_group INDEX NAME
//   font_file KEY PATH          (a TrueType file; PATH absolute or beside the table)
//   font INDEX KEY SIZE [face=TEXT] [name=TEXT]
//   shader INDEX NAME VERTEX FRAGMENT   (GLSL files beside the table)
//   shader_uniform_check INDEX NAME...  (names the fragment must declare)
//   counts sprites=N backgrounds=N sounds=N fonts=N shaders=N
//
// Every index below the counts that no line names gets the defaults (a
// 32x32 box sprite of one frame, origin at its centre; a 64x64 background; a
// short effect sound in group 0; no font; a shader record without programs,
// since the runner numbers shader records without counting empty slots).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace placeholders {

struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct GeneratedFile {
    std::string name;  // a plain file name, no folder
    std::vector<std::uint8_t> bytes;
};

struct Options {
    // Today's debugging look instead of the art: every frame a simple shape
    // in a colour of its own index with its number drawn in.
    bool numbered = false;
    // When set, receives a PNG contact sheet of every generated image with
    // its index.
    std::vector<std::uint8_t>* sheet = nullptr;
};

// Reads the table (`tableDir` resolves the file paths it names, `tableName`
// goes into error messages) and makes every file; "placeholders.txt" first.
// Throws TableError for a table that does not read and std::runtime_error
// for a file it names that cannot be read.
std::vector<GeneratedFile> Generate(const std::string& tableText, const std::string& tableDir,
                                    const std::string& tableName = "", const Options& options = {});

// Encodes an RGBA image (rows top to bottom, 4 bytes a pixel) as a PNG file
// with no time or text chunks, so that one image always gives one file.
std::vector<std::uint8_t> EncodePNG(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace placeholders
