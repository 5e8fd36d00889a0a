// The device, system and URL built-ins: virtual keys, URLs, cloud saving,
// system and device queries, the GUI layer's size and the mouse in GUI
// coordinates, base64 and the MD5 and SHA-1 digests, and a few controls of
// the runner itself.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Base/Digest.h"
#include "Files/Base/UTF8.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Function/Function_Kesh_Internal.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Convert.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// Device values nothing on this platform changes.
float g_tilt[3] = {0.0f, 0.0f, 0.0f};
// Nothing in this file changes it, so device_is_keypad_open reports false.
bool g_keypadOpen = false;

// Capacity of the file URL that OpenURL builds, including the "file:/" prefix.
constexpr size_t kURLBufferSize = 1024;

// --- Virtual keys -------------------------------------------------------------------------------

constexpr int16_t kKeyInUse = 1;
// Flag bits of a virtual key record. Flags of 0 mark a free slot, which Add reuses and Delete
// produces.
constexpr int16_t kKeyVisible = 2;

// Takes the first slot whose flags are 0 and returns its handle, slot + 1, so slot 0 gives handle
// 1. The right and bottom edges add the width and height, so left 10 and width 50 give right 60. A
// new key is in use but not visible until virtual_key_show.
KESH_ROUTINE(F_VirtualKeyAdd)
{
    VirtualKey* keys = IO_GetVirtualKeys();
    int32_t count = keys ? IO_GetVirtualKeyCount() : 0;
    int32_t slot = 0;
    while (slot < count && keys[slot].flags != 0) ++slot;
    if (slot >= count) return;  // the table is full: the result stays undefined
    VirtualKey& k = keys[slot];
    k.left = Kesh_Int(argc, args, 0);
    k.top = Kesh_Int(argc, args, 1);
    k.width = Kesh_Int(argc, args, 2);
    k.height = Kesh_Int(argc, args, 3);
    k.key = Kesh_Int(argc, args, 4);
    k.right = k.left + k.width;
    k.bottom = k.top + k.height;
    k.u = k.v = 0;
    k.button = 0;
    k.flags = kKeyInUse;
    BuiltinResult_Real(result, double(slot + 1));
}

// The record of a handle (1 .. record count), or null after the report.
VirtualKey* VirtualKeyOf(int argc, RValue* args)
{
    int32_t handle = Kesh_Int(argc, args, 0);
    VirtualKey* keys = IO_GetVirtualKeys();
    // Handles run from 1 to the record count, so handle 3 names keys[2]. Only the range is
    // checked, so the handle of a deleted key still passes.
    if (!keys || handle < 1 || handle > IO_GetVirtualKeyCount()) {
        Error_Report("Illegal virtual key handle", false);
        return nullptr;
    }
    return &keys[handle - 1];
}

KESH_ROUTINE(F_VirtualKeyDelete)
{
    // Clearing every flag frees the slot for the next virtual_key_add.
    if (VirtualKey* k = VirtualKeyOf(argc, args)) k->flags = 0;
}

KESH_ROUTINE(F_VirtualKeyShow)
{
    // Only the visible bit changes; the in-use bit stays as it is.
    if (VirtualKey* k = VirtualKeyOf(argc, args)) k->flags = int16_t(k->flags | kKeyVisible);
}

KESH_ROUTINE(F_VirtualKeyHide)
{
    if (VirtualKey* k = VirtualKeyOf(argc, args)) k->flags = int16_t(k->flags & ~kKeyVisible);
}

// --- URLs -----------------------------------------------------------------------------------------

