// Record layouts of CODE, VARI, FUNC, SCPT, GLOB, OBJT, ROOM, TMLN, TPAG,
// TXTR and SHDR.

#include <gtest/gtest.h>

#include "tests/tools/GameDataTestUtil.h"

using namespace gdwtest;
using gdw::Game;
using gdw::WriteBytes;

namespace {

// Instruction word followed by an operand word.
void PutRef(gdw::Bytes& code, std::uint32_t at, std::uint32_t instruction, std::uint32_t operand)
{
    // Grows the buffer, zero-filled, so that both 4-byte words fit.
    if (code.size() < at + 8) code.resize(at + 8, 0);
    for (int i = 0; i < 4; ++i) {
        // Both words are written little-endian, byte i taken from bits 8i upward.
        code[at + i] = static_cast<std::uint8_t>(instruction >> (8 * i));
        code[at + 4 + i] = static_cast<std::uint8_t>(operand >> (8 * i));
    }
}

}  // namespace

// Version 14 stores each entry's bytecode inline, right after its name and length.
TEST(GameDataCode, OldLayoutKeepsBytecodeInTheRecord)
{
    Game g;
    g.header.version = 14;
    g.AddCode("qvl_a");
    std::int32_t b = g.AddCode("qvl_b");
    g.code[b].bytecode = {1, 2, 3, 4, 5, 6, 7, 8};
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    Payload c = FindChunk(f, "CODE");
    ASSERT_EQ(ReadU32(f, c.at), 2u);
    std::uint32_t r0 = ReadU32(f, c.at + 4), r1 = ReadU32(f, c.at + 8);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0)), "qvl_a");
    // qvl_a has no bytecode, so its length is 0.
    EXPECT_EQ(ReadU32(f, r0 + 4), 0u);
    EXPECT_EQ(r1, r0 + 8) << "an empty entry is just its name and length";
    EXPECT_EQ(TextAt(f, ReadU32(f, r1)), "qvl_b");
    EXPECT_EQ(ReadU32(f, r1 + 4), 8u);
    // Bytes 1 to 4 read little-endian as 0x04030201.
    EXPECT_EQ(ReadU32(f, r1 + 8), 0x04030201u);
    // The layout names the start of the inline bytecode.
    EXPECT_EQ(out.layout.Symbol("CODE.bytecode[1]"), r1 + 8);
}

// Version 15 records are five words: name, length, locals and arguments as two 16-bit halves, a
// self-relative bytecode offset, and a shared flag.
TEST(GameDataCode, NewLayoutRecordsPointAtTheirBytecode)
{
    Game g;
    g.header.version = 15;
    std::int32_t a = g.AddCode("qvl_a");
    g.code[a].bytecode = {0xAA, 0, 0, 0, 0xBB, 0, 0, 0, 0xCC, 0, 0, 0};
    g.code[a].locals = 3;
    g.code[a].arguments = 2;
    std::int32_t inner = g.AddCode("qvl_inner");
    // qvl_inner reuses qvl_a's bytecode from byte 8 on.
    g.code[inner].sharesWith = a;
    g.code[inner].sharedOffset = 8;
    g.AddCode("qvl_empty");
    Bytes f = WriteBytes(g);
    Payload c = FindChunk(f, "CODE");
    ASSERT_EQ(ReadU32(f, c.at), 3u);
    std::uint32_t rec[3];
    for (int i = 0; i < 3; ++i) rec[i] = ReadU32(f, c.at + 4 + 4 * i);
    EXPECT_EQ(rec[1], rec[0] + 20);
    EXPECT_EQ(rec[2], rec[1] + 20);
    // The last record ends the chunk, so the bytecode lies before the records.
    EXPECT_EQ(rec[2] + 20, c.at + c.size);

    // The offset at +12 is relative to the position of that field itself.
    auto bytecodeOf = [&](std::uint32_t r) { return r + 12 + static_cast<std::uint32_t>(ReadI32(f, r + 12)); };
    EXPECT_EQ(TextAt(f, ReadU32(f, rec[0])), "qvl_a");
    EXPECT_EQ(ReadU32(f, rec[0] + 4), 12u);
    EXPECT_EQ(ReadU16(f, rec[0] + 8), 3u);
    EXPECT_EQ(ReadU16(f, rec[0] + 10), 2u);
    EXPECT_LT(ReadI32(f, rec[0] + 12), 0) << "bytecode precedes the records";
    EXPECT_EQ(f[bytecodeOf(rec[0])], 0xAA);
    EXPECT_EQ(ReadU32(f, rec[0] + 16), 0u);
    // The inner entry points into entry 0 and is marked as such.
    EXPECT_EQ(bytecodeOf(rec[1]), bytecodeOf(rec[0]) + 8);
    EXPECT_EQ(f[bytecodeOf(rec[1])], 0xCC);
    // The shared entry's length is 12 - 8 = 4.
    EXPECT_EQ(ReadU32(f, rec[1] + 4), 4u);
    EXPECT_NE(ReadU32(f, rec[1] + 16), 0u);
    EXPECT_EQ(ReadU32(f, rec[2] + 4), 0u);

    Game bad = g;
    // Offset 16 lies past qvl_a's 12 bytes, so writing fails.
    bad.code[inner].sharedOffset = 16;
    EXPECT_THROW(WriteBytes(bad), gdw::WriteError);
}

