// The device identifier: the SHA-1 text of the first non-loopback interface's
// hardware address, read from a folder that stands for /sys/class/net.

#include <gtest/gtest.h>

#include <string>

#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

// Each test points the interface lookup at a "net" folder inside its own temporary area, and
// TearDown passes nullptr to restore the default root, so one test's interfaces never reach
// another; console captures output so error lines can be checked.
class DeviceIdentifier : public ::testing::Test {
protected:
    void SetUp() override { Mac_SetNetworkInterfaceRoot((area.root + "/net").c_str()); }
    void TearDown() override { Mac_SetNetworkInterfaceRoot(nullptr); }
    // Writes the three files read for one interface (ifindex, type, address), each value followed
    // by a newline.
    void Interface(const std::string& name, int index, int type, const std::string& address)
    {
        area.Write("net/" + name + "/ifindex", std::to_string(index) + "\n");
        area.Write("net/" + name + "/type", std::to_string(type) + "\n");
        area.Write("net/" + name + "/address", address + "\n");
    }
    // Turns a returned buffer into a std::string and frees it with MEM_FREE; a null result becomes
    // "<null>", so a missing answer fails the comparison instead of crashing.
    static std::string Take(char* text)
    {
        std::string s = text ? text : "<null>";
        MEM_FREE(text);
        return s;
    }
    RunnerTest::TempArea area;
    RunnerTest::ConsoleCapture console;
};

TEST_F(DeviceIdentifier, HashOfTheAddressText)
{
    EXPECT_EQ(Take(Mac_SHA1HexString("00:1A:2B:3C:4D:5E")), "7eea0b498f9cc0f7fc6b3eff0aab3fa973a5e491");
}

TEST_F(DeviceIdentifier, TheFirstInterfaceThatIsNoLoopback)
{
    Interface("lo", 1, 772, "00:00:00:00:00:00");
    Interface("tun0", 2, 65534, "00:00:00:00:00:00");  // no hardware address
    Interface("wlan0", 4, 1, "11:22:33:44:55:66");
    Interface("eth1", 3, 1, "aa:bb:cc:dd:ee:ff");
    // eth1 is chosen, not wlan0, although wlan0 was written first; its lower-case address comes
    // back in upper case.
    EXPECT_EQ(Take(Mac_MacAddressForInterface(nullptr)), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(Take(Mac_MacAddressForInterface("wlan0")), "11:22:33:44:55:66");
    EXPECT_EQ(Take(Mac_GetDeviceIdentifierText()), "9ee9a721a06498df89a7488c1434594c012a33bb");
    char* first = nullptr;
    char* second = nullptr;
    // Each call returns its own buffer, so both are freed, and the text matches
    // Mac_GetDeviceIdentifierText.
    Mac_GetMachineIdentifier(&first);
    Mac_GetMachineIdentifier(&second);
    EXPECT_STREQ(first, second) << "the same on every call";
    EXPECT_STREQ(first, "9ee9a721a06498df89a7488c1434594c012a33bb");
    MEM_FREE(first);
    MEM_FREE(second);

    EXPECT_EQ(Take(Mac_MacAddressForInterface("missing0")), "<null>");
    EXPECT_NE(console.Text().find("Error: if_nametoindex error"), std::string::npos);
}

TEST_F(DeviceIdentifier, WithoutAnyInterfaceTheIdentifierIsStillStable)
{
    // With only "lo" present the identifier is still 40 lower-case hex digits, the same on both
    // calls.
    Interface("lo", 1, 772, "00:00:00:00:00:00");
    std::string a = Take(Mac_GetDeviceIdentifierText());
    std::string b = Take(Mac_GetDeviceIdentifierText());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
