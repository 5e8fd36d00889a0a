/*
 * Assembles a small text assembly language into VM bytecode words for tests, and can install the
 * results as the runner's scripts. Each source line goes through Tokenise, then the label handling
 * in VMAsm_Assemble, then Assembler::Emit, which appends 32-bit words. Branch and with-block
 * targets become fixups, which Resolve patches once every label is known. Text operands are
 * interned into two process-wide tables that are handed to the VM again after each new entry, so
 * their indices stay valid across programs until VMAsm_ClearStrings. VMAsm_InstallScripts switches
 * the runner from compiled-code mode to bytecode mode, with a source callback over the assembled
 * buffers, and VMAsm_ClearScripts switches it back.
 */
#include "support/VMAssembler.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Script/Script_Main.h"

namespace {

// The index of a text in these tables is the operand word of push.s and push.ds; it stays fixed
// until VMAsm_ClearStrings.
std::deque<std::string> g_strings, g_debugStrings;
std::vector<const char*> g_stringPtrs, g_debugStringPtrs;

// A text already present returns its old index, so interning "a", "b", "a" gives 0, 1, 0. A new
// text is appended, the pointer array is rebuilt, and the whole table is installed again, because
// the vector may have moved.
int Intern(std::deque<std::string>& texts, std::vector<const char*>& ptrs, const std::string& text, bool debug)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return int(i);
    texts.push_back(text);
    ptrs.clear();
    for (const std::string& t : texts) ptrs.push_back(t.c_str());
    if (debug)
        VM_SetDebugStringTable(ptrs.data(), int(ptrs.size()));
    else
        VM_SetStringTable(ptrs.data(), int(ptrs.size()));
    return int(texts.size() - 1);
}

struct Line {
    int number;
    std::string mnemonic;
    std::vector<std::string> args;
    std::string text;  // the quoted text of push.s / push.ds
};

