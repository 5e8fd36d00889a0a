#pragma once
// A small assembler for the bytecode engine, so that tests and benchmarks
// read as code rather than hex.  One instruction per line; "name:" defines a
// label; ";" starts a comment.
//
// Type letters: d real, f float, i int32, l int64, b bool, v variable,
// s string, ds debugger string, del delete (pop), u undefined (9), e the
// int16 immediate / undefined return (15), or tN for any code N.
//
//   push.d 1.5 | push.f 2.7 | push.i 42 | push.l 5000000000 | push.b 1
//   push.s "text"          game string table (the assembler keeps the texts)
//   push.ds "text"         debugger string table
//   push.e -5              the word's own immediate, pushed as an int32
//   pushi 7                DoPushI
//   push.v TARGET VAR      variable push (see below); pushloc VAR, pushglb VAR,
//   pushbltn VAR           the local, global and built-in forms
//   pop.i.T TARGET VAR     store a value of type T (value on top)
//   pop.v.T TARGET VAR     store a value of type T (value below index and target)
//   popswap.T N ADJUST     DoPop swap: the top item moves N words deeper, then
//                          the stack pointer moves ADJUST words
//   dup.T N                duplicate the top N+1 items
//   dup.T @D               duplicate the one item D items below the top
//   dupswap.T TOP NEXT     move the top TOP values below the next NEXT
//   conv.FROM.TO [MODE]
//   add|sub|mul|div|rem|mod|and|or|xor|shl|shr.LEFT.RIGHT [MODE] [u]
//                          (u: the unsigned flag of shr)
//   neg.T [MODE] | not.T [MODE]
//   set.LEFT.RIGHT KIND    lt le eq ne ge gt (1-6), jlt jgt jle jge in jeq
//                          jne seq sne (7-15), or a number
//   b LABEL | bt LABEL | bf LABEL
//   call NAME|#ID ARGC     (NAME through Code_Function_Find)
//   callv ARGC             call the function value on the stack
//   ret.T | exit | popz.T
//   chkindex               the array-index break word
//   brk                    the breakpoint word 0xFFFF0000
//   pushenv LABEL | pushenv.obj LABEL | popenv LABEL | popenv.exit
//   .word 0xXXXXXXXX       a raw word
// MODE: js (1), js2 (2), or mode=N.
//
// Variable operands: TARGET is self, other, all, noone, global, selfglobal,
// local, localself, nothing, a number, or "stack" (the target is popped as
// an int32).  VAR is a name (through Code_Variable_Find) or #ID, followed by
// "[]" when an int32 array index is popped first, and preceded by "~" when
// the store clears the value's configurable flag.  A "+id" suffix on the
// target sets the instance-id flag.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/RValue.h"

class VMBuffer;
class CInstance;
class QKObjectBase;

struct VMProgram {
    VMBuffer* buffer = nullptr;  // owns its code
    std::vector<uint32_t> words;
    std::vector<std::pair<std::string, int>> labels;  // label, byte offset

    VMProgram() = default;
    ~VMProgram();
    VMProgram(const VMProgram&) = delete;
    VMProgram& operator=(const VMProgram&) = delete;

    int LabelOffset(const std::string& name) const;
    // Runs the program through VM_ExecuteBuffer.
    bool Run(RValue* result, CInstance* self = nullptr, CInstance* other = nullptr, int argc = 0, RValue* args = nullptr,
             bool debugLoop = false, QKObjectBase* locals = nullptr) const;
};

// Assembles the text; on failure returns null and sets *error (line number
// and reason).
std::unique_ptr<VMProgram> VMAsm_Assemble(const std::string& source, std::string* error, uint32_t localsCount = 0,
                                          uint32_t argsCount = 0);

// The counting loop of the engine's tests and benchmarks, as source:
// var i = 0; while (i < limit) i = i + 1; with i a local (slot "i"), whose
// value is left on the stack at the end.
std::string VMAsm_CountingLoop(int limit);

// The countdown kept on the stack, no variables: an int32 from `start` down
// to 0, `eachTurn` (more source) run at the end of every turn, the 0 left on
// the stack as a value.
std::string VMAsm_CountdownLoop(int start, const std::string& eachTurn = "");

// The texts of push.s and push.ds, installed as the engine's string tables
// (each new text is added once; the tables live until cleared).
void VMAsm_ClearStrings();

// Makes bytecode scripts: script i is named scripts[i].first and runs the
// program scripts[i].second; its function id is 100000 + i.  Switches the
// runner to bytecode mode (compiled-code mode off) for the test.  False with
// *error when a script does not assemble.
bool VMAsm_InstallScripts(const std::vector<std::pair<std::string, std::string>>& scripts, std::string* error,
                          uint32_t localsCount = 0);
// Frees the scripts and goes back to compiled-code mode.
void VMAsm_ClearScripts();
