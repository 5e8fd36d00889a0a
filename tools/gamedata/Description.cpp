// Reading the plain-text game description (FORMAT.md) into a Game.
//
// Two passes over the lines: the first collects the names of code entries,
// objects, rooms, scripts, timelines and shaders with their indexes, so that
// any statement may refer to one declared further down; the second builds the
// model.  Every error names the line it comes from.

#include "tools/gamedata/Description.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "tools/gamedata/SkeletonPayload.h"

namespace gdw {

DescriptionError::DescriptionError(const std::string& file, int l, const std::string& m)
    : std::runtime_error((file.empty() ? "line " + std::to_string(l) : file + ":" + std::to_string(l)) + ": " + m),
      line(l),
      message(m)
{
}

namespace {

struct Token {
    std::string key;    // attribute name (empty for a plain value)
    std::string value;
    bool quoted = false;
    bool attr = false;
};

// A file of the description: the main one or an included one.  `name` goes
// into error messages; `dir` resolves the paths its lines name.
struct SourceFile {
    std::string name;
    std::string dir;
    std::string key;  // the file's canonical path ("" for text given in memory)
};

std::string CanonicalPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

struct Line {
    int number = 0;
    const SourceFile* file = nullptr;
    std::vector<Token> tokens;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Tokenizer {
public:
    explicit Tokenizer(const SourceFile* file) : source_(file), file_(file->name) {}

    std::vector<Line> Run(const std::string& text)
    {
        std::vector<Line> lines;
        // A UTF-8 byte-order mark some editors write is not part of the first line.
        std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        int number = 0;
        while (pos <= text.size()) {
            std::size_t eol = text.find('\n', pos);
            if (eol == std::string::npos) eol = text.size();
            ++number;
            std::string raw = text.substr(pos, eol - pos);
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            Line line{number, source_, Split(raw, number)};
            if (!line.tokens.empty()) lines.push_back(std::move(line));
            if (eol == text.size()) break;
            pos = eol + 1;
        }
        return lines;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& msg) { throw DescriptionError(file_, line, msg); }

    // Reads a quoted text starting at s[i] == '"'; leaves i after the closing quote.
    std::string Quoted(const std::string& s, std::size_t& i, int line)
    {
        std::string out;
        ++i;
        while (true) {
            if (i >= s.size()) Fail(line, "unterminated quoted text");
            char c = s[i++];
            if (c == '"') break;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i >= s.size()) Fail(line, "unterminated quoted text");
            char e = s[i++];
            switch (e) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'x': {
                int hi = i < s.size() ? HexDigit(s[i]) : -1;
                int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
                if (hi < 0 || lo < 0) Fail(line, "\\x in a quoted text needs two hex digits");
                if (hi == 0 && lo == 0) Fail(line, "texts cannot hold a NUL byte (\\x00)");
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                break;
            }
            default: Fail(line, std::string("unknown escape \\") + e + " in a quoted text");
            }
        }
        return out;
    }

    std::vector<Token> Split(const std::string& s, int line)
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            if (c == '#') break;
            Token t;
            if (c == '"') {
                t.value = Quoted(s, i, line);
                t.quoted = true;
            } else {
                std::size_t start = i;
                while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '"' && s[i] != '#') ++i;
                std::string word = s.substr(start, i - start);
                std::size_t eq = word.find('=');
                if (eq != std::string::npos) {
                    if (eq == 0) Fail(line, "'" + word + "': an attribute needs a name before '='");
                    t.attr = true;
                    t.key = word.substr(0, eq);
                    t.value = word.substr(eq + 1);
                    if (t.value.empty()) {
                        if (i < s.size() && s[i] == '"') {
                            t.value = Quoted(s, i, line);
                            t.quoted = true;
                        } else {
                            Fail(line, "attribute '" + t.key + "' has no value");
                        }
                    }
                } else {
                    t.value = word;
                }
                if (i < s.size() && s[i] == '"') Fail(line, "a quoted text must be separated from '" + word + "'");
            }
            if (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '#')
                Fail(line, "a quoted text must be followed by a space");
            tokens.push_back(std::move(t));
        }
        return tokens;
    }

    const SourceFile* source_;
    std::string file_;
};

