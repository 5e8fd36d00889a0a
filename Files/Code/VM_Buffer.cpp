/*
 * Builds and prepares the code buffers of the bytecode engine and reads their debug tables. A
 * VMBuffer wraps bytecode that is either borrowed or owned, and VMWriteBuffer grows an owned block
 * as words are appended. Reserve drops every derived table when it moves the code, and WriteWords
 * drops the stack layouts on each write. VM_PrepareBuffer runs once per buffer: it counts the
 * whole instructions, picks a handler for each through ChooseHandler, maps each word offset to its
 * instruction number and then builds the fast table. The debug functions find the pair for a code
 * offset by binary search and turn its text position into a line number or the text of that line.
 */
#include "Files/Code/VM_Buffer.h"

#include <cstdlib>

#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Fast.h"
#include "Files/Code/VM_Operators.h"
#include "Files/Code/VM_Unwind.h"
#include "Files/Code/VM_Variables.h"
#include "Platform/MemoryManager.h"

// Indexed by the low four bits of t1 through VM_TypeSize, so type codes 8 to 15 carry no operand
// bytes.
const uint8_t g_VMTypeSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// 64-bit layout: 4-byte types take an 8-byte slot, a string item is a pointer.
const uint8_t g_VMStackItemSize[16] = {8, 8, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Indexed by the 5-bit opcode, so every opcode has an entry; opcodes 30 and 31 share DoPopNull.
const VMHandler g_VMHandlers[32] = {
    DoPush,  DoPushLoc, DoPushGlb, DoPushBuiltin, DoPushI, DoPop,     DoDup,  DoConv,
    DoMul,   DoDiv,     DoRem,     DoMod,         DoAdd,   DoSub,     DoAnd,  DoOr,
    DoXor,   DoNeg,     DoNot,     DoShl,         DoShr,   DoSet,     DoB,    DoBT,
    DoBF,    DoCall,    DoPushEnv, DoPopEnv,      DoRet,   DoExit,    DoPopNull, DoPopNull,
};

// ---------------------------------------------------------------------------
// Buffers

VMBuffer::VMBuffer(const uint8_t* code, int32_t size, uint32_t localsCount, uint32_t argsCount)
    : m_size(size < 0 ? 0 : size), m_localsCount(localsCount), m_argsCount(argsCount),
      m_pCode(const_cast<uint8_t*>(code))
{
    // A null code pointer gives an empty buffer whatever size was passed, so later loops never
    // read through it.
    if (!m_pCode) m_size = 0;
}

VMBuffer::~VMBuffer()
{
    MEM_FREE(m_pHandlers);
    MEM_FREE(m_pIndexes);
    MEM_FREE(m_pFast);
    VM_FreeStackLayouts(m_pLayouts);
    // Borrowed code belongs to the loaded game data and is left alone.
    if (m_ownsCode) MEM_FREE(m_pCode);
}

void* VMBuffer::operator new(size_t size) { return MEM_ALLOC(size, true); }
void VMBuffer::operator delete(void* block) { MEM_FREE(block); }

VMBuffer* VMBuffer::CreateOwned(const uint8_t* code, int32_t size, uint32_t localsCount, uint32_t argsCount)
{
    if (size < 0) size = 0;
    // The block is four bytes longer than the code; with null code the buffer gets length 0 but
    // still owns this block.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(size_t(size) + 4, true));
    if (size > 0 && code) memcpy(copy, code, size_t(size));
    VMBuffer* b = new VMBuffer(copy, code ? size : 0, localsCount, argsCount);
    b->m_ownsCode = true;
    return b;
}

VMWriteBuffer::VMWriteBuffer(int32_t capacity) : VMBuffer(nullptr, 0, 0, 0)
{
    if (capacity < 0) capacity = 0;
    // m_size holds the capacity here, and Position measures the used part from m_pWrite.
    m_pCode = static_cast<uint8_t*>(MEM_ALLOC(size_t(capacity) + 4, true));
    m_size = capacity;
    m_ownsCode = true;
    m_pWrite = m_pCode;
}

int32_t VMWriteBuffer::Reserve(int32_t n)
{
    int32_t used = Position();
    while (m_size - used < n) {
        // Doubling alone never grows a buffer made with capacity 0: such a
        // buffer starts from 64 bytes.
        int64_t capacity = m_size > 0 ? int64_t(m_size) * 2 : 64;
        if (capacity > 0x7FFFFFF0) capacity = 0x7FFFFFF0;
        // Once the cap is reached the buffer cannot grow, so fewer than n free bytes come back and
        // WriteWords writes nothing.
        if (capacity <= m_size) return m_size - used;
        uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(capacity) + 4, true));
        if (used) memcpy(block, m_pCode, size_t(used));
        MEM_FREE(m_pCode);
        m_pCode = block;
        m_size = int32_t(capacity);
        m_pWrite = m_pCode + used;
        // The tables describe the old code.
        MEM_FREE(m_pHandlers);
        MEM_FREE(m_pIndexes);
        MEM_FREE(m_pFast);
        m_pHandlers = nullptr;
        m_pIndexes = nullptr;
        m_pFast = nullptr;
        VM_FreeStackLayouts(m_pLayouts);
        m_pLayouts = nullptr;
    }
    return m_size - used;
}