// A chain of three references with distances 8 and -24 (new layout).
TEST(GameDataCode, VariableChainsAndScopedRecords)
{
    Game g;
    g.header.version = 15;
    std::int32_t e = g.AddCode("qvl_chain");
    g.code[e].bytecode.resize(40, 0);
    // Refs at 16, 24 and 0: each operand receives the distance to the next ref, 24 - 16 = 8 and 0
    // - 24 = -24, while top nibbles 0xA and 0xB stay.
    PutRef(g.code[e].bytecode, 16, 0x45000000, 0xA0000000u | 0x1234);
    PutRef(g.code[e].bytecode, 24, 0x45000000, 0xB0000000u);
    // The last ref has no next one, so its operand 0x777 is left as is.
    PutRef(g.code[e].bytecode, 0, 0x45000000, 0xC0000000u | 0x777);
    gdw::VariableRecord v;
    v.name = "hp";
    // This scope is written as -1 in the record's second word.
    v.scope = gdw::kScopeInstance;
    v.index = 4;
    v.refs = {{e, 16}, {e, 24}, {e, 0}};
    g.variables.push_back(v);
    gdw::VariableRecord glob;
    glob.name = "score";
    glob.scope = gdw::kScopeGlobal;
    glob.index = 1;
    // Occurrences and first occurrence are given outright, for a variable without refs.
    glob.occurrences = 5;
    glob.firstOccurrence = 99;
    g.variables.push_back(glob);
    g.locals.push_back({"qvl_chain", {{0, "i"}, {1, "j"}}});

    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    Payload vari = FindChunk(f, "VARI");
    EXPECT_EQ(ReadU32(f, vari.at), 2u) << "globals: largest index + 1";
    EXPECT_EQ(ReadU32(f, vari.at + 4), 5u) << "instances: largest index + 1";
    EXPECT_EQ(ReadU32(f, vari.at + 8), 2u) << "locals: largest list";
    // A 12-byte header of three counts, then 20-byte records.
    EXPECT_EQ(vari.size, 12u + 2 * 20);
    std::uint32_t r = vari.at + 12;
    EXPECT_EQ(TextAt(f, ReadU32(f, r)), "hp");
    EXPECT_EQ(ReadI32(f, r + 4), -1);
    EXPECT_EQ(ReadI32(f, r + 8), 4);
    EXPECT_EQ(ReadU32(f, r + 12), 3u);
    std::uint32_t code = out.layout.Symbol("CODE.bytecode[0]");
    // The record points at the first ref's instruction.
    EXPECT_EQ(ReadU32(f, r + 16), code + 16);
    // Distances in the low 28 bits, the top 4 bits kept; the last operand untouched.
    EXPECT_EQ(ReadU32(f, code + 16 + 4), 0xA0000000u | 8u);
    EXPECT_EQ(ReadU32(f, code + 24 + 4), 0xB0000000u | (static_cast<std::uint32_t>(-24) & 0x0FFFFFFFu));
    EXPECT_EQ(ReadU32(f, code + 0 + 4), 0xC0000000u | 0x777u);
    // Global scope is written as -5.
    EXPECT_EQ(ReadI32(f, r + 20 + 4), -5);
    EXPECT_EQ(ReadU32(f, r + 20 + 12), 5u);
    EXPECT_EQ(ReadU32(f, r + 20 + 16), 99u);

    // An explicit instance count replaces largest index + 1.
    g.instanceCount = 0;
    Bytes f2 = WriteBytes(g);
    EXPECT_EQ(ReadU32(f2, FindChunk(f2, "VARI").at + 4), 0u) << "explicit counts win";

    Game bad = g;
    // A ref at 36 needs its operand at bytes 40 to 43, past the 40-byte bytecode.
    bad.variables[0].refs.push_back({e, 36});  // operand would be past the bytecode
    EXPECT_THROW(WriteBytes(bad), gdw::WriteError);
    // Code entry 7 does not exist, so writing fails.
    bad.variables[0].refs.back() = {7, 0};
    EXPECT_THROW(WriteBytes(bad), gdw::WriteError);
}