bool IsIdentifier(const std::string& s)
{
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool ok = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Block keywords (closed by "end") at the top level and inside a room.
const std::set<std::string> kTopBlocks = {"header", "options", "language", "object", "room",
                                          "timeline", "shader", "locals", "path", "font", "extension"};

class Parser;

// One line: its keyword, plain values and attributes.  Every attribute must
// be read, or Done() reports it as unknown.
class Statement {
public:
    Statement(Parser& p, const Line& line);

    const std::string& Keyword() const { return keyword_; }
    int LineNo() const { return line_; }
    std::size_t Count() const { return args_.size(); }
    const Token& Arg(std::size_t i) const { return args_[i]; }
    void Args(std::size_t min, std::size_t max, const char* what);
    // The value of a statement that takes exactly one (the keyword names it
    // in the error).
    const Token& One();
    const Token* Attr(const std::string& key);
    bool HasAttributes() const { return !attrs_.empty(); }
    void Done();

private:
    Parser& parser_;
    int line_;
    std::string keyword_;
    std::vector<Token> args_;
    std::map<std::string, Token> attrs_;
    std::set<std::string> used_;
};

// Whether a line opens a block, given the blocks open before it: a block
// keyword at the top level (an object line with attributes is a whole object
// and opens none), or a layer inside a room.
bool OpensBlock(const Line& line, const std::vector<std::string>& open)
{
    const Token& first = line.tokens[0];
    if (first.attr || first.quoted) return false;
    const std::string& kw = first.value;
    if (open.empty()) {
        if (!kTopBlocks.count(kw)) return false;
        if (kw == "object")
            for (const Token& t : line.tokens)
                if (t.attr) return false;
        return true;
    }
    return kw == "layer" && open.back() == "room";
}

class Parser {
public:
    Parser(const std::string& file, const std::string& baseDir, std::vector<std::string> includeDirs = {})
        : includeDirs_(std::move(includeDirs))
    {
        files_.push_back(SourceFile{file, baseDir, file.empty() ? "" : CanonicalPath(file)});
        current_ = &files_.front();
    }

    Game Run(const std::string& text)
    {
        std::vector<const SourceFile*> including;
        Load(text, &files_.front(), including);
        Declare();
        pos_ = 0;
        while (pos_ < lines_.size()) TopStatement();
        Finish();
        return std::move(game_);
    }

    [[noreturn]] void Fail(int line, const std::string& msg) { throw DescriptionError(current_->name, line, msg); }
    void SetCurrent(const Line& line) { current_ = line.file; }

    // ----------------------------------------------------------- values ---
    std::int64_t Integer(const Token& t, int line, std::int64_t min, std::int64_t max)
    {
        const std::string& s = t.value;
        std::size_t i = 0;
        bool neg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
        int base = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        if (t.quoted || i >= s.size()) Fail(line, "'" + s + "' is not a number");
        std::uint64_t v = 0;
        for (; i < s.size(); ++i) {
            int d = base == 16 ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
            if (d < 0) Fail(line, "'" + s + "' is not a number");
            v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
            if (v > (1ull << 40)) Fail(line, "'" + s + "' is out of range");
        }
        std::int64_t r = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
        if (r < min || r > max)
            Fail(line, "'" + s + "' is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return r;
    }
    // A 32-bit word: signed or unsigned, written as the same bits.
    std::uint32_t Word(const Token& t, int line) { return static_cast<std::uint32_t>(Integer(t, line, INT32_MIN, UINT32_MAX)); }
    std::int32_t I32(const Token& t, int line) { return static_cast<std::int32_t>(Word(t, line)); }
    std::uint64_t U64(const Token& t, int line)
    {
        // 64-bit stored fields: decimal or hex up to 2^40 is plenty for a description.
        return static_cast<std::uint64_t>(Integer(t, line, 0, std::numeric_limits<std::int64_t>::max()));
    }
    std::int16_t I16(const Token& t, int line) { return static_cast<std::int16_t>(Integer(t, line, INT16_MIN, UINT16_MAX)); }
    std::uint16_t U16(const Token& t, int line) { return static_cast<std::uint16_t>(Integer(t, line, INT16_MIN, UINT16_MAX)); }
    std::uint8_t U8(const Token& t, int line) { return static_cast<std::uint8_t>(Integer(t, line, INT8_MIN, UINT8_MAX)); }
    float F32(const Token& t, int line)
    {
        const char* s = t.value.c_str();
        char* end = nullptr;
        errno = 0;
        double d = std::strtod(s, &end);
        if (t.quoted || t.value.empty() || *end != 0 || errno == ERANGE || !std::isfinite(d) ||
            std::fabs(d) > std::numeric_limits<float>::max())
            Fail(line, "'" + t.value + "' is not a number");
        return static_cast<float>(d);
    }
    bool Bool(const Token& t, int line)
    {
        const std::string& s = t.value;
        if (!t.quoted) {
            if (s == "true" || s == "yes" || s == "on" || s == "1") return true;
            if (s == "false" || s == "no" || s == "off" || s == "0") return false;
        }
        Fail(line, "'" + s + "' is not true or false");
    }
    // A text: a quoted text, or a bare word; the bare word none is no text.
    Text TextOf(const Token& t) const
    {
        if (!t.quoted && t.value == "none") return std::nullopt;
        return t.value;
    }
    std::int32_t RefTo(const Token& t, int line, const std::map<std::string, std::int32_t>& names, const char* what)
    {
        if (!t.quoted) {
            if (t.value == "none") return -1;
            char c = t.value[0];
            if ((c >= '0' && c <= '9') || c == '-' || c == '+') return I32(t, line);
        }
        auto it = names.find(t.value);
        if (it == names.end()) Fail(line, std::string("unknown ") + what + " '" + t.value + "'");
        return it->second;
    }
    std::int32_t Code(const Token& t, int line) { return RefTo(t, line, codes_, "code entry"); }
    std::int32_t ObjectRef(const Token& t, int line) { return RefTo(t, line, objects_, "object"); }
    std::int32_t RoomRef(const Token& t, int line) { return RefTo(t, line, rooms_, "room"); }

    Bytes Hex(const Token& t, int line)
    {
        Bytes out;
        int hi = -1;
        for (char c : t.value) {
            if (c == ' ' || c == '_' || c == '\t' || c == '\n') continue;
            int d = HexDigit(c);
            if (d < 0) Fail(line, "'" + t.value + "' is not hex data");
            if (hi < 0) {
                hi = d;
            } else {
                out.push_back(static_cast<std::uint8_t>(hi * 16 + d));
                hi = -1;
            }
        }
        if (hi >= 0) Fail(line, "hex data '" + t.value + "' has an odd number of digits");
        return out;
    }
    Bytes FileBytes(const Token& t, int line)
    {
        std::string path = PathOf(t.value, current_);
        std::ifstream in(path, std::ios::binary);
        if (!in) Fail(line, "cannot read the file '" + t.value + "'");
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // data=HEX or file=PATH (exactly one); `required` demands one of them.
    std::optional<Bytes> DataOf(Statement& st, bool required)
    {
        const Token* data = st.Attr("data");
        const Token* file = st.Attr("file");
        if (data && file) Fail(st.LineNo(), "give data= or file=, not both");
        if (data) return Hex(*data, st.LineNo());
        if (file) return FileBytes(*file, st.LineNo());
        if (required) Fail(st.LineNo(), "'" + st.Keyword() + "' needs data=HEX or file=PATH");
        return std::nullopt;
    }

    // Attribute helpers: set the field when the attribute is present.
    template <class T, class F>
    void Opt(Statement& st, const char* key, T& field, F convert)
    {
        if (const Token* t = st.Attr(key)) field = convert(*t, st.LineNo());
    }
    void OptI32(Statement& st, const char* key, std::int32_t& f)
    {
        Opt(st, key, f, [&](const Token& t, int l) { return I32(t, l); });
    }
    void OptU32(Statement& st, const char* key, std::uint32_t& f)
    {
        Opt(st, key, f, [&](const Token& t, int l) { return Word(t, l); });
    }
    void OptF32(Statement& st, const char* key, float& f)
    {
        Opt(st, key, f, [&](const Token& t, int l) { return F32(t, l); });
    }
    void OptBool(Statement& st, const char* key, bool& f)
    {
        Opt(st, key, f, [&](const Token& t, int l) { return Bool(t, l); });
    }
    void OptI16(Statement& st, const char* key, std::int16_t& f)
    {
        Opt(st, key, f, [&](const Token& t, int l) { return I16(t, l); });
    }

    // The comma-separated items of an attribute value, each a bare word
    // (none for an empty value).
    static std::vector<Token> ListItems(const Token& t)
    {
        std::vector<Token> items;
        const std::string& list = t.value;
        for (std::size_t at = 0; !list.empty() && at <= list.size();) {
            const std::size_t comma = std::min(list.find(',', at), list.size());
            Token item = t;
            item.value = list.substr(at, comma - at);
            item.quoted = false;
            items.push_back(std::move(item));
            at = comma + 1;
        }
        return items;
    }

    // sprite NAME + attributes (see FORMAT.md).
    void Sprite_(Statement& st)
    {
        const int line = st.LineNo();
        Sprite s;
        s.name = TextOf(st.Arg(0));
        OptI32(st, "width", s.width);
        OptI32(st, "height", s.height);
        OptI32(st, "xorigin", s.xorigin);
        OptI32(st, "yorigin", s.yorigin);
        OptI32(st, "bbox_left", s.bboxLeft);
        OptI32(st, "bbox_top", s.bboxTop);
        OptI32(st, "bbox_right", s.bboxRight);
        OptI32(st, "bbox_bottom", s.bboxBottom);
        OptI32(st, "mode", s.bboxMode);
        OptBool(st, "precise", s.precise);
        OptBool(st, "transparent", s.transparent);
        OptBool(st, "smooth", s.smooth);
        OptBool(st, "preload", s.preload);
        OptI32(st, "kind", s.kind);
        OptF32(st, "speed", s.playbackSpeed);
        OptI32(st, "speed_type", s.playbackSpeedType);
        if (const Token* t = st.Attr("layout")) {
            if (t->value == "classic") s.layout = Sprite::Layout::Classic;
            else if (t->value == "count") s.layout = Sprite::Layout::CountWord;
            else if (t->value == "extended") s.layout = Sprite::Layout::Extended;
            else Fail(line, "layout is classic, count or extended, not '" + t->value + "'");
        }
        if (const Token* t = st.Attr("frames"))
            for (const Token& item : ListItems(*t)) s.frames.push_back(item.value == "none" ? -1 : I32(item, line));
        if (const Token* t = st.Attr("masks")) {
            const Bytes bytes = Hex(*t, line);
            const std::int64_t size = std::int64_t(s.width) * s.height;
            if (size <= 0 || bytes.size() % static_cast<std::size_t>(size) != 0)
                Fail(line, "masks= holds width x height bytes per mask");
            for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(size))
                s.masks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(i + static_cast<std::size_t>(size)));
        }
        if (const Token* t = st.Attr("kind_data")) s.kindData = Hex(*t, line);
        if (const Token* json = st.Attr("skeleton_json")) SkeletonSprite(st, *json, s);
        game_.sprites.emplace_back(std::move(s));
    }

    // background NAME + attributes (see FORMAT.md).
    void Background_(Statement& st)
    {
        const int line = st.LineNo();
        Background b;
        b.name = TextOf(st.Arg(0));
        OptBool(st, "transparent", b.transparent);
        OptBool(st, "smooth", b.smooth);
        OptBool(st, "preload", b.preload);
        if (const Token* t = st.Attr("page")) b.page = t->value == "none" ? -1 : I32(*t, line);
        OptI32(st, "tile_version", b.tileVersion);
        OptI32(st, "tile_width", b.tileWidth);
        OptI32(st, "tile_height", b.tileHeight);
        OptI32(st, "border_x", b.borderX);
        OptI32(st, "border_y", b.borderY);
        OptI32(st, "columns", b.columns);
        OptI32(st, "frames_per_tile", b.framesPerTile);
        OptI32(st, "tile_count", b.tileCount);
        if (const Token* t = st.Attr("frame_time")) b.frameTime = static_cast<std::int64_t>(U64(*t, line));
        if (const Token* t = st.Attr("frames"))
            for (const Token& item : ListItems(*t)) b.frames.push_back(Word(item, line));
        game_.backgrounds.emplace_back(std::move(b));
    }

    // skeleton_json=PATH skeleton_atlas=PATH skeleton_texture=PATH: a
    // skeleton sprite (extended layout, kind 2) whose payload holds the
    // files, the texture's size taken from its PNG header.
    void SkeletonSprite(Statement& st, const Token& json, Sprite& s)
    {
        const int line = st.LineNo();
        const Token* atlas = st.Attr("skeleton_atlas");
        const Token* texture = st.Attr("skeleton_texture");
        if (!atlas || !texture) Fail(line, "skeleton_json= needs skeleton_atlas= and skeleton_texture=");
        if (st.Attr("kind_data")) Fail(line, "give kind_data= or the skeleton files, not both");
        const Bytes jsonText = FileBytes(json, line), atlasText = FileBytes(*atlas, line);
        const Bytes png = FileBytes(*texture, line);
        static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                                  'I', 'H', 'D', 'R'};
        if (png.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
            Fail(line, "skeleton_texture= is not a PNG file");
        auto be32 = [&](std::size_t at) {
            return static_cast<std::int32_t>(std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                             std::uint32_t(png[at + 2]) << 8 | std::uint32_t(png[at + 3]));
        };
        s.layout = Sprite::Layout::Extended;
        s.kind = 2;
        s.kindData = SkeletonKindData(std::string(jsonText.begin(), jsonText.end()),
                                      std::string(atlasText.begin(), atlasText.end()), png, be32(16), be32(20));
    }

    // font NAME + attributes, a block of glyph lines (see FORMAT.md).
    void Font_(Statement& opener)
    {
        const int line = opener.LineNo();
        Font f;
        f.name = TextOf(opener.Arg(0));
        if (const Token* t = opener.Attr("face")) f.faceName = TextOf(*t);
        OptI32(opener, "size", f.size);
        OptBool(opener, "bold", f.bold);
        OptBool(opener, "italic", f.italic);
        if (const Token* t = opener.Attr("first")) f.first = U16(*t, line);
        if (const Token* t = opener.Attr("charset")) f.charset = static_cast<std::uint8_t>(Integer(*t, line, 0, 255));
        if (const Token* t = opener.Attr("antialias")) f.antialias = static_cast<std::int32_t>(Integer(*t, line, -1, 254));
        OptI32(opener, "last", f.last);
        OptI32(opener, "tpage", f.tpage);
        OptF32(opener, "xscale", f.xscale);
        OptF32(opener, "yscale", f.yscale);
        Block(opener, [&](Statement& st) {
            if (st.Keyword() != "glyph") Unknown(st, "in a font (expected glyph CHAR ...)");
            st.Args(1, 1, "glyph CHAR");
            FontGlyph g;
            g.ch = U16(st.Arg(0), st.LineNo());
            OptI16(st, "x", g.x);
            OptI16(st, "y", g.y);
            OptI16(st, "w", g.w);
            OptI16(st, "h", g.h);
            OptI16(st, "advance", g.advance);
            OptI16(st, "offset", g.offset);
            if (const Token* t = st.Attr("kerning")) {
                std::size_t at = 0;
                const std::string& list = t->value;
                while (at < list.size()) {
                    const std::size_t comma = std::min(list.find(',', at), list.size());
                    const std::string item = list.substr(at, comma - at);
                    const std::size_t colon = item.find(':');
                    if (colon == std::string::npos) Fail(st.LineNo(), "kerning= lists CHAR:AMOUNT pairs");
                    Token ch = *t, amount = *t;
                    ch.value = item.substr(0, colon);
                    amount.value = item.substr(colon + 1);
                    ch.quoted = amount.quoted = false;
                    g.kerning.emplace_back(U16(ch, st.LineNo()), I16(amount, st.LineNo()));
                    at = comma + 1;
                }
            }
            f.glyphs.push_back(std::move(g));
        });
        game_.fonts.emplace_back(std::move(f));
    }

private:
    std::vector<std::string> includeDirs_;
    // ------------------------------------------------------------ files ---
    // A path named in `file`, relative to that file's folder.
    static std::string PathOf(const std::string& path, const SourceFile* file)
    {
        if (path.empty() || path[0] == '/') return path;
        return file->dir + "/" + path;
    }

    // Appends the lines of `text` (the contents of `file`) to the line list,
    // with the lines of every file named by an include statement at the top
    // level in its place.  `including` holds the files whose includes are
    // being expanded, so that a file that includes itself is refused.
    void Load(const std::string& text, const SourceFile* file, std::vector<const SourceFile*>& including)
    {
        including.push_back(file);
        std::vector<std::string> open;
        for (Line& line : Tokenizer(file).Run(text)) {
            current_ = file;
            const Token& first = line.tokens[0];
            bool keyword = !first.attr && !first.quoted;
            if (keyword && first.value == "end") {
                if (!open.empty()) open.pop_back();
            } else if (keyword && first.value == "include") {
                if (!open.empty()) Fail(line.number, "include belongs at the top level, not in a block");
                if (line.tokens.size() != 2 || line.tokens[1].attr)
                    Fail(line.number, "'include' takes 1 value(s) (include PATH)");
                Include(line.tokens[1].value, line.number, file, including);
                continue;
            } else if (OpensBlock(line, open)) {
                open.push_back(first.value);
            }
            lines_.push_back(std::move(line));
        }
        // A block must close in the file that opens it.
        if (!open.empty()) {
            for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
                if (it->file == file && it->tokens[0].value == open.back() && !it->tokens[0].quoted) {
                    current_ = file;
                    Fail(it->number, "'" + open.back() + "' block is not closed with 'end'");
                }
        }
        including.pop_back();
    }

    void Include(const std::string& path, int line, const SourceFile* from, std::vector<const SourceFile*>& including)
    {
        std::string full = PathOf(path, from);
        // A relative path that is not beside the including file is looked
        // for in the include folders, in order (files made by the build).
        if (!path.empty() && path[0] != '/' && !std::filesystem::exists(full))
            for (const std::string& dir : includeDirs_)
                if (std::filesystem::exists(dir + "/" + path)) {
                    full = dir + "/" + path;
                    break;
                }
        std::string key = CanonicalPath(full);
        for (const SourceFile* f : including)
            if (f->key == key) Fail(line, "'" + path + "' includes itself");
        std::ifstream in(full, std::ios::binary);
        if (!in) Fail(line, "cannot read the included file '" + path + "'");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t slash = full.rfind('/');
        std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
        files_.push_back(SourceFile{full, dir, key});
        Load(text, &files_.back(), including);
    }

    // -------------------------------------------------------- declarations ---
    struct Where {
        const SourceFile* file = nullptr;
        int line = 0;
    };
    // Where a name was declared, as an error message names it: the line in
    // the same file, FILE:LINE in another.
    std::string Describe(const Where& w) const
    {
        if (w.file == current_ || w.file->name.empty()) return "line " + std::to_string(w.line);
        return w.file->name + ":" + std::to_string(w.line);
    }

    void Claim(std::map<std::string, std::int32_t>& names, std::map<std::string, Where>& where, std::int32_t index,
               const std::string& name, int line, const char* what)
    {
        auto [it, fresh] = names.emplace(name, index);
        if (!fresh)
            Fail(line, std::string(what) + " '" + name + "' is already declared at " + Describe(where[name]));
        where[name] = Where{current_, line};
    }

    void DeclareName(std::map<std::string, std::int32_t>& names, std::map<std::string, Where>& where,
                     std::int32_t& next, const Token& t, int line, const char* what)
    {
        if (t.attr) Fail(line, std::string("a ") + what + " needs a name");
        if (!t.quoted && t.value == "none") Fail(line, std::string("'none' cannot name a ") + what);
        Claim(names, where, next, t.value, line, what);
        ++next;
    }

    // True for the top-level statements that make a code entry of their own
    // with a name built from what they name: `on`, `script NAME`, `room_code`
    // and `moment TIMELINE TIME`.
    static bool MakesCode(const Line& line)
    {
        const std::string& kw = line.tokens[0].value;
        std::size_t values = 0;
        for (std::size_t i = 1; i < line.tokens.size() && !line.tokens[i].attr; ++i) ++values;
        return kw == "on" || kw == "room_code" || (kw == "script" && values == 1 && line.tokens.size() == 2) ||
               (kw == "moment" && (values == 2 || values == 3));
    }

    void Declare()
    {
        std::int32_t code = 0, object = 0, room = 0, script = 0, timeline = 0, shader = 0;
        std::map<std::string, Where> codeAt, objectAt, roomAt, scriptAt, timelineAt, shaderAt;
        std::vector<std::pair<const Line*, std::int32_t>> generated;  // lines that make a code entry
        std::vector<std::string> open;  // keywords of the open blocks
        for (const Line& line : lines_) {
            current_ = line.file;
            const Token& first = line.tokens[0];
            if (first.attr || first.quoted) continue;  // reported by the second pass
            const std::string& kw = first.value;
            bool hasName = line.tokens.size() > 1;
            if (kw == "end") {
                if (!open.empty()) open.pop_back();
                continue;
            }
            if (open.empty()) {
                if (MakesCode(line)) generated.emplace_back(&line, code++);
                if (kw == "code" && hasName) DeclareName(codes_, codeAt, code, line.tokens[1], line.number, "code entry");
                if (kw == "object" && hasName) DeclareName(objects_, objectAt, object, line.tokens[1], line.number, "object");
                if (kw == "room" && hasName) DeclareName(rooms_, roomAt, room, line.tokens[1], line.number, "room");
                if (kw == "script" && hasName) DeclareName(scripts_, scriptAt, script, line.tokens[1], line.number, "script");
                if (kw == "timeline" && hasName)
                    DeclareName(timelines_, timelineAt, timeline, line.tokens[1], line.number, "timeline");
                if (kw == "shader" && hasName) DeclareName(shaders_, shaderAt, shader, line.tokens[1], line.number, "shader");
                if (kw == "empty" && hasName && !line.tokens[1].quoted) {
                    const std::string& what = line.tokens[1].value;
                    if (what == "object") ++object;
                    if (what == "room") ++room;
                    if (what == "script") ++script;
                    if (what == "timeline") ++timeline;
                    if (what == "shader") ++shader;
                }
            }
            if (OpensBlock(line, open)) open.push_back(kw);
        }
        // The names of the generated entries need the object indexes (a
        // collision event is named by the other object's index), so they are
        // made once every object is declared.
        for (const auto& [line, index] : generated) {
            current_ = line->file;
            std::string name = GeneratedCodeName(*line);
            Claim(codes_, codeAt, index, name, line->number, "code entry");
            generatedNames_[line] = name;
        }
    }

    // The name of the code entry a generating statement makes; its values
    // are checked again, with every error, by the second pass.
    std::string GeneratedCodeName(const Line& line)
    {
        Statement st(*this, line);
        const std::string& kw = st.Keyword();
        int n = st.LineNo();
        if (kw == "script") return "qvl_Script_" + st.Arg(0).value;
        if (kw == "room_code") return "qvl_Room_" + NameOf(st.One(), n, rooms_, "room") + "_Create";
        if (kw == "moment") {
            st.Args(2, 3, "moment TIMELINE TIME [NUMBER]");
            // NUMBER, when given, names the entry in place of the time.
            const Token& number = st.Count() == 3 ? st.Arg(2) : st.Arg(1);
            return "Timeline_" + NameOf(st.Arg(0), n, timelines_, "timeline") + "_" +
                   std::to_string(Integer(number, n, 0, INT32_MAX));
        }
        // on OBJECT EVENT [SUBTYPE]
        st.Args(2, 3, "on OBJECT EVENT [SUBTYPE]");
        std::uint32_t type = EventByName(st.Arg(1), n);
        std::int64_t sub = 0;
        if (st.Count() == 3) {
            sub = type == kEvCollision ? ObjectRef(st.Arg(2), n) : Integer(st.Arg(2), n, 0, 255);
            if (sub < 0) Fail(n, "a collision event needs an object");
        } else if (type == kEvCollision) {
            Fail(n, "a collision event needs the other object");
        }
        return "qvl_Object_" + NameOf(st.Arg(0), n, objects_, "object") + "_" + st.Arg(1).value + "_" +
               std::to_string(sub);
    }

    // The declared name a reference stands for (a reference by index gives
    // the name declared at that index).
    std::string NameOf(const Token& t, int line, const std::map<std::string, std::int32_t>& names, const char* what)
    {
        std::int32_t index = RefTo(t, line, names, what);
        for (const auto& [name, i] : names)
            if (i == index) return name;
        Fail(line, std::string("no ") + what + " " + t.value + " with a name");
    }

    // The event types by the names the compiled functions carry.
    std::uint32_t EventByName(const Token& t, int line)
    {
        static const std::map<std::string, std::uint32_t> names = {
            {"Create", kEvCreate},   {"Destroy", kEvDestroy},   {"Alarm", kEvAlarm},       {"Step", kEvStep},
            {"Collision", kEvCollision}, {"Keyboard", kEvKeyboard}, {"Mouse", kEvMouse},   {"Other", kEvOther},
            {"Draw", kEvDraw},       {"KeyPress", kEvKeyPress}, {"KeyRelease", kEvKeyRelease}, {"Trigger", kEvTrigger}};
        auto it = names.find(t.value);
        if (it == names.end() || t.quoted)
            Fail(line, "unknown event '" + t.value +
                           "' (Create, Destroy, Alarm, Step, Collision, Keyboard, Mouse, Other, Draw, KeyPress, "
                           "KeyRelease or Trigger)");
        return it->second;
    }

    // -------------------------------------------------------- statements ---
    bool AtEnd() const { return pos_ >= lines_.size(); }

    // Runs `body` for each line up to the "end" that closes the block opened
    // by `opener`.
    template <class Body>
    void Block(const Statement& opener, Body body)
    {
        while (true) {
            if (AtEnd())
                Fail(opener.LineNo(), "'" + opener.Keyword() + "' block is not closed with 'end'");
            Statement st(*this, lines_[pos_++]);
            if (st.Keyword() == "end") {
                st.Args(0, 0, "end");
                st.Done();
                return;
            }
            body(st);
            st.Done();
        }
    }

    [[noreturn]] void Unknown(const Statement& st, const char* where)
    {
        Fail(st.LineNo(), "unknown keyword '" + st.Keyword() + "' " + where);
    }

    // The code entry a generating statement makes (its name was made by the
    // first pass); its index.
    std::int32_t GeneratedCode(const Line& l)
    {
        CodeEntry e;
        e.name = generatedNames_.at(&l);
        game_.code.push_back(std::move(e));
        return static_cast<std::int32_t>(game_.code.size() - 1);
    }

    // Each of these is checked and applied by Finish, once every object,
    // room and timeline exists.
    struct PendingEvent {
        Where where;
        std::int32_t object;
        std::uint32_t type, subtype;
        std::int32_t code;
    };
    struct PendingRoomCode {
        Where where;
        std::int32_t room, code;
    };
    struct PendingMoment {
        Where where;
        std::int32_t timeline, time, code;
    };
    struct PendingInstance {
        Where where;
        std::int32_t room;
        RoomInstance instance;
        bool autoId;
    };

    void LinkNames(Statement& st, std::vector<std::string>& list, std::set<std::string>& seen)
    {
        st.Args(1, SIZE_MAX, (st.Keyword() + " NAME...").c_str());
        for (std::size_t i = 0; i < st.Count(); ++i) {
            const Token& t = st.Arg(i);
            if (t.quoted || !IsIdentifier(t.value))
                Fail(st.LineNo(), "'" + t.value + "' is not a name the compiled code can use");
            if (seen.insert(t.value).second) list.push_back(t.value);
        }
    }

    void TopStatement()
    {
        const Line& source = lines_[pos_++];
        Statement st(*this, source);
        const std::string& kw = st.Keyword();
        int line = st.LineNo();
        Where here{current_, line};
        if (kw == "on") {
            st.Args(2, 3, "on OBJECT EVENT [SUBTYPE]");
            PendingEvent ev{here, ObjectRef(st.Arg(0), line), EventByName(st.Arg(1), line), 0, 0};
            if (ev.object < 0) Fail(line, "'on' needs an object");
            if (st.Count() == 3)
                ev.subtype = ev.type == kEvCollision ? static_cast<std::uint32_t>(ObjectRef(st.Arg(2), line))
                                                     : static_cast<std::uint32_t>(Integer(st.Arg(2), line, 0, 255));
            ev.code = GeneratedCode(source);
            pendingEvents_.push_back(ev);
            st.Done();
            return;
        }
        if (kw == "room_code") {
            std::int32_t room = RoomRef(st.One(), line);
            if (room < 0) Fail(line, "'room_code' needs a room");
            pendingRoomCode_.push_back({here, room, GeneratedCode(source)});
            st.Done();
            return;
        }
        if (kw == "moment") {
            st.Args(2, 3, "moment TIMELINE TIME [NUMBER] (a moment block line belongs in a timeline)");
            std::int32_t timeline = RefTo(st.Arg(0), line, timelines_, "timeline");
            if (timeline < 0) Fail(line, "'moment' needs a timeline");
            std::int32_t time = static_cast<std::int32_t>(Integer(st.Arg(1), line, 0, INT32_MAX));
            pendingMoments_.push_back({here, timeline, time, GeneratedCode(source)});
            st.Done();
            return;
        }
        if (kw == "place") {
            st.Args(2, 2, "place ROOM OBJECT");
            PendingInstance p{here, RoomRef(st.Arg(0), line), RoomInstance{}, true};
            if (p.room < 0) Fail(line, "'place' needs a room");
            p.instance.object = ObjectRef(st.Arg(1), line);
            InstanceAttributes(st, p.instance, p.autoId);
            pendingInstances_.push_back(p);
            st.Done();
            return;
        }
        if (kw == "link_variables") {
            LinkNames(st, game_.linkVariables, linkVariableSet_);
            st.Done();
            return;
        }
        if (kw == "link_functions") {
            LinkNames(st, game_.linkFunctions, linkFunctionSet_);
            st.Done();
            return;
        }
        if (kw == "script" && st.Count() == 1 && generatedNames_.count(&source)) {
            game_.scripts.emplace_back(Script{st.Arg(0).value, GeneratedCode(source)});
            st.Done();
            return;
        }
        if (kw == "header") {
            st.Args(0, 0, "header");
            Header_(st);
        } else if (kw == "options") {
            st.Args(0, 0, "options");
            Options_(st);
        } else if (kw == "language") {
            st.Args(0, 0, "language");
            Language_(st);
        } else if (kw == "extension") {
            st.Args(1, 1, "extension NAME");
            Extension_(st);
        } else if (kw == "string") {
            st.Args(1, 1, "string TEXT");
            if (!st.Arg(0).quoted && st.Arg(0).value == "none") Fail(line, "a STRG entry needs a text");
            game_.strings.push_back(st.Arg(0).value);
        } else if (kw == "code") {
            Code_(st);
        } else if (kw == "variable") {
            Variable_(st);
        } else if (kw == "variable_counts") {
            st.Args(0, 0, "variable_counts");
            if (const Token* t = st.Attr("globals")) game_.globalCount = Word(*t, line);
            if (const Token* t = st.Attr("instances")) game_.instanceCount = Word(*t, line);
            if (const Token* t = st.Attr("locals")) game_.localCount = Word(*t, line);
        } else if (kw == "function") {
            st.Args(1, 1, "function NAME");
            FunctionRecord f;
            f.name = TextOf(st.Arg(0));
            Refs(st, f.refs, f.occurrences, f.firstOccurrence);
            game_.functions.push_back(std::move(f));
        } else if (kw == "locals") {
            st.Args(1, 1, "locals CODE-NAME");
            LocalsList list;
            list.codeName = TextOf(st.Arg(0));
            Block(st, [&](Statement& in) {
                if (in.Keyword() != "local") Unknown(in, "in a locals block (expected local SLOT NAME)");
                in.Args(2, 2, "local SLOT NAME");
                list.locals.push_back({I32(in.Arg(0), in.LineNo()), TextOf(in.Arg(1))});
            });
            game_.locals.push_back(std::move(list));
        } else if (kw == "script") {
            st.Args(2, 2, "script NAME CODE");
            game_.scripts.emplace_back(Script{st.Arg(0).value, Code(st.Arg(1), line)});
        } else if (kw == "global_init") {
            st.Args(1, SIZE_MAX, "global_init CODE...");
            for (std::size_t i = 0; i < st.Count(); ++i) game_.globalInit.push_back(Code(st.Arg(i), line));
        } else if (kw == "object") {
            st.Args(1, 1, "object NAME");
            if (st.HasAttributes())
                ObjectLine(st);
            else
                Object_(st);
        } else if (kw == "room") {
            st.Args(1, 1, "room NAME");
            Room_(st);
        } else if (kw == "timeline") {
            st.Args(1, 1, "timeline NAME");
            Timeline t;
            t.name = st.Arg(0).value;
            Block(st, [&](Statement& in) {
                if (in.Keyword() != "moment") Unknown(in, "in a timeline (expected moment TIME CODE...)");
                in.Args(2, SIZE_MAX, "moment TIME CODE...");
                Moment m;
                m.time = I32(in.Arg(0), in.LineNo());
                m.event.subtype = static_cast<std::uint32_t>(m.time);
                for (std::size_t i = 1; i < in.Count(); ++i) m.event.actions.push_back({Code(in.Arg(i), in.LineNo()), {}});
                t.moments.push_back(std::move(m));
            });
            game_.timelines.emplace_back(std::move(t));
        } else if (kw == "path") {
            st.Args(1, 1, "path NAME");
            Path path;
            path.name = TextOf(st.Arg(0));
            OptI32(st, "kind", path.kind);
            if (const Token* t = st.Attr("closed")) path.closed = Bool(*t, line) ? 1 : 0;
            OptI32(st, "precision", path.precision);
            Block(st, [&](Statement& in) {
                if (in.Keyword() != "point") Unknown(in, "in a path (expected point X Y [SPEED])");
                in.Args(2, 3, "point X Y [SPEED]");
                PathPoint point;
                point.x = F32(in.Arg(0), in.LineNo());
                point.y = F32(in.Arg(1), in.LineNo());
                if (in.Count() > 2) point.speed = F32(in.Arg(2), in.LineNo());
                path.points.push_back(point);
            });
            game_.paths.emplace_back(std::move(path));
        } else if (kw == "tpage") {
            st.Args(0, 0, "tpage");
            TPageEntry e;
            OptI16(st, "x", e.x);
            OptI16(st, "y", e.y);
            OptI16(st, "width", e.width);
            OptI16(st, "height", e.height);
            OptI16(st, "trim_x", e.trimX);
            OptI16(st, "trim_y", e.trimY);
            OptI16(st, "crop_width", e.cropWidth);
            OptI16(st, "crop_height", e.cropHeight);
            OptI16(st, "full_width", e.fullWidth);
            OptI16(st, "full_height", e.fullHeight);
            OptI16(st, "texture", e.texture);
            game_.tpages.push_back(e);
        } else if (kw == "texture") {
            st.Args(0, 0, "texture");
            Texture t;
            OptU32(st, "flags", t.flags);
            t.data = *DataOf(st, true);
            game_.textures.push_back(std::move(t));
        } else if (kw == "shader") {
            st.Args(1, 1, "shader NAME");
            Shader_(st);
        } else if (kw == "sound") {
            st.Args(1, 1, "sound NAME");
            Sound s;
            s.name = TextOf(st.Arg(0));
            OptI32(st, "kind", s.kind);
            if (const Token* t = st.Attr("extension")) s.extension = TextOf(*t);
            if (const Token* t = st.Attr("file_name")) s.fileName = TextOf(*t);
            OptU32(st, "effects", s.effects);
            OptF32(st, "volume", s.volume);
            OptF32(st, "pan", s.pan);
            OptI32(st, "group", s.group);
            OptI32(st, "index", s.audioIndex);
            if (const Token* t = st.Attr("audio")) {
                if (st.Attr("index")) Fail(line, "give index= or audio=, not both");
                if (s.group < 0) Fail(line, "a sound with audio= needs a group of 0 or more");
                auto& table = game_.AudioTable(s.group);
                table.emplace_back(FileBytes(*t, line));
                s.audioIndex = static_cast<std::int32_t>(table.size() - 1);
            }
            game_.sounds.emplace_back(std::move(s));
        } else if (kw == "sprite") {
            st.Args(1, 1, "sprite NAME");
            Sprite_(st);
        } else if (kw == "background") {
            st.Args(1, 1, "background NAME");
            Background_(st);
        } else if (kw == "font") {
            st.Args(1, 1, "font NAME");
            Font_(st);
        } else if (kw == "font_chars") {
            st.Args(2, SIZE_MAX, "font_chars ENTRY CHAR...");
            const std::int64_t entry = Integer(st.Arg(0), line, 0, 255);
            if (entry + std::int64_t(st.Count()) - 1 > 256) Fail(line, "font_chars runs past entry 255");
            for (std::size_t i = 1; i < st.Count(); ++i)
                game_.fontCharacters[static_cast<std::size_t>(entry) + i - 1] = U16(st.Arg(i), line);
        } else if (kw == "audio_group") {
            st.Args(1, 1, "audio_group NAME");
            game_.audioGroups.emplace_back(AudioGroup{TextOf(st.Arg(0)), {}});
        } else if (kw == "audio") {
            st.Args(0, 0, "audio");
            std::int32_t group = 0;
            OptI32(st, "group", group);
            if (group < 0) Fail(line, "audio group " + std::to_string(group) + " does not exist");
            game_.AudioTable(group).emplace_back(*DataOf(st, true));
        } else if (kw == "empty") {
            st.Args(1, 1, "empty object|room|script|timeline|shader|sound|sprite|font|audio_group|audio|path|extension");
            const std::string& what = st.Arg(0).value;
            if (what == "object") game_.objects.emplace_back();
            else if (what == "room") game_.rooms.emplace_back();
            else if (what == "script") game_.scripts.emplace_back();
            else if (what == "timeline") game_.timelines.emplace_back();
            else if (what == "shader") game_.shaders.emplace_back();
            else if (what == "sound") game_.sounds.emplace_back();
            else if (what == "sprite") game_.sprites.emplace_back();
            else if (what == "background") game_.backgrounds.emplace_back();
            else if (what == "font") game_.fonts.emplace_back();
            else if (what == "audio_group") game_.audioGroups.emplace_back();
            else if (what == "audio") game_.audio.emplace_back();
            else if (what == "path") game_.paths.emplace_back();
            else if (what == "extension") AddExtensionSlot(std::nullopt);
            else Fail(line, "'empty' takes object, room, script, timeline, shader, sound, sprite, background, font, "
                            "audio_group, audio, path or extension, not '" + what + "'");
        } else if (kw == "chunks") {
            st.Args(1, SIZE_MAX, "chunks TAG...");
            game_.chunks.clear();
            chunksAt_ = Where{current_, line};
            for (std::size_t i = 0; i < st.Count(); ++i)
                game_.chunks.push_back({Tag(st.Arg(i), line), std::nullopt, std::nullopt});
        } else if (kw == "raw_chunk") {
            st.Args(1, 1, "raw_chunk TAG");
            std::string tag = Tag(st.Arg(0), line);
            Bytes payload = DataOf(st, false).value_or(Bytes{});
            std::string before;
            if (const Token* t = st.Attr("before")) before = Tag(*t, line);
            ChunkSpec spec{tag, std::move(payload), std::nullopt};
            if (const Token* t = st.Attr("size")) spec.sizeWord = Word(*t, line);
            auto it = game_.chunks.end();
            if (!before.empty()) {
                it = std::find_if(game_.chunks.begin(), game_.chunks.end(),
                                  [&](const ChunkSpec& c) { return c.tag == before; });
                if (it == game_.chunks.end()) Fail(line, "no chunk " + before + " to put " + tag + " before");
            }
            game_.chunks.insert(it, std::move(spec));
        } else if (kw == "chunk_size") {
            st.Args(2, 2, "chunk_size TAG SIZE");
            std::string tag = Tag(st.Arg(0), line);
            ChunkSpec* c = game_.FindChunk(tag);
            if (!c) Fail(line, "no chunk " + tag + " in the chunk order");
            c->sizeWord = Word(st.Arg(1), line);
        } else if (kw == "end") {
            Fail(line, "'end' without an open block");
        } else {
            Unknown(st, "at the top level");
        }
        st.Done();
    }

    std::string Tag(const Token& t, int line)
    {
        if (t.value.size() != 4) Fail(line, "chunk tag '" + t.value + "' is not 4 characters");
        return t.value;
    }

    void Header_(Statement& opener)
    {
        Header& h = game_.header;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int line = st.LineNo();
            if (kw == "tag") {
                std::string tag = Tag(st.One(), line);
                if (tag != "GEN8" && tag != "GEN7" && tag != "GENL") Fail(line, "header tag must be GEN8, GEN7 or GENL");
                h.tag = tag;
            } else if (kw == "version") h.version = U8(st.One(), line);
            else if (kw == "flags") h.flags = U8(st.One(), line);
            else if (kw == "word2") h.word2 = U16(st.One(), line);
            else if (kw == "word4") h.word4 = Word(st.One(), line);
            else if (kw == "config") h.configName = TextOf(st.One());
            else if (kw == "last_instance_id") {
                h.lastInstanceId = Word(st.One(), line);
                lastInstanceIdSet_ = true;
            } else if (kw == "last_tile_id") {
                h.lastTileId = Word(st.One(), line);
                lastTileIdSet_ = true;
            } else if (kw == "game_id") h.gameId = Word(st.One(), line);
            else if (kw == "id_words") {
                st.Args(4, 4, "id_words W W W W");
                for (int i = 0; i < 4; ++i) h.idWords[i] = Word(st.Arg(i), line);
            } else if (kw == "project") h.projectName = TextOf(st.One());
            else if (kw == "layer_mode") h.layerMode = Word(st.One(), line);
            else if (kw == "word48") {
                st.Args(3, 3, "word48 W W W");
                for (int i = 0; i < 3; ++i) h.word48[i] = Word(st.Arg(i), line);
            } else if (kw == "window") {
                st.Args(2, 2, "window WIDTH HEIGHT");
                h.windowWidth = Word(st.Arg(0), line);
                h.windowHeight = Word(st.Arg(1), line);
            } else if (kw == "option_flags") h.optionFlags = Word(st.One(), line);
            else if (kw == "word72") h.word72 = Word(st.One(), line);
            else if (kw == "bytes76") {
                Bytes b = Hex(st.One(), line);
                if (b.size() != 16) Fail(line, "bytes76 needs 16 bytes of hex");
                std::copy(b.begin(), b.end(), h.bytes76.begin());
            } else if (kw == "value92") h.value92 = U64(st.One(), line);
            else if (kw == "display_name") h.displayName = TextOf(st.One());
            else if (kw == "value104") h.value104 = U64(st.One(), line);
            else if (kw == "value112") h.value112 = U64(st.One(), line);
            else if (kw == "steam_app_id") h.steamAppId = Word(st.One(), line);
            else if (kw == "debugger_port") h.debuggerPort = Word(st.One(), line);
            else if (kw == "room_order") {
                std::vector<std::int32_t> order;
                for (std::size_t i = 0; i < st.Count(); ++i) order.push_back(RoomRef(st.Arg(i), line));
                h.roomOrder = order;
            } else if (kw == "timing_words") {
                st.Args(10, 10, "timing_words (ten words)");
                for (int i = 0; i < 10; ++i) h.timingWords[i] = Word(st.Arg(i), line);
            } else if (kw == "game_speed") h.gameSpeed = F32(st.One(), line);
            else Unknown(st, "in the header");
        });
    }

    void Options_(Statement& opener)
    {
        Options& o = game_.options;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int line = st.LineNo();
            if (kw == "layout") {
                const std::string& v = st.One().value;
                if (v == "old") o.newLayout = false;
                else if (v == "new") o.newLayout = true;
                else Fail(line, "layout is old or new, not '" + v + "'");
            } else if (kw == "marker") o.newLayoutMarker = I32(st.One(), line);
            else if (kw == "version") o.newLayoutVersion = Word(st.One(), line);
            else if (kw == "full_screen") o.fullScreen = Bool(st.One(), line);
            else if (kw == "new_audio") o.newAudioEngine = Bool(st.One(), line);
            else if (kw == "show_cursor") o.showCursor = Bool(st.One(), line);
            else if (kw == "change_display") o.changeDisplay = Bool(st.One(), line);
            else if (kw == "errors_abort") o.errorsAbort = Bool(st.One(), line);
            else if (kw == "unset_variable_error") o.unsetVariableError = Bool(st.One(), line);
            else if (kw == "rtree") o.rtreeCollisions = Bool(st.One(), line);
            else if (kw == "window_colour") o.windowColour = Word(st.One(), line);
            else if (kw == "extra_bits") o.extraBits = Word(st.One(), line);
            else if (kw == "word") {
                st.Args(2, 2, "word OFFSET VALUE");
                o.rawWords.emplace_back(Word(st.Arg(0), line), Word(st.Arg(1), line));
            } else if (kw == "constant") {
                st.Args(2, 2, "constant NAME VALUE");
                o.constants.push_back({TextOf(st.Arg(0)), TextOf(st.Arg(1))});
            } else Unknown(st, "in options");
        });
    }

    void Language_(Statement& opener)
    {
        LanguageTable& t = game_.language;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            if (kw == "word0") {
                st.Args(1, 1, "word0 N");
                t.word0 = Word(st.Arg(0), st.LineNo());
            } else if (kw == "key") {
                st.Args(1, 1, "key TEXT");
                t.keys.push_back(TextOf(st.Arg(0)));
            } else if (kw == "lang") {
                st.Args(2, SIZE_MAX, "lang CODE REGION TEXT...");
                Language l;
                l.code = TextOf(st.Arg(0));
                l.region = TextOf(st.Arg(1));
                for (std::size_t i = 2; i < st.Count(); ++i) l.texts.push_back(TextOf(st.Arg(i)));
                t.languages.push_back(std::move(l));
            } else Unknown(st, "in language");
        });
        for (const Language& l : t.languages)
            if (l.texts.size() > t.keys.size())
                Fail(opener.LineNo(), "a language has more texts (" + std::to_string(l.texts.size()) + ") than keys (" +
                                          std::to_string(t.keys.size()) + ")");
    }

    // An EXTN slot (the chunk joins the order when it is missing).
    void AddExtensionSlot(std::optional<ExtensionPackage> package)
    {
        if (package)
            game_.AddExtension(std::move(*package));
        else {
            game_.AddExtension(ExtensionPackage{});
            game_.extensions.back().reset();
        }
    }

    // extension NAME [second=TEXT] [third=TEXT]: file lines, each followed
    // by the function lines of that file.
    void Extension_(Statement& opener)
    {
        ExtensionPackage p;
        p.name = TextOf(opener.Arg(0));
        if (const Token* t = opener.Attr("second")) p.secondText = TextOf(*t);
        if (const Token* t = opener.Attr("third")) p.thirdText = TextOf(*t);
        opener.Done();
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int n = st.LineNo();
            if (kw == "file") {
                st.Args(1, 1, "file NAME");
                ExtensionFile f;
                f.fileName = TextOf(st.Arg(0));
                if (const Token* t = st.Attr("kind")) f.kind = I32(*t, n);
                if (const Token* t = st.Attr("init")) f.initFunction = TextOf(*t);
                if (const Token* t = st.Attr("final")) f.finalFunction = TextOf(*t);
                p.files.emplace_back(std::move(f));
            } else if (kw == "empty_file") {
                st.Args(0, 0, "empty_file");
                p.files.emplace_back();
            } else if (kw == "function" || kw == "empty_function") {
                if (p.files.empty() || !p.files.back()) Fail(n, "'" + kw + "' needs a file line before it");
                if (kw == "empty_function") {
                    st.Args(0, 0, "empty_function");
                    p.files.back()->functions.emplace_back();
                    return;
                }
                st.Args(1, 1, "function NAME");
                ExtensionFunction f;
                f.name = TextOf(st.Arg(0));
                if (const Token* t = st.Attr("id")) f.id = I32(*t, n);
                if (const Token* t = st.Attr("kind")) f.kind = I32(*t, n);
                if (const Token* t = st.Attr("return")) f.returnType = I32(*t, n);
                if (const Token* t = st.Attr("external")) f.externalName = TextOf(*t);
                if (const Token* t = st.Attr("argc")) f.argCount = I32(*t, n);
                if (const Token* t = st.Attr("args")) {
                    std::stringstream ss(t->value);
                    std::string item;
                    while (std::getline(ss, item, ',')) f.argTypes.push_back(I32(Token{"", item, false, false}, n));
                }
                p.files.back()->functions.emplace_back(std::move(f));
            } else Unknown(st, "in an extension (expected file, empty_file, function or empty_function)");
        });
        AddExtensionSlot(std::move(p));
    }

    void Code_(Statement& st)
    {
        int line = st.LineNo();
        st.Args(1, 1, "code NAME");
        CodeEntry e;
        e.name = st.Arg(0).value;
        if (const Token* t = st.Attr("locals")) e.locals = U16(*t, line);
        if (const Token* t = st.Attr("args")) e.arguments = U16(*t, line);
        if (const Token* t = st.Attr("bytecode")) e.bytecode = Hex(*t, line);
        if (const Token* t = st.Attr("shares")) {
            e.sharesWith = Code(*t, line);
            if (e.sharesWith < 0) Fail(line, "shares= needs a code entry");
        }
        if (const Token* t = st.Attr("offset")) e.sharedOffset = Word(*t, line);
        if (const Token* t = st.Attr("extra")) e.extraWord = Word(*t, line);
        game_.code.push_back(std::move(e));
    }

    // refs=CODE:OFFSET,CODE:OFFSET... or occurrences= and first=.
    void Refs(Statement& st, std::vector<CodeRef>& refs, std::uint32_t& occurrences, std::uint32_t& first)
    {
        int line = st.LineNo();
        if (const Token* t = st.Attr("refs")) {
            std::stringstream ss(t->value);
            std::string item;
            while (std::getline(ss, item, ',')) {
                std::size_t colon = item.rfind(':');
                if (colon == std::string::npos || colon == 0)
                    Fail(line, "reference '" + item + "' is not CODE:OFFSET");
                Token code{"", item.substr(0, colon), false, false};
                Token off{"", item.substr(colon + 1), false, false};
                CodeRef r;
                r.entry = Code(code, line);
                r.offset = Word(off, line);
                refs.push_back(r);
            }
            if (refs.empty()) Fail(line, "refs= lists no reference");
        }
        OptU32(st, "occurrences", occurrences);
        OptU32(st, "first", first);
        if (!refs.empty() && (st.Attr("occurrences") || st.Attr("first")))
            Fail(line, "give refs= or occurrences=/first=, not both");
    }

    void Variable_(Statement& st)
    {
        int line = st.LineNo();
        st.Args(1, 1, "variable NAME");
        VariableRecord v;
        v.name = TextOf(st.Arg(0));
        if (const Token* t = st.Attr("scope")) {
            if (!t->quoted && t->value == "instance") v.scope = kScopeInstance;
            else if (!t->quoted && t->value == "global") v.scope = kScopeGlobal;
            else if (!t->quoted && t->value == "builtin") v.scope = kScopeBuiltin;
            else v.scope = I32(*t, line);
        }
        OptI32(st, "index", v.index);
        Refs(st, v.refs, v.occurrences, v.firstOccurrence);
        game_.variables.push_back(std::move(v));
    }

    std::uint32_t EventTypeOf(const Token& t, int line)
    {
        static const std::map<std::string, std::uint32_t> names = {
            {"create", kEvCreate},     {"destroy", kEvDestroy}, {"alarm", kEvAlarm},   {"step", kEvStep},
            {"collision", kEvCollision}, {"keyboard", kEvKeyboard}, {"mouse", kEvMouse}, {"other", kEvOther},
            {"draw", kEvDraw},         {"keypress", kEvKeyPress}, {"keyrelease", kEvKeyRelease},
            {"trigger", kEvTrigger}};
        auto it = names.find(t.value);
        if (it != names.end() && !t.quoted) return it->second;
        if (t.quoted || t.value.find_first_not_of("0123456789") != std::string::npos)
            Fail(line, "unknown event type '" + t.value +
                           "' (create, destroy, alarm, step, collision, keyboard, mouse, other, draw, keypress, "
                           "keyrelease, trigger or a number)");
        return static_cast<std::uint32_t>(Integer(t, line, 0, 255));
    }

    void Object_(Statement& opener)
    {
        Object o;
        o.name = opener.Arg(0).value;
        bool typesSet = false;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int line = st.LineNo();
            if (kw == "sprite") o.sprite = I32(st.One(), line);
            else if (kw == "visible") o.visible = Bool(st.One(), line);
            else if (kw == "solid") o.solid = Bool(st.One(), line);
            else if (kw == "depth") o.depth = I32(st.One(), line);
            else if (kw == "persistent") o.persistent = Bool(st.One(), line);
            else if (kw == "parent") o.parent = ObjectRef(st.One(), line);
            else if (kw == "mask") o.mask = I32(st.One(), line);
            else if (kw == "physics") {
                st.Args(0, 0, "physics");
                ObjectPhysics& p = o.physics;
                OptBool(st, "uses", p.uses);
                OptBool(st, "sensor", p.sensor);
                OptI32(st, "shape", p.shape);
                OptF32(st, "density", p.density);
                OptF32(st, "restitution", p.restitution);
                OptI32(st, "group", p.group);
                OptF32(st, "linear_damping", p.linearDamping);
                OptF32(st, "angular_damping", p.angularDamping);
                OptF32(st, "friction", p.friction);
                OptBool(st, "awake", p.awake);
                OptBool(st, "kinematic", p.kinematic);
            } else if (kw == "point") {
                st.Args(2, 2, "point X Y");
                o.physics.points.push_back({F32(st.Arg(0), line), F32(st.Arg(1), line)});
            } else if (kw == "event_types") {
                std::int64_t n = Integer(st.One(), line, 0, 255);
                for (std::size_t t = static_cast<std::size_t>(n); t < o.events.size(); ++t)
                    if (!o.events[t].empty()) Fail(line, "event_types " + std::to_string(n) + " would drop events of type " + std::to_string(t));
                o.events.resize(static_cast<std::size_t>(n));
                typesSet = true;
            } else if (kw == "event") {
                st.Args(3, SIZE_MAX, "event TYPE SUBTYPE CODE...");
                std::uint32_t type = EventTypeOf(st.Arg(0), line);
                std::uint32_t sub = type == kEvCollision ? static_cast<std::uint32_t>(ObjectRef(st.Arg(1), line))
                                                         : Word(st.Arg(1), line);
                Event ev;
                ev.subtype = sub;
                for (std::size_t i = 2; i < st.Count(); ++i) ev.actions.push_back({Code(st.Arg(i), line), {}});
                if (type >= o.events.size()) {
                    if (typesSet) Fail(line, "event type " + std::to_string(type) + " is beyond event_types");
                    o.events.resize(type + 1);
                }
                o.events[type].push_back(std::move(ev));
            } else Unknown(st, "in an object");
        });
        game_.objects.emplace_back(std::move(o));
    }

    void ClaimId(std::map<std::int32_t, int>& ids, std::int32_t id, int line, const char* what)
    {
        auto [it, fresh] = ids.emplace(id, line);
        if (!fresh)
            Fail(line, std::string(what) + " id " + std::to_string(id) + " is already used at line " +
                           std::to_string(it->second));
    }

    // The attributes of a placed instance; `autoId` tells whether its id is
    // to be given at the end (no id= attribute).
    void InstanceAttributes(Statement& st, RoomInstance& i, bool& autoId)
    {
        int line = st.LineNo();
        OptI32(st, "x", i.x);
        OptI32(st, "y", i.y);
        autoId = true;
        if (const Token* t = st.Attr("id")) {
            i.id = I32(*t, line);
            ClaimId(instanceIds_, i.id, line, "instance");
            autoId = false;
        }
        if (const Token* t = st.Attr("code")) i.creationCode = Code(*t, line);
        OptF32(st, "xscale", i.xscale);
        OptF32(st, "yscale", i.yscale);
        OptU32(st, "colour", i.colour);
        OptF32(st, "angle", i.angle);
    }

    // object NAME with attributes: the whole object on one line.  index=N
    // checks that the object lands at index N.
    void ObjectLine(Statement& st)
    {
        int line = st.LineNo();
        Object o;
        o.name = st.Arg(0).value;
        if (const Token* t = st.Attr("index")) {
            std::int64_t want = Integer(*t, line, 0, INT32_MAX);
            if (want != static_cast<std::int64_t>(game_.objects.size()))
                Fail(line, "object '" + *o.name + "' has index " + std::to_string(game_.objects.size()) +
                               ", not " + std::to_string(want));
        }
        OptI32(st, "sprite", o.sprite);
        OptBool(st, "visible", o.visible);
        OptBool(st, "solid", o.solid);
        OptI32(st, "depth", o.depth);
        OptBool(st, "persistent", o.persistent);
        if (const Token* t = st.Attr("parent")) o.parent = ObjectRef(*t, line);
        OptI32(st, "mask", o.mask);
        game_.objects.emplace_back(std::move(o));
    }

    Tile TileOf(Statement& st)
    {
        Tile t;
        OptI32(st, "x", t.x);
        OptI32(st, "y", t.y);
        OptI32(st, "image", t.image);
        OptI32(st, "left", t.sourceLeft);
        OptI32(st, "top", t.sourceTop);
        OptI32(st, "width", t.width);
        OptI32(st, "height", t.height);
        OptI32(st, "depth", t.depth);
        OptF32(st, "xscale", t.xscale);
        OptF32(st, "yscale", t.yscale);
        OptU32(st, "colour", t.colour);
        return t;
    }

    void Room_(Statement& opener)
    {
        Room r;
        r.name = opener.Arg(0).value;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int line = st.LineNo();
            auto index = [&](std::size_t size) {
                st.Args(1, 1, (kw + " INDEX").c_str());
                std::int64_t i = Integer(st.Arg(0), line, 0, 1000000);
                if (static_cast<std::size_t>(i) >= size)
                    Fail(line, kw + " " + std::to_string(i) + " is beyond the " + std::to_string(size) + " " + kw +
                                   "s of the room (set the count with " + kw + "s N)");
                return static_cast<std::size_t>(i);
            };
            if (kw == "caption") r.caption = TextOf(st.One());
            else if (kw == "size") {
                st.Args(2, 2, "size WIDTH HEIGHT");
                r.width = I32(st.Arg(0), line);
                r.height = I32(st.Arg(1), line);
            } else if (kw == "speed") r.speed = I32(st.One(), line);
            else if (kw == "persistent") r.persistent = Bool(st.One(), line);
            else if (kw == "colour") r.colour = Word(st.One(), line);
            else if (kw == "show_colour") r.showColour = Bool(st.One(), line);
            else if (kw == "creation_code") r.creationCode = Code(st.One(), line);
            else if (kw == "enable_views") r.enableViews = Bool(st.One(), line);
            else if (kw == "clear_before_views") r.clearBeforeViews = Bool(st.One(), line);
            else if (kw == "clear_window") r.clearWindow = Bool(st.One(), line);
            else if (kw == "extra_flags") r.extraFlags = Word(st.One(), line);
            else if (kw == "physics") {
                st.Args(0, 0, "physics");
                OptBool(st, "world", r.physicsWorld);
                OptF32(st, "gravity_x", r.gravityX);
                OptF32(st, "gravity_y", r.gravityY);
                OptF32(st, "pixels_to_metres", r.pixelsToMetres);
            } else if (kw == "backgrounds") r.backgrounds.resize(static_cast<std::size_t>(Integer(st.One(), line, 0, 1000)));
            else if (kw == "views") r.views.resize(static_cast<std::size_t>(Integer(st.One(), line, 0, 1000)));
            else if (kw == "background") {
                RoomBackground& b = r.backgrounds[index(r.backgrounds.size())];
                OptBool(st, "visible", b.visible);
                OptBool(st, "foreground", b.foreground);
                OptI32(st, "index", b.index);
                OptI32(st, "x", b.x);
                OptI32(st, "y", b.y);
                OptBool(st, "htiled", b.htiled);
                OptBool(st, "vtiled", b.vtiled);
                OptI32(st, "hspeed", b.hspeed);
                OptI32(st, "vspeed", b.vspeed);
                OptBool(st, "stretch", b.stretch);
            } else if (kw == "view") {
                RoomView& v = r.views[index(r.views.size())];
                OptBool(st, "visible", v.visible);
                OptI32(st, "x", v.x);
                OptI32(st, "y", v.y);
                OptI32(st, "width", v.width);
                OptI32(st, "height", v.height);
                OptI32(st, "port_x", v.portX);
                OptI32(st, "port_y", v.portY);
                OptI32(st, "port_width", v.portWidth);
                OptI32(st, "port_height", v.portHeight);
                OptI32(st, "hborder", v.hborder);
                OptI32(st, "vborder", v.vborder);
                OptI32(st, "hspeed", v.hspeed);
                OptI32(st, "vspeed", v.vspeed);
                if (const Token* t = st.Attr("object")) v.object = ObjectRef(*t, line);
            } else if (kw == "instance") {
                st.Args(1, 1, "instance OBJECT");
                RoomInstance i;
                i.object = ObjectRef(st.Arg(0), line);
                bool autoId = false;
                InstanceAttributes(st, i, autoId);
                if (autoId) autoInstances_.push_back({game_.rooms.size(), r.instances.size()});
                r.instances.push_back(i);
            } else if (kw == "tile") {
                st.Args(0, 0, "tile");
                Tile t = TileOf(st);
                if (const Token* id = st.Attr("id")) {
                    t.id = I32(*id, line);
                    ClaimId(tileIds_, t.id, line, "tile");
                } else {
                    autoTiles_.push_back({game_.rooms.size(), r.tiles.size()});
                }
                r.tiles.push_back(t);
            } else if (kw == "layers") {
                st.Args(0, 0, "layers");
                if (!r.layers) r.layers.emplace();
            } else if (kw == "layer") {
                st.Args(1, 1, "layer NAME");
                if (!r.layers) r.layers.emplace();
                r.layers->push_back(Layer_(st));
            } else Unknown(st, "in a room");
        });
        game_.rooms.emplace_back(std::move(r));
    }

    Layer Layer_(Statement& opener)
    {
        Layer l;
        int line = opener.LineNo();
        l.name = TextOf(opener.Arg(0));
        OptI32(opener, "id", l.id);
        if (const Token* t = opener.Attr("type")) {
            static const std::map<std::string, std::int32_t> types = {
                {"background", kLayerBackground}, {"instances", kLayerInstances},
                {"assets", kLayerAssets},         {"tilemap", kLayerTilemap}};
            auto it = types.find(t->value);
            l.type = it != types.end() && !t->quoted ? it->second : I32(*t, line);
        } else {
            Fail(line, "a layer needs type=background|instances|assets|tilemap (or a number)");
        }
        OptI32(opener, "depth", l.depth);
        OptF32(opener, "x", l.x);
        OptF32(opener, "y", l.y);
        OptF32(opener, "hspeed", l.hspeed);
        OptF32(opener, "vspeed", l.vspeed);
        OptBool(opener, "visible", l.visible);
        opener.Done();
        auto wrongType = [&](const Statement& st, const char* type) {
            Fail(st.LineNo(), "'" + st.Keyword() + "' belongs in a layer of type " + type);
        };
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int sl = st.LineNo();
            if (kw == "background") {
                if (l.type != kLayerBackground) wrongType(st, "background");
                st.Args(0, 0, "background");
                LayerBackground& b = l.background;
                OptBool(st, "visible", b.visible);
                OptBool(st, "foreground", b.foreground);
                OptI32(st, "sprite", b.sprite);
                OptBool(st, "htiled", b.htiled);
                OptBool(st, "vtiled", b.vtiled);
                OptBool(st, "stretch", b.stretch);
                OptU32(st, "colour", b.colour);
                OptF32(st, "image_index", b.imageIndex);
                OptF32(st, "image_speed", b.imageSpeed);
                OptI32(st, "speed_type", b.speedType);
            } else if (kw == "instances") {
                if (l.type != kLayerInstances) wrongType(st, "instances");
                for (std::size_t i = 0; i < st.Count(); ++i) l.instances.push_back(I32(st.Arg(i), sl));
            } else if (kw == "tile") {
                if (l.type != kLayerAssets) wrongType(st, "assets");
                st.Args(0, 0, "tile");
                Tile t = TileOf(st);
                OptI32(st, "id", t.id);
                l.tiles.push_back(t);
            } else if (kw == "sprite") {
                if (l.type != kLayerAssets) wrongType(st, "assets");
                st.Args(0, 0, "sprite");
                LayerSprite s;
                if (const Token* t = st.Attr("name")) s.name = TextOf(*t);
                OptI32(st, "sprite", s.sprite);
                OptI32(st, "x", s.x);
                OptI32(st, "y", s.y);
                OptF32(st, "xscale", s.xscale);
                OptF32(st, "yscale", s.yscale);
                OptU32(st, "colour", s.colour);
                OptF32(st, "image_speed", s.imageSpeed);
                OptI32(st, "speed_type", s.speedType);
                OptF32(st, "image_index", s.imageIndex);
                OptF32(st, "angle", s.angle);
                l.sprites.push_back(s);
            } else if (kw == "tilemap") {
                if (l.type != kLayerTilemap) wrongType(st, "tilemap");
                st.Args(0, 0, "tilemap");
                OptI32(st, "tileset", l.tileset);
                OptI32(st, "width", l.cellsWide);
                OptI32(st, "height", l.cellsHigh);
            } else if (kw == "cells") {
                if (l.type != kLayerTilemap) wrongType(st, "tilemap");
                for (std::size_t i = 0; i < st.Count(); ++i) l.cells.push_back(Word(st.Arg(i), sl));
            } else Unknown(st, "in a layer");
        });
        if (l.type == kLayerTilemap) {
            std::int64_t cells = static_cast<std::int64_t>(std::max(l.cellsWide, 0)) * std::max(l.cellsHigh, 0);
            if (cells > kMaxTilemapCells)
                Fail(line, "the tilemap's " + std::to_string(l.cellsWide) + " x " + std::to_string(l.cellsHigh) +
                               " cells are more than the " + std::to_string(kMaxTilemapCells) + " a tilemap may have");
            if (static_cast<std::int64_t>(l.cells.size()) > cells)
                Fail(line, "the tilemap has " + std::to_string(l.cells.size()) + " cells for " +
                               std::to_string(cells) + " places (width x height)");
        }
        return l;
    }

    void Shader_(Statement& opener)
    {
        Shader s;
        s.name = opener.Arg(0).value;
        Block(opener, [&](Statement& st) {
            const std::string& kw = st.Keyword();
            int line = st.LineNo();
            if (kw == "type") {
                st.Args(1, 1, "type N");
                s.type = Word(st.Arg(0), line);
            } else if (kw == "source") {
                st.Args(1, 2, "source N TEXT (or source N file=PATH)");
                std::size_t n = static_cast<std::size_t>(Integer(st.Arg(0), line, 1, 8));
                if (st.Count() == 2) {
                    if (st.Attr("file")) Fail(line, "give the source text or file=, not both");
                    s.sources[n - 1] = TextOf(st.Arg(1));
                } else if (const Token* f = st.Attr("file")) {
                    Bytes b = FileBytes(*f, line);
                    for (std::uint8_t c : b)
                        if (c == 0) Fail(line, "shader source file '" + f->value + "' holds a NUL byte");
                    s.sources[n - 1] = std::string(b.begin(), b.end());
                } else {
                    Fail(line, "source needs a text or file=PATH");
                }
            } else if (kw == "attribute") {
                st.Args(1, 1, "attribute TEXT");
                s.attributes.push_back(TextOf(st.Arg(0)));
            } else if (kw == "ext_version") {
                st.Args(1, 1, "ext_version N");
                s.extVersion = I32(st.Arg(0), line);
            } else if (kw == "block") {
                st.Args(1, 1, "block N");
                std::int64_t n = Integer(st.Arg(0), line, 1, 6);
                Bytes data = *DataOf(st, true);
                if (n <= 4) s.blocks[static_cast<std::size_t>(n - 1)] = std::move(data);
                else if (n == 5) s.block5 = std::move(data);
                else s.block6 = std::move(data);
            } else Unknown(st, "in a shader");
        });
        game_.shaders.emplace_back(std::move(s));
    }

    // The record a statement amends; an error when the slot is empty or out
    // of the table.
    template <class T>
    T& Amended(std::vector<std::optional<T>>& table, std::int32_t index, const Where& w, const char* what)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= table.size() || !table[static_cast<std::size_t>(index)]) {
            current_ = w.file;
            Fail(w.line, std::string("no ") + what + " " + std::to_string(index) + " to add to");
        }
        return *table[static_cast<std::size_t>(index)];
    }

    // The statements that amend objects, rooms and timelines declared
    // anywhere in the description.
    void ApplyAmendments()
    {
        for (const PendingEvent& p : pendingEvents_) {
            Object& o = Amended(game_.objects, p.object, p.where, "object");
            if (p.type >= o.events.size()) o.events.resize(p.type + 1);
            for (const Event& e : o.events[p.type])
                if (e.subtype == p.subtype) {
                    current_ = p.where.file;
                    Fail(p.where.line, "object '" + o.name.value_or("") + "' already has that event");
                }
            o.events[p.type].push_back(Event(p.subtype, p.code));
        }
        for (const PendingRoomCode& p : pendingRoomCode_) {
            Room& r = Amended(game_.rooms, p.room, p.where, "room");
            if (r.creationCode >= 0) {
                current_ = p.where.file;
                Fail(p.where.line, "room '" + r.name.value_or("") + "' already has creation code");
            }
            r.creationCode = p.code;
        }
        for (const PendingMoment& p : pendingMoments_) {
            Timeline& t = Amended(game_.timelines, p.timeline, p.where, "timeline");
            // Moments stay in ascending order of time.
            auto at = std::find_if(t.moments.begin(), t.moments.end(), [&](const Moment& m) { return m.time > p.time; });
            t.moments.insert(at, Moment(p.time, p.code));
        }
        for (const PendingInstance& p : pendingInstances_) {
            Room& r = Amended(game_.rooms, p.room, p.where, "room");
            if (p.autoId) autoInstances_.push_back({static_cast<std::size_t>(p.room), r.instances.size()});
            r.instances.push_back(p.instance);
        }
    }

    void Finish()
    {
        ApplyAmendments();
        // Ids not given take the next free ones, in file order, after the
        // explicit ones are known.
        std::int64_t next = 100000;
        for (auto [room, index] : autoInstances_) {
            do ++next;
            while (instanceIds_.count(static_cast<std::int32_t>(next)));
            game_.rooms[room]->instances[index].id = static_cast<std::int32_t>(next);
            instanceIds_.emplace(static_cast<std::int32_t>(next), 0);
        }
        next = 10000000;
        for (auto [room, index] : autoTiles_) {
            do ++next;
            while (tileIds_.count(static_cast<std::int32_t>(next)));
            game_.rooms[room]->tiles[index].id = static_cast<std::int32_t>(next);
            tileIds_.emplace(static_cast<std::int32_t>(next), 0);
        }
        if (!lastInstanceIdSet_ && !instanceIds_.empty() &&
            instanceIds_.rbegin()->first > static_cast<std::int64_t>(game_.header.lastInstanceId))
            game_.header.lastInstanceId = static_cast<std::uint32_t>(instanceIds_.rbegin()->first);
        if (!lastTileIdSet_ && !tileIds_.empty() &&
            tileIds_.rbegin()->first > static_cast<std::int64_t>(game_.header.lastTileId))
            game_.header.lastTileId = static_cast<std::uint32_t>(tileIds_.rbegin()->first);
        // Without an explicit chunk order, the sound chunks go where they
        // belong when the game has sounds.
        if (!chunksAt_.file) game_.EnsureAudioChunks();
        if (!chunksAt_.file) game_.EnsurePathChunk();
        if (!chunksAt_.file) game_.EnsureSpriteChunk();
        if (!chunksAt_.file) game_.EnsureBackgroundChunk();
        if (!chunksAt_.file) game_.EnsureFontChunk();
        // The header must come before CODE, STRG and VARI.
        bool header = false;
        for (const ChunkSpec& c : game_.chunks) {
            if (c.tag == "GEN8" || c.tag == "GEN7" || c.tag == "GENL") header = true;
            if (!header && (c.tag == "CODE" || c.tag == "STRG" || c.tag == "VARI")) {
                current_ = chunksAt_.file ? chunksAt_.file : &files_.front();
                Fail(chunksAt_.line, "chunk " + c.tag + " comes before the header (GEN8)");
            }
        }
    }

    // Every file read; a deque, so that the lines' pointers stay valid.
    std::deque<SourceFile> files_;
    const SourceFile* current_ = nullptr;  // the file of the line being read
    std::vector<Line> lines_;
    std::map<const Line*, std::string> generatedNames_;
    std::vector<PendingEvent> pendingEvents_;
    std::vector<PendingRoomCode> pendingRoomCode_;
    std::vector<PendingMoment> pendingMoments_;
    std::vector<PendingInstance> pendingInstances_;
    std::set<std::string> linkVariableSet_, linkFunctionSet_;
    std::size_t pos_ = 0;
    Game game_;
    std::map<std::string, std::int32_t> codes_, objects_, rooms_, scripts_, timelines_, shaders_;
    // Explicit ids -> line; records whose id is assigned at the end.
    std::map<std::int32_t, int> instanceIds_, tileIds_;
    std::vector<std::pair<std::size_t, std::size_t>> autoInstances_, autoTiles_;
    bool lastInstanceIdSet_ = false, lastTileIdSet_ = false;
    Where chunksAt_{nullptr, 1};
};