void OpenURL(const char* url)
{
    // A null URL becomes the empty text. It has no colon, so it is looked up as a file name and
    // reports the protocol message unless a file of that name exists.
    if (!url) url = "";
    const char* colon = strchr(url, ':');
    if (!colon || colon == url + 1) {
        // A file name (or a drive letter): a saved or included file is opened
        // as a file URL.
        char buffer[kURLBufferSize] = "file:/";
        const size_t prefix = strlen(buffer);
        // A saved file is preferred over a bundle file of the same name.
        if (LoadSave_SaveFileExists(url)) {
            LoadSave_MapToSaveArea(buffer + prefix, sizeof buffer - prefix, url);
        } else if (LoadSave_BundleFileExists(url)) {
            LoadSave_MapToBundle(buffer + prefix, sizeof buffer - prefix, url);
        } else {
            Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                         "or included file.",
                         false);
            return;
        }
        // If the mapping left no text after the prefix, the URL falls through and is handled as
        // given.
        if (buffer[prefix] != '\0') {
            Kesh_Hooks().openURL(buffer);
            return;
        }
    }
    // A URL written by hand with the file protocol is refused, so only mapped files are opened
    // that way. The test ignores case, so "FILE:/" is refused too.
    if (strncasecmp(url, "file:/", 6) == 0) {
        Error_Report("file URI protocol not support.", false);
        return;
    }
    Kesh_Hooks().openURL(url);
}

KESH_ROUTINE(F_UrlOpen)
{
    // The result is 0 whatever happens; failures are only reported.
    BuiltinResult_Real(result, 0.0);
    if (argc != 1) {
        Error_Report("Illegal argument count", false);
        return;
    }
    if (!Kesh_IsString(argc, args, 0)) {
        Error_Report("Illegal argument type", false);
        return;
    }
    OpenURL(Argument_GetString(args, 0));
}

// url_open_ext and url_open_full: url_open with the first argument alone.
KESH_ROUTINE(F_UrlOpenFirst) { F_UrlOpen(result, nullptr, nullptr, argc < 1 ? argc : 1, args); }

// Returns the fixed text "localhost" whatever the argument.
KESH_ROUTINE(F_UrlGetDomain) { RValue_SetString(result, "localhost"); }

// --- Cloud ----------------------------------------------------------------------------------------

// The checks of the two saving built-ins; false when the call ends.
bool CloudChecks(int argc, RValue* args)
{
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    if (!Kesh_IsString(argc, args, 0) && !Kesh_IsString(argc, args, 1)) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    return true;
}

// Reads a saved or bundled file whole and hands it to the cloud hook as 0-terminated text. Returns
// the async request id, or 0 on any failure.
KESH_ROUTINE(F_CloudFileSave)
{
    BuiltinResult_Real(result, 0.0);
    if (!CloudChecks(argc, args)) return;
    const char* name = Argument_GetString(args, 0);
    const char* description = Argument_GetString(args, 1);
    int length = 0;
    void* data = nullptr;
    char path[LOADSAVE_PATH_MAX];
    // The path is mapped first so that a failed read can name it in the message.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_MapToSaveArea(path, sizeof path, name);
        data = LoadSave_ReadSaveFile(name, &length);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_MapToBundle(path, sizeof path, name);
        data = LoadSave_ReadBundleFile(name, &length);
    } else {
        // When the file is in neither place, the name as given is printed, since no path was
        // built.
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    if (!data) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    // The copy is one byte longer to add the 0 that the hook's text argument needs.
    char* text = static_cast<char*>(MEM_ALLOC(size_t(length) + 1, false));
    memcpy(text, data, size_t(length));
    text[length] = '\0';
    MEM_FREE(data);
    // The id comes from the async request counter and is what the built-in returns.
    int id = AsyncRequest_NextId();
    Kesh_Hooks().cloudSave(text, description, reinterpret_cast<void*>(Cloud_ResultToMap));
    // The text is freed as soon as the hook returns, so the hook must copy anything it keeps.
    MEM_FREE(text);
    BuiltinResult_Real(result, double(id));
}

KESH_ROUTINE(F_CloudStringSave)
{
    BuiltinResult_Real(result, 0.0);
    if (!CloudChecks(argc, args)) return;
    const char* data = Argument_GetString(args, 0);
    const char* description = Argument_GetString(args, 1);
    int id = AsyncRequest_NextId();
    Kesh_Hooks().cloudSave(data, description, reinterpret_cast<void*>(Cloud_ResultToMap));
    BuiltinResult_Real(result, double(id));
}

KESH_ROUTINE(F_CloudSynchronise)
{
    // Like the saves, this returns the next request id; the outcome is shaped by
    // Cloud_ResultToMap.
    int id = AsyncRequest_NextId();
    Kesh_Hooks().cloudSynchronise(reinterpret_cast<void*>(Cloud_ResultToMap));
    BuiltinResult_Real(result, double(id));
}

