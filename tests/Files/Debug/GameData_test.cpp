// The game-structure packet, read back section by section as the debugger
// reads it.

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_GameData.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "debug_test_support.h"

using namespace DebugTest;

namespace {

// A code reference as it appears on the wire: a 32-bit code index followed by a 64-bit handle. The
// tests match references by index, and compiled code (which has no bytecode) carries a zero
// handle.
struct CodeRef {
    uint32_t index;
    uint64_t handle;
};

// Reads the index first and then the handle, matching the wire order. Each call moves the reader
// on by 12 bytes.
CodeRef ReadRef(Reader& r)
{
    CodeRef c;
    c.index = r.U32();
    c.handle = r.U64();
    return c;
}

// A section tag as its four letters appear on the wire (reversed).
Bytes Tag(const char* letters)
{
    // Reverses the four letters, so Tag("CODE") gives the bytes E, D, O, C in that order. That
    // matches the bytes that start each section.
    return {uint8_t(letters[3]), uint8_t(letters[2]), uint8_t(letters[1]), uint8_t(letters[0])};
}

}  // namespace

// Builds a game with a parent object (Create only), a child at depth -5 (Step and Alarm 3), two
// scripts, a room with creation code and two instances, and a two-moment timeline. It then reads
// the whole reply section by section until nothing is left.
TEST(DebugGameStructure, EverySectionReadsBackAndTheLengthIsWhatIsSent)
{
    Session s;
    // Each Code call registers a named code entry and returns its index. The packet's references
    // are matched against these indices.
    const int32_t create = s.h.Code("create"), step = s.h.Code("step2"), alarm = s.h.Code("alarm3");
    const int32_t roomCode = s.h.Code("room_code"), instCode = s.h.Code("inst_code");
    const int32_t moment0 = s.h.Code("m0"), moment5 = s.h.Code("m5"), script = s.h.Code("scr_one_code");
    const int32_t other = s.h.Code("scr_two_code");
    const int32_t parent = s.h.AddObject(gdw::Object("obj_parent").On(gdw::kEvCreate, 0, create));
    gdw::Object child("obj_child");
    child.parent = parent;
    child.depth = -5;
    child.On(gdw::kEvStep, 0, step).On(gdw::kEvAlarm, 3, alarm);
    // Only one of the room's two instances has creation code, so the CCOD section below must list
    // exactly that one.
    const int32_t childIndex = s.h.AddObject(child);
    s.h.game.AddScript("scr_one", script);
    s.h.game.AddScript("scr_none", other);
    gdw::Room withCode("rm_code");
    withCode.creationCode = roomCode;
    withCode.instances.push_back({.x = 1, .y = 2, .object = parent, .id = 100010, .creationCode = instCode});
    withCode.instances.push_back({.x = 3, .y = 4, .object = parent, .id = 100011});
    s.h.AddRoom(withCode);
    gdw::Timeline line;
    line.name = "tl_a";
    line.moments.emplace_back(0, moment0);
    line.moments.emplace_back(5, moment5);
    s.h.AddTimeline(line);
    ASSERT_TRUE(s.Start()) << s.h.Console();

    // A script that has no code entry.
    CScript* none = Script_GetScript(1);
    ASSERT_NE(none, nullptr);
    none->m_hasCodeIndex = false;
    none->m_codeIndex = -1;

    // Three bytecode entries at indices 300 to 302, with 5, 8 and 0 bytes. They cover the padding
    // cases in the CODE loop.
    BytecodeEntry five(300, "five_bytes", {1, 2, 3, 4, 5});
    BytecodeEntry eight(301, "eight_bytes", {1, 2, 3, 4, 5, 6, 7, 8});
    BytecodeEntry empty(302, "no_bytes", {});
    // Clearing the console first means the size line found below can only come from this request.
    s.h.ClearConsole();
    const Bytes packet = s.Ask(Request(DEBUG_CMD_GAME_STRUCTURE));
    Reader r = Payload(packet, DEBUG_CMD_GAME_STRUCTURE);
    // The logged size must equal the whole reply as received, frame included. This ties the
    // reported length to the bytes actually sent.
    EXPECT_NE(s.h.Console().find("Debug_SendGameStructure: packet size " + std::to_string(packet.size()) + "\n"),
              std::string::npos);

    // A fixed four-byte header, then a version word of 4 and the os_type word.
    EXPECT_EQ(r.Take(4), Bytes({0x5F, 0x52, 0x45, 0x56}));
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 1u) << "os_type";

    // CODE: every entry, its bytecode padded to whole words.
    EXPECT_EQ(r.Take(4), Tag("CODE"));
    const uint32_t codes = r.U32();
    // There is one record per code entry, both compiled and bytecode entries.
    EXPECT_EQ(codes, uint32_t(Code_GetCount()));
    int seen = 0;
    for (uint32_t i = 0; i < codes; ++i) {
        const uint32_t index = r.U32();
        const std::string name = r.Str();
        const uint32_t n = r.U32();
        const Bytes bytes = r.Take(n);
        // Padding brings the bytecode to a whole number of words. For n=5, (4-1)%4 = 3 bytes; for
        // n=8, (4-0)%4 = 0, since the outer %4 turns a full 4 into 0; for n=0 there is no padding.
        const Bytes pad = r.Take((4 - n % 4) % 4);
        for (uint8_t b : pad) EXPECT_EQ(b, 0);
        if (name == "five_bytes") {
            EXPECT_EQ(index, 300u);
            EXPECT_EQ(bytes, Bytes({1, 2, 3, 4, 5}));
            EXPECT_EQ(pad.size(), 3u);
            ++seen;
        } else if (name == "eight_bytes") {
            EXPECT_EQ(n, 8u);
            EXPECT_TRUE(pad.empty());
            ++seen;
        } else if (name == "no_bytes") {
            EXPECT_EQ(n, 0u);
            ++seen;
        } else {
            EXPECT_EQ(n, 0u) << "compiled code has no bytecode: " << name;
        }
    }
    // Each of the three bytecode entries must be met exactly once.
    EXPECT_EQ(seen, 3);

    // OBJ_: each type, then its events by type 0 to 10.
    EXPECT_EQ(r.Take(4), Tag("OBJ_"));
    const uint32_t objects = r.U32();
    ASSERT_GE(objects, 3u);
    bool sawParent = false, sawChild = false;
    for (uint32_t o = 0; o < objects; ++o) {
        const uint32_t index = r.U32();
        const uint32_t flags = r.U32();
        r.U32();  // sprite
        r.U32();  // mask
        const int32_t depth = r.S32();
        const int32_t parentIndex = r.S32();
        const std::string name = r.Str();
        // Events are grouped by event type 0 to 10. Each event is a subtype, a code reference and
        // a string, and the string is read but not checked.
        std::vector<std::vector<std::pair<uint32_t, CodeRef>>> events(11);
        for (int t = 0; t < 11; ++t) {
            const uint32_t n = r.U32();
            for (uint32_t e = 0; e < n; ++e) {
                const uint32_t subtype = r.U32();
                const CodeRef code = ReadRef(r);
                r.Str();
                events[size_t(t)].emplace_back(subtype, code);
            }
        }
        // Only the low three bits of the flags may be set.
        EXPECT_EQ(flags & ~7u, 0u) << "solid, visible and persistent only";
        if (name == "obj_parent") {
            sawParent = true;
            EXPECT_EQ(index, uint32_t(parent));
            // Slot 0 holds the Create event. Below, the child's Alarm 3 shows up in slot 2 and its
            // Step in slot 3.
            ASSERT_EQ(events[0].size(), 1u) << "a Create event only";
            EXPECT_EQ(events[0][0].first, 0u);
            EXPECT_EQ(events[0][0].second.index, uint32_t(create));
            EXPECT_EQ(events[0][0].second.handle, 0u) << "compiled code has no bytecode handle";
            for (int t = 1; t < 11; ++t) EXPECT_TRUE(events[size_t(t)].empty());
        } else if (name == "obj_child") {
            sawChild = true;
            EXPECT_EQ(index, uint32_t(childIndex));
            EXPECT_EQ(depth, -5);
            // The child's parent field is the index AddObject returned for obj_parent.
            EXPECT_EQ(parentIndex, parent);
            ASSERT_EQ(events[2].size(), 1u);
            EXPECT_EQ(events[2][0].first, 3u) << "alarm 3";
            EXPECT_EQ(events[2][0].second.index, uint32_t(alarm));
            ASSERT_EQ(events[3].size(), 1u);
            EXPECT_EQ(events[3][0].second.index, uint32_t(step));
        }
    }
    EXPECT_TRUE(sawParent && sawChild);

    // SCRT: a script without code has no handle after its index.
    EXPECT_EQ(r.Take(4), Tag("SCRT"));
    // scr_one writes its index, a zero handle and its name. scr_none writes only 0xFFFFFFFF before
    // its name, with no handle.
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), uint32_t(script));
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Str(), "scr_one");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Str(), "scr_none");

    // FUNC: the names.
    EXPECT_EQ(r.Take(4), Tag("FUNC"));
    // The FUNC section runs in this order: function names, built-in variable names, globals
    // numbered 0 upward, instance variable names numbered from 100000, named groups of id/name
    // pairs, one 64-bit word, then the string table.
    const uint32_t functions = r.U32();
    EXPECT_EQ(functions, uint32_t(Code_Function_Count()));
    for (uint32_t i = 0; i < functions; ++i) EXPECT_EQ(r.Str(), Code_Function_Table()[i].name);
    const uint32_t variables = r.U32();
    EXPECT_EQ(variables, uint32_t(Variable_BuiltIn_Count()));
    for (uint32_t i = 0; i < variables; ++i) r.Str();
    const uint32_t globals = r.U32();
    for (uint32_t i = 0; i < globals; ++i) {
        EXPECT_EQ(r.S32(), int32_t(i));
        r.Str();
    }
    const uint32_t instanceNames = r.U32();
    for (uint32_t i = 0; i < instanceNames; ++i) {
        EXPECT_EQ(r.S32(), int32_t(100000 + i));
        r.Str();
    }
    for (uint32_t groups = r.U32(); groups > 0; --groups) {
        r.Str();
        for (uint32_t n = r.U32(); n > 0; --n) {
            r.S32();
            r.Str();
        }
    }
    // A 64-bit word that this test reads but does not check.
    r.U64();
    const uint32_t strings = r.U32();
    EXPECT_EQ(strings, uint32_t(VM_GetStringCount()));
    for (uint32_t i = 0; i < strings; ++i) r.Str();

    // CCOD: rooms with their creation codes.
    EXPECT_EQ(r.Take(4), Tag("CCOD"));
    // Two rooms are sent. rm_dbg has no creation code, so it writes 0xFFFFFFFF and then an
    // instance count of 0. rm_code writes its code reference and then only its one instance that
    // has creation code.
    const uint32_t rooms = r.U32();
    ASSERT_EQ(rooms, 2u);
    EXPECT_EQ(r.Str(), "rm_dbg");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no creation code: the index alone";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Str(), "rm_code");
    EXPECT_EQ(ReadRef(r).index, uint32_t(roomCode));
    ASSERT_EQ(r.U32(), 1u) << "one instance with creation code";
    EXPECT_EQ(ReadRef(r).index, uint32_t(instCode));
    // Each instance record is a code reference, a name string (here "<null>"), then the instance
    // id.
    EXPECT_EQ(r.Str(), "<null>");
    EXPECT_EQ(r.U32(), 100010u);

    // TMLN: the timelines with their moments.
    EXPECT_EQ(r.Take(4), Tag("TMLN"));
    // TMLN gives a timeline count, then for each timeline its name, a moment count, and each
    // moment's time followed by its code reference.
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Str(), "tl_a");
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(ReadRef(r).index, uint32_t(moment0));
    EXPECT_EQ(r.U32(), 5u);
    EXPECT_EQ(ReadRef(r).index, uint32_t(moment5));
    // The reader is exhausted here, so every byte sent was accounted for by the sections above.
    EXPECT_TRUE(r.AtEnd());
}

TEST(DebugGameStructure, BytecodeHandlesAreTheBasesOfBreakpointAddresses)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // The instruction layout is push.i 2 at 0 with its operand at 4, push.i 3 at 8 with its
    // operand at 12, add.i.i at 16, conv.i.v at 20, and the end at 24.
    auto entry = BytecodeEntry::Assemble(310, "handle_code", "push.i 2\npush.i 3\nadd.i.i\nconv.i.v\n");
    auto reply = ReplyBuffer();
    // The returned length must equal the buffer's write position and the number of readable bytes.
    const int length = Debug_WriteGameStructure(reply.get());
    ASSERT_EQ(length, reply->m_Position);
    EXPECT_EQ(length, int(Reader::Of(*reply).Data().size()));
    // The entry's handle is the one breakpoints add their offsets to.
    const uint64_t base = Debug_CodeEntryHandle(entry->code);
    // Handle plus byte offset resolves only when the offset lands on an instruction word.
    EXPECT_EQ(Debug_ResolveCodeAddress(base + 8), entry->At(8));
    EXPECT_EQ(Debug_ResolveCodeAddress(base + 12), nullptr) << "an operand";
    EXPECT_EQ(Debug_ResolveCodeAddress(base + 24), nullptr) << "the end of the code";
}