Statement::Statement(Parser& p, const Line& line) : parser_(p), line_(line.number)
{
    parser_.SetCurrent(line);
    const Token& first = line.tokens[0];
    if (first.attr || first.quoted) parser_.Fail(line_, "a line must start with a keyword");
    keyword_ = first.value;
    for (std::size_t i = 1; i < line.tokens.size(); ++i) {
        const Token& t = line.tokens[i];
        if (!t.attr) {
            if (!attrs_.empty()) parser_.Fail(line_, "value '" + t.value + "' comes after an attribute");
            args_.push_back(t);
        } else if (!attrs_.emplace(t.key, t).second) {
            parser_.Fail(line_, "attribute '" + t.key + "' is given twice");
        }
    }
}

void Statement::Args(std::size_t min, std::size_t max, const char* what)
{
    if (args_.size() < min || args_.size() > max) {
        std::string expected = min == max ? std::to_string(min)
                               : max == SIZE_MAX ? "at least " + std::to_string(min)
                                                 : std::to_string(min) + " to " + std::to_string(max);
        parser_.Fail(line_, "'" + keyword_ + "' takes " + expected + " value(s), not " + std::to_string(args_.size()) +
                                " (" + what + ")");
    }
}

const Token& Statement::One()
{
    Args(1, 1, keyword_.c_str());
    return args_[0];
}

