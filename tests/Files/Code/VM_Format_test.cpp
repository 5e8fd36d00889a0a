// The bytecode format: type sizes, pre-resolution of the handler tables, the
// debug tables and their line lookups, and the write buffer.

#include <cstdlib>

#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Operators.h"
#include "Files/Code/VM_Variables.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

class VMFormat : public VMTest {};

TEST_F(VMFormat, TypeSizes)
{
    const int operand[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    const int stack[16] = {8, 8, 8, 8, 8, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(VM_TypeSize(t), operand[t]) << t;
        EXPECT_EQ(VM_TypeSize(t + 16), operand[t]) << "only the low four bits count";
        EXPECT_EQ(VM_StackItemSize(t), stack[t]) << t;
    }
    EXPECT_EQ(VM_StackItemSize(16), 0);
    // Every item keeps 16-byte values on 8-byte boundaries.
    for (int t = 0; t < 16; ++t) EXPECT_EQ(VM_StackItemSize(t) % 8, 0);
}

TEST_F(VMFormat, InstructionFields)
{
    // The top byte 0x4C is the operand flag 0x40 plus opcode 12, and the next byte 0x52 holds t2 5
    // in its high nibble and t1 2 in its low one; the same word without that flag, 0x0C520000, is
    // 4 bytes instead of 8.
    uint32_t w = 0x4C529304u;  // opcode 12, operand, t1 2, t2 5, kind 3, immediate 0x9304
    EXPECT_EQ(VM_Opcode(w), 12u);
    EXPECT_EQ(VM_T1(w), 2u);
    EXPECT_EQ(VM_T2(w), 5u);
    EXPECT_EQ(VM_Kind(w), 3u);
    EXPECT_EQ(VM_Immediate(w), int16_t(0x9304));
    // The branch offset is the low 23 bits, sign-extended, so setting only bit 22 (0x400000) gives
    // the most negative offset, -4194304.
    EXPECT_EQ(VM_BranchOffset(0x16400000u), -(1 << 22));
    EXPECT_EQ(VM_BranchOffset(0x16000003u), 3);
    EXPECT_EQ(VM_InstructionSize(w), 8);
    EXPECT_EQ(VM_InstructionSize(0x0C520000u), 4);
    EXPECT_TRUE(VM_IsBreakWord(VM_BREAKPOINT_WORD));
    EXPECT_EQ(VM_InstructionSize(VM_BREAKPOINT_WORD), 4) << "break words carry no operand";
    // The all-ones word is counted as 4 bytes even though its top byte has the operand flag set.
    EXPECT_EQ(VM_InstructionSize(0xFFFFFFFFu), 4);
}

TEST_F(VMFormat, PreResolvedHandlers)
{
    std::string error;
    // The .word lines place raw instruction words, so the handler chosen for each depends only on
    // its bits: whether the operand flag is set, and whether an operand word follows.
    auto p = VMAsm_Assemble(R"(
        push.i 1            ; 0
        .word 0x4555FFF9    ; 1: a store into a local slot
        .word 0
        .word 0x4055FFF9    ; 2: push with the same low bits: not special
        .word 0
        .word 0x0555FFF9    ; 3: the store pattern without an operand
        call #3 0           ; 4: built-in
        call #100002 0      ; 5: script
        call #499999 1      ; 6: script_execute keeps the general form
        call #500000 0      ; 7: the first extension function
        call #499998 0      ; 8: script
        conv.i.v            ; 9
        add.i.i             ; 10
        callv 0             ; 11
    )",
                            &error);
    ASSERT_TRUE(p) << error;
    VMBuffer* b = p->buffer;
    VM_PrepareBuffer(b);
    ASSERT_TRUE(b->m_pHandlers);
    EXPECT_EQ(b->m_instructionCount, 12);
    // The call number picks the handler: #3 resolves to DoCallBuiltin, and #100002 and #499998
    // resolve to DoCallScript. #499999, #500000 and callv stay with DoCall.
    const VMHandler expect[12] = {DoPush,        DoPopLocal, DoPush, DoPop,           DoCallBuiltin, DoCallScript,
                                  DoCall,        DoCall,     DoCallScript, DoConvInt32ToVar, DoAdd,     DoCall};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b->m_pHandlers[i], expect[i]) << "instruction " << i;
    // The index table: instruction numbers at instruction starts, 0 in operands.
    EXPECT_EQ(b->m_pIndexes[0], 0);
    EXPECT_EQ(b->m_pIndexes[1], 0) << "operand word";
    EXPECT_EQ(b->m_pIndexes[2], 1);
    EXPECT_EQ(b->m_pIndexes[4], 2);
    EXPECT_EQ(b->m_pIndexes[b->m_size / 4], 12) << "the end of the code";

    // Preparing again keeps the first tables.
    VMHandler* handlers = b->m_pHandlers;
    int32_t* indexes = b->m_pIndexes;
    // Equal pointers after the second call show that the tables are not rebuilt.
    VM_PrepareBuffer(b);
    EXPECT_EQ(b->m_pHandlers, handlers);
    EXPECT_EQ(b->m_pIndexes, indexes);
}

