#include "Files/Code/VM_Unwind.h"

#include <cstring>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

// What one stack item is.
enum Tag : uint8_t {
    TAG_NUM,  // a plain 8-byte item: a number, a bool, a target, a raw copy
    TAG_STR,  // an 8-byte string item holding one reference
    TAG_VAR,  // a 16-byte value
    TAG_ENV,  // a with-block frame (its size is read from its top word)
};
const char kTagLetters[] = "NSVW";

struct Slot {
    uint8_t tag;
    bool known;     // a plain item whose int32 value the code gave
    int32_t value;  // that value (a variable target pushed as a constant)
};

struct State {
    bool reached = false;
    bool bad = false;  // two paths join with different stacks, or the code misuses one
    std::vector<Slot> items;
};

// The item a type code stands for in the operand of a pop, an operator or a
// conversion: type codes 7 to 15 have no stack bytes (false).
bool TagOfType(uint32_t type, uint8_t* tag)
{
    if (type <= VMT_BOOL) {
        *tag = TAG_NUM;
        return true;
    }
    if (type == VMT_VAR) {
        *tag = TAG_VAR;
        return true;
    }
    if (type == VMT_STRING) {
        *tag = TAG_STR;
        return true;
    }
    return false;
}

int SizeOfTag(uint8_t tag) { return tag == TAG_VAR ? 16 : 8; }

// The word at an offset of the code, with a planted breakpoint read as the
// instruction it replaced.
uint32_t CodeWord(const uint8_t* code, int32_t offset)
{
    const uint8_t* at = code + offset;
    uint32_t w = VM_ReadWord(at);
    if (w == VM_BREAKPOINT_WORD)
        for (const VMBreakpoint& b : g_VMBreakpoints)
            if (b.address == at) return b.savedWord;
    return w;
}

// Follows a stack through one instruction.
class Step {
public:
    explicit Step(std::vector<Slot>& items) : m_items(items) {}
    bool ok = true;

    void Push(uint8_t tag, bool known = false, int32_t value = 0) { m_items.push_back({tag, known, value}); }
    Slot Pop()
    {
        if (m_items.empty()) {
            ok = false;
            return {TAG_NUM, false, 0};
        }
        Slot s = m_items.back();
        m_items.pop_back();
        return s;
    }
    // Pops an item that must be of this kind.
    Slot Pop(uint8_t tag)
    {
        Slot s = Pop();
        if (s.tag != tag) ok = false;
        return s;
    }
    // Pops the item of an operand type code (none for codes 7 to 15).
    void PopType(uint32_t type)
    {
        uint8_t tag;
        if (TagOfType(type, &tag)) Pop(tag);
    }
    void PushType(uint32_t type)
    {
        uint8_t tag;
        if (TagOfType(type, &tag)) Push(tag);
    }
    // Takes items from the top that make up exactly `bytes` (top first in
    // `out`); with-block frames have no fixed size and fail.
    void TakeBytes(int64_t bytes, std::vector<Slot>* out)
    {
        while (ok && bytes > 0) {
            Slot s = Pop();
            if (s.tag == TAG_ENV) ok = false;
            bytes -= SizeOfTag(s.tag);
            out->push_back(s);
        }
        if (bytes != 0) ok = false;
    }
    void PutBack(const std::vector<Slot>& topFirst)
    {
        for (size_t i = topFirst.size(); i-- > 0;) m_items.push_back(topFirst[i]);
    }