const Token* Statement::Attr(const std::string& key)
{
    auto it = attrs_.find(key);
    if (it == attrs_.end()) return nullptr;
    used_.insert(key);
    return &it->second;
}

void Statement::Done()
{
    for (const auto& [key, token] : attrs_)
        if (!used_.count(key)) parser_.Fail(line_, "unknown attribute '" + key + "' for '" + keyword_ + "'");
}


}  // namespace

Game ParseDescription(const std::string& text, const std::string& baseDir, const std::string& fileName,
                      const std::vector<std::string>& includeDirs)
{
    return Parser(fileName, baseDir, includeDirs).Run(text);
}

Game ParseDescriptionFile(const std::string& path, const std::vector<std::string>& includeDirs)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the description '" + path + "'");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return ParseDescription(text, dir, path, includeDirs);
}

std::string CodeNamesList(const Game& game)
{
    std::string out;
    for (const CodeEntry& e : game.code) {
        out += e.name.value_or("");
        out += '\n';
    }
    return out;
}

namespace {

std::string GeneratedBanner(const std::string& source)
{
    std::string out = "// Generated by mkgame";
    if (!source.empty()) out += " from " + source;
    return out + "; do not edit.\n";
}

// The X-macro `name(X)` over the entries for which `pick` holds.
template <class Pick>
std::string XMacro(const Game& game, const std::string& name, Pick pick)
{
    std::string out = "#define " + name + "(X)";
    for (std::size_t i = 0; i < game.code.size(); ++i)
        if (pick(i)) out += " \\\n    X(" + std::to_string(i) + ", " + *game.code[i].name + ")";
    return out + "\n";
}

const std::set<std::string>& CppKeywords()
{
    static const std::set<std::string> words = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return words;
}

std::string CppName(const std::string& name) { return CppKeywords().count(name) ? name + "_" : name; }

void RecordBlock(std::string& out, const char* space, const char* table, const std::vector<std::string>& names)
{
    out += "namespace " + std::string(space) + " {\n";
    for (const std::string& n : names) {
        if (!IsIdentifier(n)) throw std::runtime_error("'" + n + "' is not a name the compiled code can use");
        out += "inline LinkNameRecord " + CppName(n) + "{\"" + n + "\", -2};\n";
    }
    out += "}  // namespace " + std::string(space) + "\n\n";
    out += "inline LinkNameRecord* const " + std::string(table) + "[] = {";
    for (const std::string& n : names) out += "\n    &" + std::string(space) + "::" + CppName(n) + ",";
    out += "\n    nullptr};\n";
    out += "constexpr int " + std::string(table) + "Count = " + std::to_string(names.size()) + ";\n\n";
}

// Checks the macro and every entry name; which entries scripts run.
std::vector<bool> CheckedScriptEntries(const Game& game, const std::string& macro)
{
    if (!IsIdentifier(macro)) throw std::runtime_error("'" + macro + "' is not a macro name");
    for (std::size_t i = 0; i < game.code.size(); ++i) {
        const Text& name = game.code[i].name;
        if (!name) throw std::runtime_error("code entry " + std::to_string(i) + " has no name");
        if (!IsIdentifier(*name))
            throw std::runtime_error("code entry " + std::to_string(i) + " name '" + *name +
                                     "' is not a C++ identifier");
    }
    std::vector<bool> script(game.code.size(), false);
    for (const std::optional<Script>& s : game.scripts)
        if (s && s->code >= 0 && static_cast<std::size_t>(s->code) < script.size())
            script[static_cast<std::size_t>(s->code)] = true;
    return script;
}

}  // namespace

