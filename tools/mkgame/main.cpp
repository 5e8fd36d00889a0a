// mkgame: writes a game data file from a text description (see
// tools/gamedata/FORMAT.md), and the ordered list of code entry names that
// the compiled game's code table is generated from.
//
//   mkgame DESCRIPTION [-o game.ios] [--names FILE] [--header FILE]
//          [--scripts FILE] [--macro NAME] [--records FILE] [--indices FILE]
//          [--audio-groups DIR]
//          [--layout] [-I DIR]...

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/gamedata/Description.h"
#include "tools/gamedata/OutputFile.h"
#include "tools/gamedata/Writer.h"

namespace {

// The same text serves --help on standard output and every usage error on standard error.
const char* kUsage =
    "usage: mkgame DESCRIPTION [-o OUTPUT] [--names FILE] [--header FILE] [--scripts FILE] [--macro NAME]\n"
    "              [--records FILE] [--indices FILE] [--audio-groups DIR] [--layout] [-I DIR]...\n"
    "  -o OUTPUT      write the game data file\n"
    "  --names FILE   write the code entry names, one per line, in code entry order\n"
    "  --header FILE  write the code entry names as a C++ header (X-macro)\n"
    "  --scripts FILE write only the entries that scripts run as a C++ header (X-macro)\n"
    "  --macro NAME   name of those macros (default GAME_CODE_ENTRIES)\n"
    "  --records FILE write the link name records of the compiled code as a C++ header\n"
    "  --indices FILE write the resources' indices by name as a C++ header\n"
    "  --audio-groups DIR  write audiogroup<i>.dat into DIR for every audio group i from 1\n"
    "  --layout       print the chunks and their file offsets\n"
    "  -I DIR         look for included files that are not beside their includer in DIR\n";

}  // namespace

int main(int argc, char** argv)
{
    // An output path left empty later means that output was not requested.
    std::string input, output, names, header, scripts, records, indices, audioGroups, macro = "GAME_CODE_ENTRIES";
    bool layout = false;
    std::vector<std::string> includeDirs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's value from the next argument and moves i past it. An option given
        // last ends the program at once with status 2.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mkgame: %s needs a value\n%s", arg.c_str(), kUsage);
                std::exit(2);
            }
            into = argv[++i];
        };
        if (arg == "-o") value(output);
        else if (arg == "--names") value(names);
        else if (arg == "--header") value(header);
        else if (arg == "--macro") value(macro);
        else if (arg == "--records") value(records);
        else if (arg == "--indices") value(indices);
        else if (arg == "--scripts") value(scripts);
        else if (arg == "--audio-groups") value(audioGroups);
        else if (arg == "--layout") layout = true;
        else if (arg == "-I") {
            // -I may be repeated, and the directories keep their command-line order for
            // ParseDescriptionFile.
            std::string dir;
            value(dir);
            includeDirs.push_back(dir);
        }
        else if (arg == "-h" || arg == "--help") {
            // Returns as soon as help is seen, before any file is read.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "mkgame: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (input.empty()) input = arg;
        else {
            std::fprintf(stderr, "mkgame: more than one description given\n%s", kUsage);
            return 2;
        }
    }
    // At least one output path or --layout must be given; otherwise the usage text is printed and
    // the status is 2.
    if (input.empty() || (output.empty() && names.empty() && header.empty() && scripts.empty() && records.empty() && indices.empty() &&
                           audioGroups.empty() && !layout)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    try {
        // Everything is built before anything is written, so that a failure
        // leaves no partial set of outputs behind.
        gdw::Game game = gdw::ParseDescriptionFile(input, includeDirs);
        // Each text is built only when its file was requested.
        std::string namesText = names.empty() ? "" : gdw::CodeNamesList(game);
        std::string headerText = header.empty() ? "" : gdw::CodeNamesHeader(game, macro, input);
        std::string recordsText = records.empty() ? "" : gdw::LinkRecordsHeader(game, input);
        std::string indicesText = indices.empty() ? "" : gdw::IndicesHeader(game, input);
        std::string scriptsText = scripts.empty() ? "" : gdw::ScriptNamesHeader(game, macro, input);
        gdw::Output out;
        // The game data file is built only when it is to be written or its layout printed;
        // otherwise `out` stays empty.
        if (!output.empty() || layout) out = gdw::Write(game);
        auto write = [](const std::string& path, const void* data, std::size_t size) {
            // An empty path counts as success, so the calls below skip outputs that were not
            // requested.
            return path.empty() || gdw::WriteFileIfChanged(path, data, size, "mkgame");
        };
        // The writes run in this fixed order and stop with status 1 at the first one that fails.
        if (!write(names, namesText.data(), namesText.size())) return 1;
        if (!write(header, headerText.data(), headerText.size())) return 1;
        if (!write(records, recordsText.data(), recordsText.size())) return 1;
        if (!write(scripts, scriptsText.data(), scriptsText.size())) return 1;
        if (!write(indices, indicesText.data(), indicesText.size())) return 1;
        if (!write(output, out.bytes.data(), out.bytes.size())) return 1;
        if (!audioGroups.empty()) {
            // Group files are numbered from 1; group 0 gets no file here.
            for (std::size_t i = 1; i < game.audioGroups.size(); ++i) {
                // An empty slot still gets a file, written from an empty entry list, so the file
                // numbers match the group indices.
                gdw::Bytes file = gdw::WriteAudioGroupFile(game.audioGroups[i] ? game.audioGroups[i]->entries
                                                                               : std::vector<std::optional<gdw::Bytes>>{});
                std::string path = audioGroups + "/audiogroup" + std::to_string(i) + ".dat";
                if (!write(path, file.data(), file.size())) return 1;
            }
        }
        if (layout) {
            // Printed only after every file has been written, from the layout that Write returned.
            std::printf("FORM %zu bytes\n", out.bytes.size());
            for (const gdw::ChunkInfo& c : out.layout.chunks)
                std::printf("%s at %u, payload %u bytes\n", c.tag.c_str(), c.offset, c.size);
        }
    } catch (const std::exception& e) {
        // An exception from parsing, building or writing ends the run here with status 1.
        std::fprintf(stderr, "mkgame: %s\n", e.what());
        return 1;
    }
    return 0;
}