void VMWriteBuffer::WriteWords(int count, const uint32_t* words)
{
    if (count <= 0) return;
    // Writes all the words or none, so a partial instruction is never appended.
    if (Reserve(4 * count) < 4 * count) return;
    // The stack items worked out for the code so far do not cover the new words.
    VM_FreeStackLayouts(m_pLayouts);
    m_pLayouts = nullptr;
    memcpy(m_pWrite, words, 4 * size_t(count));
    m_pWrite += 4 * count;
}

// ---------------------------------------------------------------------------
// Pre-resolution

static VMHandler ChooseHandler(uint32_t w, const uint8_t* operand)
{
    // Five bits, so the fallback index into the 32-entry table is always in range.
    uint32_t opcode = VM_Opcode(w);
    switch (opcode) {
    case VMOP_POP:
        // A store of a variable into a local slot: t1 = 5, t2 = 5, target -7.
        if ((w & 0x00FFFFFFu) == 0x55FFF9u && (w & VM_OPERAND_FLAG)) return DoPopLocal;
        break;
    case VMOP_CALL:
        // Only a call whose operand is an int32 function id gets a specialised handler; negative
        // ids, script_execute and extension ids fall to DoCall.
        if (VM_T1(w) == VMT_INT32 && (w & VM_OPERAND_FLAG)) {
            int32_t f;
            memcpy(&f, operand, 4);
            if (f >= 0 && f < FUNCTION_ID_SCRIPT) return DoCallBuiltin;
            // Ids from 500000 on are extension functions, so the script form
            // stops below 500000 (500000 itself is the first extension).
            if (f >= FUNCTION_ID_SCRIPT && f < FUNCTION_ID_EXTENSION && f != FUNCTION_ID_SCRIPT_EXECUTE)
                return DoCallScript;
            return DoCall;
        }
        break;
    case VMOP_CONV:
        // Matches t2 = 5 (var), t1 = 2 (int32) and a zero kind field; the operand flag and
        // immediate are ignored.
        if ((w & 0x00FF0F00u) == 0x00520000u) return DoConvInt32ToVar;
        break;
    default:
        break;
    }
    return g_VMHandlers[opcode];
}

void VM_PrepareBuffer(VMBuffer* buffer)
{
    // A non-null handler table marks the buffer as prepared.
    if (!buffer || buffer->m_pHandlers) return;
    const uint8_t* code = buffer->m_pCode;
    int32_t size = code ? buffer->m_size : 0;

    // Count the whole instructions; an instruction cut short by the end of
    // the code is not run (bytecode is data read from outside).
    int32_t count = 0;
    int32_t offset = 0;
    // Example: size 10 with a first word that carries an 8-byte real operand gives next = 12 > 10,
    // so count and runSize stay 0.
    while (offset <= size - 4) {
        int32_t next = offset + VM_InstructionSize(VM_ReadWord(code + offset));
        if (next > size) break;
        offset = next;
        ++count;
    }
    int32_t runSize = offset;

    buffer->m_pHandlers = static_cast<VMHandler*>(MEM_ALLOC(sizeof(VMHandler) * (size_t(count) + 1), true));
    // One entry per 4-byte word plus one; only words where an instruction starts are filled in.
    buffer->m_pIndexes = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (size_t(size) / 4 + 1), true));
    buffer->m_runSize = runSize;
    buffer->m_instructionCount = count;

    int32_t i = 0;
    for (offset = 0; offset < runSize; ++i) {
        uint32_t w = VM_ReadWord(code + offset);
        buffer->m_pIndexes[offset / 4] = i;
        buffer->m_pHandlers[i] = ChooseHandler(w, code + offset + 4);
        offset += VM_InstructionSize(w);
    }
    // The spare entry: the end of the code (a branch to the end lands here).
    buffer->m_pIndexes[runSize / 4] = count;
    // Runs last because the fast table is built from the handler and index tables.
    VM_BuildFastTable(buffer);
}