std::string ScriptNamesHeader(const Game& game, const std::string& macro, const std::string& source)
{
    std::vector<bool> script = CheckedScriptEntries(game, macro);
    std::string out = GeneratedBanner(source);
    out += "// The code entries that scripts run.\n#pragma once\n\n";
    out += XMacro(game, macro + "_SCRIPTS", [&](std::size_t i) { return script[i]; });
    return out;
}

std::string CodeNamesHeader(const Game& game, const std::string& macro, const std::string& source)
{
    std::vector<bool> script = CheckedScriptEntries(game, macro);
    std::string out = GeneratedBanner(source);
    out += "// Code entry i of the game data is compiled function i.\n#pragma once\n\n";
    out += "#define " + macro + "_COUNT " + std::to_string(game.code.size()) + "\n\n";
    out += XMacro(game, macro, [](std::size_t) { return true; }) + "\n";
    out += "// The entries that scripts run, and every other entry.\n";
    out += XMacro(game, macro + "_SCRIPTS", [&](std::size_t i) { return script[i]; });
    out += XMacro(game, macro + "_EVENTS", [&](std::size_t i) { return !script[i]; });
    return out;
}

namespace {

// One namespace of `constexpr int` indices by name over a resource table; an
// unset slot has no name.  Two entries of one table with one name, or a name
// that is not a C++ identifier, stop the build: the code could not tell them
// apart.
template <class T>
void IndexBlock(std::string& out, const char* space, const char* kind, const std::vector<std::optional<T>>& table)
{
    std::set<std::string> seen;
    out += "namespace " + std::string(space) + " {\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i] || !table[i]->name) continue;
        const std::string& n = *table[i]->name;
        if (!IsIdentifier(n))
            throw std::runtime_error(std::string(kind) + " '" + n + "' is not a name the compiled code can use");
        if (!seen.insert(n).second) throw std::runtime_error(std::string(kind) + " '" + n + "' is named twice");
        out += "constexpr int " + CppName(n) + " = " + std::to_string(i) + ";\n";
    }
    out += "}  // namespace " + std::string(space) + "\n\n";
}

}  // namespace