TEST_F(VMFormat, EmptyAndTruncatedCode)
{
    // A buffer of zero bytes still gets both tables, so running it needs no special case.
    VMBuffer* empty = VMBuffer::CreateOwned(nullptr, 0, 0, 0);
    VM_PrepareBuffer(empty);
    EXPECT_TRUE(empty->m_pHandlers);
    EXPECT_TRUE(empty->m_pIndexes);
    EXPECT_EQ(empty->m_instructionCount, 0);
    RValue result = RValue_MakeReal(42);
    EXPECT_TRUE(VM_ExecuteBuffer(empty, nullptr, nullptr, "empty", nullptr, nullptr, &result, nullptr, 0, nullptr));
    EXPECT_EQ(result.val, 42.0) << "an empty stack leaves the result untouched";
    delete empty;

    // A real push whose operand is cut off by the end of the code does not run.
    const uint32_t words[] = {0x40020000u, 5u, 0x40000000u, 0u};  // push.i 5; push.d <4 of 8 bytes>
    VMBuffer* cut = VMBuffer::CreateOwned(reinterpret_cast<const uint8_t*>(words), sizeof words, 0, 0);
    VM_PrepareBuffer(cut);
    EXPECT_EQ(cut->m_instructionCount, 1);
    EXPECT_EQ(cut->m_runSize, 8);
    delete cut;
}

// Builds a buffer whose bytes are the given int32s, read as (code offset, text position) pairs.
VMBuffer* DebugTable(std::vector<int32_t> pairs)
{
    return VMBuffer::CreateOwned(reinterpret_cast<const uint8_t*>(pairs.data()), int32_t(4 * pairs.size()), 0, 0);
}

TEST_F(VMFormat, DebugInfoFind)
{
    // A lookup takes the last pair whose offset is at most the one asked for, so offset 39 falls
    // in the pair starting at 16 and gives 200.
    VMBuffer* t = DebugTable({8, 100, 16, 200, 40, 300});
    EXPECT_EQ(VM_DebugInfoFind(t, 4), nullptr) << "before the first pair";
    ASSERT_TRUE(VM_DebugInfoFind(t, 8));
    EXPECT_EQ(VM_DebugPairTextPos(VM_DebugInfoFind(t, 8)), 100);
    EXPECT_EQ(VM_DebugPairTextPos(VM_DebugInfoFind(t, 39)), 200);
    EXPECT_EQ(VM_DebugPairTextPos(VM_DebugInfoFind(t, 40)), 300);
    EXPECT_EQ(VM_DebugPairTextPos(VM_DebugInfoFind(t, 4000)), 300) << "past the last pair: the last";
    EXPECT_EQ(VM_DebugInfoFind(nullptr, 8), nullptr);
    delete t;
    // A single int32 is four bytes, short of a whole pair.
    VMBuffer* partial = DebugTable({8});
    EXPECT_EQ(VM_DebugInfoFind(partial, 8), nullptr) << "less than one whole pair";
    delete partial;
}