// ---------------------------------------------------------------------------
// Debug tables

const VMDebugPair* VM_DebugInfoFind(const VMBuffer* debug, int32_t offset)
{
    // A table shorter than 8 bytes holds no whole pair; trailing bytes past the last whole pair
    // are ignored.
    if (!debug || !debug->m_pCode || debug->m_size < 8) return nullptr;
    const uint8_t* base = debug->m_pCode;
    int32_t count = debug->m_size / 8;
    auto at = [base](int32_t i) { return reinterpret_cast<const VMDebugPair*>(base + 8 * size_t(i)); };
    if (VM_DebugPairOffset(at(0)) > offset) return nullptr;
    // Binary search for the last pair whose offset is at most `offset`.
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid always moves forward: with lo 0 and hi 1, mid is 1. The pairs
        // must be sorted by offset.
        int32_t mid = lo + (hi - lo + 1) / 2;
        if (VM_DebugPairOffset(at(mid)) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return at(lo);
}

namespace {
// UTF-8 continuation bytes (10xxxxxx).
inline bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

int VM_LineFromText(const VMDebugPair* pair, const char* text, char** fileName)
{
    if (!pair) return -1;
    if (!text) text = "";
    int64_t length = int64_t(strlen(text));
    int64_t n = VM_DebugPairTextPos(pair);
    // A position past the end moves to the last byte; with empty text it becomes -1 and the call
    // gives -1.
    if (n > length) n = length - 1;
    if (n < 0) return -1;
    if (n == 0) return 1;

    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    int64_t marker = -1;
    // Counts the newlines between the position and the nearest "#line " marker line; byte 0 is
    // never checked.
    for (int64_t p = n; p >= 1; --p) {
        if (IsContinuation(t[p])) continue;  // step over continuation bytes to the lead byte
        if (t[p] != '\n') continue;
        if (strncmp(text + p + 1, "#line ", 6) == 0) {
            marker = p;
            break;
        }
        ++count;
    }
    // Example: for "a\n#line f 10\nb\nc" with the position on c, two newlines are counted before
    // the marker, so the result is 2 + 10 - 1 = 11.
    if (marker < 0) return count + 1;

    const char* name = text + marker + 7;
    const char* end = name;
    while (*end && !IsBlank(*end)) ++end;
    if (fileName) {
        size_t len = size_t(end - name);
        // The caller frees it with free; if malloc fails, *fileName is left as it was.
        char* copy = static_cast<char*>(malloc(len + 1));
        if (copy) {
            memcpy(copy, name, len);
            copy[len] = '\0';
            *fileName = copy;
        }
    }
    const char* p = end;
    while (*p && IsBlank(*p)) ++p;
    int number = 0;
    while (*p >= '0' && *p <= '9') number = number * 10 + (*p++ - '0');
    return count + number - 1;
}

const char* VM_SourceLineText(const VMDebugPair* pair, const char* text)
{
    static char s_line[256];
    if (!pair) return "<unknown source line>";
    if (!text) text = "";
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);

    // Counts characters, not bytes, because here the position counts UTF-8 characters.
    int64_t characters = 0;
    for (const unsigned char* p = t; *p; ++p)
        if (!IsContinuation(*p)) ++characters;
    int64_t n = VM_DebugPairTextPos(pair);
    if (n > characters) n = characters - 1;

    const unsigned char* lineStart = t;
    const unsigned char* p = t;
    // Each step passes one lead byte and its continuation bytes, keeping the start of the line
    // after the last newline seen.
    for (int64_t i = 0; i < n && *p; ++i) {
        if (*p == '\n') lineStart = p + 1;
        ++p;
        while (IsContinuation(*p)) ++p;
    }
    size_t out = 0;
    for (const unsigned char* q = lineStart; *q && *q != '\r' && out < sizeof s_line - 1; ++q) s_line[out++] = char(*q);
    s_line[out] = '\0';
    return s_line;
}
