/*
 * Compiles an input script into a stream of input frames and converts frames to and from their
 * 3034-byte little-endian form. Compile makes a Compiler, whose Run splits every line into words,
 * pairs each repeat with its end, then walks the lines with Block and Command. Commands change one
 * running Frame (held keys, buttons, pointer, typed text), and Emit hands that state to the
 * FrameSink once per frame, clearing the one-frame pressed, released and wheel flags after each.
 * Encode lays a Frame out at the offsets of the anonymous enum, and Decode reads the same offsets
 * back. The first error stops compilation and returns in the Result with the count of frames
 * already written.
 */
#include "tools/playback/InputScript.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

namespace InputScript {

namespace {

// Field offsets of one frame (Files/IO/IO_Input.h).
enum : size_t {
    // Each gap to the next offset is the size of the field: kString 2 to kLastKey 2052 holds 1024
    // 16-bit characters plus two bytes, kKeyDown 2060 to kKeyReleased 2316 is 256 one-byte key
    // flags, and each mouse array spans 30 bytes, of which Encode fills the first 3.
    kLastChar = 0,
    kString = 2,
    kLastKey = 2052,
    kCurrentKey = 2056,
    kKeyDown = 2060,
    kKeyReleased = 2316,
    kKeyPressed = 2572,
    kLastButton = 2828,
    kButton = 2868,
    kMouseDown = 2908,
    kMouseReleased = 2938,
    kMousePressed = 2968,
    kWheelUp = 2998,
    kWheelDown = 3008,
    kReserved = 3018,
    kMouseX = 3026,
    kMouseY = 3030,
};
// The last field, a 4-byte int at 3030, must end exactly at 3034, so a moved offset fails the
// build rather than the written file.
static_assert(kMouseY + 4 == kFrameSize);

// The low byte goes first whatever the host's byte order, since only shifts are used; GetI32 casts
// back to int32_t so negative pointer coordinates survive the round trip.
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void PutI32(uint8_t* at, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(u >> (8 * i));
}
uint16_t GetU16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
int32_t GetI32(const uint8_t* at)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(at[i]) << (8 * i);
    return int32_t(u);
}

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 away from std::tolower, which is undefined
    // for negative values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Built once on first use; names are lower case because KeyCode lowers a word before the lookup.
// F1 to F12 become 112 to 123 and numpad0 to numpad9 become 96 to 105: for example "f5" is 111 + 5
// = 116.
const std::map<std::string, int>& NamedKeys()
{
    static const std::map<std::string, int> keys = [] {
        std::map<std::string, int> k = {
            {"enter", 13},     {"return", 13},     {"shift", 16},    {"control", 17},   {"alt", 18},
            {"escape", 27},    {"space", 32},      {"backspace", 8}, {"tab", 9},        {"pause", 19},
            {"printscreen", 44}, {"left", 37},     {"right", 39},    {"up", 38},        {"down", 40},
            {"home", 36},      {"end", 35},        {"delete", 46},   {"insert", 45},    {"pageup", 33},
            {"pagedown", 34},  {"divide", 111},    {"multiply", 106}, {"subtract", 109}, {"add", 107},
            {"decimal", 110},  {"lshift", 160},    {"lcontrol", 162}, {"lalt", 164},    {"rshift", 161},
            {"rcontrol", 163}, {"ralt", 165},
        };
        // Names built by appending (a literal + std::to_string, inlined, is
        // a false overlapping-copy warning in GCC 12's Release build).
        for (int i = 1; i <= 12; ++i) k[std::string("f").append(std::to_string(i))] = 111 + i;
        for (int i = 0; i <= 9; ++i) k[std::string("numpad").append(std::to_string(i))] = 96 + i;
        return k;
    }();
    return keys;
}

// The key a typed character is made with, or -1.
int CharacterKey(uint32_t c)
{
    // A lower-case letter shares the key of its capital: 'q' (113) gives 81, the code of 'Q'.
    // Digits and space are their own code; any other character has no key and is typed without
    // one.
    if (c >= 'a' && c <= 'z') return int(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return int(c);
    return -1;
}

// One line split into words; a word in double quotes keeps its spaces
// (\" and \\ stand for a quote and a backslash in it).
struct Line {
    int number = 0;
    std::string command;  // the first word, lower-cased
    std::vector<std::string> words;
    // quoted[i] tells whether words[i] came from double quotes; "type" accepts its text only when
    // it did.
    std::vector<bool> quoted;
};

bool SplitLine(const std::string& text, Line* line, std::string* error)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) d = text[i++];
                word += d;
            }
            if (!closed) {
                *error = "the text has no closing quote";
                return false;
            }
            line->words.push_back(word);
            line->quoted.push_back(true);
            continue;
        }
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#') word += text[i++];
        line->words.push_back(word);
        line->quoted.push_back(false);
    }
    return true;
}

