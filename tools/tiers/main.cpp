// tiercheck: keeps the runner's includes pointing down.
//
// Every directory of the runner (under Platform/, Files/ and Mac_Runner/)
// that holds sources is an area, and every area sits on one tier; the tiers
// are the lines of the "Tiers" section of docs/architecture.md, lowest
// first:
//
//   - **ground** `Platform` `Files/Base`: why this cut ...
//
// A file may include headers of its own tier and of the tiers below it.  An
// include of a higher tier fails the check unless the allow-list names it
// (one "<including file> <included header>" per line, '#' starts a comment);
// an entry that no longer names an upward include fails too, so the list
// only ever shrinks.  An area missing from the tiers fails as well.
//
// The runner is built under the game, the tests and the tools, never on
// them: an include of a header under game/, tests/ or tools/ fails whatever
// the allow-list says (quoted or angled, whether the header exists or is
// made by the build).  The one exception is a program's entry (main.cpp,
// built into the executable rather than into its area's library), which
// may include game/ to hand the compiled game to the runner.
//
//   tiercheck ROOT [--allow FILE] [--tiers FILE]   check (exit status 1 on a fault)
//   tiercheck ROOT --list                          print the upward includes as an allow-list
//   tiercheck ROOT --stats                         print the figures of the include graph

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kRoots[] = {"Platform", "Files", "Mac_Runner"};
// What is built on the runner: no runner file includes from these.
const char* const kAbove[] = {"game", "tests", "tools"};
const char* const kDefaultTiers = "docs/architecture.md";
const char* const kDefaultAllow = "tools/tiers/allowed.txt";

struct Include {
    std::string from;  // the including file, relative to the root
    std::string to;    // the included header, relative to the root
    int line;
};

struct Tier {
    std::string name;
    std::vector<std::string> areas;
};

std::string AreaOf(const std::string& file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool IsSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// Every source file under the roots, relative to the root, sorted.
std::vector<std::string> SourceFiles(const fs::path& root)
{
    std::vector<std::string> files;
    for (const char* top : kRoots) {
        fs::path dir = root / top;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool StartsWithFolder(const std::string& path, const char* top)
{
    return path.compare(0, strlen(top) + 1, std::string(top) + "/") == 0;
}

// The folder of kAbove that the path lies in, or null.
const char* AboveFolder(const std::string& path)
{
    for (const char* top : kAbove)
        if (StartsWithFolder(path, top)) return top;
    return nullptr;
}

// The includes of a file: into `out` those that name a source file under the
// roots (quoted; paths start at the project root, a name beside the
// includer is taken too), into `above` those that name a header under
// game/, tests/ or tools/ (quoted or angled; an existing file as found, a
// name that is no file as written).
void IncludesOf(const fs::path& root, const std::string& file, std::vector<Include>* out,
                std::vector<Include>* above)
{
    static const std::regex kInclude(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::ifstream in(root / file);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch m;
        if (!std::regex_search(text, m, kInclude)) continue;
        const bool quoted = m[1].str() == "\"";
        const std::string name = m[2].str();
        const std::string plain = fs::path(name).lexically_normal().generic_string();
        const std::string beside = (fs::path(AreaOf(file)) / name).lexically_normal().generic_string();
        std::string target;
        if (fs::is_regular_file(root / name))
            target = plain;
        else if (quoted && fs::is_regular_file(root / beside))
            target = beside;
        if (AboveFolder(target) || (target.empty() && (AboveFolder(plain) || (quoted && AboveFolder(beside))))) {
            above->push_back({file, target.empty() ? (AboveFolder(plain) ? plain : beside) : target, line});
            continue;
        }
        if (!quoted || target.empty()) continue;
        bool underRoot = false;
        for (const char* top : kRoots)
            if (StartsWithFolder(target, top)) underRoot = true;
        if (underRoot) out->push_back({file, target, line});
    }
}

// A program's entry: built into its executable, not into an area's library.
bool IsProgramEntry(const std::string& file) { return fs::path(file).filename() == "main.cpp"; }

// The tiers: the "- **name** `area` `area` ...: reason" lines of the section
// headed "## Tiers", lowest first.
bool ReadTiers(const fs::path& path, std::vector<Tier>* tiers, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path.string();
        return false;
    }
    static const std::regex kLine(R"(^- \*\*([A-Za-z_]+)\*\*((?:\s+`[^`]+`)+)\s*:)");
    static const std::regex kArea("`([^`]+)`");
    bool inSection = false;
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind("## ", 0) == 0) {
            inSection = text == "## Tiers";
            continue;
        }
        if (!inSection) continue;
        std::smatch m;
        if (!std::regex_search(text, m, kLine)) continue;
        Tier tier{m[1].str(), {}};
        std::string areas = m[2].str();
        for (auto it = std::sregex_iterator(areas.begin(), areas.end(), kArea); it != std::sregex_iterator(); ++it)
            tier.areas.push_back((*it)[1].str());
        tiers->push_back(tier);
    }
    if (tiers->empty()) {
        *error = path.string() + ": no tier lines (\"- **name** `area` ...: why\") under \"## Tiers\"";
        return false;
    }
    return true;
}

