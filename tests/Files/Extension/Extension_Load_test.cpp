// The package records: reading the EXTN chunk (and refusing one whose
// offsets leave the game data), the stream form of the records, counted
// arrays and the searches.

#include <cstring>
#include <functional>

#include "Files/Base/Common.h"
#include "Files/Support/CStream.h"
#include "extension_test_support.h"

namespace {

using ExtensionLoad = ExtensionTest;

// Slot handling is tested alongside ordinary records: a file record given as std::nullopt and a
// package slot reset after being added are both written as offset 0. The loader must keep both
// slots in place.
TEST_F(ExtensionLoad, ChunkFillsPackagesFilesAndFunctionsInDataOrder)
{
    gdw::Game game;
    gdw::ExtensionPackage first = Package("alpha", {File("alpha.so", 1, {}, "alpha_init", "alpha_final")});
    first.secondText = "second";
    gdw::ExtensionFunction wide = Fn("wide", 7, "wide_symbol", {}, 3);
    // Even indices get 5 and odd ones get 1, so index 14 holds 5 and index 15 holds 1. Indices 16
    // to 19 lie past the sixteen stored type slots.
    for (int a = 0; a < 20; ++a) wide.argTypes.push_back(a % 2 ? 1 : 5);
    first.files[0]->functions.emplace_back(wide);
    first.files.emplace_back(std::nullopt);  // file offset 0
    game.AddExtension(first);
    game.AddExtension(gdw::ExtensionPackage{});
    // Resetting the optional after AddExtension turns the second package into a zero offset. The
    // loader leaves a null there but still counts the slot, so three packages are reported.
    game.extensions.back().reset();  // package offset 0
    game.AddExtension(Package("beta", {File("beta.so", 4, {Fn("b_one", 2), Fn("b_two", 3)})}));
    ASSERT_TRUE(Load(game));

    ASSERT_EQ(Extension_GetPackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr) << "an empty slot stays empty";
    CExtensionPackage* a = Extension_GetPackage(0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "alpha");
    EXPECT_STREQ(a->GetSecondText(), "second");
    EXPECT_EQ(a->GetThirdText(), nullptr);
    ASSERT_EQ(a->GetFileCount(), 2);
    CExtensionFile* f = a->GetFile(0);
    EXPECT_STREQ(f->GetFileName(), "alpha.so");
    EXPECT_STREQ(f->GetInitFunction(), "alpha_init");
    EXPECT_STREQ(f->GetFinalFunction(), "alpha_final");
    EXPECT_EQ(f->GetKind(), 1);
    EXPECT_EQ(f->GetConstantCount(), 0) << "the chunk carries no constants";
    // A zero file offset still yields a file object, with no name, kind 0 and no functions. It is
    // not a null pointer.
    CExtensionFile* empty = a->GetFile(1);
    EXPECT_EQ(empty->GetFileName(), nullptr);
    EXPECT_EQ(empty->GetKind(), 0);
    EXPECT_EQ(empty->GetFunctionCount(), 0);

    CExtensionFunction* w = f->GetFunction(0);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetName(), "wide");
    EXPECT_STREQ(w->GetExternalName(), "wide_symbol");
    EXPECT_EQ(w->GetId(), 7);
    EXPECT_EQ(w->GetKind(), 12);
    EXPECT_EQ(w->GetArgCount(), 20) << "the count stays while types past the sixteenth are dropped";
    EXPECT_EQ(w->GetArgType(15), 1);
    EXPECT_EQ(w->GetArgType(14), 5);
    // GetArgType answers 2 for any index outside the stored sixteen, including negative ones.
    // Index 16 was given 1 in the data but was never stored.
    EXPECT_EQ(w->GetArgType(16), 2);
    EXPECT_EQ(w->GetArgType(-1), 2);
    EXPECT_EQ(w->GetReturnType(), 3) << "the chunk's return type is kept as it is";

