/*
 * Builds the debugger's game-structure packet in one pass over the loaded game.
 * Debug_WriteGameStructure writes the header with a zero length word, then each tagged section
 * through its writer, and at the end patches the length in at offset 4. Counts that are not known
 * up front go through Debug_BeginCount and Debug_EndCount, which mark a word and fill it in
 * afterwards. A CodeIndex built once per packet maps code indexes to entries, for scripts and
 * timeline moments that name code only by index.
 */
#include "Files/Debug/Debug_GameData.h"

#include <unordered_map>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

constexpr uint32_t kTagVersion = 0x5645525F;    // VER_
constexpr uint32_t kTagCode = 0x434F4445;       // CODE
constexpr uint32_t kTagObjects = 0x4F424A5F;    // OBJ_
constexpr uint32_t kTagScripts = 0x53435254;    // SCRT
constexpr uint32_t kTagNames = 0x46554E43;      // FUNC
constexpr uint32_t kTagRooms = 0x43434F44;      // CCOD
constexpr uint32_t kTagTimelines = 0x544D4C4E;  // TMLN
constexpr int kEventTypesSent = 11;             // create .. key release
// Index sent for a missing code entry or a room with no code.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The code entries by index, for the records that name code by index.
class CodeIndex {
public:
    // Built once per packet. If two entries share an index, emplace keeps the first one on the
    // list.
    CodeIndex()
    {
        for (CCode* c = Code_GetFirst(); c; c = c->m_pNext) m_byIndex.emplace(c->m_index, c);
    }
    // Null when no entry has that index.
    CCode* Find(int32_t index) const
    {
        auto it = m_byIndex.find(index);
        return it == m_byIndex.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<int32_t, CCode*> m_byIndex;
};

// u32 code index and u64 bytecode handle; a missing code sends index
// 0xFFFFFFFF and handle 0.
void PutCodeReference(IBuffer* b, const CCode* code)
{
    Debug_PutU32(b, code ? uint32_t(code->m_index) : kNone);
    Debug_PutU64(b, Debug_CodeEntryHandle(code));
}

void WriteCodeSection(IBuffer* b)
{
    Debug_PutU32(b, uint32_t(Code_GetCount()));
    for (CCode* c = Code_GetFirst(); c; c = c->m_pNext) {
        Debug_PutU32(b, uint32_t(c->m_index));
        Debug_PutString(b, c->m_pName);
        const VMBuffer* vm = c->m_pVM;
        // An entry with no VM or no instruction bytes is sent with size 0 and no bytes.
        const int32_t n = vm && vm->m_pCode && vm->m_size > 0 ? vm->m_size : 0;
        Debug_PutU32(b, uint32_t(n));
        // Requests are served while the breakpoints' real words are in the
        // code, so these are the code's own words.
        if (n > 0) Debug_PutBytes(b, vm->m_pCode, n);
        // Debug_PutPadding follows the bytes in every record, including when n is 0.
        Debug_PutPadding(b, n);
    }
}

void WriteObjectSection(IBuffer* b)
{
    // Object_ForEach gives no count up front, so the place for the count is marked here and the
    // count is written there once the types have been walked.
    const int32_t at = Debug_BeginCount(b);
    uint32_t count = 0;
    Object_ForEach([&](CObjectType* type) {
        Debug_PutU32(b, uint32_t(type->m_index));
        // Only the solid, visible and persistent bits are sent.
        Debug_PutU32(b, type->m_flags & (OBJECT_FLAG_SOLID | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT));
        Debug_PutU32(b, uint32_t(type->m_spriteIndex));
        Debug_PutU32(b, uint32_t(type->m_maskIndex));
        Debug_PutU32(b, uint32_t(type->m_depth));
        Debug_PutU32(b, uint32_t(type->m_parent));
        Debug_PutString(b, type->m_pName);
        // Only the first kEventTypesSent event types are written, each as a patched count followed
        // by its records.
        for (int t = 0; t < kEventTypesSent; ++t) {
            const ObjectEventTable& table = type->m_events[t];
            const int32_t events = Debug_BeginCount(b);
            uint32_t present = 0;
            // Empty slots are skipped, so the subevent number s is sent with each record rather
            // than implied by its position.
            for (int32_t s = 0; table.events && s < table.count; ++s) {
                const CEvent* e = table.events[s];
                if (!e) continue;
                Debug_PutU32(b, uint32_t(s));
                PutCodeReference(b, e->m_pCode);
                Debug_PutString(b, e->m_pCode ? e->m_pCode->m_pName : nullptr);
                ++present;
            }
            Debug_EndCount(b, events, present);
        }
        ++count;
    });
    Debug_EndCount(b, at, count);
}

// The code entry a script runs: its own (bytecode) or the one of its index.
const CCode* ScriptCode(const CScript* s, const CodeIndex& codes)
{
    if (!s) return nullptr;
    // A script's own code takes priority over its index; a script with neither gives null.
    if (s->m_pCode) return s->m_pCode;
    return s->m_hasCodeIndex ? codes.Find(s->m_codeIndex) : nullptr;
}

void WriteScriptSection(IBuffer* b, const CodeIndex& codes)
{
    const int32_t count = Script_GetCount();
    const int32_t at = Debug_BeginCount(b);
    for (int32_t i = 0; i < count; ++i) {
        const CScript* s = Script_GetScript(i);
        const CCode* code = ScriptCode(s, codes);
        // When no entry has the script's index, the index itself is still sent. A script with no
        // code and no index sends -1.
        const int32_t index = code ? code->m_index : (s && s->m_hasCodeIndex ? s->m_codeIndex : -1);
        Debug_PutU32(b, uint32_t(index));
        // The handle follows only for an index >= 0, so a -1 record is one u64 shorter; the index
        // decides how much follows.
        if (index >= 0) Debug_PutU64(b, Debug_CodeEntryHandle(code));
        Debug_PutString(b, s ? s->m_pName : nullptr);
    }
    Debug_EndCount(b, at, uint32_t(count));
}

void WriteNameSection(IBuffer* b)
{
    const int32_t functions = Code_Function_Count();
    const BuiltinFunctionEntry* table = Code_Function_Table();
    Debug_PutU32(b, uint32_t(functions));
    // Only names are sent, in table order, with no ids.
    for (int32_t i = 0; i < functions; ++i) Debug_PutString(b, table[i].name);

    const int32_t variables = Variable_BuiltIn_Count();
    Debug_PutU32(b, uint32_t(variables));
    for (int32_t i = 0; i < variables; ++i) Debug_PutString(b, Variable_BuiltIn_GetName(i));

    const int32_t globals = Code_Variable_GlobalNameCount();
    Debug_PutU32(b, uint32_t(globals));
    for (int32_t i = 0; i < globals; ++i) {
        // Globals are numbered from 0 and instance variables from VARIABLE_ID_USER, and each name
        // is sent with its id.
        Debug_PutS32(b, i);
        Debug_PutString(b, Code_Variable_GlobalName(i));
    }
    const int32_t instances = Code_Variable_InstanceNameCount();
    Debug_PutU32(b, uint32_t(instances));
    for (int32_t i = 0; i < instances; ++i) {
        Debug_PutS32(b, VARIABLE_ID_USER + i);
        Debug_PutString(b, Code_Variable_InstanceName(i));
    }
    const int32_t groups = Code_Variable_LocalListCount();
    Debug_PutU32(b, uint32_t(groups));
    for (int32_t g = 0; g < groups; ++g) {
        Debug_PutString(b, Code_Variable_LocalListName(g));
        const int32_t locals = Code_Variable_LocalCount(g);
        Debug_PutU32(b, uint32_t(locals));
        for (int32_t i = 0; i < locals; ++i) {
            // Each group's locals are numbered from 200000 again, so ids repeat across groups.
            Debug_PutS32(b, 200000 + i);
            Debug_PutString(b, Code_Variable_LocalName(g, i));
        }
    }
    const int32_t strings = VM_GetStringCount();
    // The string table's address goes out as a handle, before the count and the texts.
    Debug_PutU64(b, Debug_Handle(DEBUG_HANDLE_TABLE, VM_GetStringTable()));
    Debug_PutU32(b, uint32_t(strings));
    for (int32_t i = 0; i < strings; ++i) Debug_PutString(b, VM_GetString(i));
}

void WriteRoomSection(IBuffer* b)
{
    const int32_t rooms = Room_Count();
    Debug_PutU32(b, uint32_t(rooms));
    for (int32_t r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Get(r);
        Debug_PutString(b, room ? room->m_pName : nullptr);
        // A room without code sends only kNone, with no handle, whereas PutCodeReference would add
        // a zero handle.
        if (room && room->m_pCode)
            PutCodeReference(b, room->m_pCode);
        else
            Debug_PutU32(b, kNone);
        const int32_t at = Debug_BeginCount(b);
        uint32_t count = 0;
        const CRoomRecordList<CRoomInstanceRecord>* list = room ? room->m_pInstanceList : nullptr;
        for (int32_t i = 0; list && i < list->count; ++i) {
            const CRoomInstanceRecord& rec = list->items[i];
            // Records with a negative id or code list index, or whose code is missing or has a
            // negative index, are skipped. The count is patched afterwards with the number
            // actually written.
            const CCode* code = rec.id >= 0 && rec.codeListIndex >= 0 ? CodeList_Get(rec.codeListIndex) : nullptr;
            if (!code || code->m_index < 0) continue;
            PutCodeReference(b, code);
            // No name table of instance creation codes is loaded.
            Debug_PutString(b, nullptr);
            Debug_PutU32(b, uint32_t(rec.id));
            ++count;
        }
        Debug_EndCount(b, at, count);
    }
}

void WriteTimelineSection(IBuffer* b, const CodeIndex& codes)
{
    const int32_t timelines = TimeLine_Count();
    Debug_PutU32(b, uint32_t(timelines));
    for (int32_t t = 0; t < timelines; ++t) {
        CTimeLine* line = TimeLine_Get(t);
        Debug_PutString(b, line ? TimeLine_GetName(t) : nullptr);
        // A missing timeline is sent with a null name and no moments.
        const int32_t moments = line ? line->GetMomentCount() : 0;
        Debug_PutU32(b, uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            Debug_PutU32(b, uint32_t(line->GetMomentTime(m)));
            // A moment runs an event handler, or a script (tagged odd).
            const uintptr_t item = line->GetEvent(m);
            const CCode* code = nullptr;
            // An odd item holds a script index in its upper bits, so item 7 names script 3. An
            // even non-zero item is a CEvent pointer, and 0 sends a null code reference.
            if (item & 1)
                code = ScriptCode(Script_GetScript(int(item >> 1)), codes);
            else if (item)
                code = reinterpret_cast<const CEvent*>(item)->m_pCode;
            PutCodeReference(b, code);
        }
    }
}

}  // namespace

