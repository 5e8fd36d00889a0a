#pragma once
// The bytecode format shared by the execution engine and its handlers: the
// 32-bit instruction word, the operand type codes with their operand and
// stack sizes, the variable reference word, the opcodes, the code buffers
// (with the handler tables resolved once per buffer) and the debug tables
// that map code offsets to source lines.
//
// Instruction word (little-endian, every instruction on a 4-byte boundary):
//   bits 24-28 opcode; bit 30 an operand follows (its size from t1);
//   bits 16-19 t1, bits 20-23 t2 (type codes); bits 8-11 the comparison kind
//   or operator mode; bits 0-15 a signed immediate; bits 0-22 a signed branch
//   offset in words.  A word whose top byte is 0xFF is a break word.
//
// Stack items on this 64-bit target: every item takes a multiple of 8 bytes
// so that 16-byte values on the stack stay aligned; a string item is a whole
// RefString pointer (8 bytes) and the 4-byte types (float, int32, bool) keep
// their value in the low 4 bytes of an 8-byte slot.  Byte counts that the
// bytecode carries (the swap form of pop) are computed from VM_StackItemSize.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct VMExec;
struct VMFastInstr;
struct VMStackLayouts;

// Operand type codes (t1, t2).
enum VMType : uint32_t {
    VMT_REAL = 0,
    VMT_FLOAT = 1,
    VMT_INT32 = 2,
    VMT_INT64 = 3,
    VMT_BOOL = 4,
    VMT_VAR = 5,
    VMT_STRING = 6,
    VMT_DEBUGSTRING = 7,  // as a string, from the debugger's temporary table
    VMT_DELETE = 8,       // pop: delete instead of store
    VMT_UNDEFINED = 9,    // script-object operators: an undefined value, no stack bytes
    VMT_INT16 = 15,       // push: the word's own immediate; ret: an undefined value
};

enum VMOpcode : uint32_t {
    VMOP_PUSH = 0,
    VMOP_PUSHLOC = 1,
    VMOP_PUSHGLB = 2,
    VMOP_PUSHBUILTIN = 3,
    VMOP_PUSHI = 4,
    VMOP_POP = 5,
    VMOP_DUP = 6,
    VMOP_CONV = 7,
    VMOP_MUL = 8,
    VMOP_DIV = 9,
    VMOP_REM = 10,
    VMOP_MOD = 11,
    VMOP_ADD = 12,
    VMOP_SUB = 13,
    VMOP_AND = 14,
    VMOP_OR = 15,
    VMOP_XOR = 16,
    VMOP_NEG = 17,
    VMOP_NOT = 18,
    VMOP_SHL = 19,
    VMOP_SHR = 20,
    VMOP_SET = 21,
    VMOP_B = 22,
    VMOP_BT = 23,
    VMOP_BF = 24,
    VMOP_CALL = 25,
    VMOP_PUSHENV = 26,
    VMOP_POPENV = 27,
    VMOP_RET = 28,
    VMOP_EXIT = 29,
    VMOP_POPNULL = 30,
    VMOP_POPNULL_BREAK = 31,
};

constexpr uint32_t VM_OPERAND_FLAG = 0x40000000u;
// The word the debugger plants at a breakpoint, and the one the debugging loop
// runs in place of an instruction where a step stops.
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;
constexpr uint32_t VM_STEP_BREAK_WORD = 0xFF0F0000u;

// Variable reference word (operand of variable pushes and pops).
constexpr uint32_t VM_VARREF_ID_MASK = 0x0FFFFFFFu;
constexpr uint32_t VM_VARREF_CLEAR_CONFIGURABLE = 1u << 28;
constexpr uint32_t VM_VARREF_IMMEDIATE_TARGET = 1u << 29;
constexpr uint32_t VM_VARREF_INSTANCE_ID = 1u << 30;
constexpr uint32_t VM_VARREF_NO_INDEX = 1u << 31;

// Instance targets.
enum VMTarget : int32_t {
    VM_TARGET_SELF = -1,
    VM_TARGET_OTHER = -2,
    VM_TARGET_ALL = -3,
    VM_TARGET_NOONE = -4,
    VM_TARGET_GLOBAL = -5,
    VM_TARGET_SELF_OR_GLOBAL = -6,
    VM_TARGET_LOCAL = -7,
    VM_TARGET_LOCAL_OR_SELF = -8,
    VM_TARGET_PROPERTY = -9,
    VM_TARGET_ELEMENT = -10,
    VM_TARGET_GLOBAL_SCOPE = -11,
    VM_TARGET_SCOPE_CHAIN = -12,
    VM_TARGET_ARGUMENT_SCOPE = -13,
    VM_TARGET_NOTHING = -14,
};