// --- System and device queries --------------------------------------------------------------------

KESH_ROUTINE(F_GetTimer) { BuiltinResult_Real(result, double(Clock_Now())); }
KESH_ROUTINE(F_GetPlatform) { BuiltinResult_Real(result, Mac_GetOSType()); }
KESH_ROUTINE(F_GetDevice) { BuiltinResult_Real(result, Mac_GetDevice()); }
KESH_ROUTINE(F_GetCPUDetails) { BuiltinResult_Real(result, Mac_GetCPUDetails()); }
KESH_ROUTINE(F_OsGetConfig) { RValue_SetString(result, g_GameHeader.configName.c_str()); }
KESH_ROUTINE(F_OsGetInfo) { BuiltinResult_Real(result, Mac_GetOSInfo()); }
KESH_ROUTINE(F_OsGetLanguage) { RValue_SetString(result, Mac_GetLanguage()); }
KESH_ROUTINE(F_OsGetRegion) { RValue_SetString(result, Mac_GetRegion()); }
KESH_ROUTINE(F_CodeIsCompiled) { BuiltinResult_Real(result, 1.0); }
KESH_ROUTINE(F_DisplayGetDpiX) { BuiltinResult_Real(result, Mac_GetDPIX()); }
KESH_ROUTINE(F_DisplayGetDpiY) { BuiltinResult_Real(result, Mac_GetDPIY()); }
KESH_ROUTINE(F_OsIsPaused) { BuiltinResult_Bool(result, PauseEvent_IsPaused()); }
KESH_ROUTINE(F_WindowHasFocus) { BuiltinResult_Real(result, 1.0); }
KESH_ROUTINE(F_OsIsNetworkConnected) { BuiltinResult_Bool(result, Mac_IsNetworkConnected()); }
// A missing argument turns power saving off.
KESH_ROUTINE(F_OsPowerSaveEnable) { Mac_PowerSaveEnable(argc > 0 && Argument_GetBool(args, 0)); }

// Locked: only the current orientation is allowed; unlocked: the ones
// options.ini allows (landscape, landscape flipped, portrait, portrait
// flipped as it numbers them).
KESH_ROUTINE(F_OsLockOrientation)
{
    // Any positive argument locks; 0, a negative value or a missing argument unlocks.
    if (Kesh_Int(argc, args, 0) > 0) {
        int o = Mac_GetDisplayOrientation();
        // Exactly one flag is true, the one matching the current orientation; an orientation
        // outside 0 to 3 passes all four as false.
        Kesh_Hooks().lockOrientation(o == 0, o == 1, o == 2, o == 3);
    } else {
        // The options are read in the order 0, 2, 1, 3, so options 2 and 1 fill the hook's second
        // and third places, where the locked branch puts orientations 1 and 2.
        Kesh_Hooks().lockOrientation(Options_GetOrientation(0), Options_GetOrientation(2), Options_GetOrientation(1),
                                     Options_GetOrientation(3));
    }
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_TiltX) { BuiltinResult_Real(result, g_tilt[0]); }
KESH_ROUTINE(F_TiltY) { BuiltinResult_Real(result, g_tilt[1]); }
KESH_ROUTINE(F_TiltZ) { BuiltinResult_Real(result, g_tilt[2]); }
KESH_ROUTINE(F_IsKeypadOpen) { BuiltinResult_Bool(result, g_keypadOpen); }

// --- GUI layer and mouse devices ------------------------------------------------------------------

void RebuildGuiTransform()
{
    // The transform is rebuilt only while the GUI layer is being drawn; otherwise only the
    // variables change.
    if (g_DrawingGui) Display_ApplyGUITransform();
}

KESH_ROUTINE(F_DisplaySetGuiSize)
{
    // A fixed size cancels maximise mode and any offset or scale set by display_set_gui_maximise.
    g_GuiWidth = Kesh_Int(argc, args, 0);
    g_GuiHeight = Kesh_Int(argc, args, 1);
    g_GuiMaximise = false;
    g_GuiOffsetX = g_GuiOffsetY = GUI_NO_OFFSET;
    g_GuiScaleX = g_GuiScaleY = 1.0f;
    RebuildGuiTransform();
    BuiltinResult_Real(result, 0.0);
}

