// Secure map files and buffers: the round trip, the length of the data, and
// the header that ties them to this machine.

#include <cstring>
#include <string>

#include "Files/Base/Base64.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_MapSecure.h"
#include "Files/State/Shell.h"
#include "ds_test_support.h"
#include "support/RunnerTestUtil.h"

namespace {

// Tests the secure map calls that save a map to a file or buffer and load it back, and the header
// that binds the saved data to one machine. Each test gives the machine a single network interface
// whose address lives in files in a temporary area, so the machine's identity is fixed and can be
// swapped mid-test. A save writes an 80-character header, then the Base64 of the map's JSON text,
// including its terminating zero, then one zero byte. A load checks that header against the
// current machine and answers a new map id, or -1 on any mismatch, shortfall or missing source.
class SecureMap : public DsTest {
protected:
    void SetUp() override
    {
        Machine("02:00:00:00:00:01");
        DsTest::SetUp();
    }
    void TearDown() override
    {
        Buffer_DeleteAll();
        DsTest::TearDown();
        // Clears the interface root this fixture set, so no later test reads interface files from
        // this fixture's temporary area.
        Mac_SetNetworkInterfaceRoot(nullptr);
    }
    // The machine's one network interface has this address.
    void Machine(const std::string& address)
    {
        // Calling this again with another address rewrites the files and re-points the root, which
        // is how a test moves the saved data to a different machine.
        area.Write("net/eth0/ifindex", std::string("2"));
        area.Write("net/eth0/address", address);
        Mac_SetNetworkInterfaceRoot((area.root + "/net").c_str());
    }
    static std::string JsonOf(int id) { return MapJson(id); }
    int SampleMap()
    {
        int map = DsMap_Create(), list = DsList_Create(), inner = DsMap_Create();
        DsMap_AddString(map, "name", "Ada");
        DsMap_AddReal(map, "score", 1234.5);
        DsList_AddReal(list, 1);
        DsList_AddString(list, "two");
        DsMap_AddList(map, "list", list);
        DsMap_AddReal(inner, "deep", 7);
        DsList_AddMap(list, inner);
        return map;
    }
    std::string ReadFile(const std::string& name) const { return area.ReadText(area.SavePath(name)); }
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(SecureMap, AFileRoundTripsOnTheSameMachine)
{
    int map = SampleMap();
    std::string json = JsonOf(map);
    EXPECT_EQ(CallReal("ds_map_secure_save", {R(map), Str("progress.dat")}), 0);

    std::string data = ReadFile("progress.dat");
    // Sizes the buffer for Base64 of the JSON plus its zero terminator: whole 3-byte groups of 4
    // characters each, plus one for the encoder's closing zero. For example, 10 JSON characters
    // are 11 bytes, (11+2)/3 = 4 groups, so 16 characters plus 1; the resize on the next line then
    // trims to the encoded length.
    std::string encoded(4 * ((json.size() + 1 + 2) / 3) + 1, '\0');
    Base64Encode(json.c_str(), int(json.size() + 1), encoded.data());
    encoded.resize(strlen(encoded.c_str()));
    // The file is the 80 header characters, the encoded text and one final zero byte, with nothing
    // else.
    EXPECT_EQ(data.size(), 80 + encoded.size() + 1);
    EXPECT_EQ(data.substr(80, encoded.size()), encoded);
    EXPECT_EQ(data.back(), '\0');
    // The machine of the fixture (hardware address 02:00:00:00:00:01) has the
    // identifier sha1("02:00:00:00:00:01") = 73ef36bb...; position 21 (the
    // code of its character 2, 'e', mod 40) holds '2', odd: '2' XOR 0x3A
    // gives t = "008", inserted before position 21; the header interleaves
    // the SHA-1 words of that text and of "008" (each with its zero byte).
    // Worked out by hand with a separate SHA-1 tool.
    EXPECT_EQ(data.substr(0, 80),
              "a7be6dcdbcb5ab059aa5b23c94b3caa1a166a34e715f1e9d6bfea339499c31bc8a3c2117a3a02937");
    // 80 header characters plus a terminator, so the buffer compares as a C string against the
    // file's first 80 characters.
    char header[81];
    DsMapSecure_MakeHeader(header);
    EXPECT_EQ(data.substr(0, 80), header) << "the header this machine checks against";

    double loaded = CallReal("ds_map_secure_load", {Str("progress.dat")});
    ASSERT_GE(loaded, 0);
    // A load builds a fresh map rather than reviving the saved id; equal JSON shows the contents
    // survived.
    EXPECT_NE(int(loaded), map);
    EXPECT_EQ(JsonOf(int(loaded)), json);
}

TEST_F(SecureMap, AnyChangedHeaderCharacterOrAnotherMachineFails)
{
    CallReal("ds_map_secure_save", {R(SampleMap()), Str("s.dat")});
    std::string data = ReadFile("s.dat");
    // The first, a middle and the last header character. The swap always changes the character:
    // 'a' becomes 'b' and anything else becomes 'a'.
    for (size_t at : {size_t(0), size_t(37), size_t(79)}) {
        std::string changed = data;
        changed[at] = changed[at] == 'a' ? 'b' : 'a';
        // Written into the save folder, so that the load call, given only the bare name, reads it.
        area.Write("save/corvane/changed.dat", changed);
        EXPECT_EQ(CallReal("ds_map_secure_load", {Str("changed.dat")}), -1) << at;
    }
    // The same file fails under another address and loads again once the address is restored, so
    // the check uses the current machine each time.
    Machine("02:00:00:00:00:02");
    EXPECT_EQ(CallReal("ds_map_secure_load", {Str("s.dat")}), -1) << "written on another machine";
    Machine("02:00:00:00:00:01");
    EXPECT_GE(CallReal("ds_map_secure_load", {Str("s.dat")}), 0);

    // 40 characters is shorter than the header alone.
    area.Write("save/corvane/short.dat", data.substr(0, 40));
    EXPECT_EQ(CallReal("ds_map_secure_load", {Str("short.dat")}), -1);
    EXPECT_EQ(CallReal("ds_map_secure_load", {Str("absent.dat")}), -1);
}

TEST_F(SecureMap, ADestroyedMapSavesAsAnEmptyOne)
{
    int map = DsMap_Create();
    DsMap_Destroy(map);
    // The save's result is not checked here; the load shows that the destroyed id was written as a
    // map with no pairs.
    CallReal("ds_map_secure_save", {R(map), Str("empty.dat")});
    double loaded = CallReal("ds_map_secure_load", {Str("empty.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(DsMap_Get(int(loaded))->Size(), 0);
}

TEST_F(SecureMap, AFailedSaveIsReported)
{
    // The save answers 0 even when the write fails; the failure shows only as the console line
    // checked next.
    EXPECT_EQ(CallReal("ds_map_secure_save", {R(SampleMap()), Str("/no_such_root_folder/x.dat")}), 0);
    EXPECT_NE(console.Text().find("ds_map_secure_save: could not write /no_such_root_folder/x.dat\n"),
              std::string::npos);
}

TEST_F(SecureMap, ABufferIsReadFromItsPositionAndNoFurther)
{
    int map = SampleMap();
    // Starts at 16 bytes, far below the 80-character header, so the save has to grow the buffer.
    int buffer = Buffer_Create(16, 1, 1);  // grows
    EXPECT_EQ(CallReal("ds_map_secure_save_buffer", {R(map), R(buffer)}), 0);
    IBuffer* b = Buffer_Get(buffer);
    // The save leaves the position just after what it wrote, so the position equals the byte
    // count.
    int written = b->m_Position;
    EXPECT_GT(written, 80);
    // Loading starts at the buffer's position, which is still at the end of the data, so nothing
    // valid is found until the seek back to 0.
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {R(buffer)}), -1) << "the position is after the data";
    b->Seek(0, 0);
    double loaded = CallReal("ds_map_secure_load_buffer", {R(buffer)});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(JsonOf(int(loaded)), JsonOf(map));

    // A fixed buffer holding only part of the data: nothing is read beyond it.
    int small = Buffer_Create(100, 0, 1);
    IBuffer* s = Buffer_Get(small);
    // Copies the header and only the start of the encoded data, so a load would have to read past
    // the buffer's 100 bytes to finish.
    memcpy(s->m_pData, b->m_pData, 100);
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {R(small)}), -1);
    // Starting at 30 in the same bytes also fails.
    s->Seek(0, 30);
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {R(small)}), -1);
    // 9999 names no buffer.
    EXPECT_EQ(CallReal("ds_map_secure_load_buffer", {R(9999)}), -1);
}

}  // namespace