// --- Fields of the instruction word -----------------------------------------
inline uint32_t VM_Opcode(uint32_t w) { return (w >> 24) & 0x1F; }
inline uint32_t VM_T1(uint32_t w) { return (w >> 16) & 0xF; }
inline uint32_t VM_T2(uint32_t w) { return (w >> 20) & 0xF; }
inline uint32_t VM_Kind(uint32_t w) { return (w >> 8) & 0xF; }
inline int32_t VM_Immediate(uint32_t w) { return int16_t(uint16_t(w & 0xFFFF)); }
inline int32_t VM_BranchOffset(uint32_t w) { return int32_t(w << 9) >> 9; }
inline bool VM_IsBreakWord(uint32_t w) { return (w >> 24) == 0xFF; }

// The T stored at p, at any alignment.
template <class T>
inline T VM_Load(const void* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t VM_ReadWord(const uint8_t* p) { return VM_Load<uint32_t>(p); }

// Operand size of a type code (only its low four bits are used): 8, 4, 4, 8,
// 4, 4, 4, 4 for codes 0 to 7, 0 above.
extern const uint8_t g_VMTypeSize[16];
inline int VM_TypeSize(int type) { return g_VMTypeSize[type & 0xF]; }
// Bytes an item of the type occupies on the value stack; 0 above 6.
extern const uint8_t g_VMStackItemSize[16];
inline int VM_StackItemSize(int type) { return (type >= 0 && type < 16) ? g_VMStackItemSize[type] : 0; }
// Bytes an instruction occupies: the word plus its operand.
inline int VM_InstructionSize(uint32_t w) { return 4 + ((w & VM_OPERAND_FLAG) ? VM_TypeSize(int(VM_T1(w))) : 0); }

// Every handler: (instruction word, stack pointer, operand bytes, run) ->
// the new stack pointer.
typedef uint8_t* (*VMHandler)(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);

// The plain handler table, one entry per opcode.
extern const VMHandler g_VMHandlers[32];

// A code buffer over bytecode (or over an entry's debug table).  A buffer made
// for a code entry points into the loaded game data and does not own its code.
class VMBuffer {
public:
    VMBuffer(const uint8_t* code, int32_t size, uint32_t localsCount, uint32_t argsCount);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A buffer that owns a copy of `size` bytes of code.
    static VMBuffer* CreateOwned(const uint8_t* code, int32_t size, uint32_t localsCount, uint32_t argsCount);

    int32_t m_size;  // the code's length in bytes (for a write buffer, its capacity)
    uint32_t m_localsCount;
    uint32_t m_argsCount;
    uint8_t* m_pCode;
    VMHandler* m_pHandlers = nullptr;  // one per instruction plus a spare; null until prepared
    int32_t* m_pIndexes = nullptr;     // per 4-byte word: the number of the instruction starting there
    VMFastInstr* m_pFast = nullptr;    // the plain loop's record per instruction plus the end (VM_Fast.h)
    // Bytes covered by whole instructions: the engine never reads past them,
    // so code whose last instruction is cut short ends before it.
    int32_t m_runSize = 0;
    int32_t m_instructionCount = 0;
    bool m_ownsCode = false;
    // The stack items before each instruction, worked out when a frame of
    // this code first ends with items left (VM_Unwind.h); null until then.
    VMStackLayouts* m_pLayouts = nullptr;
};

// A growable buffer that code is written into.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int32_t capacity);
    ~VMWriteBuffer() override = default;

    // Free bytes after growing to hold at least n more.
    int32_t Reserve(int32_t n);
    void WriteWords(int count, const uint32_t* words);
    void Write(uint32_t word) { WriteWords(1, &word); }
    void Write(uint32_t word, uint32_t word2)
    {
        uint32_t w[2] = {word, word2};
        WriteWords(2, w);
    }
    void WriteByte(uint8_t byte) { Write(uint32_t(byte)); }
    int32_t Position() const { return int32_t(m_pWrite - m_pCode); }

    uint8_t* m_pWrite;
};

// Builds the handler and index tables once (nothing when they exist).
void VM_PrepareBuffer(VMBuffer* buffer);

// One pair of a debug table: {code offset, text position}.  Read it with the
// two accessors (the table lies in the loaded data at any alignment).
struct VMDebugPair;
inline int32_t VM_DebugPairOffset(const VMDebugPair* p) { return VM_Load<int32_t>(p); }
inline int32_t VM_DebugPairTextPos(const VMDebugPair* p)
{
    return VM_Load<int32_t>(reinterpret_cast<const uint8_t*>(p) + 4);
}
// The last pair whose offset is at most `offset`, or null (no buffer, less
// than one whole pair, or the first pair already beyond the offset).
const VMDebugPair* VM_DebugInfoFind(const VMBuffer* debug, int32_t offset);
// The 1-based line of the pair's text position, honouring "#line <file> <n>"
// markers; -1 for a null pair.  When `fileName` is given it receives a
// malloc'd copy of the marker's file name (or stays untouched without one).
int VM_LineFromText(const VMDebugPair* pair, const char* text, char** fileName);
// The text of the line holding the pair's position (up to a carriage return,
// at most 255 bytes), in a shared buffer that the next call overwrites;
// "<unknown source line>" for a null pair.
const char* VM_SourceLineText(const VMDebugPair* pair, const char* text);