// (x scale, y scale, x offset, y offset), each optional.
KESH_ROUTINE(F_DisplaySetGuiMaximise)
{
    g_GuiMaximise = true;
    g_GuiOffsetX = g_GuiOffsetY = GUI_NO_OFFSET;
    // A width and height of -1 make the getters fall back to the window size.
    g_GuiWidth = g_GuiHeight = -1;
    g_GuiScaleX = g_GuiScaleY = 1.0f;
    if (argc > 0) g_GuiScaleX = Argument_GetFloat(args, 0);
    if (argc > 1) g_GuiScaleY = Argument_GetFloat(args, 1);
    if (argc > 2) g_GuiOffsetX = Argument_GetFloat(args, 2);
    if (argc > 3) g_GuiOffsetY = Argument_GetFloat(args, 3);
    RebuildGuiTransform();
}

KESH_ROUTINE(F_DisplayGetGuiWidth)
{
    // A negative width, as after maximise, means no fixed size, and the window width is reported.
    BuiltinResult_Real(result, g_GuiWidth >= 0 ? double(g_GuiWidth) : Mac_GetWindowWidth());
}

KESH_ROUTINE(F_DisplayGetGuiHeight)
{
    BuiltinResult_Real(result, g_GuiHeight >= 0 ? double(g_GuiHeight) : Mac_GetWindowHeight());
}

// Device numbers 0 to IO_MOUSE_DEVICES - 1 are valid; the raw getters report 0 for any other.
bool MouseDevice(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }

KESH_ROUTINE(F_DeviceMouseRawX)
{
    int32_t d = Kesh_Int(argc, args, 0);
    BuiltinResult_Real(result, MouseDevice(d) ? double(IO_MouseState.x[d]) : 0.0);
}

KESH_ROUTINE(F_DeviceMouseRawY)
{
    int32_t d = Kesh_Int(argc, args, 0);
    BuiltinResult_Real(result, MouseDevice(d) ? double(IO_MouseState.y[d]) : 0.0);
}

// The device's window position in GUI coordinates (32-bit float arithmetic).
void MouseToGui(RValue* result, int32_t device, bool vertical)
{
    // An invalid device leaves the result untouched.
    if (!MouseDevice(device)) return;
    int x1, y1, x2, y2;
    Application_GetPosition(&x1, &y1, &x2, &y2);
    const float origin = float(vertical ? y1 : x1);
    const float raw = float(vertical ? IO_MouseState.y[device] : IO_MouseState.x[device]);
    const float window = float(vertical ? GR_Window_GetHeight() : GR_Window_GetWidth());
    const int32_t gui = vertical ? g_GuiHeight : g_GuiWidth;
    float scale;
    // With a fixed GUI size, the window width less twice the left edge maps onto that size. Width
    // 480, window 960 and left edge 80 give a scale of 480 / 800 = 0.6, so a raw x of 300 becomes
    // floor((300 - 80) * 0.6) = 132. Without a fixed size, the platform window size over the
    // window size is the scale.
    if (gui >= 0)
        scale = float(gui) / (window - 2.0f * origin);
    else
        scale = float(vertical ? Mac_GetWindowHeight() : Mac_GetWindowWidth()) / window;
    BuiltinResult_Real(result, double(std::floor((raw - origin) * scale)));
}

KESH_ROUTINE(F_DeviceMouseXToGui) { MouseToGui(result, Kesh_Int(argc, args, 0), false); }
KESH_ROUTINE(F_DeviceMouseYToGui) { MouseToGui(result, Kesh_Int(argc, args, 0), true); }

// --- Base64 and digests ---------------------------------------------------------------------------

KESH_ROUTINE(F_Base64Encode)
{
    const char* text = Kesh_String(argc, args, 0);
    int length = text ? int(strlen(text)) : 0;
    // Four output characters per three input bytes, rounded up, plus the 0: 5 bytes need (5 + 2) /
    // 3 * 4 + 1 = 9.
    char* out = static_cast<char*>(MEM_ALLOC(size_t(length + 2) / 3 * 4 + 1, false));
    Base64Encode(text, length, out);
    RValue_SetString(result, out);
    MEM_FREE(out);
}

