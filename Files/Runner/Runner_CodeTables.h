#pragma once
// The tables that tie the game data's code to the compiled game and the
// runner's registries: code entries (CODE), strings (STRG), variables (VARI)
// and functions (FUNC).
//
// Layouts (u32 little-endian; offsets from the start of the game data):
//   CODE  count, count record offsets.  Old layout (header version up to 14):
//         {name, bytecode length, bytecode...}.  New layout: {name, length,
//         u16 locals, u16 arguments, bytecode position relative to this
//         field, word: non-zero when the bytecode lies inside another entry's}.
//   STRG  count, count offsets of {u32 length, text, NUL}.
//   VARI  new layout: global count, instance count (0 means 2), local count,
//         then 20-byte records {name, scope, index, occurrences, first
//         occurrence}; old layout: 12-byte records {name, occurrences, first
//         occurrence}.
//   FUNC  new layout: count, count 12-byte records {name, occurrences, first
//         occurrence}, then the local-name lists; old layout: 12-byte records
//         to the end of the chunk.
//
// Every reference in the bytecode is an instruction word and an operand word;
// a record's first occurrence is the file offset of its first reference, and
// each operand holds the distance to the next reference until it is patched
// with the resolved id.  Every count, offset and chain step is checked against
// the CODE chunk before anything is read or written: a bad table fails the
// load with a console message.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Forgets the tables (start of each load).  `codeChunk` is the CODE chunk's
// payload inside the data (null size 0 when the file has none): every
// bytecode and every reference chain must lie inside it.
void CodeTables_Begin(const GameDataSpan& data, const uint8_t* codeChunk, size_t codeChunkSize);

// Full pass: the image and its CODE chunk, keeping the tables of the first.
void CodeTables_SetCodeChunk(const GameDataSpan& data, const uint8_t* codeChunk, size_t codeChunkSize);

// First pass: keeps the code entry table, checks every record and the entry
// count against the compiled code table (code entry i is compiled function i).
bool CODE_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Full pass: prepares the bytecode (old layout: opcodes renumbered in place).
bool CODE_Prepare(const uint8_t* payload, size_t size, const GameDataSpan& data);
// First pass: keeps the string table after checking every record.
bool STRG_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// First pass: names the variables and patches their references.
bool VARI_Load(uint8_t* payload, size_t size, const GameDataSpan& data);
// Full pass: finds the functions and patches their references; reads the
// local-name lists (new layout).
bool FUNC_Load(uint8_t* payload, size_t size, const GameDataSpan& data);

// A link error (a variable or function name that cannot be resolved) was
// reported during this load.  The runner then exits with status 1, or ends
// the game when it was started by another game.
bool CodeTables_LinkFailed();

// The string table: count, and the text and byte length of an entry (null
// outside the table).
int GameData_GetStringCount();
const char* GameData_GetString(int index, int* length);
// The code entries of the CODE chunk (-1 before one was read).
int CodeTables_GetCodeCount();
// The kept VARI chunk (payload and size in 4-byte words) and the new layout's
// counts.
const uint8_t* CodeTables_GetVariChunk(int* wordCount);
void CodeTables_GetVariableCounts(int* globals, int* instances, int* locals);

// Old-layout opcode (bits 24-28 of an old word) -> the engine's opcode.
int CodeTables_MapOldOpcode(int oldOpcode);