// A whole number from 0 to `max`.
bool ParseCount(const std::string& word, int64_t max, int64_t* out)
{
    // At most twelve digits keeps v below 10^12, so the loop cannot overflow int64 before the max
    // check; a sign, a space or an empty word is rejected.
    if (word.empty() || word.size() > 12) return false;
    int64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

bool ParseInt(const std::string& word, int32_t* out)
{
    // Seven characters bound the value to 9,999,999 or -999,999, well inside int32; a lone "-"
    // fails just below.
    if (word.empty() || word.size() > 7) return false;
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return false;
    int32_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        v = v * 10 + (word[i] - '0');
    }
    *out = word[0] == '-' ? -v : v;
    return true;
}

// The UTF-8 text as code points; false for a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out)
{
    // The lead byte sets how many continuation bytes follow (0 to 3) and gives the top bits. Each
    // continuation byte must match 10xxxxxx and adds six bits: C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        int extra;
        uint32_t c;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte is at i + extra, so it must lie inside the text; a sequence
        // cut off at the end is malformed.
        if (i + size_t(extra) >= text.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t n = uint8_t(text[i + size_t(k)]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        out->push_back(c);
        i += size_t(extra) + 1;
    }
    return true;
}

// Compile makes one per call: a second Run on the same object would append to m_lines and keep the
// counters and frame state.
class Compiler {
public:
    Compiler(const std::string& name, FrameSink& sink) : m_name(name), m_sink(sink) {}

    Result Run(const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        // number counts every raw line, including blank and comment-only ones, so messages name
        // the line as it stands in the file; only lines with words are kept.
        while (std::getline(in, raw)) {
            ++number;
            Line line;
            line.number = number;
            std::string error;
            if (!SplitLine(raw, &line, &error)) return Fail(number, error);
            if (line.words.empty()) continue;
            line.command = Lower(line.words[0]);
            m_lines.push_back(line);
        }
        // Blocks: every "repeat" finds its "end" before anything runs.
        std::vector<size_t> open;
        // m_match[i] is the index in m_lines of the end that closes the repeat at i. A stack of
        // open repeats pairs them, and a seventeenth open repeat fails because the stack may hold
        // only kMaxRepeatDepth (16).
        m_match.assign(m_lines.size(), 0);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const std::string& word = m_lines[i].command;
            if (word == "repeat") {
                if (open.size() >= size_t(kMaxRepeatDepth))
                    return Fail(m_lines[i].number, "repeat blocks nest more than " +
                                                       std::to_string(kMaxRepeatDepth) + " deep");
                open.push_back(i);
            } else if (word == "end") {
                if (open.empty()) return Fail(m_lines[i].number, "end without repeat");
                m_match[open.back()] = i;
                open.pop_back();
            }
        }
        // The innermost unclosed repeat is reported. All structure errors come out before any
        // frame reaches the sink.
        if (!open.empty()) return Fail(m_lines[open.back()].number, "repeat without end");
        // On failure Error has already filled m_result, including the frames written so far.
        if (!Block(0, m_lines.size())) return m_result;
        m_result.ok = true;
        m_result.frames = m_emitted;
        return m_result;
    }

private:
    // Prefixes the script name and line, as in "demo.txt:7: end without repeat", and records the
    // frames the sink has already taken.
    Result Fail(int line, const std::string& message)
    {
        m_result.ok = false;
        m_result.frames = m_emitted;
        m_result.error = m_name + ":" + std::to_string(line) + ": " + message;
        return m_result;
    }
    bool Error(const Line& line, const std::string& message)
    {
        Fail(line.number, message);
        return false;
    }

    // Runs lines [from, to). A repeat runs its body [i+1, end) count times through a recursive
    // call, then sets i to its end line so that ++i steps past it; a count of 0 skips the body.
    // Run's nesting check bounds the recursion at 16 levels.
    bool Block(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            // Repeats of lines that emit nothing must end too.
            if (++m_steps > kMaxSteps) return Error(m_lines[i], "the script runs too many commands");
            const Line& line = m_lines[i];
            const std::string& word = line.command;
            if (word == "repeat") {
                int64_t count = 0;
                if (line.words.size() != 2 || !ParseCount(line.words[1], kMaxFrames, &count))
                    return Error(line, "repeat needs a count from 0 to " + std::to_string(kMaxFrames));
                const size_t end = m_match[i];
                for (int64_t k = 0; k < count; ++k)
                    if (!Block(i + 1, end)) return false;
                i = end;
                continue;
            }
            if (!Command(line, word)) return false;
        }
        return true;
    }

    // Every named key is converted before any key changes, so an unknown key fails with the state
    // untouched; an empty range means the command named no key.
    bool Keys(const Line& line, size_t from, size_t to, std::vector<int>* keys)
    {
        if (from >= to) return Error(line, line.words[0] + " needs a key");
        for (size_t k = from; k < to; ++k) {
            const int code = KeyCode(line.words[k]);
            if (code < 0) return Error(line, "unknown key '" + line.words[k] + "'");
            keys->push_back(code);
        }
        return true;
    }

    bool KeyDown(const Line& line, int key)
    {
        // Holding a key that is already down is an error rather than a second press.
        if (m_state.down[key]) return Error(line, "key " + std::to_string(key) + " is already down");
        m_state.down[key] = 1;
        m_state.pressed[key] = 1;
        // Both fields take the newest key; a release can reset only currentKey.
        m_state.currentKey = key;
        m_state.lastKey = key;
        return true;
    }

    bool KeyUp(const Line& line, int key)
    {
        if (!m_state.down[key]) return Error(line, "key " + std::to_string(key) + " is not down");
        m_state.down[key] = 0;
        m_state.released[key] = 1;
        // currentKey drops to 0 only when the released key is the one it names. Releasing an older
        // held key leaves it alone, and releasing the newest key while an older one is still held
        // gives 0.
        if (m_state.currentKey == key) m_state.currentKey = 0;
        return true;
    }

    int Button(const std::string& word)
    {
        const std::string w = Lower(word);
        // These are the indexes into the three mouse arrays; any other word gives -1.
        if (w == "left") return 0;
        if (w == "right") return 1;
        if (w == "middle") return 2;
        return -1;
    }

    // Writes count frames of the current state. The limit is checked before each Put, so frame
    // number kMaxFrames is the first to fail. A count of 0 writes nothing and keeps the one-frame
    // flags for the next frame.
    bool Emit(const Line& line, int64_t count)
    {
        for (int64_t k = 0; k < count; ++k) {
            if (m_emitted >= kMaxFrames)
                return Error(line, "the script makes more than " + std::to_string(kMaxFrames) + " frames");
            // A refusing sink stops the compile with the sink's own message, and m_emitted counts
            // only frames that were accepted.
            if (!m_sink.Put(m_state)) return Error(line, m_sink.Error());
            ++m_emitted;
            // The one-frame flags belong to the frame just written.
            std::memset(m_state.pressed, 0, sizeof m_state.pressed);
            std::memset(m_state.released, 0, sizeof m_state.released);
            std::memset(m_state.mousePressed, 0, sizeof m_state.mousePressed);
            std::memset(m_state.mouseReleased, 0, sizeof m_state.mouseReleased);
            // Held keys and buttons repeat on every frame, but the flags do not: after "down a",
            // "wait 3" shows A pressed on the first frame only.
            m_state.wheelUp = m_state.wheelDown = 0;
        }
        return true;
    }

    bool Command(const Line& line, const std::string& word)
    {
        const auto& w = line.words;
        // down, up, mouse, press, release, wheel and clear only change the state, which the next
        // emitted frame carries; wait, at, tap and type write frames themselves.
        if (word == "wait") {
            int64_t n = 0;
            if (w.size() != 2 || !ParseCount(w[1], kMaxFrames, &n))
                return Error(line, "wait needs a frame count from 0 to " + std::to_string(kMaxFrames));
            return Emit(line, n);
        }
        if (word == "at") {
            int64_t n = 0;
            if (w.size() != 2 || !ParseCount(w[1], kMaxFrames, &n))
                return Error(line, "at needs a frame number from 0 to " + std::to_string(kMaxFrames));
            // Example: after 10 frames, "at 25" emits 15 and "at 10" emits none; "at 5" fails
            // because frames already written stay written.
            if (n < m_emitted)
                return Error(line, "frame " + std::to_string(n) + " is already behind (" + std::to_string(m_emitted) +
                                       " frames were made)");
            return Emit(line, n - m_emitted);
        }
        if (word == "down" || word == "up") {
            std::vector<int> keys;
            if (!Keys(line, 1, w.size(), &keys)) return false;
            for (int key : keys)
                if (!(word == "down" ? KeyDown(line, key) : KeyUp(line, key))) return false;
            return true;
        }
        if (word == "tap") {
            size_t last = w.size();
            int64_t frames = 1;
            // "for N" is taken only when a word comes before it. N must be at least 1, so each tap
            // writes a frame with its keys down: "tap a b for 3" holds A and B for three frames,
            // pressed on the first.
            if (w.size() >= 3 && Lower(w[w.size() - 2]) == "for") {
                if (!ParseCount(w.back(), kMaxFrames, &frames) || frames < 1)
                    return Error(line, "tap ... for needs a frame count from 1 to " + std::to_string(kMaxFrames));
                last = w.size() - 2;
            }
            std::vector<int> keys;
            if (!Keys(line, 1, last, &keys)) return false;
            for (int key : keys)
                if (!KeyDown(line, key)) return false;
            if (!Emit(line, frames)) return false;
            // The releases come after the frames, so their flags show on the frame that the next
            // emitting command writes.
            for (int key : keys)
                if (!KeyUp(line, key)) return false;
            return true;
        }
        if (word == "type") {
            if (w.size() != 2 || !line.quoted[1]) return Error(line, "type needs one text in double quotes");
            std::vector<uint32_t> chars;
            if (!DecodeUtf8(w[1], &chars)) return Error(line, "the text is not UTF-8");
            for (uint32_t c : chars) {
                // lastChar and the string hold 16-bit units, so code points above U+FFFF are
                // refused rather than cut down.
                if (c > 0xFFFF) return Error(line, "a character beyond U+FFFF cannot be typed");
                const int key = CharacterKey(c);
                // A character whose key is already held fails here, for example type "a" after
                // "down a".
                if (key >= 0 && !KeyDown(line, key)) return false;
                m_state.lastChar = uint16_t(c);
                // A full string keeps what it holds.
                if (m_state.text.size() < size_t(kKeyboardStringMax)) m_state.text.push_back(uint16_t(c));
                if (!Emit(line, 1)) return false;
                if (key >= 0 && !KeyUp(line, key)) return false;
            }
            return true;
        }
        if (word == "clear") {
            // Only the string is emptied; lastChar keeps the last typed character.
            if (w.size() != 2 || Lower(w[1]) != "text") return Error(line, "clear takes the word text");
            m_state.text.clear();
            return true;
        }
        if (word == "mouse") {
            int32_t x = 0, y = 0;
            // Negative coordinates are accepted; ParseInt limits each to between -999,999 and
            // 9,999,999.
            if (w.size() != 3 || !ParseInt(w[1], &x) || !ParseInt(w[2], &y))
                return Error(line, "mouse needs two whole numbers, x and y");
            m_state.mouseX = x;
            m_state.mouseY = y;
            return true;
        }
        if (word == "press" || word == "release") {
            const int b = w.size() == 2 ? Button(w[1]) : -1;
            if (b < 0) return Error(line, word + " needs left, right or middle");
            const bool down = word == "press";
            // Pressing a held button or releasing a free one is an error. Otherwise the button
            // changes and its one-frame flag is set for the next frame.
            if (bool(m_state.mouseDown[b]) == down)
                return Error(line, "the " + Lower(w[1]) + " button is already " + (down ? "down" : "up"));
            m_state.mouseDown[b] = down ? 1 : 0;
            (down ? m_state.mousePressed : m_state.mouseReleased)[b] = 1;
            return true;
        }
        if (word == "wheel") {
            const std::string d = w.size() == 2 ? Lower(w[1]) : "";
            if (d != "up" && d != "down") return Error(line, "wheel needs up or down");
            (d == "up" ? m_state.wheelUp : m_state.wheelDown) = 1;
            return true;
        }
        if (word == "end") return Error(line, "end without repeat");
        return Error(line, "unknown command '" + line.words[0] + "'");
    }

    // Commands run, repeats counted: far beyond any script that plays a
    // game, small enough to end a mistaken one at once.
    static constexpr int64_t kMaxSteps = 1000 * 1000;

    std::string m_name;
    FrameSink& m_sink;
    std::vector<Line> m_lines;
    // Filled by Run before Block starts; only entries at repeat lines hold an end index.
    std::vector<size_t> m_match;
    // What the next Emit writes. Keys, buttons, pointer and text carry over from frame to frame,
    // and the one-frame flags last until that Emit.
    Frame m_state;
    // Frames the sink has accepted; "at" measures against this count, and it becomes
    // Result::frames.
    int64_t m_emitted = 0;
    // Counts across all nested Block calls of the run, so repeats inside repeats add up.
    int64_t m_steps = 0;
    Result m_result;
};

}  // namespace