int Debug_WriteGameStructure(IBuffer* b)
{
    // One index serves both the script and the timeline sections.
    const CodeIndex codes;
    // Writing from 0 overwrites any earlier reply, and the length word stays 0 until the end.
    b->Seek(0, 0);
    Debug_PutU32(b, DEBUG_MAGIC);
    Debug_PutU32(b, 0);
    Debug_PutU32(b, DEBUG_CMD_GAME_STRUCTURE);
    Debug_PutU32(b, kTagVersion);
    Debug_PutU32(b, DEBUG_STRUCTURE_VERSION);
    Debug_PutU32(b, PROFILER_OS_TYPE);
    Debug_PutU32(b, kTagCode);
    WriteCodeSection(b);
    Debug_PutU32(b, kTagObjects);
    WriteObjectSection(b);
    Debug_PutU32(b, kTagScripts);
    WriteScriptSection(b, codes);
    Debug_PutU32(b, kTagNames);
    WriteNameSection(b);
    Debug_PutU32(b, kTagRooms);
    WriteRoomSection(b);
    Debug_PutU32(b, kTagTimelines);
    WriteTimelineSection(b, codes);
    // The write position after the last section is the packet's length, and it is patched into the
    // word at offset 4. A packet ending at byte 5000 gets 5000 there.
    const int32_t length = b->m_Position;
    Debug_EndCount(b, 4, uint32_t(length));
    return length;
}

void Debug_SendGameStructure(qkSocket* socket, IBuffer* reply)
{
    const int length = Debug_WriteGameStructure(reply);
    gMainConsole->Output("Debug_SendGameStructure: packet size %d\n", length);
    // Nothing is sent without a socket or for an empty packet.
    if (socket && length > 0) socket->Write(reply->m_pData, length);
}
