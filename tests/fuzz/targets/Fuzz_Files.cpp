// Texts and files that game code reads: INI documents, JSON, the text forms
// of the data structures, comma-separated files, buffer files and base64,
// ds_map_secure files and zip archives.

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzBudget.h"
#include "tests/fuzz/targets/FuzzSupport.h"

using Fuzz::Call;
using Fuzz::CallReal;
using Fuzz::Do;
using Fuzz::Real;
using Fuzz::Str;

// The same bytes are parsed twice: as a file opened by name from the save area, and as a string.
// The reads, writes and deletes run on whatever was parsed.
int Fuzz_Ini(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    // As a file of the save area (settings.ini is read this way) ...
    Fuzz::WriteSaveFile("fuzz.ini", data, size);
    Do("ini_open", {Str("fuzz.ini")});
    Do("ini_section_exists", {Str("settings")});
    Do("ini_read_string", {Str("settings"), Str("name"), Str("")});
    Do("ini_read_real", {Str("settings"), Str("volume"), Real(1)});
    Do("ini_key_exists", {Str("a"), Str("b")});
    Do("ini_write_real", {Str("settings"), Str("volume"), Real(0.5)});
    Do("ini_key_delete", {Str("a"), Str("b")});
    Do("ini_section_delete", {Str("b")});
    Do("ini_close");
    // ... and as a string.
    Do("ini_open_from_string", {Str(Fuzz::Text(data, size))});
    Do("ini_read_string", {Str("a"), Str("b"), Str("")});
    Do("ini_close");
    Fuzz::Cleanup();
    return 0;
}

int Fuzz_Json(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    // Only a non-negative result is encoded back, which walks whatever structure was decoded.
    double map = CallReal("json_decode", {Str(Fuzz::Text(data, size))});
    if (map >= 0) Do("json_encode", {Real(map)});
    Fuzz::Cleanup();
    return 0;
}

// The first byte picks the structure; the rest is its text.
int Fuzz_DsText(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    if (size == 0) return 0;
    static const struct {
        const char *create, *read, *write;
    } kinds[] = {
        {"ds_list_create", "ds_list_read", "ds_list_write"},
        {"ds_map_create", "ds_map_read", "ds_map_write"},
        {"ds_grid_create", "ds_grid_read", "ds_grid_write"},
        {"ds_stack_create", "ds_stack_read", "ds_stack_write"},
        {"ds_queue_create", "ds_queue_read", "ds_queue_write"},
        {"ds_priority_create", "ds_priority_read", "ds_priority_write"},
    };
    // 0x08 % 6 is 2, which picks the grid. ds_grid_create needs a width and a height, so it gets 2
    // by 2, while the others take no arguments.
    const auto& k = kinds[data[0] % 6];
    double id = data[0] % 6 == 2 ? CallReal(k.create, {Real(2), Real(2)}) : CallReal(k.create);
    // The rest of the bytes, cut at their first zero byte, become the structure's content, and the
    // write then prints it out again.
    Do(k.read, {Real(id), Str(Fuzz::Text(data + 1, size - 1))});
    Do(k.write, {Real(id)});
    // Only a map (index 1) also goes through json_encode.
    if (data[0] % 6 == 1) Do("json_encode", {Real(id)});
    Fuzz::Cleanup();
    return 0;
}

int Fuzz_CSV(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Fuzz::WriteSaveFile("fuzz.csv", data, size);
    double grid = CallReal("load_csv", {Str("fuzz.csv")});
    if (grid >= 0) {
        double w = CallReal("ds_grid_width", {Real(grid)}), h = CallReal("ds_grid_height", {Real(grid)});
        // Reads the last cell. For a grid of width or height 0 the coordinates are -1.
        Do("ds_grid_get", {Real(grid), Real(w - 1), Real(h - 1)});
    }
    Fuzz::Cleanup();
    return 0;
}