// Puts one pair (offset 0, position) in a table and returns the line at that position. The file
// name comes back in a malloc'd string, which is freed here.
int LineAt(const char* text, int32_t position, std::string* file = nullptr)
{
    VMBuffer* t = DebugTable({0, position});
    char* name = nullptr;
    int line = VM_LineFromText(VM_DebugInfoFind(t, 0), text, &name);
    if (file) *file = name ? name : "";
    free(name);
    delete t;
    return line;
}

TEST_F(VMFormat, LineFromText)
{
    const char* text = "a = 1;\nb = 2;\nc = 3;\n";
    EXPECT_EQ(LineAt(text, 0), 1);
    EXPECT_EQ(LineAt(text, 3), 1);
    EXPECT_EQ(LineAt(text, 7), 2);
    EXPECT_EQ(LineAt(text, 15), 3);
    EXPECT_EQ(LineAt(text, 1000), 4) << "past the end: the last byte";
    EXPECT_EQ(LineAt(text, -5), -1);
    EXPECT_EQ(VM_LineFromText(nullptr, text, nullptr), -1);

    // Text after "#line scr_move 10" is numbered from 10 and named scr_move. Text before the
    // directive keeps its plain count.
    const char* marked = "x\n#line scr_move 10\nfirst\nsecond\n";
    std::string file;
    int first = int(strstr(marked, "first") - marked);
    int second = int(strstr(marked, "second") - marked);
    EXPECT_EQ(LineAt(marked, first, &file), 10);
    EXPECT_EQ(file, "scr_move");
    EXPECT_EQ(LineAt(marked, second), 11);
    EXPECT_EQ(LineAt(marked, 0), 1);

    // Multi-byte characters count once.
    const char* utf8 = "\xC3\xA9\n\xE2\x82\xAC\nz";
    // Byte 7 is the z: é takes bytes 0–1, the first line feed is byte 2, € takes bytes 3–5, and
    // the second line feed is byte 6.
    EXPECT_EQ(LineAt(utf8, 7), 3);
}

TEST_F(VMFormat, SourceLineText)
{
    // Position 10 is just past "line one\r\n", and the copy stops at the next carriage return.
    VMBuffer* crlf = DebugTable({0, 10});
    EXPECT_STREQ(VM_SourceLineText(VM_DebugInfoFind(crlf, 0), "line one\r\nline two\r\nline three"), "line two");
    delete crlf;
    // Position 9 is just past "line one\n".
    VMBuffer* t = DebugTable({0, 9});
    const VMDebugPair* pair = VM_DebugInfoFind(t, 0);
    // Without carriage returns the copy runs on past line feeds.
    EXPECT_STREQ(VM_SourceLineText(pair, "line one\nline two\nend"), "line two\nend");
    std::string longText = "x\n" + std::string(400, 'y');
    const char* copied = VM_SourceLineText(pair, longText.c_str());
    // The copy is capped at 255 characters, so the 400-character line comes back cut short.
    EXPECT_EQ(strlen(copied), 255u);
    EXPECT_STREQ(VM_SourceLineText(nullptr, "abc"), "<unknown source line>");
    delete t;
}

TEST_F(VMFormat, WriteBuffer)
{
    // Created with capacity 8, the buffer must grow to take 16 bytes: one word, two words, then a
    // byte that occupies a whole word.
    VMWriteBuffer w(8);
    w.Write(1u);
    w.Write(2u, 3u);
    w.WriteByte(0xFF);
    EXPECT_EQ(w.Position(), 16);
    EXPECT_GE(w.m_size, 16);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(w.m_pCode);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 0xFFu) << "a byte is stored zero-extended";

    VMWriteBuffer zero(0);
    EXPECT_GE(zero.Reserve(12), 12) << "a buffer made with capacity 0 still grows";
    zero.Write(7u);
    EXPECT_EQ(zero.Position(), 4);
}

}  // namespace