// Version 14 writes VARI and FUNC as bare 12-byte records of name, count and first ref, with no
// counts and no locals.
TEST(GameDataCode, OldLayoutVariablesAndFunctions)
{
    Game g;
    g.header.version = 14;
    std::int32_t e = g.AddCode("qvl_old");
    g.code[e].bytecode.resize(24, 0);
    PutRef(g.code[e].bytecode, 0, 0x45000000, 0xF0000000u);
    PutRef(g.code[e].bytecode, 16, 0x45000000, 0);
    PutRef(g.code[e].bytecode, 8, 0x4D000000, 0xFFFFFFFFu);
    // Refs at 16 then 0 give the distance -16.
    g.variables.push_back({"x", 0, 0, {{e, 16}, {e, 0}}, 0, 0});
    g.functions.push_back({"instance_create", {{e, 8}}, 0, 0});
    g.functions.push_back({"unused", {}, 0, 0});
    g.locals.push_back({"qvl_old", {{0, "i"}}});  // no locals list in the old layout
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    std::uint32_t code = out.layout.Symbol("CODE.bytecode[0]");

    Payload vari = FindChunk(f, "VARI");
    // One record and no header counts.
    EXPECT_EQ(vari.size, 12u);
    EXPECT_EQ(TextAt(f, ReadU32(f, vari.at)), "x");
    EXPECT_EQ(ReadU32(f, vari.at + 4), 2u);
    EXPECT_EQ(ReadU32(f, vari.at + 8), code + 16);
    // -16 in the low 29 bits; bits 29 to 31 of the operand kept.
    EXPECT_EQ(ReadU32(f, code + 16 + 4), static_cast<std::uint32_t>(-16) & 0x1FFFFFFFu);

    Payload func = FindChunk(f, "FUNC");
    // Two 12-byte records; unused has count 0 at +16, and no locals list follows.
    EXPECT_EQ(func.size, 24u);
    EXPECT_EQ(TextAt(f, ReadU32(f, func.at)), "instance_create");
    EXPECT_EQ(ReadU32(f, func.at + 4), 1u);
    EXPECT_EQ(ReadU32(f, func.at + 8), code + 8);
    EXPECT_EQ(ReadU32(f, code + 8 + 4), 0xFFFFFFFFu) << "a single reference keeps its operand";
    EXPECT_EQ(ReadU32(f, func.at + 16), 0u);
}

// From version 16 FUNC starts with a function count and ends with a locals list.
TEST(GameDataCode, NewLayoutFunctionsAndLocals)
{
    Game g;
    g.header.version = 16;
    std::int32_t e = g.AddCode("qvl_f");
    g.code[e].bytecode.resize(16, 0);
    PutRef(g.code[e].bytecode, 8, 0x4D000000, 0);
    PutRef(g.code[e].bytecode, 0, 0x4D000000, 0xFFFFFFFFu);
    g.functions.push_back({"show_debug_message", {{e, 8}, {e, 0}}, 0, 0});
    g.locals.push_back({"qvl_f", {{0, "i"}, {3, "k"}}});
    g.locals.push_back({"qvl_none", {}});
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    std::uint32_t code = out.layout.Symbol("CODE.bytecode[0]");
    Payload func = FindChunk(f, "FUNC");
    EXPECT_EQ(ReadU32(f, func.at), 1u);
    // The record holds name, count, and the first ref at +12.
    EXPECT_EQ(ReadU32(f, func.at + 12), code + 8);
    // The distance 0 - 8 = -8 fills all 32 bits, unlike variable chains.
    EXPECT_EQ(ReadI32(f, code + 8 + 4), -8) << "function chains use the whole word";
    std::uint32_t l = func.at + 16;
    EXPECT_EQ(out.layout.Symbol("FUNC.locals"), l);
    // List count 2. Each list holds a local count, the code name, then (index, name) pairs.
    EXPECT_EQ(ReadU32(f, l), 2u);
    EXPECT_EQ(ReadU32(f, l + 4), 2u);
    EXPECT_EQ(TextAt(f, ReadU32(f, l + 8)), "qvl_f");
    EXPECT_EQ(ReadU32(f, l + 12), 0u);
    EXPECT_EQ(TextAt(f, ReadU32(f, l + 16)), "i");
    EXPECT_EQ(ReadU32(f, l + 20), 3u);
    EXPECT_EQ(TextAt(f, ReadU32(f, l + 24)), "k");
    EXPECT_EQ(ReadU32(f, l + 28), 0u);
    EXPECT_EQ(TextAt(f, ReadU32(f, l + 32)), "qvl_none");
    // 4 + 12 bytes for the function, and 4 + 24 + 8 = 36 for the two lists.
    EXPECT_EQ(func.size, 16u + 36u);
}