KESH_ROUTINE(F_Base64Decode)
{
    const char* text = Kesh_String(argc, args, 0);
    if (!text) text = "";
    // Characters outside the alphabet are skipped.
    size_t n = strlen(text);
    char* kept = static_cast<char*>(MEM_ALLOC(n + 1, false));
    size_t k = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            kept[k++] = c;
    }
    kept[k] = '\0';
    // Three bytes per four kept characters plus slack: 8 characters give 8 * 3 / 4 + 4 = 10 bytes.
    int size = int(k * 3 / 4 + 4);
    char* out = static_cast<char*>(MEM_ALLOC(size_t(size), false));
    Base64Decode(kept, size, out, true);
    RValue_SetString(result, out);  // up to the first 0 byte
    MEM_FREE(out);
    MEM_FREE(kept);
}

// One digest, fed in runs; its lower-case hexadecimal text.
class Digest {
public:
    // Both contexts are members, but only the chosen one is set up and used.
    explicit Digest(bool sha1) : m_sha1(sha1)
    {
        if (m_sha1)
            SHA1_Reset(&m_sha);
        else
            MD5_Init(&m_md5);
    }
    void Feed(const void* bytes, size_t n)
    {
        if (m_sha1)
            SHA1_Input(&m_sha, bytes, n);
        else
            MD5_Update(&m_md5, bytes, n);
    }
    void SetResult(RValue* result)
    {
        // 41 bytes hold the 40 hexadecimal digits of a SHA-1 digest and the 0; the 32 digits of
        // MD5 fit too.
        char text[41];
        if (m_sha1) {
            // Result and Final end the digest, so SetResult is called once, after every Feed.
            SHA1_Result(&m_sha);
            SHA1_DigestText(&m_sha, text);
        } else {
            MD5_Final(&m_md5);
            MD5_DigestText(&m_md5, text);
        }
        RValue_SetString(result, text);
    }

private:
    bool m_sha1;
    MD5Context m_md5;
    SHA1Context m_sha;
};

void DigestUTF8(RValue* result, int argc, RValue* args, bool sha1)
{
    const char* text = Kesh_String(argc, args, 0);
    Digest d(sha1);
    // A missing argument digests zero bytes, which gives the digest of the empty input.
    if (text) d.Feed(text, strlen(text));
    d.SetResult(result);
}

// The text as 16-bit units (the low 16 bits of each character), two
// little-endian bytes each, without a terminator.
void DigestUnicode(RValue* result, int argc, RValue* args, bool sha1)
{
    const char* text = Kesh_String(argc, args, 0);
    std::vector<uint8_t> units;
    if (text) {
        units.reserve(strlen(text) * 2);
        for (const char* p = text; *p;) {
            // "A" is fed as the bytes 41 00, and U+00E9 as E9 00.
            uint16_t c = utf8_next_char(&p);
            units.push_back(uint8_t(c & 0xFF));
            units.push_back(uint8_t(c >> 8));
        }
    }
    Digest d(sha1);
    d.Feed(units.data(), units.size());
    d.SetResult(result);
}

// A saved file is read in runs of 2048 bytes, a file of the bundle whole; a
// file that is in neither place (or cannot be opened) gives an empty string.
void DigestFile(RValue* result, int argc, RValue* args, bool sha1)
{
    const char* name = Kesh_String(argc, args, 0);
    Digest d(sha1);
    if (LoadSave_SaveFileExists(name)) {
        char path[LOADSAVE_PATH_MAX];
        LoadSave_MapToSaveArea(path, sizeof path, name);
        // A saved file is read straight from its mapped path, so no buffer for the whole file is
        // needed.
        FILE* f = fopen(path, "rb");
        if (!f) {
            RValue_SetString(result, "");
            return;
        }
        uint8_t chunk[2048];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) d.Feed(chunk, n);
        fclose(f);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSaveFile* f = LoadSave_fopen(name, "rb");
        if (!f) {
            RValue_SetString(result, "");
            return;
        }
        int used = 0;
        const uint8_t* bytes = LoadSave_fdata(f, &used);
        // The bundle file's bytes are fed from the LoadSave handle in one run, before the handle
        // is discarded.
        if (bytes && used > 0) d.Feed(bytes, size_t(used));
        LoadSave_fdiscard(f);
    } else {
        RValue_SetString(result, "");
        return;
    }
    d.SetResult(result);
}