    CExtensionPackage* b = Extension_GetPackage(2);
    // Both searches return the very object held by the file. They do not return a copy: "b_two" is
    // the second function, and id 2 belongs to "b_one", the first.
    EXPECT_EQ(b->FindFunction("b_two"), b->GetFile(0)->GetFunction(1));
    EXPECT_EQ(b->FindFunctionById(2), b->GetFile(0)->GetFunction(0));
    EXPECT_EQ(b->FindFunction("nope"), nullptr);
    // GetFile checks both ends of the range and answers null rather than reading outside the
    // array.
    EXPECT_EQ(b->GetFile(1), nullptr);
    EXPECT_EQ(b->GetFile(-1), nullptr);
}

// Load draws one Random_UInt32 per non-empty package. The test replays the expected draws from a
// saved state and compares the whole RandomState byte for byte.
TEST_F(ExtensionLoad, EveryPackageDrawsOneTemporaryNameFromTheRandomGenerator)
{
    gdw::Game game;
    game.AddExtension(Package("one", {}));
    game.AddExtension(gdw::ExtensionPackage{});
    game.extensions.back().reset();
    game.AddExtension(Package("two", {}));

    RandomState before, after, expected;
    Random_GetState(&before);
    ASSERT_TRUE(Load(game));
    Random_GetState(&after);
    // Rewind to the state before the load and draw twice by hand. If the empty slot had also
    // drawn, the loaded state would be one draw further on and the memcmp would fail.
    Random_SetState(&before);
    Random_UInt32();
    Random_UInt32();
    Random_GetState(&expected);
    EXPECT_EQ(memcmp(&after, &expected, sizeof after), 0) << "two packages, two draws (the empty slot none)";

    // A package without a name keeps its temporary one.
    CExtensionPackage unnamed;
    // A default-constructed package is named "temp" followed by a decimal number. Only the 0 to
    // 998 range of that number is asserted.
    std::string name = unnamed.GetName();
    ASSERT_EQ(name.rfind("temp", 0), 0u);
    int n = std::stoi(name.substr(4));
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 998);
}

// Each damage points a record, a text or a list past the end of the file.
TEST_F(ExtensionLoad, OffsetsOutsideTheGameDataFailTheLoadWithAMessage)
{
    // Each case pairs a label, which is repeated in every failure message, with an edit that
    // WriteOptions::postProcess applies to the finished bytes. The Layout passed with the bytes
    // locates each record by symbol.
    struct Damage {
        const char* what;
        std::function<void(gdw::Bytes&, const gdw::Layout&)> edit;
    };
    // Overwrites the 32-bit field at byte offset `at` with v, least significant byte first.
    auto put = [](gdw::Bytes& b, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    // The payload begins with the package count, followed by the first package offset. The field
    // positions inside each record (+12, +16, +20) follow the case labels. Each value points past
    // the end of the data or makes a count whose list cannot fit. One example is a file record
    // starting two bytes before the end.
    const Damage cases[] = {
        {"package record", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Find("EXTN")->payload + 4, 0xFFFFFF00u); }},
        {"package name", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0]"), uint32_t(b.size())); }},
        {"file count", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0]") + 12, 0x40000000u); }},
        {"file record", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0]") + 16, uint32_t(b.size()) - 2); }},
        {"function record",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0].file[0]") + 20, 0x7FFFFFF0u); }},
        {"external name",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0].file[0].function[0]") + 16, 0x10000000u); }},
        {"argument count",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("EXTN[0].file[0].function[0]") + 20, 0x3FFFFFFFu); }},
        {"package count", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Find("EXTN")->payload, 1000); }},
    };
    // Every case starts from a fresh game holding one package with one file and one two-argument
    // function. This ensures each symbol the edits look up exists.
    for (const Damage& d : cases) {
        gdw::Game game;
        game.AddExtension(Package("pkg", {File("lib.so", 2, {Fn("f", 0, "f_symbol", {2, 2})})}));
        gdw::WriteOptions options;
        options.postProcess = d.edit;
        // Clearing the console first means the "Extension_Load: " message found belongs to this
        // case and not an earlier one.
        console.Clear();
        EXPECT_FALSE(Load(game, options)) << d.what;
        EXPECT_NE(Console().find("Extension_Load: "), std::string::npos) << d.what;
        // Several damages sit after the first package's own fields. Passing this check means any
        // packages already read must be discarded when the chunk is refused.
        EXPECT_EQ(Extension_GetPackageCount(), 0) << d.what << ": nothing of a refused chunk is kept";
    }
}