// Script records are a name and a code index; GLOB is a count followed by code indices.
TEST(GameDataScripts, SlotsAndGlobalInit)
{
    Game g;
    std::int32_t c = g.AddCode("qvl_Script_a");
    g.AddScript("scr_a", c);
    g.scripts.emplace_back();
    // Code index 7 is written as given.
    g.AddScript("scr_c", 7);
    g.globalInit = {c, 5};
    Bytes f = WriteBytes(g);
    Payload s = FindChunk(f, "SCPT");
    ASSERT_EQ(ReadU32(f, s.at), 3u);
    EXPECT_EQ(ReadU32(f, s.at + 8), 0u) << "empty slot";
    std::uint32_t r0 = ReadU32(f, s.at + 4), r2 = ReadU32(f, s.at + 12);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0)), "scr_a");
    EXPECT_EQ(ReadI32(f, r0 + 4), c);
    EXPECT_EQ(r2, r0 + 8);
    EXPECT_EQ(ReadI32(f, r2 + 4), 7);
    Payload glob = FindChunk(f, "GLOB");
    // Count 2, then c and 5: 12 bytes.
    EXPECT_EQ(glob.size, 12u);
    EXPECT_EQ(ReadU32(f, glob.at), 2u);
    EXPECT_EQ(ReadI32(f, glob.at + 8), 5);
}