KESH_ROUTINE(F_Md5StringUnicode) { DigestUnicode(result, argc, args, false); }
KESH_ROUTINE(F_Md5StringUtf8) { DigestUTF8(result, argc, args, false); }
KESH_ROUTINE(F_Md5File) { DigestFile(result, argc, args, false); }
KESH_ROUTINE(F_Sha1StringUnicode) { DigestUnicode(result, argc, args, true); }
KESH_ROUTINE(F_Sha1StringUtf8) { DigestUTF8(result, argc, args, true); }
KESH_ROUTINE(F_Sha1File) { DigestFile(result, argc, args, true); }

// --- Runner controls ------------------------------------------------------------------------------

bool g_releaseMode = false;

// 1 selects the release forms of the checked accessors, 0 (or not a
// number) the bounds-checking forms.
KESH_ROUTINE(F_QvlReleaseMode)
{
    // Values of 0.5 and above select release mode. NaN fails on < 0.5, so without the isnan test
    // it would select release mode.
    double on = Kesh_Real(argc, args, 0);
    Runner_SetReleaseMode(!(on < 0.5 || std::isnan(on)));
}

KESH_ROUTINE(F_ApplicationSurfaceDrawEnable)
{
    // The threshold is 0.5, so 0.4 disables drawing and 0.6 enables it.
    g_ApplicationSurfaceDrawEnabled = Kesh_Real(argc, args, 0) > 0.5;
}

KESH_ROUTINE(F_ApplicationSurfaceEnable)
{
    // The current size is remembered only while the surface is enabled, so turning the surface off
    // keeps a size to restore.
    if (g_ApplicationSurfaceEnabled) {
        g_ApplicationSurfaceRestoreWidth = g_ApplicationSurfaceWidth;
        g_ApplicationSurfaceRestoreHeight = g_ApplicationSurfaceHeight;
    }
    g_ApplicationSurfaceEnabled = Kesh_Real(argc, args, 0) > 0.5;
}

KESH_ROUTINE(F_ApplicationSurfaceIsEnabled) { BuiltinResult_Bool(result, g_ApplicationSurfaceEnabled); }

KESH_ROUTINE(F_ApplicationGetPosition)
{
    int x1, y1, x2, y2;
    Application_GetPosition(&x1, &y1, &x2, &y2);
    const double values[4] = {double(x1), double(y1), double(x2), double(y2)};
    // Returns the array [x1, y1, x2, y2] in the order Application_GetPosition gives them.
    make_real_array_result(result, 4, values);
}

// (game file, second text, ...): the game runs after this one ends, from the
// save area when the file is there or nowhere else, else from the bundle.
KESH_ROUTINE(F_QkgPlayerRun)
{
    const char* game = Kesh_String(argc, args, 0);
    // The second argument is read, but its value is not used.
    Kesh_String(argc, args, 1);
    if (!game) return;
    char path[LOADSAVE_PATH_MAX];
    // The save area is chosen when the file is there or in neither place, so a missing file still
    // gets a save-area path.
    if (LoadSave_SaveFileExists(game) || !LoadSave_BundleFileExists(game))
        LoadSave_MapToSaveArea(path, sizeof path, game);
    else
        LoadSave_MapToBundle(path, sizeof path, game);
    Runner_RequestRun(path, nullptr);
}

KESH_ROUTINE(F_QkgPlayerRestarted) { BuiltinResult_Real(result, 0.0); }
// Gives an empty string when there are no launch arguments.
KESH_ROUTINE(F_QkgPlayerLaunchArgs) { RValue_SetString(result, g_LaunchArguments ? g_LaunchArguments : ""); }

