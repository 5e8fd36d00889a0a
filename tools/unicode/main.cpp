// unicode_table: writes the runner's Unicode case and category table as C++
// source, restricted to Unicode 8.0.
//
//   unicode_table UnicodeData.txt DerivedAge.txt output.cpp
//
// The input is a later version of the Unicode Character Database (Debian's
// unicode-data).  It is cut back to 8.0: a code point whose age is above 8.0
// is unassigned (category Cn, no mappings), a case mapping whose target came
// later is dropped, and the code points whose general category changed since
// 8.0 keep their 8.0 category (the table below).
//
// The output is a two-stage table over 0..0x10FFFF: stage 1 (0x1100 entries,
// one per 256 code points) gives the start of a 256-entry block of stage 2,
// whose entries are record numbers; identical blocks are stored once, and
// code points with identical properties share a record.  Record 0 is the
// record of unassigned code points.  A record holds the general category and
// the simple uppercase and lowercase mappings as differences from the code
// point (0: no mapping).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kCodePoints = 0x110000;
constexpr int kBlock = 256;

// General categories in the order of the runner's category numbers.
const char* const kCategories[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd",
                                   "Nl", "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm",
                                   "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"};

int CategoryNumber(const std::string& name)
{
    for (int i = 0; i < int(sizeof kCategories / sizeof kCategories[0]); ++i)
        if (name == kCategories[i]) return i;
    return -1;
}

// Code points assigned by 8.0 whose general category changed afterwards,
// with their 8.0 category.
struct CategoryFix {
    int first, last;
    const char* category;
};
const CategoryFix kFixes[] = {
    {0x10D0, 0x10FA, "Lo"}, {0x10FD, 0x10FF, "Lo"}, {0x166D, 0x166D, "Po"}, {0x1734, 0x1734, "Mn"},
    {0x1885, 0x1886, "Lo"}, {0x1CF2, 0x1CF3, "Mc"}, {0xA9BD, 0xA9BD, "Mc"}, {0x111C9, 0x111C9, "Po"},
};

struct Props {
    int category = 0;
    int upper = 0;  // target code point, 0 none
    int lower = 0;
};

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

int Hex(const std::string& s) { return int(strtol(s.c_str(), nullptr, 16)); }

// Ages as version numbers times 10 (8.0 -> 80); 0 for unassigned.
bool ReadAges(const char* path, std::vector<int>* ages)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        std::vector<std::string> f = Split(line, ';');
        if (f.size() < 2) continue;
        std::string range = Trim(f[0]);
        std::string age = Trim(f[1]);
        int first, last;
        size_t dots = range.find("..");
        if (dots == std::string::npos) {
            first = last = Hex(range);
        } else {
            first = Hex(range.substr(0, dots));
            last = Hex(range.substr(dots + 2));
        }
        int major = atoi(age.c_str());
        size_t point = age.find('.');
        int minor = point == std::string::npos ? 0 : atoi(age.c_str() + point + 1);
        int value = major * 10 + minor;
        for (int c = first; c <= last && c < kCodePoints; ++c) (*ages)[size_t(c)] = value;
    }
    return true;
}

