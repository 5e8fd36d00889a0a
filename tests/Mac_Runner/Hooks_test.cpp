// The platform hooks with behaviour: system version, language and region,
// URL opening, text trimming, the device-mouse built-ins, the GL strings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/RValue.h"
#include "Files/IO/IO_Input.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"
#include "support/OffscreenGL.h"
#include "support/RunnerTestUtil.h"

namespace {

// Each version is packed as major × 16777216, plus minor shifted left 12 and kept to 12 bits, plus
// patch kept to 12 bits. For 6.5000.70000, the minor gives 5000 & 0xFFF = 904, times 4096, and the
// patch gives 70000 & 0xFFF = 368. Missing parts count as zero, and text after the third part is
// ignored. Text with no version gives 0.
TEST(Hooks, SystemVersionPacksThreeParts)
{
    struct Row {
        const char* release;
        double version;
    };
    const Row rows[] = {
        {"10.9.5", 10.0 * 16777216 + 9 * 4096 + 5},
        {"6.1.0-18-amd64", 6.0 * 16777216 + 1 * 4096},
        {"5.15", 5.0 * 16777216 + 15 * 4096},
        {"6.5000.70000", 6.0 * 16777216 + ((5000 << 12) & 0xFFF000) + (70000 & 0xFFF)},
        {"garbage", 0},
        {"", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(Mac_OSVersionFromText(r.release), r.version) << r.release;
    // The live call reads the running machine, so only a positive result can be checked.
    EXPECT_GT(Mac_GetOSVersion(), 0.0) << "this machine's kernel release reads";
}

// The language is the first two letters, and the region runs from '_' up to '.', '@' or ':'. The C
// and POSIX locales, with or without a suffix, give "en" and an empty region.
TEST(Hooks, LanguageAndRegionFromTheLocaleName)
{
    struct Row {
        const char* locale;
        const char* language;
        const char* region;
    };
    const Row rows[] = {
        {"en_GB.UTF-8", "en", "GB"}, {"de_DE@euro", "de", "DE"}, {"fr", "fr", ""},     {"pt_BR", "pt", "BR"},
        {"C", "en", ""},             {"C.UTF-8", "en", ""},      {"POSIX", "en", ""}, {"en_GB:de", "en", "GB"},
    };
    for (const Row& r : rows) {
        // Three bytes hold two letters and the terminator.
        char language[3], region[8];
        Mac_LanguageFromLocale(r.locale, language, region);
        EXPECT_STREQ(language, r.language) << r.locale;
        EXPECT_STREQ(region, r.region) << r.locale;
    }
}

TEST(Hooks, LanguageIsReadOncePerProcess)
{
    // The first read caches the language, so the value set after it must not show through.
    setenv("LANGUAGE", "sv_SE", 1);
    std::string first = Mac_GetLanguage();
    setenv("LANGUAGE", "ja_JP", 1);
    EXPECT_EQ(std::string(Mac_GetLanguage()), first) << "a later change is not seen";
    unsetenv("LANGUAGE");
}

// Bytes below 33 and bytes above 127 are dropped from both ends, so a multi-byte letter at an edge
// goes whole. Interior bytes are kept as they are.
TEST(Hooks, TrimmingDropsBlanksControlsAndHighBytesAtBothEnds)
{
    struct Row {
        const char* text;
        const char* trimmed;  // null: the target stays null
    };
    const Row rows[] = {
        {"  name \t\n", "name"},
        {"   ", ""},
        {"", ""},
        {"\x01\x1f" "a b" "\x7f", "a b\x7f"},  // 127 is not below 33
        {"caf\xC3\xA9", "caf"},                   // non-ASCII at the end goes too
        {"\xC3\xA9t\xC3\xA9", "t"},
        {nullptr, nullptr},
    };
    for (const Row& r : rows) {
        // Each row starts from an allocated "old" value so the call has to replace the target.
        // Null text leaves the target null rather than an empty string.
        char* target = static_cast<char*>(MEM_ALLOC(4, false));
        strcpy(target, "old");
        String_AssignTrimmed(&target, r.text);
        if (!r.trimmed) {
            EXPECT_EQ(target, nullptr);
            continue;
        }
        ASSERT_NE(target, nullptr);
        EXPECT_STREQ(target, r.trimmed) << (r.text ? r.text : "(null)");
        MEM_FREE(target);
    }
}

// The URL reaches the opener as one argument, whatever it holds: no shell
// sees it.
TEST(Hooks, UrlsAreOpenedWithoutAShell)
{
    RunnerTest::TempArea area;
    std::string record = area.root + "/opened.txt";
    // The stub records its argument count and first argument. It writes to .part and then moves
    // the file into place, so the poller never reads a half-written record.
    std::string opener = area.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + record + ".part\n"
                                                    "mv " + record + ".part " + record + "\n");
    chmod(opener.c_str(), 0755);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    // Putting the stub's folder first on PATH makes the opener lookup find it before any real
    // xdg-open.
    setenv("PATH", (area.root + "/bin:" + path).c_str(), 1);
    // The URL holds shell syntax; if any shell evaluated it, a file named pwned would appear in
    // the working directory, which is checked below.
    const char* url = "http://example.invalid/?a=1&b=$(touch pwned);x' \"y\"";
    EXPECT_EQ(Mac_OpenURL(url), 0);
    std::vector<uint8_t> got;
    // The loop polls up to 500 times at 10 ms each, 5 s in all, for the stub's record.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        usleep(10000);
        got = area.Read(record);
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string("1|") + url);
    struct stat st;
    EXPECT_NE(stat("pwned", &st), 0);
    // An empty or null URL also returns 0.
    EXPECT_EQ(Mac_OpenURL(""), 0);
    EXPECT_EQ(Mac_OpenURL(nullptr), 0);
}

TEST(Hooks, DeviceMouseChecksReadDeviceAndButton)
{
    // The state arrays hold three slots per device, so device 1's right button is at index 1 × 3 +
    // 1 = 4.
    memset(&IO_MouseState, 0, sizeof IO_MouseState);
    IO_MouseState.down[1 * 3 + 1] = 1;      // device 1, right button held
    IO_MouseState.pressed[0 * 3 + 0] = 1;   // device 0, left pressed
    struct Row {
        void (*routine)(RValue*, CInstance*, CInstance*, int, RValue*);
        int device, button;
        double result;
    };
    // The rows show the button numbering. Button 1 reads slot 0 and button 2 reads slot 1. Button
    // -1 means any button. Button 0 is true only when no button of that device is in the state. A
    // device of 12 or a button of 4 reads 0.
    const Row rows[] = {
        {Mac_DeviceMouseCheckButton, 1, 2, 1},          {Mac_DeviceMouseCheckButton, 1, 1, 0},
        {Mac_DeviceMouseCheckButton, 1, -1, 1},         {Mac_DeviceMouseCheckButton, 1, 0, 0},
        {Mac_DeviceMouseCheckButton, 0, 0, 1},          {Mac_DeviceMouseCheckButton, 12, -1, 0},
        {Mac_DeviceMouseCheckButtonPressed, 0, 1, 1},   {Mac_DeviceMouseCheckButtonPressed, 1, -1, 0},
        {Mac_DeviceMouseCheckButtonReleased, 0, 0, 1},  {Mac_DeviceMouseCheckButton, 1, 4, 0},
    };
    for (const Row& r : rows) {
        RValue args[2] = {};
        args[0].val = r.device;
        args[1].val = r.button;
        RValue result = {};
        r.routine(&result, nullptr, nullptr, 2, args);
        EXPECT_EQ(result.val, r.result) << "device " << r.device << " button " << r.button;
    }
    memset(&IO_MouseState, 0, sizeof IO_MouseState);
}

TEST(Hooks, OsInfoHoldsTheGLStrings)
{
    // The GL strings can only be queried with a current context, so the offscreen one is created
    // first.
    GLTest::OffscreenGL gl;
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    int map = Mac_GetOSInfo();
    CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string"}) {
        CDS_MapNode* node = m->FindText(key);
        ASSERT_NE(node, nullptr) << key;
        ASSERT_NE(node->m_value.pRefString, nullptr);
        EXPECT_GT(strlen(node->m_value.pRefString->m_pString), 0u) << key;
    }
    // This check expects the offscreen context to be provided by Mesa.
    EXPECT_NE(std::string(m->FindText("gl_version_string")->m_value.pRefString->m_pString).find("Mesa"),
              std::string::npos);
    DsMap_Destroy(map);
}

TEST(Hooks, ConstantServices)
{
    EXPECT_STREQ(Mac_FacebookStatus(), "IDLE");
    EXPECT_STREQ(Mac_FacebookUserId(), "");
    EXPECT_STREQ(Mac_GetUserName(), "player");
    EXPECT_EQ(Mac_GetDevice(), -1);
    EXPECT_EQ(Mac_GetDisplayOrientation(), 0);
    // The challenge string is allocated, so it is freed with MEM_FREE even though it is empty.
    char* challenge = Mac_OFAcceptChallenge();
    EXPECT_STREQ(challenge, "");
    MEM_FREE(challenge);
    Mac_PlatformInit();
    EXPECT_FALSE(Mac_AchievementPostingAvailable()) << "cached entries are never posted here";
}

}  // namespace