// Each entry names a built-in, its argument count and its routine. Several names share one
// routine, as the Kesh_ aliases do, and url_open_ext and url_open_full forward only their first
// argument.
const KeshRegistration kDevice[] = {
    {"virtual_key_add", 5, F_VirtualKeyAdd},
    {"virtual_key_delete", 1, F_VirtualKeyDelete},
    {"virtual_key_show", 1, F_VirtualKeyShow},
    {"virtual_key_hide", 1, F_VirtualKeyHide},
    {"Kesh_AddVirtualKey", 5, F_VirtualKeyAdd},
    {"Kesh_DeleteVirtualKey", 1, F_VirtualKeyDelete},
    {"Kesh_ShowVirtualKey", 1, F_VirtualKeyShow},
    {"Kesh_HideVirtualKey", 1, F_VirtualKeyHide},
    {"cloud_file_save", 2, F_CloudFileSave},
    {"cloud_string_save", 2, F_CloudStringSave},
    {"cloud_synchronise", 0, F_CloudSynchronise},
    {"url_open", 1, F_UrlOpen},
    {"url_open_ext", 2, F_UrlOpenFirst},
    {"url_open_full", 3, F_UrlOpenFirst},
    {"url_get_domain", 1, F_UrlGetDomain},
    {"Kesh_OpenURL", 1, F_UrlOpen},
    {"Kesh_OpenURL_ext", 2, F_UrlOpenFirst},
    {"Kesh_OpenURL_full", 3, F_UrlOpenFirst},
    {"get_timer", 0, F_GetTimer},
    {"os_get_config", 0, F_OsGetConfig},
    {"os_get_info", 0, F_OsGetInfo},
    {"os_get_language", 0, F_OsGetLanguage},
    {"os_get_region", 0, F_OsGetRegion},
    {"code_is_compiled", 0, F_CodeIsCompiled},
    {"display_get_dpi_x", 0, F_DisplayGetDpiX},
    {"display_get_dpi_y", 0, F_DisplayGetDpiY},
    {"os_is_paused", 0, F_OsIsPaused},
    {"window_has_focus", 0, F_WindowHasFocus},
    {"os_is_network_connected", 0, F_OsIsNetworkConnected},
    {"os_powersave_enable", 1, F_OsPowerSaveEnable},
    {"os_lock_orientation", 1, F_OsLockOrientation},
    {"device_get_tilt_x", 0, F_TiltX},
    {"device_get_tilt_y", 0, F_TiltY},
    {"device_get_tilt_z", 0, F_TiltZ},
    {"device_is_keypad_open", 0, F_IsKeypadOpen},
    {"Kesh_GetTimer", 0, F_GetTimer},
    {"Kesh_GetPlatform", 0, F_GetPlatform},
    {"Kesh_GetDevice", 0, F_GetDevice},
    {"Kesh_GetCPUDetails", 0, F_GetCPUDetails},
    {"Kesh_GetConfig", 0, F_OsGetConfig},
    {"Kesh_OSPauseEvent", 0, F_OsIsPaused},
    {"Kesh_GetTiltX", 0, F_TiltX},
    {"Kesh_GetTiltY", 0, F_TiltY},
    {"Kesh_GetTiltZ", 0, F_TiltZ},
    {"Kesh_IsKeypadOpen", 0, F_IsKeypadOpen},
    {"display_set_gui_size", 2, F_DisplaySetGuiSize},
    {"display_get_gui_width", 0, F_DisplayGetGuiWidth},
    {"display_get_gui_height", 0, F_DisplayGetGuiHeight},
    {"display_set_gui_maximise", 2, F_DisplaySetGuiMaximise},
    {"device_mouse_raw_x", 1, F_DeviceMouseRawX},
    {"device_mouse_raw_y", 1, F_DeviceMouseRawY},
    {"device_mouse_x_to_gui", 1, F_DeviceMouseXToGui},
    {"device_mouse_y_to_gui", 1, F_DeviceMouseYToGui},
    {"Kesh_MouseXRaw", 1, F_DeviceMouseRawX},
    {"Kesh_MouseYRaw", 1, F_DeviceMouseRawY},
    {"device_mouse_check_button", 2, Mac_DeviceMouseCheckButton},
    {"device_mouse_check_button_pressed", 2, Mac_DeviceMouseCheckButtonPressed},
    {"device_mouse_check_button_released", 2, Mac_DeviceMouseCheckButtonReleased},
    {"device_mouse_x", 1, Mac_DeviceMouseX},
    {"device_mouse_y", 1, Mac_DeviceMouseY},
    {"Kesh_MouseCheckButton", 2, Mac_DeviceMouseCheckButton},
    {"Kesh_MouseCheckButtonPressed", 2, Mac_DeviceMouseCheckButtonPressed},
    {"Kesh_MouseCheckButtonReleased", 2, Mac_DeviceMouseCheckButtonReleased},
    {"Kesh_MouseX", 1, Mac_DeviceMouseX},
    {"Kesh_MouseY", 1, Mac_DeviceMouseY},
    {"base64_encode", 1, F_Base64Encode},
    {"base64_decode", 1, F_Base64Decode},
    {"md5_string_unicode", 1, F_Md5StringUnicode},
    {"md5_string_utf8", 1, F_Md5StringUtf8},
    {"md5_file", 1, F_Md5File},
    {"sha1_string_unicode", 1, F_Sha1StringUnicode},
    {"sha1_string_utf8", 1, F_Sha1StringUtf8},
    {"sha1_file", 1, F_Sha1File},
    {"qvl_release_mode", 1, F_QvlReleaseMode},
    {"application_surface_draw_enable", 1, F_ApplicationSurfaceDrawEnable},
    {"application_get_position", 0, F_ApplicationGetPosition},
    {"application_surface_enable", 1, F_ApplicationSurfaceEnable},
    {"application_surface_is_enabled", 0, F_ApplicationSurfaceIsEnabled},
    {"qkg_player_run", 4, F_QkgPlayerRun},
    {"qkg_player_restarted", 0, F_QkgPlayerRestarted},
    {"qkg_player_launch_args", 0, F_QkgPlayerLaunchArgs},
};

}  // namespace