    // A variable reference pops its array index, then (unless the word gives
    // it) its target; returns the target, with `known` false when the code
    // took it from a computed value.
    int32_t PopReference(uint32_t w, const uint8_t* operand, bool* known)
    {
        uint32_t word = VM_VARREF_NO_INDEX | VM_VARREF_IMMEDIATE_TARGET;
        if (w & VM_OPERAND_FLAG) word = VM_Load<uint32_t>(operand);
        if (!(word & VM_VARREF_NO_INDEX)) Pop(TAG_NUM);
        int32_t target = VM_Immediate(w);
        *known = true;
        if (!(word & VM_VARREF_IMMEDIATE_TARGET)) {
            Slot t = Pop(TAG_NUM);
            target = t.value;
            *known = t.known;
        }
        if (word & VM_VARREF_INSTANCE_ID) target += 100000;
        return target;
    }
    // The object (and key) that the script-object targets take from below
    // the reference.  A computed target is taken for an instance or object:
    // compiled code names these two targets in the word or as constants.
    void PopTargetOperands(int32_t target, bool known)
    {
        if (!known) return;
        if (target == VM_TARGET_PROPERTY) Pop(TAG_VAR);
        if (target == VM_TARGET_ELEMENT) {
            Pop(TAG_VAR);
            Pop(TAG_VAR);
        }
    }

private:
    std::vector<Slot>& m_items;
};

// Where control goes after one instruction (at most two places), each with
// the stack the instruction leaves or, for a with-block's jump back to its
// body, the stack it found.
struct Flow {
    int32_t to[2];
    bool found[2];
    int count = 0;
    void Add(int32_t target, bool withFoundStack = false)
    {
        to[count] = target;
        found[count++] = withFoundStack;
    }
};

void Successors(const uint8_t* code, int32_t pc, Flow* flow)
{
    uint32_t w = CodeWord(code, pc);
    int32_t next = pc + VM_InstructionSize(w);
    int32_t target = pc + 4 * VM_BranchOffset(w);
    if (VM_IsBreakWord(w)) {
        flow->Add(next);
        return;
    }
    switch (VM_Opcode(w)) {
    case VMOP_B:
        flow->Add(target);
        break;
    case VMOP_BT:
    case VMOP_BF:
    case VMOP_PUSHENV:  // the target: the matching DoPopEnv, for a with over nothing
        flow->Add(next);
        flow->Add(target);
        break;
    case VMOP_POPENV:
        flow->Add(next);
        if (((w >> 16) & 0xFF) != 0xF0) flow->Add(target, true);  // back to the body, the frame still there
        break;
    case VMOP_RET:
    case VMOP_EXIT:
        break;
    default:
        flow->Add(next);
        break;
    }
}

enum Effect { EFFECT_OK, EFFECT_STOPS, EFFECT_BAD };

bool IsJsOperator(uint32_t opcode, uint32_t mode)
{
    switch (opcode) {
    case VMOP_ADD:
        return mode == 1 || mode == 2;
    case VMOP_SUB:
    case VMOP_MUL:
    case VMOP_DIV:
    case VMOP_MOD:
        return mode == 1;
    case VMOP_AND:
    case VMOP_OR:
    case VMOP_XOR:
    case VMOP_SHL:
    case VMOP_SHR:
        return mode != 0;
    default:
        return false;  // DoRem has no script-object form
    }
}