std::string IndicesHeader(const Game& game, const std::string& source)
{
    std::string out = GeneratedBanner(source);
    out += "// The indices of the game's resources by name, as the game data holds\n"
           "// them: code that names a resource through these follows it when it moves.\n"
           "#pragma once\n\n";
    IndexBlock(out, "GameObj", "object", game.objects);
    IndexBlock(out, "GameSpr", "sprite", game.sprites);
    IndexBlock(out, "GameSnd", "sound", game.sounds);
    IndexBlock(out, "GameRoom", "room", game.rooms);
    IndexBlock(out, "GameBack", "background", game.backgrounds);
    IndexBlock(out, "GameFont", "font", game.fonts);
    IndexBlock(out, "GameShader", "shader", game.shaders);
    IndexBlock(out, "GameTimeline", "timeline", game.timelines);
    IndexBlock(out, "GamePaths", "path", game.paths);
    return out;
}

std::string LinkRecordsHeader(const Game& game, const std::string& source)
{
    std::string out = GeneratedBanner(source);
    out += "// The names the compiled code uses; the runner writes each record's id\n"
           "// when it links the game.\n#pragma once\n\n#include \"Files/Code/Code_Main.h\"\n\n";
    RecordBlock(out, "GameVar", "GameVariableNames", game.linkVariables);
    RecordBlock(out, "GameFn", "GameFunctionNames", game.linkFunctions);
    return out;
}

}  // namespace gdw