std::vector<uint8_t> Encode(const Frame& f)
{
    // Starts from 3034 zero bytes, so unset fields, the unused string slots and the bytes of the
    // last-button, button and reserved offsets all stay 0.
    std::vector<uint8_t> b(kFrameSize, 0);
    PutU16(&b[kLastChar], f.lastChar);
    // A string longer than 1024 characters is cut to its first 1024 here.
    const size_t n = f.text.size() < size_t(kKeyboardStringMax) ? f.text.size() : size_t(kKeyboardStringMax);
    for (size_t i = 0; i < n; ++i) PutU16(&b[kString + 2 * i], f.text[i]);
    PutI32(&b[kLastKey], f.lastKey);
    PutI32(&b[kCurrentKey], f.currentKey);
    std::memcpy(&b[kKeyDown], f.down, 256);
    std::memcpy(&b[kKeyReleased], f.released, 256);
    std::memcpy(&b[kKeyPressed], f.pressed, 256);
    // Device 0's buttons; last button and button stay 0 (only game code sets
    // them).
    std::memcpy(&b[kMouseDown], f.mouseDown, 3);
    std::memcpy(&b[kMouseReleased], f.mouseReleased, 3);
    std::memcpy(&b[kMousePressed], f.mousePressed, 3);
    b[kWheelUp] = f.wheelUp;
    b[kWheelDown] = f.wheelDown;
    PutI32(&b[kMouseX], f.mouseX);
    PutI32(&b[kMouseY], f.mouseY);
    (void)kLastButton;
    (void)kButton;
    (void)kReserved;
    return b;
}