bool ReadData(const char* path, const std::vector<int>& ages, std::vector<Props>* props)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int rangeStart = -1;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, ';');
        if (f.size() < 14) continue;
        int c = Hex(f[0]);
        int category = CategoryNumber(f[2]);
        if (c < 0 || c >= kCodePoints || category < 0) continue;
        Props p;
        p.category = category;
        if (!f[12].empty()) p.upper = Hex(f[12]);
        if (!f[13].empty()) p.lower = Hex(f[13]);
        const std::string& name = f[1];
        if (name.find(", First>") != std::string::npos) {
            rangeStart = c;
            continue;
        }
        int first = c;
        if (name.find(", Last>") != std::string::npos && rangeStart >= 0) first = rangeStart;
        rangeStart = -1;
        for (int cp = first; cp <= c; ++cp) {
            if (ages[size_t(cp)] == 0 || ages[size_t(cp)] > 80) continue;  // after 8.0: unassigned
            Props q = p;
            if (q.upper && (ages[size_t(q.upper)] == 0 || ages[size_t(q.upper)] > 80)) q.upper = 0;
            if (q.lower && (ages[size_t(q.lower)] == 0 || ages[size_t(q.lower)] > 80)) q.lower = 0;
            (*props)[size_t(cp)] = q;
        }
    }
    for (const CategoryFix& fix : kFixes)
        for (int c = fix.first; c <= fix.last; ++c) (*props)[size_t(c)].category = CategoryNumber(fix.category);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s UnicodeData.txt DerivedAge.txt output.cpp\n", argv[0]);
        return 2;
    }
    std::vector<int> ages(kCodePoints, 0);
    if (!ReadAges(argv[2], &ages)) {
        fprintf(stderr, "unicode_table: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<Props> props(kCodePoints);
    if (!ReadData(argv[1], ages, &props)) {
        fprintf(stderr, "unicode_table: cannot read %s\n", argv[1]);
        return 1;
    }

    // Records: (category, upper difference, lower difference); record 0 is
    // the unassigned one.
    typedef std::tuple<int, int, int> Record;
    std::vector<Record> records{Record(0, 0, 0)};
    std::map<Record, int> recordIndex{{Record(0, 0, 0), 0}};
    std::vector<int> recordOf(kCodePoints);
    for (int c = 0; c < kCodePoints; ++c) {
        const Props& p = props[size_t(c)];
        Record r(p.category, p.upper ? p.upper - c : 0, p.lower ? p.lower - c : 0);
        auto it = recordIndex.find(r);
        if (it == recordIndex.end()) {
            it = recordIndex.emplace(r, int(records.size())).first;
            records.push_back(r);
        }
        recordOf[size_t(c)] = it->second;
    }

    std::vector<int> stage1;
    std::vector<int> stage2;
    std::map<std::vector<int>, int> blockIndex;
    for (int start = 0; start < kCodePoints; start += kBlock) {
        std::vector<int> block(recordOf.begin() + start, recordOf.begin() + start + kBlock);
        auto it = blockIndex.find(block);
        if (it == blockIndex.end()) {
            it = blockIndex.emplace(block, int(stage2.size())).first;
            stage2.insert(stage2.end(), block.begin(), block.end());
        }
        stage1.push_back(it->second);
    }
    if (records.size() > 65535 || stage2.size() > 65535) {
        fprintf(stderr, "unicode_table: the table does not fit 16-bit indexes\n");
        return 1;
    }

    std::ofstream out(argv[3]);
    if (!out) {
        fprintf(stderr, "unicode_table: cannot write %s\n", argv[3]);
        return 1;
    }
    out << "// Generated by tools/unicode from the Unicode Character Database, cut back to\n"
           "// Unicode 8.0.  Do not edit.\n\n"
           "#include \"Files/Javascript/JS_Unicode.h\"\n\n";
    out << "const uint16_t g_UnicodeStage1[" << stage1.size() << "] = {";
    for (size_t i = 0; i < stage1.size(); ++i) out << (i % 16 ? " " : "\n    ") << stage1[i] << ",";
    out << "\n};\n\n";
    out << "const uint16_t g_UnicodeStage2[" << stage2.size() << "] = {";
    for (size_t i = 0; i < stage2.size(); ++i) out << (i % 16 ? " " : "\n    ") << stage2[i] << ",";
    out << "\n};\n\n";
    out << "const UnicodeRecord g_UnicodeRecords[" << records.size() << "] = {\n";
    for (const Record& r : records)
        out << "    {" << std::get<0>(r) << ", " << std::get<1>(r) << ", " << std::get<2>(r) << "},\n";
    out << "};\n\n";
    out << "const int g_UnicodeRecordCount = " << records.size() << ";\n";
    return out ? 0 : 1;
}
