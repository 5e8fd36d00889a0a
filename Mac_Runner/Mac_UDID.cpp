/*
 * Derives a machine identifier that stays the same across calls and runs. It picks the
 * non-loopback interface with the lowest index under the network-interface folder that has a
 * usable hardware address, normalises that address text and hashes it with SHA-1 into hex digits.
 * When no interface qualifies, the first line of /etc/machine-id is hashed instead, or a fixed
 * text if that is empty. Every returned text is a new block that the caller releases with
 * MEM_FREE.
 */
#include "Files/State/Shell.h"

#include <dirent.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Digest.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace {
// Each interface path is built from this folder; Mac_SetNetworkInterfaceRoot replaces it, and a
// null path restores this default.
std::string g_root = "/sys/class/net";

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK

// The first line of a small text file, without its line end ("" when it
// cannot be read).
std::string ReadLine(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return "";
    char line[256];
    std::string text;
    // Only the first 255 bytes of the first line are kept. The trim below drops a trailing
    // newline, carriage return or space, so "00:1a:2b:3c:4d:5e\n" becomes the 17 characters
    // NormaliseAddress checks.
    if (fgets(line, sizeof line, f)) text = line;
    fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// "xx:xx:xx:xx:xx:xx" upper-cased; false for any other form and for the
// all-zero address, which is no hardware address.
bool NormaliseAddress(const std::string& text, std::string& out)
{
    if (text.size() != 17) return false;
    // On a false return, out may still hold a partly built text, so callers use it only after
    // true.
    out.clear();
    bool nonZero = false;
    for (size_t i = 0; i < 17; ++i) {
        char c = text[i];
        // Positions 2, 5, 8, 11 and 14 must be colons and every other position a hex digit;
        // "00:1a:2b:3c:4d:5e" becomes "00:1A:2B:3C:4D:5E".
        if (i % 3 == 2) {
            if (c != ':') return false;
            out += ':';
            continue;
        }
        if (!isxdigit(static_cast<unsigned char>(c))) return false;
        // A single digit other than '0' anywhere is enough, so only "00:00:00:00:00:00" is refused
        // as all zero.
        if (c != '0') nonZero = true;
        out += char(toupper(static_cast<unsigned char>(c)));
    }
    return nonZero;
}

bool InterfaceAddress(const std::string& name, std::string& out)
{
    return NormaliseAddress(ReadLine(g_root + "/" + name + "/address"), out);
}

char* Copy(const std::string& text) { return String_Duplicate(text.c_str()); }
}  // namespace

void Mac_SetNetworkInterfaceRoot(const char* path) { g_root = path ? path : "/sys/class/net"; }

char* Mac_MacAddressForInterface(const char* name)
{
    std::string address;
    if (name) {
        if (InterfaceAddress(name, address)) return Copy(address);
        // A named interface without a valid address prints the same console line as a failed scan.
        gMainConsole->Output("Error: if_nametoindex error\n");
        return nullptr;
    }
    DIR* dir = opendir(g_root.c_str());
    long bestIndex = LONG_MAX;
    std::string best;
    if (dir) {
        while (dirent* entry = readdir(dir)) {
            std::string interface = entry->d_name;
            // Loopback is skipped both by the name "lo" here and by its type below.
            if (interface == "." || interface == ".." || interface == "lo") continue;
            std::string base = g_root + "/" + interface;
            if (atoi(ReadLine(base + "/type").c_str()) == kLoopbackType) continue;
            if (!InterfaceAddress(interface, address)) continue;
            std::string indexText = ReadLine(base + "/ifindex");
            // An interface without an ifindex file ranks after every indexed one but still beats
            // the starting LONG_MAX, so it can win when it is the only choice.
            long index = indexText.empty() ? LONG_MAX - 1 : strtol(indexText.c_str(), nullptr, 10);
            // The lowest index wins; equal ones (no index file) by name.
            if (index < bestIndex || (index == bestIndex && interface < best)) {
                bestIndex = index;
                best = interface;
            }
        }
        closedir(dir);
    }
    // The address is read again for the winner because the variable still holds whatever interface
    // was read last, not necessarily the best one.
    if (best.empty() || !InterfaceAddress(best, address)) {
        gMainConsole->Output("Error: if_nametoindex error\n");
        return nullptr;
    }
    return Copy(address);
}

char* Mac_SHA1HexString(const char* text)
{
    SHA1Context context;
    SHA1_Reset(&context);
    // A null text hashes empty input rather than failing.
    if (text) SHA1_Input(&context, text, strlen(text));
    SHA1_Result(&context);
    // Holds 40 hex digits plus the terminator.
    char hex[41];
    SHA1_DigestText(&context, hex);
    return String_Duplicate(hex);
}

char* Mac_GetDeviceIdentifierText()
{
    char* address = Mac_MacAddressForInterface(nullptr);
    std::string text;
    if (address) {
        text = address;
        MEM_FREE(address);
    } else {
        // No hardware address: a text that stays the same on this machine.
        text = ReadLine("/etc/machine-id");
        // This fixed text is all zeros, which keeps the hash stable on a machine without an
        // address or a machine-id.
        if (text.empty()) text = "00:00:00:00:00:00";
    }
    return Mac_SHA1HexString(text.c_str());
}

void Mac_GetMachineIdentifier(char** out)
{
    if (!out) return;
    char* text = Mac_GetDeviceIdentifierText();
    *out = String_Duplicate(text);
    MEM_FREE(text);
}