bool Decode(const uint8_t* b, size_t size, Frame* f)
{
    // Bytes beyond the first 3034 are ignored.
    if (size < size_t(kFrameSize)) return false;
    *f = Frame{};
    f->lastChar = GetU16(&b[kLastChar]);
    for (int i = 0; i < kKeyboardStringMax; ++i) {
        const uint16_t c = GetU16(&b[kString + 2 * size_t(i)]);
        // A zero unit ends the text, and at most 1024 units are read.
        if (!c) break;
        f->text.push_back(c);
    }
    f->lastKey = GetI32(&b[kLastKey]);
    f->currentKey = GetI32(&b[kCurrentKey]);
    std::memcpy(f->down, &b[kKeyDown], 256);
    std::memcpy(f->released, &b[kKeyReleased], 256);
    std::memcpy(f->pressed, &b[kKeyPressed], 256);
    std::memcpy(f->mouseDown, &b[kMouseDown], 3);
    std::memcpy(f->mouseReleased, &b[kMouseReleased], 3);
    std::memcpy(f->mousePressed, &b[kMousePressed], 3);
    f->wheelUp = b[kWheelUp];
    f->wheelDown = b[kWheelDown];
    f->mouseX = GetI32(&b[kMouseX]);
    f->mouseY = GetI32(&b[kMouseY]);
    return true;
}

int KeyCode(const std::string& name)
{
    const std::string n = Lower(name);
    // One character: a letter of either case gives the capital's code, a digit its own code, and
    // anything else -1.
    if (n.size() == 1) {
        const char c = n[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if (c >= '0' && c <= '9') return c;
        return -1;
    }
    if (n.rfind("key:", 0) == 0) {
        int64_t v = 0;
        // ParseCount refuses signs and blanks, so "key:", "key:-5" and "key:1" all give -1.
        if (!ParseCount(n.substr(4), 255, &v) || v < 2) return -1;
        return int(v);
    }
    // The name was lowered first, so "Enter" and "ENTER" find the same entry.
    const auto& keys = NamedKeys();
    auto it = keys.find(n);
    return it == keys.end() ? -1 : it->second;
}

bool FileSink::Put(const Frame& frame)
{
    const std::vector<uint8_t> bytes = Encode(frame);
    // A short write is reported with errno's text; Emit turns the false into an error on the
    // script line that wrote the frame.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_error = std::string("the frames could not be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

Result Compile(const std::string& text, const std::string& name, FrameSink& sink)
{
    Compiler compiler(name, sink);
    return compiler.Run(text);
}

}  // namespace InputScript