// Applies the instruction at `pc` to `items`: EFFECT_STOPS when it always
// stops the run, EFFECT_BAD when the code misuses the stack (its items can no
// longer be known).
Effect Apply(const uint8_t* code, int32_t pc, std::vector<Slot>& items)
{
    uint32_t w = CodeWord(code, pc);
    const uint8_t* operand = code + pc + 4;
    bool hasOperand = (w & VM_OPERAND_FLAG) != 0;
    uint32_t opcode = VM_Opcode(w), t1 = VM_T1(w), t2 = VM_T2(w);
    Step s(items);

    // An array-index check or a break word leaves the stack as it is.
    if (VM_IsBreakWord(w)) return EFFECT_OK;
    switch (opcode) {
    case VMOP_PUSH:
        if (t1 <= VMT_DEBUGSTRING && t1 != VMT_VAR && !hasOperand) return EFFECT_STOPS;
        switch (t1) {
        case VMT_INT32:
            s.Push(TAG_NUM, true, VM_Load<int32_t>(operand));
            break;
        case VMT_INT16:
            s.Push(TAG_NUM, true, VM_Immediate(w));
            break;
        case VMT_STRING:
        case VMT_DEBUGSTRING:
            s.Push(TAG_STR);
            break;
        case VMT_VAR: {
            bool known;
            int32_t target = s.PopReference(w, operand, &known);
            s.PopTargetOperands(target, known);
            s.Push(TAG_VAR);
            break;
        }
        default:
            if (t1 <= VMT_BOOL) s.Push(TAG_NUM);
            break;
        }
        break;
    case VMOP_PUSHLOC:
    case VMOP_PUSHGLB:
    case VMOP_PUSHBUILTIN:
        s.Push(TAG_VAR);
        break;
    case VMOP_PUSHI:
        s.Push(TAG_NUM, true, VM_Immediate(w));
        break;
    case VMOP_POP: {
        if (t1 == VMT_INT16) {
            // The swap form: the top item goes n bytes deeper, then the
            // stack pointer moves by the adjustment.
            int64_t n = 4 * int64_t(int8_t(w & 0xFF));
            int64_t adjust = 4 * int64_t(int8_t((w >> 8) & 0xFF));
            if (VM_StackItemSize(int(t2)) > 0 && n > 0) {
                Slot top = s.Pop();
                if (SizeOfTag(top.tag) != VM_StackItemSize(int(t2)) || top.tag == TAG_ENV) return EFFECT_BAD;
                std::vector<Slot> above;
                s.TakeBytes(n, &above);
                items.push_back(top);
                s.PutBack(above);
            }
            if (adjust > 0) {
                std::vector<Slot> dropped;
                s.TakeBytes(adjust, &dropped);
            } else if (adjust < 0) {
                if (-adjust % 8) return EFFECT_BAD;
                for (int64_t k = 0; k < -adjust / 8; ++k) s.Push(TAG_NUM);
            }
            break;
        }
        if (t1 != VMT_INT32 && t1 != VMT_VAR) return EFFECT_STOPS;
        if (hasOperand && (w & 0x00FFFFFFu) == 0x55FFF9u) {
            // The local-store form: index, target slot, value.
            uint32_t word = VM_Load<uint32_t>(operand);
            if (!(word & VM_VARREF_NO_INDEX)) s.Pop(TAG_NUM);
            if (!(word & VM_VARREF_IMMEDIATE_TARGET)) s.Pop(TAG_NUM);
            s.Pop(TAG_VAR);
            break;
        }
        bool special = t1 == VMT_VAR && (t2 == VMT_DELETE || t2 == VMT_UNDEFINED);
        bool storable = t2 == VMT_REAL || t2 == VMT_INT32 || t2 == VMT_INT64 || t2 == VMT_BOOL || t2 == VMT_VAR ||
                        t2 == VMT_STRING;
        if (!special && !storable) return EFFECT_STOPS;
        if (t1 == VMT_INT32 && !special) s.PopType(t2);           // the value is on top
        bool known;
        int32_t target = s.PopReference(w, operand, &known);
        if (special) {
            if (t2 == VMT_DELETE) {
                s.PopTargetOperands(target, known);
                s.Push(TAG_NUM);
            }
            break;
        }
        s.PopTargetOperands(target, known);
        if (t1 == VMT_VAR) s.PopType(t2);  // the value is below the reference
        break;
    }
    case VMOP_DUP: {
        uint32_t type = (w >> 16) & 0xFF;
        bool swap = !(w & 0x8000u) && (w & 0x7F00u);
        if (!swap) {
            int size = type <= VMT_STRING ? VM_StackItemSize(int(type)) : 0;
            if (size == 0) break;
            int64_t count = (w & 0x8000u) ? 1 : int64_t(w & 0x7FFF) + 1;
            int64_t depth = (w & 0x8000u) ? int64_t(w & 0x7FFF) : 0;
            std::vector<Slot> above, region;
            s.TakeBytes(depth * size, &above);
            s.TakeBytes(count * size, &region);
            if (!s.ok) return EFFECT_BAD;
            s.PutBack(region);
            s.PutBack(above);
            // The copies, in the region's order: values and strings are
            // counted copies; other types copy bytes, which own nothing.
            std::vector<Slot> copies;
            for (const Slot& r : region) {
                if (type == VMT_VAR || type == VMT_STRING) {
                    if (r.tag != (type == VMT_VAR ? TAG_VAR : TAG_STR)) return EFFECT_BAD;
                    copies.push_back({r.tag, false, 0});
                } else if (r.tag == TAG_VAR) {
                    copies.push_back({TAG_NUM, false, 0});
                    copies.push_back({TAG_NUM, false, 0});
                } else {
                    copies.push_back({TAG_NUM, r.tag == TAG_NUM && r.known, r.value});
                }
            }
            s.PutBack(copies);
            break;
        }
        if (type == VMT_VAR) {
            int64_t top = (w >> 4) & 0xF, nextGroup = w & 0xF;
            std::vector<Slot> first, second;
            s.TakeBytes(16 * top, &first);
            s.TakeBytes(16 * nextGroup, &second);
            s.PutBack(first);
            s.PutBack(second);
        }
        break;
    }
    case VMOP_CONV:
        if (w & 0x300u) {
            s.PopType(t1);
            s.Push((w & 0x100u) ? TAG_NUM : TAG_VAR);
            break;
        }
        if (t1 > VMT_STRING || t2 > VMT_STRING) return EFFECT_STOPS;
        s.PopType(t1);
        s.PushType(t2);
        break;
    case VMOP_MUL:
    case VMOP_DIV:
    case VMOP_REM:
    case VMOP_MOD:
    case VMOP_ADD:
    case VMOP_SUB:
    case VMOP_AND:
    case VMOP_OR:
    case VMOP_XOR:
    case VMOP_SHL:
    case VMOP_SHR:
        s.PopType(t1);
        s.PopType(t2);
        if (IsJsOperator(opcode, VM_Kind(w)) || t1 == VMT_VAR || t2 == VMT_VAR)
            s.Push(TAG_VAR);
        else if ((opcode == VMOP_ADD && t1 == VMT_STRING && t2 == VMT_STRING) ||
                 (opcode == VMOP_MUL && t1 == VMT_STRING && (t2 == VMT_REAL || t2 == VMT_INT32)))
            s.Push(TAG_STR);
        else
            s.Push(TAG_NUM);
        break;
    case VMOP_NEG:
    case VMOP_NOT: {
        uint32_t mode = VM_Kind(w);
        if (mode == 1 || mode == 2) {
            s.PopType(t1);
            s.Push(opcode == VMOP_NOT && mode == 1 ? TAG_NUM : TAG_VAR);
        }
        break;  // the native forms work in place
    }
    case VMOP_SET:
        s.PopType(t1);
        s.PopType(t2);
        s.Push(TAG_NUM);
        break;
    case VMOP_B:
        break;
    case VMOP_BT:
    case VMOP_BF:
        s.Pop(TAG_NUM);
        break;
    case VMOP_CALL: {
        int32_t argc = VM_Immediate(w);
        if (argc < 0) return EFFECT_STOPS;
        if (t1 == VMT_INT32 && hasOperand) {
            for (int32_t k = 0; k < argc; ++k) s.Pop(TAG_VAR);
        } else if (t1 == VMT_VAR) {
            for (int32_t k = 0; k < argc + 2; ++k) s.Pop(TAG_VAR);  // function, this, arguments
        } else {
            return EFFECT_STOPS;
        }
        s.Push(TAG_VAR);
        break;
    }
    case VMOP_PUSHENV:
        if (t2 >= 8) {
            s.Pop(TAG_VAR);
        } else {
            Slot target = s.Pop(TAG_NUM);
            if (target.known && (target.value == VM_TARGET_LOCAL || target.value == VM_TARGET_GLOBAL))
                return s.ok ? EFFECT_STOPS : EFFECT_BAD;
        }
        s.Push(TAG_ENV);
        break;
    case VMOP_POPENV:
        // Leaving takes the frame off; the jump back to the body keeps it.
        s.Pop(TAG_ENV);
        break;
    case VMOP_RET:
    case VMOP_EXIT:
        break;
    default:  // VMOP_POPNULL
        s.PopType(t1);
        break;
    }
    return s.ok ? EFFECT_OK : EFFECT_BAD;
}

}  // namespace