// The object record by format version: no physics below 6, the physics block
// without friction, awake and kinematic from 6 to 8, with them from 9.
TEST(GameDataObjects, RecordLayoutByVersion)
{
    // pointsAt 0 means the record has no physics block.
    struct Case {
        int version;
        std::uint32_t pointsAt;  // 0: no physics block
        std::uint32_t eventsAt;
    };
    // Version 5 puts the events at 32, right after the mask. Versions 6 to 8 put two 8-byte points
    // from 68 and the events at 84. From 9, three more words push the points to 80 and the events
    // to 96.
    const Case cases[] = {{5, 0, 32}, {6, 68, 84}, {8, 68, 84}, {9, 80, 96}, {15, 80, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        Game g;
        g.header.version = static_cast<std::uint8_t>(c.version);
        std::int32_t create = g.AddCode("qvl_create");
        std::int32_t step = g.AddCode("qvl_step");
        gdw::Object o("obj_thing");
        // A sprite word with the top bit set is written unchanged.
        o.sprite = static_cast<std::int32_t>(0x80000003u);
        o.visible = false;
        o.solid = true;
        o.depth = -7;
        o.persistent = true;
        o.parent = 4;
        o.mask = 2;
        o.physics.uses = true;
        o.physics.shape = 2;
        o.physics.density = 0.25f;
        o.physics.friction = 0.75f;
        o.physics.kinematic = true;
        o.physics.points = {{1.5f, 2.5f}, {3.0f, -4.0f}};
        // Step subtype 2 is added before subtype 0 and stays first in its list.
        o.On(gdw::kEvCreate, 0, create).On(gdw::kEvStep, 2, step).On(gdw::kEvStep, 0, create);
        // Slot 0 stays empty.
        g.objects.emplace_back();  // index 0 has no object
        g.AddObject(o);
        Bytes f = WriteBytes(g);
        Payload ch = FindChunk(f, "OBJT");
        ASSERT_EQ(ReadU32(f, ch.at), 2u);
        EXPECT_EQ(ReadU32(f, ch.at + 4), 0u);
        std::uint32_t r = ReadU32(f, ch.at + 8);
        EXPECT_EQ(TextAt(f, ReadU32(f, r)), "obj_thing");
        EXPECT_EQ(ReadU32(f, r + 4), 0x80000003u);
        EXPECT_EQ(ReadU32(f, r + 8), 0u);
        EXPECT_EQ(ReadU32(f, r + 12), 1u);
        EXPECT_EQ(ReadI32(f, r + 16), -7);
        EXPECT_EQ(ReadU32(f, r + 20), 1u);
        EXPECT_EQ(ReadI32(f, r + 24), 4);
        EXPECT_EQ(ReadI32(f, r + 28), 2);
        if (c.pointsAt) {
            // Physics block: uses at +32, shape at +40, density at +44, point count at +64.
            EXPECT_EQ(ReadU32(f, r + 32), 1u);
            EXPECT_EQ(ReadI32(f, r + 40), 2);
            EXPECT_EQ(ReadF32(f, r + 44), 0.25f);
            EXPECT_EQ(ReadU32(f, r + 64), 2u);
            EXPECT_EQ(ReadF32(f, r + c.pointsAt), 1.5f);
            EXPECT_EQ(ReadF32(f, r + c.pointsAt + 12), -4.0f);
        }
        if (c.version >= 9) {
            // Friction, awake and kinematic are written from version 9.
            EXPECT_EQ(ReadF32(f, r + 68), 0.75f);
            EXPECT_EQ(ReadU32(f, r + 72), 1u);
            EXPECT_EQ(ReadU32(f, r + 76), 1u);
        }
        // Event table: twelve types, each a list {count, entry offsets}.
        std::uint32_t ev = r + c.eventsAt;
        ASSERT_EQ(ReadU32(f, ev), 12u);
        std::uint32_t createList = ReadU32(f, ev + 4);
        // List 0 is create, 1 destroy and 3 step.
        std::uint32_t stepList = ReadU32(f, ev + 4 + 4 * 3);
        EXPECT_EQ(ReadU32(f, ReadU32(f, ev + 4 + 4 * 1)), 0u) << "destroy: empty list";
        ASSERT_EQ(ReadU32(f, createList), 1u);
        ASSERT_EQ(ReadU32(f, stepList), 2u);
        // An entry holds a subtype, an action count and action offsets; the action's code index is
        // at +32.
        std::uint32_t entry = ReadU32(f, stepList + 4);
        EXPECT_EQ(ReadU32(f, entry), 2u) << "subtype";
        EXPECT_EQ(ReadU32(f, entry + 4), 1u) << "action count";
        std::uint32_t action = ReadU32(f, entry + 8);
        EXPECT_EQ(ReadI32(f, action + 32), step) << "code index at +32 of the action";
        std::uint32_t second = ReadU32(f, stepList + 8);
        EXPECT_EQ(ReadU32(f, second), 0u);
        EXPECT_EQ(ReadI32(f, ReadU32(f, second + 8) + 32), create);
    }
}

// Checks the room's fixed words and flag word, and the background, view, instance and tile lists
// it points to.
TEST(GameDataRooms, RecordListsAndFlags)
{
    Game g;
    std::int32_t rc = g.AddCode("qvl_room");
    gdw::Room r("rm_test");
    r.caption = "Caption";
    r.width = 1024;
    r.height = 768;
    r.speed = 60;
    r.persistent = true;
    r.colour = 0x112233;
    r.showColour = false;
    r.creationCode = rc;
    r.enableViews = true;
    r.clearWindow = false;
    r.physicsWorld = true;
    r.gravityY = 9.5f;
    r.pixelsToMetres = 0.25f;
    // Background 7 of the eight slots.
    r.backgrounds[7].index = 3;
    r.backgrounds[7].stretch = true;
    r.views[1].visible = true;
    r.views[1].object = 5;
    r.instances.push_back({10, 20, 3, 100007, -1, 2.0f, 0.5f, 0x80FFFFFFu, 90.0f});
    gdw::Tile t;
    t.x = 32;
    t.image = 1;
    t.depth = 1000;
    t.id = 10000001;
    r.tiles.push_back(t);
    g.AddRoom(r);
    Bytes f = WriteBytes(g);
    Payload ch = FindChunk(f, "ROOM");
    std::uint32_t rec = ReadU32(f, ch.at + 4);
    EXPECT_EQ(TextAt(f, ReadU32(f, rec)), "rm_test");
    EXPECT_EQ(TextAt(f, ReadU32(f, rec + 4)), "Caption");
    const std::pair<std::uint32_t, std::uint32_t> words[] = {
        {8, 1024}, {12, 768}, {16, 60}, {20, 1}, {24, 0x112233}, {28, 0}, {32, 0}, {36, 1 | 4}, {56, 1}, {88, 0}};
    for (auto [at, value] : words) EXPECT_EQ(ReadU32(f, rec + at), value) << "+" << at;
    EXPECT_EQ(ReadF32(f, rec + 80), 9.5f);
    EXPECT_EQ(ReadF32(f, rec + 84), 0.25f);

    std::uint32_t bgs = ReadU32(f, rec + 40), views = ReadU32(f, rec + 44);
    std::uint32_t insts = ReadU32(f, rec + 48), tiles = ReadU32(f, rec + 52);
    ASSERT_EQ(ReadU32(f, bgs), 8u);
    // Background record offsets are 40 apart.
    EXPECT_EQ(ReadU32(f, bgs + 8) - ReadU32(f, bgs + 4), 40u) << "background record size";
    std::uint32_t bg7 = ReadU32(f, bgs + 4 + 4 * 7);
    EXPECT_EQ(ReadI32(f, bg7 + 8), 3);
    EXPECT_EQ(ReadU32(f, bg7 + 20), 1u) << "htiled by default";
    EXPECT_EQ(ReadU32(f, bg7 + 36), 1u) << "stretch";
    ASSERT_EQ(ReadU32(f, views), 8u);
    EXPECT_EQ(ReadU32(f, views + 8) - ReadU32(f, views + 4), 56u) << "view record size";
    std::uint32_t v1 = ReadU32(f, views + 8);
    EXPECT_EQ(ReadU32(f, v1), 1u);
    // Defaults of a view that was only made visible: 640 at +12, 32 at +36, -1 at +44.
    EXPECT_EQ(ReadU32(f, v1 + 12), 640u);
    EXPECT_EQ(ReadU32(f, v1 + 36), 32u);
    EXPECT_EQ(ReadI32(f, v1 + 44), -1);
    EXPECT_EQ(ReadI32(f, v1 + 52), 5);
    ASSERT_EQ(ReadU32(f, insts), 1u);
    std::uint32_t i0 = ReadU32(f, insts + 4);
    // Instance records follow the list directly.
    EXPECT_EQ(i0, insts + 8);
    EXPECT_EQ(ReadI32(f, i0 + 12), 100007);
    EXPECT_EQ(ReadI32(f, i0 + 16), -1);
    EXPECT_EQ(ReadF32(f, i0 + 20), 2.0f);
    EXPECT_EQ(ReadU32(f, i0 + 28), 0x80FFFFFFu);
    EXPECT_EQ(ReadF32(f, i0 + 32), 90.0f);
    // The tile list follows the 36-byte instance record.
    EXPECT_EQ(tiles, i0 + 36) << "instance record size 36";
    ASSERT_EQ(ReadU32(f, tiles), 1u);
    std::uint32_t t0 = ReadU32(f, tiles + 4);
    EXPECT_EQ(ReadI32(f, t0 + 28), 1000);
    EXPECT_EQ(ReadI32(f, t0 + 32), 10000001);
    // Tile defaults: 1.0 at +36 and 0xFFFFFFFF at +44.
    EXPECT_EQ(ReadF32(f, t0 + 36), 1.0f);
    EXPECT_EQ(ReadU32(f, t0 + 44), 0xFFFFFFFFu);
    EXPECT_EQ(t0 + 48, ch.at + ch.size) << "tile record size 48, last in the chunk";
}

// Checks layer records: a 36-byte common part, then a body chosen by type.
TEST(GameDataRooms, LayerRecords)
{
    Game g;
    gdw::Room r("rm_layers");
    r.width = 200;
    std::vector<gdw::Layer> layers(5);
    layers[0].name = "bg";
    layers[0].id = 3;
    layers[0].type = gdw::kLayerBackground;
    layers[0].depth = 100;
    layers[0].x = 1.5f;
    layers[0].background.sprite = 9;
    layers[0].background.stretch = true;
    layers[0].background.colour = 0x7F00FF00;
    layers[0].background.imageSpeed = 0.5f;
    layers[0].background.speedType = 1;
    layers[1].name = "inst";
    layers[1].id = 4;
    layers[1].type = gdw::kLayerInstances;
    layers[1].instances = {100001, 100002};
    layers[2].id = 5;
    layers[2].type = gdw::kLayerAssets;
    gdw::Tile tile;
    tile.image = 6;
    layers[2].tiles = {tile};
    gdw::LayerSprite sprite;
    sprite.name = "spr_el";
    sprite.sprite = 2;
    sprite.angle = 45.0f;
    layers[2].sprites = {sprite, sprite};
    layers[3].id = 6;
    layers[3].type = gdw::kLayerTilemap;
    layers[3].tileset = 1;
    layers[3].cellsWide = 3;
    layers[3].cellsHigh = 2;
    layers[3].cells = {1, 2, 3, 0x10000004};
    layers[4].id = 7;
    layers[4].type = 9;  // unknown type: common part only
    r.layers = layers;
    g.AddRoom(r);
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    std::uint32_t rec = out.layout.Symbol("ROOM[0]");
    // With layers the flag word is 0x20000, and +88 points at the layer list.
    EXPECT_EQ(ReadU32(f, rec + 36), 0x20000u) << "flags mark a record with layers";
    std::uint32_t list = ReadU32(f, rec + 88);
    ASSERT_EQ(ReadU32(f, list), 5u);
    std::uint32_t l[5];
    for (int i = 0; i < 5; ++i) {
        l[i] = ReadU32(f, list + 4 + 4 * i);
        EXPECT_EQ(l[i], out.layout.Symbol("ROOM[0].layer[" + std::to_string(i) + "]"));
    }
    EXPECT_EQ(TextAt(f, ReadU32(f, l[0])), "bg");
    EXPECT_EQ(ReadI32(f, l[0] + 4), 3);
    EXPECT_EQ(ReadI32(f, l[0] + 8), 1);
    EXPECT_EQ(ReadI32(f, l[0] + 12), 100);
    EXPECT_EQ(ReadF32(f, l[0] + 16), 1.5f);
    EXPECT_EQ(ReadU32(f, l[0] + 32), 1u);
    EXPECT_EQ(ReadI32(f, l[0] + 44), 9);
    EXPECT_EQ(ReadU32(f, l[0] + 56), 1u);
    EXPECT_EQ(ReadU32(f, l[0] + 60), 0x7F00FF00u);
    EXPECT_EQ(ReadF32(f, l[0] + 68), 0.5f);
    EXPECT_EQ(ReadI32(f, l[0] + 72), 1);
    // The background layer is 76 bytes.
    EXPECT_EQ(l[1], l[0] + 76);

    EXPECT_EQ(ReadU32(f, l[1] + 36), 2u);
    EXPECT_EQ(ReadI32(f, l[1] + 44), 100002);
    // 36 common bytes + a count + two ids = 48.
    EXPECT_EQ(l[2], l[1] + 48);

    std::uint32_t tileList = ReadU32(f, l[2] + 36), spriteList = ReadU32(f, l[2] + 40);
    ASSERT_EQ(ReadU32(f, tileList), 1u);
    EXPECT_EQ(ReadI32(f, ReadU32(f, tileList + 4) + 8), 6);
    ASSERT_EQ(ReadU32(f, spriteList), 2u);
    std::uint32_t s0 = ReadU32(f, spriteList + 4);
    EXPECT_EQ(ReadU32(f, spriteList + 8), s0 + 44) << "sprite record size 44";
    EXPECT_EQ(TextAt(f, ReadU32(f, s0)), "spr_el");
    EXPECT_EQ(ReadF32(f, s0 + 40), 45.0f);

    EXPECT_EQ(ReadI32(f, l[3] + 36), 1);
    EXPECT_EQ(ReadI32(f, l[3] + 40), 3);
    EXPECT_EQ(ReadI32(f, l[3] + 44), 2);
    // 3×2 cells: the four given fill +48 to +60, and the two missing ones at +64 and +68 are 0.
    EXPECT_EQ(ReadU32(f, l[3] + 48 + 12), 0x10000004u);
    EXPECT_EQ(ReadU32(f, l[3] + 48 + 20), 0u) << "missing cells are empty";
    // The tilemap layer is 48 bytes plus six 4-byte cells.
    EXPECT_EQ(l[4], l[3] + 48 + 24);
    EXPECT_EQ(ReadI32(f, l[4] + 8), 9);
    // The unknown-type layer is only the common 36 bytes and is last in the chunk.
    EXPECT_EQ(l[4] + 36, out.layout.Find("ROOM")->payload + out.layout.Find("ROOM")->size);

    // A tilemap too large for any file is refused, not written.
    (*g.rooms[0]->layers)[3].cellsWide = 100000;
    (*g.rooms[0]->layers)[3].cellsHigh = 100000;
    EXPECT_THROW(gdw::WriteBytes(g), gdw::WriteError);
}

// High flags given in extraFlags stay 0x30000, and a present but empty layer list is written with
// count 0.
TEST(GameDataRooms, PreExistingHighFlagsAndEmptySlot)
{
    Game g;
    g.rooms.emplace_back();
    gdw::Room r("rm");
    r.extraFlags = 0x30000;
    r.layers.emplace();
    g.AddRoom(r);
    gdw::Output out = gdw::Write(g);
    Payload ch = FindChunk(out.bytes, "ROOM");
    // Slot 0 stays empty.
    EXPECT_EQ(ReadU32(out.bytes, ch.at + 4), 0u);
    std::uint32_t rec = out.layout.Symbol("ROOM[1]");
    EXPECT_EQ(ReadU32(out.bytes, rec + 36), 0x30000u);
    EXPECT_EQ(ReadU32(out.bytes, ReadU32(out.bytes, rec + 88)), 0u) << "an empty layer list";
}

// A timeline record is a name, a moment count, then (time, entry offset) pairs; each entry has the
// shape of an event entry.
TEST(GameDataTimelines, MomentsPointAtEventEntries)
{
    Game g;
    std::int32_t a = g.AddCode("qvl_tl_0");
    std::int32_t b = g.AddCode("qvl_tl_30");
    gdw::Timeline t;
    t.name = "tl_intro";
    t.moments = {gdw::Moment(0, a), gdw::Moment(30, b)};
    g.timelines.emplace_back();
    g.AddTimeline(t);
    Bytes f = WriteBytes(g);
    Payload ch = FindChunk(f, "TMLN");
    ASSERT_EQ(ReadU32(f, ch.at), 2u);
    EXPECT_EQ(ReadU32(f, ch.at + 4), 0u);
    std::uint32_t rec = ReadU32(f, ch.at + 8);
    EXPECT_EQ(TextAt(f, ReadU32(f, rec)), "tl_intro");
    EXPECT_EQ(ReadU32(f, rec + 4), 2u);
    // Second moment: time at +16, entry at +20.
    EXPECT_EQ(ReadI32(f, rec + 16), 30);
    std::uint32_t entry = ReadU32(f, rec + 20);
    // The entry's first word is the moment's time.
    EXPECT_EQ(ReadU32(f, entry), 30u);
    EXPECT_EQ(ReadU32(f, entry + 4), 1u);
    EXPECT_EQ(ReadI32(f, ReadU32(f, entry + 8) + 32), b);
    // The first moment's entry offset is at +12, and its action runs code a.
    EXPECT_EQ(ReadI32(f, ReadU32(f, ReadU32(f, rec + 12) + 8) + 32), a);
}

// TPAG entries are eleven 16-bit fields. TXTR records are a word and an image offset, with the
// images inside TXTR.
TEST(GameDataTextures, PageEntriesAndImages)
{
    Game g;
    g.tpages.push_back({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    g.tpages.push_back({-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2});
    g.textures.push_back({0, {0x89, 'P', 'N', 'G', 1}});
    g.textures.push_back({1, {9, 9}});
    Bytes f = WriteBytes(g);
    Payload tp = FindChunk(f, "TPAG");
    ASSERT_EQ(ReadU32(f, tp.at), 2u);
    std::uint32_t e0 = ReadU32(f, tp.at + 4), e1 = ReadU32(f, tp.at + 8);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ReadU16(f, e0 + 2 * i), i + 1);
    EXPECT_EQ(e1, e0 + 24) << "22-byte entries, each 4-aligned";
    // Fields are signed, so -2 survives.
    EXPECT_EQ(static_cast<std::int16_t>(ReadU16(f, e1 + 20)), -2);

    Payload tx = FindChunk(f, "TXTR");
    ASSERT_EQ(ReadU32(f, tx.at), 2u);
    std::uint32_t r0 = ReadU32(f, tx.at + 4), r1 = ReadU32(f, tx.at + 8);
    // The first word is written as given.
    EXPECT_EQ(ReadU32(f, r0), 0u);
    EXPECT_EQ(ReadU32(f, r1), 1u);
    std::uint32_t img0 = ReadU32(f, r0 + 4), img1 = ReadU32(f, r1 + 4);
    EXPECT_EQ(f[img0], 0x89);
    EXPECT_EQ(f[img0 + 4], 1);
    EXPECT_EQ(img1, img0 + 8) << "images 4-aligned";
    EXPECT_EQ(f[img1], 9);
    EXPECT_GT(img0, tx.at);
    EXPECT_LE(img1 + 2, tx.at + tx.size);
}

// Type bit 31 selects extension words after the attribute list.
TEST(GameDataShaders, RecordsWithAndWithoutExtensionWords)
{
    Game g;
    gdw::Shader plain;
    plain.name = "sh_plain";
    plain.type = 0x80000001u;  // bit 31 is only set with extension words
    plain.sources[2] = "void main(){}";
    plain.sources[3] = "void main(){gl_FragColor=vec4(1.0);}";
    plain.attributes = {"in_Position", "in_Colour"};
    g.AddShader(plain);
    gdw::Shader ext = plain;
    ext.name = "sh_ext";
    ext.attributes = {"in_Position"};
    ext.extVersion = 2;
    ext.blocks[1] = gdw::Bytes{1, 2, 3};
    ext.block6 = gdw::Bytes{7};
    g.shaders.emplace_back();
    g.AddShader(ext);
    Bytes f = WriteBytes(g);
    Payload ch = FindChunk(f, "SHDR");
    ASSERT_EQ(ReadU32(f, ch.at), 3u);
    EXPECT_EQ(ReadU32(f, ch.at + 8), 0u);
    std::uint32_t r0 = ReadU32(f, ch.at + 4), r2 = ReadU32(f, ch.at + 12);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0)), "sh_plain");
    // Without extension data the type is written with bit 31 cleared, giving 1.
    EXPECT_EQ(ReadU32(f, r0 + 4), 1u);
    EXPECT_EQ(ReadU32(f, r0 + 8), 0u);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0 + 4 * 4)), "void main(){}");
    // The attribute count, then the names from +44.
    EXPECT_EQ(ReadU32(f, r0 + 40), 2u);
    EXPECT_EQ(TextAt(f, ReadU32(f, r0 + 48)), "in_Colour");
    EXPECT_EQ(r0 + 52, r2) << "no extension words without bit 31";

    const std::uint32_t n = 1;
    EXPECT_EQ(ReadU32(f, r2 + 4), 0x80000001u);
    EXPECT_EQ(ReadU32(f, r2 + 40), n);
    // The extension version follows the N attribute names, at word 11 + N.
    EXPECT_EQ(ReadI32(f, r2 + 4 * (11 + n)), 2);
    // Four (offset, length) pairs from word 12 + N.
    std::uint32_t pairs = r2 + 4 * (12 + n);
    // Block 0 is empty: offset and length are 0.
    EXPECT_EQ(ReadU32(f, pairs), 0u);
    EXPECT_EQ(ReadU32(f, pairs + 4), 0u);
    // Block 1 has an offset and length 3.
    std::uint32_t block2 = ReadU32(f, pairs + 8);
    EXPECT_EQ(ReadU32(f, pairs + 12), 3u);
    EXPECT_EQ(f[block2 + 2], 3);
    EXPECT_EQ(ReadU32(f, r2 + 4 * (20 + n)), 0u) << "no fifth block";
    std::uint32_t block6 = ReadU32(f, r2 + 4 * (22 + n));
    EXPECT_EQ(f[block6], 7);
    // Blocks start 4-aligned.
    EXPECT_EQ(block6 % 4, 0u);
}