TEST_F(ExtensionLoad, StreamRecordsReadVersion700)
{
    CStream s;
    // A function: 20 arguments declared, 17 type words of which the 17th is
    // dropped, return type 3 stored as 2.
    s.WriteInteger(700);
    s.WriteString("fn");
    s.WriteString("fn_symbol");
    // The second of these two words becomes the id. The read replaces the 5 set before it with 44,
    // as the assertions show.
    s.WriteInteger(12);
    s.WriteInteger(44);
    s.WriteInteger(20);
    // Words alternate 1 and 2 (even i gives 1, odd i gives 2), except that the seventeenth is
    // written as 1. Index 1 reads 2 and index 2 reads 1. Index 16 reads the default 2 because the
    // seventeenth word is consumed but not stored.
    for (int i = 0; i < 17; ++i) s.WriteInteger(i == 16 ? 1 : (i % 2) + 1);
    s.WriteInteger(3);
    // A sentinel after the record. Reading 99 next shows the reader consumed all seventeen type
    // words and the return type, no more and no fewer.
    s.WriteInteger(99);  // the next record's first word
    s.SetPosition(0);
    CExtensionFunction f;
    f.SetId(5);
    ASSERT_TRUE(f.ReadFromStream(&s));
    EXPECT_STREQ(f.GetName(), "fn");
    EXPECT_STREQ(f.GetExternalName(), "fn_symbol");
    EXPECT_EQ(f.GetId(), 44);
    EXPECT_EQ(f.GetArgCount(), 20);
    EXPECT_EQ(f.GetArgType(1), 2);
    EXPECT_EQ(f.GetArgType(2), 1);
    EXPECT_EQ(f.GetArgType(16), 2);
    EXPECT_EQ(f.GetReturnType(), 2) << "a stream's return type 3 reads back as 2";
    EXPECT_EQ(s.ReadInteger(), 99) << "exactly the record was read";

    // A wrong version word leaves the defaults; the id is kept.
    CStream bad;
    // Version 600 is refused. The failed read resets the name to null and the argument count to
    // -1, but leaves the id of 44 from the previous read.
    bad.WriteInteger(600);
    bad.SetPosition(0);
    EXPECT_FALSE(f.ReadFromStream(&bad));
    EXPECT_EQ(f.GetName(), nullptr);
    EXPECT_EQ(f.GetArgCount(), -1);
    EXPECT_EQ(f.GetId(), 44);
}