// buffer_load of the bytes as a file, reads of every type through it, and
// the bytes as base64 text (buffer_base64_decode and base64_decode).
int Fuzz_Buffer(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Fuzz::WriteSaveFile("fuzz.buf", data, size);
    double buffer = -1;
    {
        Fuzz::BudgetSpan load("buffer_load", size);
        buffer = CallReal("buffer_load", {Str("fuzz.buf")});
    }
    if (buffer >= 0) {
        static const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        for (int pass = 0; pass < 4; ++pass)
            for (int type : types) Do("buffer_read", {Real(buffer), Real(type)});
        Do("buffer_seek", {Real(buffer), Real(0), Real(0)});
        Do("buffer_read", {Real(buffer), Real(11)});
        Do("buffer_base64_encode", {Real(buffer), Real(0), Real(double(size))});
        Do("buffer_md5", {Real(buffer), Real(0), Real(double(size))});
        Do("buffer_sha1", {Real(buffer), Real(0), Real(double(size))});
    }
    std::string text = Fuzz::Text(data, size);
    double decoded = CallReal("buffer_base64_decode", {Str(text)});
    if (decoded >= 0) Do("buffer_read", {Real(decoded), Real(11)});
    Do("base64_decode", {Str(text)});
    Fuzz::Cleanup();
    return 0;
}

int Fuzz_DsMapSecure(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Fuzz::WriteSaveFile("fuzz.dat", data, size);
    // Only a non-negative map id is encoded as JSON.
    double map = CallReal("ds_map_secure_load", {Str("fuzz.dat")});
    if (map >= 0) Do("json_encode", {Real(map)});
    Fuzz::Cleanup();
    return 0;
}

namespace {
// What a successful extraction leaves in the folder: every file is an entry
// of the archive whose name leads there, byte for byte as the entry's CRC
// and size say, with an ordinary mode (nobody else may write it, no set-id
// or sticky bit); nothing else is there, no temporary either.  Anything
// else is a finding.
void CheckExtraction(const std::string& archive, const std::string& folder)
{
    auto finding = [](const std::string& what) {
        fprintf(stderr, "fuzz_zip: %s\n", what.c_str());
        abort();
    };
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) finding("the extraction succeeded but the archive does not open");
    struct Written {
        uint64_t size;
        uint32_t crc;
    };
    std::multimap<std::string, Written> entries;  // by the path each entry is written to
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!name || zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_CRC)) continue;
        char path[LOADSAVE_PATH_MAX];
        LoadSave_MapToSaveArea(path, sizeof path, (folder + "/" + name).c_str());
        entries.insert({path, Written{st.size, st.crc}});
    }
    zip_close(zip);
    std::error_code walkError;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, walkError);
         !walkError && it != std::filesystem::recursive_directory_iterator(); it.increment(walkError)) {
        if (it->is_directory()) continue;
        const std::string path = it->path().string();
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) finding(path + " is not a regular file");
        if (st.st_mode & 07022) finding(path + " has the mode " + std::to_string(st.st_mode & 07777));
        uint32_t crc = uint32_t(crc32(0, nullptr, 0));
        uint64_t bytes = 0;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            unsigned char chunk[65536];
            for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0; bytes += n) crc = uint32_t(crc32(crc, chunk, uInt(n)));
            fclose(f);
        }
        bool matched = false;
        const auto range = entries.equal_range(path);
        for (auto e = range.first; e != range.second; ++e) matched = matched || (e->second.size == bytes && e->second.crc == crc);
        if (!matched) finding(path + " (" + std::to_string(bytes) + " bytes) is no entry of the archive, byte for byte");
    }
}
}  // namespace

int Fuzz_Zip(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    static const mode_t mask = umask(022);  // files of entries that record no mode get 0644
    (void)mask;
    const std::string archive = Fuzz::WriteSaveFile("fuzz.zip", data, size);
    char folder[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(folder, sizeof folder, "unzipped");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    const bool extracted = CallReal("zip_unzip", {Str("fuzz.zip"), Str("unzipped")}) > 0;
    // The output of an archive: the bytes of the files it left.
    uint64_t written = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) written += it->file_size();
    Fuzz::Budget_Output(written);
    if (extracted) CheckExtraction(archive, folder);
    Fuzz::Cleanup();
    return 0;
}