// Names map to 4-bit type codes, and "tN" gives code N directly for N from 0 to 15. For example,
// "t9" equals "u", and codes 10 to 14 can be reached only this way.
bool ParseType(const std::string& t, uint32_t* out)
{
    static const std::map<std::string, uint32_t> names = {{"d", 0}, {"f", 1}, {"i", 2},  {"l", 3},
                                                          {"b", 4}, {"v", 5}, {"s", 6},  {"ds", 7},
                                                          {"del", 8}, {"u", 9}, {"e", 15}};
    auto it = names.find(t);
    if (it != names.end()) {
        *out = it->second;
        return true;
    }
    if (t.size() > 1 && t[0] == 't') {
        char* end = nullptr;
        long n = strtol(t.c_str() + 1, &end, 10);
        if (*end == '\0' && n >= 0 && n <= 15) {
            *out = uint32_t(n);
            return true;
        }
    }
    return false;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8; empty text or any trailing
// character fails.
bool ParseInt(const std::string& s, long long* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = strtoll(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// Empty parts are kept: "push..i" gives {"push", "", "i"} and "" gives {""}. This is why parts[0]
// always exists in Emit.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// The opcode fills bits 24 to 31, the second type bits 20 to 23, the first type bits 16 to 19, and
// the immediate bits 0 to 15. For example, Word(12, 2, 5, 0x100) is 0x0C520100. Every instruction
// emitted below that is followed by operand words also sets bit 30, which lies above every opcode
// used here (at most 30).
uint32_t Word(uint32_t opcode, uint32_t t1, uint32_t t2, uint32_t low16)
{
    return (opcode << 24) | (t2 << 20) | (t1 << 16) | (low16 & 0xFFFF);
}

class Assembler {
public:
    std::vector<uint32_t> words;
    std::map<std::string, int> labels;  // label -> word index
    // A fixup holds the index of the word to patch, the label, and the source line for the error
    // message; env is recorded, but Resolve treats both kinds the same.
    struct Fixup {
        size_t word;
        std::string label;
        int line;
        bool env;
    };
    std::vector<Fixup> fixups;
    std::string error;

    // Always returns false, so callers can write `return Fail(...)`; only the latest message is
    // kept.
    bool Fail(int line, const std::string& why)
    {
        std::ostringstream o;
        o << "line " << line << ": " << why;
        error = o.str();
        return false;
    }

    // Reads the operands from `from` onward: js gives 1, js2 gives 2, and mode=N keeps the low 4
    // bits (mode=18 gives 2). "u" is accepted only when a flag pointer is given, and later
    // operands override earlier ones.
    bool Mode(const Line& l, size_t from, uint32_t* mode, bool* unsignedFlag)
    {
        *mode = 0;
        if (unsignedFlag) *unsignedFlag = false;
        for (size_t i = from; i < l.args.size(); ++i) {
            const std::string& a = l.args[i];
            if (a == "js")
                *mode = 1;
            else if (a == "js2")
                *mode = 2;
            else if (a.rfind("mode=", 0) == 0)
                *mode = uint32_t(atoi(a.c_str() + 5)) & 0xF;
            else if (a == "u" && unsignedFlag)
                *unsignedFlag = true;
            else
                return Fail(l.number, "unknown operand " + a);
        }
        return true;
    }

    // TARGET VAR: fills the reference word and the instruction's immediate.
    bool VariableRef(const Line& l, size_t at, uint32_t* ref, int32_t* immediate)
    {
        // The reference word sets bit 31 for a non-indexed variable, bit 30 for "+id", bit 29 when
        // the target is an immediate rather than "stack", and bit 28 for "~". Its low 28 bits hold
        // the id. For example, "stack arr[]" gives just the id with immediate 0, while "self x"
        // gives immediate -1 with bits 31 and 29 set.
        if (l.args.size() < at + 2) return Fail(l.number, "a target and a variable are needed");
        std::string target = l.args[at];
        std::string var = l.args[at + 1];
        *ref = 0;
        *immediate = 0;
        bool instanceId = false;
        if (target.size() > 3 && target.compare(target.size() - 3, 3, "+id") == 0) {
            instanceId = true;
            target.resize(target.size() - 3);
        }
        static const std::map<std::string, int32_t> targets = {
            {"self", -1},       {"other", -2},     {"all", -3},       {"noone", -4},   {"global", -5},
            {"selfglobal", -6}, {"local", -7},     {"localself", -8}, {"property", -9}, {"element", -10},
            {"globalscope", -11}, {"scope", -12},  {"argscope", -13}, {"nothing", -14}};
        // A target that is not named may be a number: "100" gives immediate 100.
        if (target != "stack") {
            long long n;
            auto it = targets.find(target);
            if (it != targets.end())
                *immediate = it->second;
            else if (ParseInt(target, &n))
                *immediate = int32_t(n);
            else
                return Fail(l.number, "unknown target " + target);
            *ref |= 1u << 29;
        }
        if (instanceId) *ref |= 1u << 30;
        if (!var.empty() && var[0] == '~') {
            *ref |= 1u << 28;  // clear the stored value's configurable flag
            var = var.substr(1);
        }
        bool indexed = var.size() > 2 && var.compare(var.size() - 2, 2, "[]") == 0;
        if (indexed)
            var.resize(var.size() - 2);
        else
            *ref |= 1u << 31;
        int32_t id;
        // "#N" skips the name lookup; ids are masked to 28 bits, so "#-1" becomes 0x0FFFFFFF.
        if (!var.empty() && var[0] == '#') {
            long long n;
            if (!ParseInt(var.substr(1), &n)) return Fail(l.number, "bad variable id " + var);
            id = int32_t(n);
        } else {
            id = Code_Variable_Find(var.c_str());
            if (id < 0) return Fail(l.number, "unknown variable " + var);
        }
        *ref |= uint32_t(id) & 0x0FFFFFFF;
        return true;
    }

    bool Emit(const Line& l)
    {
        // The part before the first '.' names the instruction, and the later parts are its types,
        // read by position.
        std::vector<std::string> parts = Split(l.mnemonic, '.');
        const std::string& m = parts[0];
        auto type = [&](size_t i, uint32_t* t) {
            if (parts.size() <= i || !ParseType(parts[i], t)) return Fail(l.number, "bad type in " + l.mnemonic);
            return true;
        };
        auto arg = [&](size_t i, long long* v) {
            if (l.args.size() <= i || !ParseInt(l.args[i], v)) return Fail(l.number, "bad number in " + l.mnemonic);
            return true;
        };
        static const std::map<std::string, uint32_t> binary = {
            {"mul", 8}, {"div", 9}, {"rem", 10}, {"mod", 11}, {"add", 12}, {"sub", 13},
            {"and", 14}, {"or", 15}, {"xor", 16}, {"shl", 19}, {"shr", 20}};
        static const std::map<std::string, uint32_t> kinds = {
            {"lt", 1},   {"le", 2},   {"eq", 3},  {"ne", 4},   {"ge", 5},   {"gt", 6},  {"jlt", 7},  {"jgt", 8},
            {"jle", 9},  {"jge", 10}, {"in", 11}, {"jeq", 12}, {"jne", 13}, {"seq", 14}, {"sne", 15}};

        // The whole mnemonic is compared, because ".word" splits to an empty first part.
        if (l.mnemonic == ".word") {
            long long v = 0;
            if (!arg(0, &v)) return false;
            words.push_back(uint32_t(v));
            return true;
        }
        if (m == "push") {
            uint32_t t;
            if (!type(1, &t)) return false;
            long long v = 0;
            switch (t) {
            // The double's 8 bytes become two words, lower address first; strtod is not checked,
            // so text that is not a number pushes 0.
            case 0: {
                if (l.args.empty()) return Fail(l.number, "push.d needs a value");
                double d = strtod(l.args[0].c_str(), nullptr);
                uint32_t w[2];
                memcpy(w, &d, 8);
                words.push_back(Word(0, 0, 0, 0) | 0x40000000u);
                words.push_back(w[0]);
                words.push_back(w[1]);
                return true;
            }
            case 1: {
                if (l.args.empty()) return Fail(l.number, "push.f needs a value");
                float f = strtof(l.args[0].c_str(), nullptr);
                uint32_t w;
                memcpy(&w, &f, 4);
                words.push_back(Word(0, 1, 0, 0) | 0x40000000u);
                words.push_back(w);
                return true;
            }
            // push.i and push.b keep 32 bits, while push.l writes the low word and then the high
            // word.
            case 2:
            case 4:
                if (!arg(0, &v)) return false;
                words.push_back(Word(0, t, 0, 0) | 0x40000000u);
                words.push_back(uint32_t(v));
                return true;
            case 3:
                if (!arg(0, &v)) return false;
                words.push_back(Word(0, 3, 0, 0) | 0x40000000u);
                words.push_back(uint32_t(uint64_t(v)));
                words.push_back(uint32_t(uint64_t(v) >> 32));
                return true;
            case 6:
            // The text comes from the line's quotes; a line without quotes interns the empty text.
            case 7: {
                int index = t == 6 ? Intern(g_strings, g_stringPtrs, l.text, false)
                                   : Intern(g_debugStrings, g_debugStringPtrs, l.text, true);
                words.push_back(Word(0, t, 0, 0) | 0x40000000u);
                words.push_back(uint32_t(index));
                return true;
            }
            // push.e keeps its value in the immediate, with no operand word and no bit 30: push.e
            // 5 gives 0x000F0005.
            case 15:
                if (!arg(0, &v)) return false;
                words.push_back(Word(0, 15, 0, uint32_t(v)));
                return true;
            case 5: {
                uint32_t ref;
                int32_t imm;
                if (!VariableRef(l, 0, &ref, &imm)) return false;
                words.push_back(Word(0, 5, 0, uint32_t(imm)) | 0x40000000u);
                words.push_back(ref);
                return true;
            }
            default:
                return Fail(l.number, "push of that type");
            }
        }
        // These forms take only a variable; the target is supplied as local, global or nothing,
        // with opcodes 1, 2 and 3.
        if (m == "pushloc" || m == "pushglb" || m == "pushbltn") {
            if (l.args.empty()) return Fail(l.number, "a variable is needed");
            Line copy = l;
            copy.args.insert(copy.args.begin(), m == "pushloc" ? "local" : m == "pushglb" ? "global" : "nothing");
            uint32_t ref;
            int32_t imm;
            if (!VariableRef(copy, 0, &ref, &imm)) return false;
            uint32_t opcode = m == "pushloc" ? 1 : m == "pushglb" ? 2 : 3;
            words.push_back(Word(opcode, 5, 0, uint32_t(imm)) | 0x40000000u);
            words.push_back(ref);
            return true;
        }
        if (m == "pushi") {
            long long v = 0;
            if (!arg(0, &v)) return false;
            // Only the low 16 bits are kept, so 70000 becomes 4464 and -1 becomes 0xFFFF.
            words.push_back(Word(4, 15, 0, uint32_t(v)));
            return true;
        }
        if (m == "pop") {
            uint32_t t1, t2;
            if (!type(1, &t1) || !type(2, &t2)) return false;
            uint32_t ref;
            int32_t imm;
            if (!VariableRef(l, 0, &ref, &imm)) return false;
            words.push_back(Word(5, t1, t2, uint32_t(imm)) | 0x40000000u);
            words.push_back(ref);
            return true;
        }
        if (m == "popswap") {
            uint32_t t2;
            long long n, adjust;
            if (!type(1, &t2) || !arg(0, &n) || !arg(1, &adjust)) return false;
            // The first type is fixed at 15; n fills the low byte and adjust the byte above it.
            words.push_back(Word(5, 15, t2, (uint32_t(n) & 0xFF) | ((uint32_t(adjust) & 0xFF) << 8)));
            return true;
        }
        if (m == "dup") {
            uint32_t t;
            if (!type(1, &t)) return false;
            if (l.args.empty()) return Fail(l.number, "dup needs a count");
            long long v = 0;
            // "@N" sets bit 15 and puts N in the low 15 bits; a plain count leaves bit 15 clear.
            if (l.args[0][0] == '@') {
                if (!ParseInt(l.args[0].substr(1), &v)) return Fail(l.number, "bad depth");
                words.push_back(Word(6, t, 0, 0x8000u | (uint32_t(v) & 0x7FFF)));
            } else {
                if (!arg(0, &v)) return false;
                words.push_back(Word(6, t, 0, uint32_t(v) & 0x7FFF));
            }
            return true;
        }
        if (m == "dupswap") {
            uint32_t t;
            long long top, next;
            if (!type(1, &t) || !arg(0, &top) || !arg(1, &next)) return false;
            // 0x0100 marks the swap form, top fills bits 4 to 7 and next bits 0 to 3, so dupswap.v
            // 2 1 gives 0x0121.
            words.push_back(Word(6, t, 0, 0x0100u | ((uint32_t(top) & 0xF) << 4) | (uint32_t(next) & 0xF)));
            return true;
        }
        if (m == "conv") {
            uint32_t from, to, mode;
            if (!type(1, &from) || !type(2, &to) || !Mode(l, 0, &mode, nullptr)) return false;
            words.push_back(Word(7, from, to, mode << 8));
            return true;
        }
        if (binary.count(m)) {
            uint32_t left, right, mode;
            bool u;
            if (!type(1, &left) || !type(2, &right) || !Mode(l, 0, &mode, &u)) return false;
            // Word's first-type field gets the right operand's type and the second gets the
            // left's: add.v.i puts i in bits 16 to 19 and v in bits 20 to 23. The unsigned flag is
            // bit 15.
            words.push_back(Word(binary.at(m), right, left, (mode << 8) | (u ? 0x8000u : 0)));
            return true;
        }
        if (m == "neg" || m == "not") {
            uint32_t t, mode;
            if (!type(1, &t) || !Mode(l, 0, &mode, nullptr)) return false;
            words.push_back(Word(m == "neg" ? 17 : 18, t, 0, mode << 8));
            return true;
        }
        if (m == "set") {
            uint32_t left, right;
            if (!type(1, &left) || !type(2, &right)) return false;
            if (l.args.empty()) return Fail(l.number, "set needs a kind");
            long long kind;
            // A kind may be a name from the table or a raw number; only its low 4 bits reach bits
            // 8 to 11.
            if (kinds.count(l.args[0]))
                kind = kinds.at(l.args[0]);
            else if (!ParseInt(l.args[0], &kind))
                return Fail(l.number, "bad kind " + l.args[0]);
            words.push_back(Word(21, right, left, (uint32_t(kind) & 0xF) << 8));
            return true;
        }
        if (m == "b" || m == "bt" || m == "bf") {
            if (l.args.empty()) return Fail(l.number, "a label is needed");
            // The offset starts at 0, and Resolve patches it later.
            fixups.push_back({words.size(), l.args[0], l.number, false});
            words.push_back(Word(m == "b" ? 22 : m == "bt" ? 23 : 24, 0, 0, 0));
            return true;
        }
        if (m == "call") {
            if (l.args.size() < 2) return Fail(l.number, "call NAME ARGC");
            int id;
            long long n;
            // "#N" uses a raw function id; otherwise the name must be registered. argc goes in the
            // immediate and the id in the next word.
            if (l.args[0][0] == '#') {
                if (!ParseInt(l.args[0].substr(1), &n)) return Fail(l.number, "bad function id");
                id = int(n);
            } else if (!Code_Function_Find(l.args[0].c_str(), &id)) {
                return Fail(l.number, "unknown function " + l.args[0]);
            }
            long long argc;
            if (!arg(1, &argc)) return false;
            words.push_back(Word(25, 2, 0, uint32_t(argc)) | 0x40000000u);
            words.push_back(uint32_t(id));
            return true;
        }
        if (m == "callv") {
            long long argc;
            if (!arg(0, &argc)) return false;
            // callv writes no id word and leaves bit 30 clear.
            words.push_back(Word(25, 5, 0, uint32_t(argc)));
            return true;
        }
        if (m == "ret") {
            uint32_t t;
            if (!type(1, &t)) return false;
            words.push_back(Word(28, t, 0, 0));
            return true;
        }
        if (m == "exit") {
            words.push_back(Word(29, 0, 0, 0));
            return true;
        }
        if (m == "popz") {
            uint32_t t;
            if (!type(1, &t)) return false;
            words.push_back(Word(30, t, 0, 0));
            return true;
        }
        if (m == "chkindex") {
            words.push_back(0xFFFFFFFFu);
            return true;
        }
        if (m == "brk") {
            words.push_back(0xFFFF0000u);
            return true;
        }
        if (m == "pushenv" || m == "popenv") {
            uint32_t opcode = m == "pushenv" ? 26 : 27;
            // Both pushenv.exit and popenv.exit emit opcode 27 with second type 15 and take no
            // label; ".obj" puts 8 in the second type.
            if (parts.size() > 1 && parts[1] == "exit") {
                words.push_back(Word(27, 0, 15, 0));
                return true;
            }
            uint32_t t2 = parts.size() > 1 && parts[1] == "obj" ? 8 : 0;
            if (l.args.empty()) return Fail(l.number, "a label is needed");
            fixups.push_back({words.size(), l.args[0], l.number, true});
            words.push_back(Word(opcode, 0, t2, 0));
            return true;
        }
        return Fail(l.number, "unknown instruction " + l.mnemonic);
    }

    // The offset is counted in words from the instruction to the label. For example, "b top" at
    // word 10 with top at word 4 gives -6, stored as 0x7FFFFA. The mask keeps bits 23 to 31, so
    // the opcode and pushenv.obj's type 8 are kept.
    bool Resolve()
    {
        for (const Fixup& f : fixups) {
            auto it = labels.find(f.label);
            if (it == labels.end()) return Fail(f.line, "unknown label " + f.label);
            int32_t offset = it->second - int32_t(f.word);
            // Branches and with-blocks alike: a signed word offset from the instruction.
            words[f.word] = (words[f.word] & 0xFF800000u) | (uint32_t(offset) & 0x7FFFFF);
        }
        return true;
    }
};

// Only the first pair of quotes is read. \n, \r and \t become control characters, and any other
// escaped character stands for itself. The text is removed from the line before ';' comments are
// cut, so a ';' inside it survives.
bool Tokenise(const std::string& raw, int number, Line* out, std::string* error)
{
    out->number = number;
    std::string s = raw;
    // The quoted text first (it may hold ';' and blanks).
    size_t quote = s.find('"');
    if (quote != std::string::npos) {
        size_t end = s.find('"', quote + 1);
        if (end == std::string::npos) {
            *error = "line " + std::to_string(number) + ": unterminated text";
            return false;
        }
        std::string text;
        for (size_t i = quote + 1; i < end; ++i) {
            if (s[i] == '\\' && i + 1 < end) {
                char c = s[++i];
                text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            } else {
                text += s[i];
            }
        }
        out->text = text;
        s = s.substr(0, quote) + s.substr(end + 1);
    }
    size_t comment = s.find(';');
    if (comment != std::string::npos) s.resize(comment);
    std::istringstream in(s);
    std::string token;
    std::vector<std::string> tokens;
    while (in >> token) tokens.push_back(token);
    // A blank line or a comment-only line gives an empty mnemonic, which the caller skips.
    if (tokens.empty()) {
        out->mnemonic.clear();
        return true;
    }
    out->mnemonic = tokens[0];
    out->args.assign(tokens.begin() + 1, tokens.end());
    return true;
}

// Bytecode scripts for tests.
std::vector<std::unique_ptr<VMProgram>> g_scriptPrograms;
// These vectors run parallel and are indexed by script number; each entry's code points into its
// program's buffer, so the programs must outlive the entries.
std::vector<CodeEntryBytecode> g_scriptEntries;
std::vector<std::string> g_scriptNames;

// The bytecode source callback gives a copy of entry `index`, or false when the index is out of
// range.
bool ScriptSource(int index, CodeEntryBytecode* out)
{
    if (index < 0 || size_t(index) >= g_scriptEntries.size()) return false;
    *out = g_scriptEntries[size_t(index)];
    return true;
}

}  // namespace

VMProgram::~VMProgram() { delete buffer; }

// Returns the label's byte offset, or -1 when the label is unknown.
int VMProgram::LabelOffset(const std::string& name) const
{
    for (const auto& l : labels)
        if (l.first == name) return l.second;
    return -1;
}

bool VMProgram::Run(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args, bool debugLoop,
                    QKObjectBase* locals) const
{
    return VM_ExecuteBuffer(buffer, nullptr, nullptr, "vmasm", self, other, result, locals, argc, args, debugLoop);
}

std::unique_ptr<VMProgram> VMAsm_Assemble(const std::string& source, std::string* error, uint32_t localsCount,
                                          uint32_t argsCount)
{
    Assembler a;
    std::istringstream in(source);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        Line line;
        if (!Tokenise(raw, number, &line, error)) return nullptr;
        // Labels: "name:" alone or before an instruction.
        while (!line.mnemonic.empty() && line.mnemonic.back() == ':') {
            a.labels[line.mnemonic.substr(0, line.mnemonic.size() - 1)] = int(a.words.size());
            if (line.args.empty()) {
                line.mnemonic.clear();
            } else {
                line.mnemonic = line.args[0];
                line.args.erase(line.args.begin());
            }
        }
        if (line.mnemonic.empty()) continue;
        if (!a.Emit(line)) {
            if (error) *error = a.error;
            return nullptr;
        }
    }
    if (!a.Resolve()) {
        if (error) *error = a.error;
        return nullptr;
    }
    auto program = std::make_unique<VMProgram>();
    program->words = a.words;
    // Labels are stored as byte offsets (4 per word), in name order.
    for (const auto& l : a.labels) program->labels.emplace_back(l.first, 4 * l.second);
    program->buffer = VMBuffer::CreateOwned(reinterpret_cast<const uint8_t*>(a.words.data()),
                                            int32_t(4 * a.words.size()), localsCount, argsCount);
    return program;
}

// Counts local i from 0 up to limit and leaves i on the stack: limit 3 gives 3, and a limit of 0
// or less gives 0.
std::string VMAsm_CountingLoop(int limit)
{
    return R"(
            pushi 0
            conv.i.v
            pop.v.v local i
        top:
            pushloc i
            push.i )" +
           std::to_string(limit) + R"(
            set.v.i lt
            bf done
            pushloc i
            pushi 1
            add.v.i
            pop.v.v local i
            b top
        done:
            pushloc i
    )";
}