// The allow-list's entries ("from to"), with the line each is on.
bool ReadAllowList(const fs::path& path, std::map<std::pair<std::string, std::string>, int>* allowed,
                   std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path.string();
        return false;
    }
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        char from[1024], to[1024];
        if (sscanf(text.c_str(), "%1023s %1023s", from, to) != 2) continue;
        (*allowed)[{from, to}] = line;
    }
    return true;
}

// Strongly connected components of a graph over 0..n-1 (Tarjan).
std::vector<std::vector<int>> Components(int n, const std::vector<std::set<int>>& edges)
{
    std::vector<int> index(n, -1), low(n, 0), stack;
    std::vector<bool> onStack(n, false);
    std::vector<std::vector<int>> out;
    int counter = 0;
    std::function<void(int)> visit = [&](int v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = true;
        for (int w : edges[v]) {
            if (index[w] < 0) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack[w]) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            std::vector<int> component;
            int w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                component.push_back(w);
            } while (w != v);
            out.push_back(component);
        }
    };
    for (int v = 0; v < n; ++v)
        if (index[v] < 0) visit(v);
    return out;
}

void PrintStats(const std::vector<std::string>& files, const std::vector<Include>& includes,
                const std::vector<Include>& upward, size_t allowListLength)
{
    std::map<std::string, int> areaIds;
    std::vector<std::string> areaNames;
    for (const auto& f : files) {
        std::string a = AreaOf(f);
        if (areaIds.emplace(a, int(areaNames.size())).second) areaNames.push_back(a);
    }
    const int n = int(areaNames.size());
    std::vector<std::set<int>> edges(n);
    std::set<std::pair<int, int>> areaEdges;
    int between = 0;
    for (const auto& inc : includes) {
        int a = areaIds[AreaOf(inc.from)], b = areaIds[AreaOf(inc.to)];
        if (a == b) continue;
        ++between;
        edges[a].insert(b);
        areaEdges.insert({a, b});
    }
    auto components = Components(n, edges);
    std::vector<int> componentOf(n);
    std::vector<size_t> circles;
    for (size_t c = 0; c < components.size(); ++c) {
        for (int v : components[c]) componentOf[v] = int(c);
        if (components[c].size() > 1) circles.push_back(components[c].size());
    }
    std::sort(circles.rbegin(), circles.rend());
    // A file closes a circle when it includes a header of another area of its
    // own strongly connected component: that include lies on a circle of areas.
    std::set<std::string> closing;
    for (const auto& inc : includes) {
        int a = areaIds[AreaOf(inc.from)], b = areaIds[AreaOf(inc.to)];
        if (a != b && componentOf[a] == componentOf[b]) closing.insert(inc.from);
    }
    std::set<std::string> upwardFiles;
    for (const auto& inc : upward) upwardFiles.insert(inc.from);
    printf("files %zu\nareas %d\narea pairs with includes %zu\nincludes between areas %d\n", files.size(), n,
           areaEdges.size(), between);
    printf("upward includes %zu (in %zu files)\nallow-list entries %zu\n", upward.size(), upwardFiles.size(),
           allowListLength);
    printf("circles of areas (strongly connected components):");
    if (circles.empty()) printf(" none");
    for (size_t size : circles) printf(" %zu areas", size);
    printf("\nfiles closing a circle %zu\n", closing.size());
    for (const auto& component : components) {
        if (component.size() < 2) continue;
        std::vector<std::string> names;
        for (int v : component) names.push_back(areaNames[v]);
        std::sort(names.begin(), names.end());
        printf("circle:");
        for (const auto& name : names) printf(" %s", name.c_str());
        printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tiercheck ROOT [--allow FILE] [--tiers FILE] [--list | --stats]\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::path tiersPath = root / kDefaultTiers, allowPath = root / kDefaultAllow;
    bool list = false, stats = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--allow" && i + 1 < argc) allowPath = argv[++i];
        else if (arg == "--tiers" && i + 1 < argc) tiersPath = argv[++i];
        else if (arg == "--list") list = true;
        else if (arg == "--stats") stats = true;
        else {
            fprintf(stderr, "tiercheck: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    std::string error;
    std::vector<Tier> tiers;
    if (!ReadTiers(tiersPath, &tiers, &error)) {
        fprintf(stderr, "tiercheck: %s\n", error.c_str());
        return 2;
    }
    std::map<std::string, int> tierOf;
    for (size_t t = 0; t < tiers.size(); ++t) {
        for (const auto& area : tiers[t].areas) {
            if (!tierOf.emplace(area, int(t)).second) {
                fprintf(stderr, "tiercheck: %s is on two tiers\n", area.c_str());
                return 2;
            }
        }
    }

    const std::vector<std::string> files = SourceFiles(root);
    if (files.empty()) {
        fprintf(stderr, "tiercheck: no sources under %s\n", root.string().c_str());
        return 2;
    }
    int faults = 0;
    std::set<std::string> unplaced;
    for (const auto& f : files) {
        std::string area = AreaOf(f);
        if (!tierOf.count(area) && unplaced.insert(area).second) {
            fprintf(stderr, "%s: the area %s is on no tier (add it to a tier line of %s)\n", f.c_str(),
                    area.c_str(), tiersPath.string().c_str());
            ++faults;
        }
    }
    if (faults) return 1;

    std::vector<Include> includes, upward, above;
    for (const auto& f : files) {
        std::vector<Include> found;
        IncludesOf(root, f, &found, &above);
        for (auto& inc : found) {
            if (tierOf.at(AreaOf(inc.to)) > tierOf.at(AreaOf(inc.from))) upward.push_back(inc);
            includes.push_back(std::move(inc));
        }
    }

    if (list) {
        printf("# Includes that point to a higher tier (see \"Tiers\" in docs/architecture.md).\n"
               "# Only ever shrinks: tiercheck fails on an upward include missing here and on\n"
               "# an entry that no longer names one.\n");
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& inc : upward)
            if (seen.insert({inc.from, inc.to}).second) printf("%s %s\n", inc.from.c_str(), inc.to.c_str());
        return 0;
    }

    std::map<std::pair<std::string, std::string>, int> allowed;
    if (!ReadAllowList(allowPath, &allowed, &error)) {
        fprintf(stderr, "tiercheck: %s\n", error.c_str());
        return 2;
    }
    if (stats) {
        PrintStats(files, includes, upward, allowed.size());
        return 0;
    }

    std::set<std::pair<std::string, std::string>> used;
    for (const auto& inc : upward) {
        std::pair<std::string, std::string> key{inc.from, inc.to};
        if (allowed.count(key)) {
            used.insert(key);
            continue;
        }
        const Tier& from = tiers[tierOf.at(AreaOf(inc.from))];
        const Tier& to = tiers[tierOf.at(AreaOf(inc.to))];
        fprintf(stderr, "%s:%d: includes %s, which is on the higher tier %s (this file is on %s)\n",
                inc.from.c_str(), inc.line, inc.to.c_str(), to.name.c_str(), from.name.c_str());
        ++faults;
    }
    for (const auto& [key, line] : allowed) {
        if (used.count(key)) continue;
        fprintf(stderr, "%s:%d: \"%s %s\" is no longer an upward include: remove it\n",
                allowPath.string().c_str(), line, key.first.c_str(), key.second.c_str());
        ++faults;
    }
    // Never allowed: the allow-list does not name these.
    for (const auto& inc : above) {
        const char* top = AboveFolder(inc.to);
        if (IsProgramEntry(inc.from) && strcmp(top, "game") == 0) continue;
        fprintf(stderr, "%s:%d: includes %s, which is not part of the runner (%s/ is built on the runner, never "
                "under it)\n", inc.from.c_str(), inc.line, inc.to.c_str(), top);
        ++faults;
    }
    if (faults) {
        fprintf(stderr, "tiercheck: %d fault(s); a file includes only headers of its own tier or below, and "
                "nothing of game/, tests/ or tools/\n", faults);
        return 1;
    }
    printf("tiercheck: %zu files, %zu includes, %zu upward includes, all on the allow-list\n", files.size(),
           includes.size(), upward.size());
    return 0;
}