// The checked accessors are selected exactly when release mode is off.
void Runner_SetReleaseMode(bool releaseMode)
{
    g_releaseMode = releaseMode;
    DsGrid_SelectAccessors(!releaseMode);
    VertexBuilder_SelectAccessors(!releaseMode);
}

bool Runner_GetReleaseMode() { return g_releaseMode; }

// The result map of a cloud request (asynchronous event 67): "id", "status",
// and by the status: negative, the body as "errorString"; 0, the body's
// first text as "description" and its second (after the first 0 byte) as
// "resultString"; positive, the body as "resultString".  Absent texts are
// real 0.
int Cloud_ResultToMap(HTTP_REQ_CONTEXT* request, void*, int* mapId)
{
    // The received count is clamped to 0 .. buffer size, so the copy stays inside the request's
    // buffer.
    int length = request->m_received;
    if (length < 0) length = 0;
    if (length > request->m_bufferSize) length = request->m_bufferSize;
    // Two extra 0 bytes: the first ends the first text, and the second makes `second` an empty
    // text when the body has no inner 0.
    char* body = static_cast<char*>(MEM_ALLOC(size_t(length) + 2, false));
    if (length && request->m_pBuffer) memcpy(body, request->m_pBuffer, size_t(length));
    body[length] = body[length + 1] = '\0';
    const int status = request->m_httpStatus;
    // A body "desc\0res" of 8 bytes gives "desc" as the first text and "res" as second; "abc"
    // gives the empty text after the two added 0s.
    const char* second = body + strlen(body) + 1;

    int map = DsMap_Create();
    DsMap_AddReal(map, "id", double(request->m_id));
    // A null value is stored as real 0, so each of the three text keys is present in every map.
    auto text = [&](const char* key, const char* value) {
        if (value)
            DsMap_AddString(map, key, value);
        else
            DsMap_AddReal(map, key, 0.0);
    };
    text("errorString", status < 0 ? body : nullptr);
    // A positive status gives the whole first text as resultString, status 0 gives the second
    // text, and a negative status gives none.
    text("resultString", status > 0 ? body : status == 0 ? second : nullptr);
    DsMap_AddReal(map, "status", double(status));
    text("description", status == 0 ? body : nullptr);
    *mapId = map;
    MEM_FREE(body);
    return 67;
}

// Registers every entry of the kDevice table.
void Kesh_RegisterDeviceFunctions() { Kesh_RegisterAll(kDevice); }
