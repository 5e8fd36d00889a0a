#pragma once
// The device identifier: 40 lower-case hexadecimal digits, the SHA-1 of the
// hardware address text ("00:1A:2B:3C:4D:5E") of the machine's first
// network interface that is not a loopback (lowest interface index, read
// from /sys/class/net).  Secure map files derive their header from it, so it
// must be the same on every call and every run on one machine.  Without any
// such interface the text hashed is /etc/machine-id's (or, lacking that, a
// fixed text), so the identifier is still stable.

// The hardware address of the named interface, or of the first interface
// that is not a loopback when the name is null, as six upper-case hex pairs
// joined by ':'; a new memory-manager block, or null (with a console line)
// when there is no such interface or it has no 6-byte address.
char* Mac_MacAddressForInterface(const char* name);
// SHA-1 of the text's bytes as 40 lower-case hex digits (a new block).
char* Mac_SHA1HexString(const char* text);
// The identifier text (a new block the caller frees).
char* Mac_GetDeviceIdentifierText();
// *out becomes a new copy of the identifier text (the caller frees it).
void Mac_GetMachineIdentifier(char** out);

// Tests: the folder that stands for /sys/class/net (null: the real one).
void Mac_SetNetworkInterfaceRoot(const char* path);