// The items before every instruction of one buffer.
struct VMStackLayouts {
    int32_t codeSize = 0;
    std::vector<int32_t> at;  // per 4-byte word: index into `layouts`, -1 for none
    std::vector<std::vector<uint8_t>> layouts;
};

namespace {

VMStackLayouts* Analyse(VMBuffer* buffer)
{
    VM_PrepareBuffer(buffer);
    const uint8_t* code = buffer->m_pCode;
    int32_t size = code ? buffer->m_runSize : 0;
    size_t words = size_t(size) / 4 + 1;

    // Instruction starts, and the end of the code.
    std::vector<bool> start(words, false);
    for (int32_t offset = 0; offset < size; offset += VM_InstructionSize(CodeWord(code, offset))) start[offset / 4] = true;
    start[size / 4] = true;

    std::vector<State> states(words);
    std::vector<int32_t> work;
    states[0].reached = true;
    work.push_back(0);
    // Merges a stack into an instruction's, and queues the instruction again
    // when that changed what it has.
    auto merge = [&](int32_t to, const State& from) {
        if (to < 0 || to > size || (to & 3) || !start[to / 4]) return;  // a bad jump stops the run
        State& into = states[to / 4];
        if (!into.reached) {
            into = from;
            work.push_back(to);
            return;
        }
        if (into.bad) return;
        bool changed = false;
        if (from.bad || into.items.size() != from.items.size()) {
            into.bad = true;
            changed = true;
        } else {
            for (size_t i = 0; i < into.items.size(); ++i) {
                Slot& a = into.items[i];
                const Slot& b = from.items[i];
                if (a.tag != b.tag) {
                    into.bad = true;
                    changed = true;
                    break;
                }
                if (a.known && (!b.known || a.value != b.value)) {
                    a.known = false;
                    changed = true;
                }
            }
        }
        if (changed) work.push_back(to);
    };
    while (!work.empty()) {
        int32_t pc = work.back();
        work.pop_back();
        if (pc >= size) continue;
        State out = states[pc / 4];
        // A bad stack stays bad along every successor.
        Effect e = out.bad ? EFFECT_BAD : Apply(code, pc, out.items);
        if (e == EFFECT_STOPS) continue;
        if (e == EFFECT_BAD) out.bad = true;
        Flow flow;
        Successors(code, pc, &flow);
        for (int i = 0; i < flow.count; ++i) merge(flow.to[i], flow.found[i] && e == EFFECT_OK ? states[pc / 4] : out);
    }

    VMStackLayouts* l = new VMStackLayouts;
    l->codeSize = size;
    l->at.assign(words, -1);
    for (size_t i = 0; i < words; ++i) {
        if (!start[i] || !states[i].reached || states[i].bad) continue;
        std::vector<uint8_t> tags;
        for (const Slot& slot : states[i].items) tags.push_back(slot.tag);
        l->at[i] = int32_t(l->layouts.size());
        l->layouts.push_back(std::move(tags));
    }
    return l;
}

const std::vector<uint8_t>* LayoutAt(VMBuffer* buffer, int32_t pc)
{
    if (!buffer) return nullptr;
    if (!buffer->m_pLayouts) buffer->m_pLayouts = Analyse(buffer);
    const VMStackLayouts* l = buffer->m_pLayouts;
    if (pc < 0 || pc > l->codeSize || (pc & 3)) return nullptr;
    int32_t index = l->at[size_t(pc) / 4];
    return index < 0 ? nullptr : &l->layouts[size_t(index)];
}

// One item found on the stack: its place, kind and (for a with-block frame)
// the array it owns.
struct Found {
    uint8_t* at;
    uint8_t tag;
};

// Lays the items (bottom first, the first `count` of them) over the stack
// from `sp` up; true when they fill it exactly up to `base`.  The owned
// items go to `owned`.
bool Fit(const std::vector<uint8_t>& tags, size_t count, uint8_t* sp, uint8_t* base, std::vector<Found>* owned)
{
    owned->clear();
    uint8_t* p = sp;
    for (size_t i = count; i-- > 0;) {
        uint8_t tag = tags[i];
        int64_t left = base - p;
        int64_t bytes = SizeOfTag(tag);
        if (tag == TAG_ENV) {
            // The frame's form shows in its top words: -1 and a tagged
            // cursor, 0, or an instance above a 0.
            if (left < 24) return false;
            int64_t top = LoadInt64(p);
            if (top == kWithArrayMarker) {
                if (left < 40 || (uint64_t(LoadInt64(p + 8)) & kWithCursorTagMask) != kWithCursorTag) return false;
                bytes = 40;
            } else if (top == 0) {
                bytes = 24;
            } else {
                if (left < 32 || LoadInt64(p + 8) != 0) return false;
                bytes = 32;
            }
        }
        if (bytes > left) return false;
        if (tag == TAG_STR || tag == TAG_VAR || (tag == TAG_ENV && bytes == 40)) owned->push_back({p, tag});
        p += bytes;
    }
    return p == base;
}

void Release(const Found& f)
{
    switch (f.tag) {
    case TAG_STR:
        RefString_Release(LoadString(f.at));
        break;
    case TAG_VAR:
        RValue_Release(Value(f.at));
        break;
    default:  // a with-block frame of three or more instances
        MEM_FREE(LoadPointer(f.at + 16));
        break;
    }
}

// Releases what every fitting reading of the stack agrees on.
void ReleaseFitting(const std::vector<const std::vector<uint8_t>*>& readings, bool prefixes, uint8_t* sp,
                    uint8_t* base)
{
    std::vector<Found> agreed, found;
    bool any = false;
    for (const std::vector<uint8_t>* tags : readings) {
        if (!tags) continue;
        for (size_t count = tags->size() + 1; count-- > 0;) {
            if (!Fit(*tags, count, sp, base, &found)) {
                if (!prefixes) break;
                continue;
            }
            if (!any) {
                agreed = found;
                any = true;
            } else {
                std::vector<Found> both;
                for (const Found& a : agreed)
                    for (const Found& b : found)
                        if (a.at == b.at && a.tag == b.tag) both.push_back(a);
                agreed.swap(both);
            }
            if (!prefixes) break;
        }
    }
    for (const Found& f : agreed) Release(f);
}

}  // namespace

