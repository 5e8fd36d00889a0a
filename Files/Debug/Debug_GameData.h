#pragma once
// The game-structure packet (debugger command 2): every code entry with its
// bytecode, every object type with its events, the scripts, the names of
// built-ins and of the game's variables, the game's string table, the rooms
// with their creation codes and the timelines with their moments.
//
// Header u32 0xBE11C0DE, u32 total length, u32 2; then seven sections, each a
// u32 tag (four letters read from the most significant byte, so reversed on
// the wire) and its content: VER_, CODE, OBJ_, SCRT, FUNC, CCOD, TMLN.  A code
// reference is u32 code index and u64 bytecode handle, the base that the
// debugger adds instruction offsets to for breakpoints.

class IBuffer;
class qkSocket;

constexpr unsigned DEBUG_STRUCTURE_VERSION = 4;

// Writes the packet into `reply` from position 0, logs
// "Debug_SendGameStructure: packet size %d" and sends it.
void Debug_SendGameStructure(qkSocket* socket, IBuffer* reply);
// The packet alone (tests); its length.
int Debug_WriteGameStructure(IBuffer* reply);