TEST_F(ExtensionLoad, FileStreamWithABadConstantRecordStillReads)
{
    CStream s;
    s.WriteInteger(700);
    s.WriteString("lib.so");
    s.WriteInteger(1);
    s.WriteString("lib_init");
    s.WriteString(nullptr);  // no final function
    s.WriteInteger(1);       // one function
    s.WriteInteger(700);
    s.WriteString("f");
    s.WriteString("f_sym");
    s.WriteInteger(0);
    s.WriteInteger(3);
    s.WriteInteger(0);
    for (int i = 0; i < 17; ++i) s.WriteInteger(2);
    s.WriteInteger(1);
    // The first constant record starts with 123 instead of 700 and fails. The file read still
    // succeeds, leaving that constant without a name. Because only its version word was consumed,
    // the following 700, "K_NAME", "42" are read as the second constant.
    s.WriteInteger(2);  // two constants; the first has a bad version word
    s.WriteInteger(123);
    s.WriteInteger(700);
    s.WriteString("K_NAME");
    s.WriteString("42");
    s.SetPosition(0);

    CExtensionFile file;
    ASSERT_TRUE(file.ReadFromStream(&s));
    EXPECT_STREQ(file.GetFileName(), "lib.so");
    EXPECT_STREQ(file.GetInitFunction(), "lib_init");
    EXPECT_EQ(file.GetFinalFunction(), nullptr);
    ASSERT_EQ(file.GetFunctionCount(), 1);
    EXPECT_EQ(file.GetFunction(0)->GetReturnType(), 1);
    ASSERT_EQ(file.GetConstantCount(), 2);
    EXPECT_EQ(file.GetConstant(0)->GetName(), nullptr);
    EXPECT_STREQ(file.GetConstant(1)->GetName(), "K_NAME");
    EXPECT_STREQ(file.GetConstant(1)->GetValue(), "42");
    EXPECT_EQ(file.FindConstant("K_NAME"), file.GetConstant(1));

    // A deep copy owns its own texts and children.
    CExtensionFile copy;
    // Assign makes a deep copy. After the source is cleared, the copy's strings and child objects
    // must still be valid, which shows nothing is shared.
    copy.Assign(&file);
    file.Clear();
    EXPECT_STREQ(copy.GetFunction(0)->GetExternalName(), "f_sym");
    EXPECT_STREQ(copy.GetConstant(1)->GetValue(), "42");
    EXPECT_EQ(file.GetFunctionCount(), 0);
}

// A stream that declares more records than it has bytes for cannot make
// the array that large (every record takes at least its version word).
TEST_F(ExtensionLoad, StreamCountsAreBoundedByTheBytesLeft)
{
    CStream s;
    s.WriteInteger(700);
    s.WriteString("x");
    s.WriteInteger(1);
    s.WriteString(nullptr);
    s.WriteString(nullptr);
    // The function count claims 0x7FFFFFFF records, but nothing follows it in the stream.
    s.WriteInteger(0x7FFFFFFF);
    s.SetPosition(0);
    CExtensionFile file;
    EXPECT_TRUE(file.ReadFromStream(&s));
    // The count is capped by the bytes remaining divided by four, since every record needs at
    // least its four-byte version word. The read still reports success.
    EXPECT_LE(file.GetFunctionCount(), s.GetSize() / 4);
}

TEST_F(ExtensionLoad, SettingCountsKeepsAndMakesObjects)
{
    CExtensionFile file;
    // Growing the count creates fresh function objects that are ready to use at once. Shrinking
    // keeps the surviving objects at their existing addresses.
    file.SetFunctionCount(3);
    file.GetFunction(2)->SetName("third");
    CExtensionFunction* kept = file.GetFunction(0);
    file.SetFunctionCount(1);
    EXPECT_EQ(file.GetFunction(0), kept);
    EXPECT_EQ(file.GetFunction(1), nullptr);
    // A negative count is treated as zero, not as an error.
    file.SetFunctionCount(-4);
    EXPECT_EQ(file.GetFunctionCount(), 0);
    file.SetConstantCount(2);
    EXPECT_EQ(file.GetConstant(1)->GetName(), nullptr);
    EXPECT_EQ(file.FindFunction(nullptr), nullptr);

    CExtensionFunction f;
    // Indices 16 and -1 lie outside the sixteen slots, so both writes are ignored and index 16
    // still reads the default 2.
    f.SetArgType(16, 1);
    f.SetArgType(-1, 1);
    EXPECT_EQ(f.GetArgType(16), 2);
    f.SetArgType(3, 1);
    EXPECT_EQ(f.GetArgType(3), 1);
}

}  // namespace