void VM_FreeStackLayouts(VMStackLayouts* layouts) { delete layouts; }

bool VM_StackLayoutAt(VMBuffer* buffer, int32_t pc, std::string* out)
{
    const std::vector<uint8_t>* tags = LayoutAt(buffer, pc);
    if (!tags) return false;
    out->clear();
    for (uint8_t t : *tags) out->push_back(kTagLetters[t]);
    return true;
}

void VM_ReleaseFrameItems(VMExec* run, uint8_t* sp, int32_t at, int32_t next)
{
    uint8_t* base = VM_ItemsBase(run);
    if (!run->pBuffer || sp >= base) return;
    const std::vector<uint8_t>* found = LayoutAt(run->pBuffer, at);
    const std::vector<uint8_t>* following = next != at ? LayoutAt(run->pBuffer, next) : nullptr;
    ReleaseFitting({found, following}, true, sp, base);
}

void VM_ReleaseCallerItems(VMExec* run, uint8_t* sp)
{
    uint8_t* base = VM_ItemsBase(run);
    if (!run->pBuffer || sp >= base) return;
    // After the call its result is on top: the items below it are there now.
    const std::vector<uint8_t>* after = LayoutAt(run->pBuffer, run->pc);
    if (!after || after->empty() || after->back() != TAG_VAR) return;
    std::vector<uint8_t> below(after->begin(), after->end() - 1);
    ReleaseFitting({&below}, false, sp, base);
}
