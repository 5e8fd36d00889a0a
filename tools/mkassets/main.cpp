// mkassets: makes a game's generated resources from their table (see
// Placeholders.h): the description fragment "placeholders.txt", the texture
// pages and the sound files, into one folder.  A file that already holds the
// bytes it would get is left alone, so that what depends on it is not
// rebuilt; the stamp file, when given, is touched on every successful run.
//
//   mkassets TABLE -o DIR [--stamp FILE] [--numbered] [--sheet FILE.png]
//
// --numbered draws the debugging look (each frame a shape with its number)
// instead of the art; --sheet also writes a contact sheet of every generated
// image with its index.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/gamedata/OutputFile.h"
#include "tools/mkassets/Placeholders.h"

int main(int argc, char** argv)
{
    std::string table, dir, stamp, sheet;
    bool numbered = false;
    const char* usage = "usage: mkassets TABLE -o DIR [--stamp FILE] [--numbered] [--sheet FILE.png]\n";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "-o" || arg == "--stamp") && i + 1 < argc)
            (arg == "-o" ? dir : stamp) = argv[++i];
        else if (arg == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (arg == "--numbered")
            numbered = true;
        else if (!arg.empty() && arg[0] != '-' && table.empty())
            table = arg;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (table.empty() || dir.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        std::ifstream in(table, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read '" + table + "'");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string tableDir = std::filesystem::path(table).parent_path().string();
        if (tableDir.empty()) tableDir.assign(1, '.');
        std::vector<std::uint8_t> sheetBytes;
        placeholders::Options options;
        options.numbered = numbered;
        if (!sheet.empty()) options.sheet = &sheetBytes;
        std::vector<placeholders::GeneratedFile> files = placeholders::Generate(text, tableDir, table, options);
        if (!sheet.empty() && !gdw::WriteFileIfChanged(sheet, sheetBytes.data(), sheetBytes.size(), "mkassets")) return 1;
        std::filesystem::create_directories(dir);
        for (const placeholders::GeneratedFile& f : files)
            if (!gdw::WriteFileIfChanged(dir + "/" + f.name, f.bytes.data(), f.bytes.size(), "mkassets")) return 1;
        if (!stamp.empty()) {
            std::ofstream touch(stamp, std::ios::trunc);
            if (!touch) {
                std::fprintf(stderr, "mkassets: cannot write '%s'\n", stamp.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkassets: %s\n", e.what());
        return 1;
    }
    return 0;
}