// The counter stays on the stack, and eachTurn runs with the decremented counter on top, so it
// must leave the stack as it found it. Start 3 runs turns with 2, 1 and 0 and ends with 0; a start
// of 0 or less runs no turn and ends with start.
std::string VMAsm_CountdownLoop(int start, const std::string& eachTurn)
{
    return R"(
            push.i )" +
           std::to_string(start) + R"(
        top:
            dup.i 0
            pushi 0
            set.i.i gt
            bf done
            pushi 1
            sub.i.i
    )" + eachTurn +
           R"(
            b top
        done:
            conv.i.v
    )";
}

void VMAsm_ClearStrings()
{
    // Both the local tables and the VM's installed tables are emptied.
    g_strings.clear();
    g_debugStrings.clear();
    g_stringPtrs.clear();
    g_debugStringPtrs.clear();
    VM_SetStringTable(nullptr, 0);
    VM_SetDebugStringTable(nullptr, 0);
}

bool VMAsm_InstallScripts(const std::vector<std::pair<std::string, std::string>>& scripts, std::string* error,
                          uint32_t localsCount)
{
    // Earlier scripts are cleared first. If any script fails to assemble, everything is cleared
    // and the error names that script.
    VMAsm_ClearScripts();
    for (const auto& s : scripts) {
        std::string why;
        auto program = VMAsm_Assemble(s.second, &why, localsCount);
        if (!program) {
            if (error) *error = s.first + ": " + why;
            VMAsm_ClearScripts();
            return false;
        }
        g_scriptPrograms.push_back(std::move(program));
        g_scriptNames.push_back(s.first);
    }
    // Entries are built only after all programs exist; script i gets code index i in
    // Script_AddExtraEntry.
    for (size_t i = 0; i < g_scriptPrograms.size(); ++i) {
        CodeEntryBytecode e{};
        e.name = g_scriptNames[i].c_str();
        e.text = "";
        e.code = g_scriptPrograms[i]->buffer->m_pCode;
        e.length = g_scriptPrograms[i]->buffer->m_size;
        e.localsCount = uint16_t(localsCount);
        g_scriptEntries.push_back(e);
    }
    // Bytecode mode, the entry count and the source callback are set before the scripts are
    // registered and prepared.
    g_CompiledCodeMode = false;
    g_CodeEntryCount = int(g_scriptEntries.size());
    Code_SetBytecodeSource(ScriptSource);
    for (size_t i = 0; i < g_scriptNames.size(); ++i) Script_AddExtraEntry(g_scriptNames[i].c_str(), int32_t(i), 0);
    static const uint8_t emptyChunk[4] = {0, 0, 0, 0};
    Script_Load(emptyChunk, sizeof emptyChunk, GameDataSpan{emptyChunk, sizeof emptyChunk});
    if (!Script_Prepare()) {
        if (error) *error = "Script_Prepare failed";
        VMAsm_ClearScripts();
        return false;
    }
    return true;
}

void VMAsm_ClearScripts()
{
    // Scripts are freed before the programs whose buffers their entries point into, and
    // compiled-code mode is restored last.
    Script_FreeAll();
    g_scriptPrograms.clear();
    g_scriptEntries.clear();
    g_scriptNames.clear();
    Code_SetBytecodeSource(nullptr);
    g_CodeEntryCount = 0;
    g_CompiledCodeMode = true;
}
