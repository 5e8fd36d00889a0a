#pragma once
// Platform-neutral file-name and system helpers.  Paths may use "\\" or "/".
// Routines returning text return a new memory-manager block the caller frees,
// unless said otherwise.

#include <cstdint>

char* File_ExtractDir(const char* path);
char* File_ExtractName(const char* path);
char* File_ExtractExt(const char* path);
// No drive part on this platform: returns the argument itself.
const char* FileName_Drive(const char* path);
bool File_Exists(const char* name);
// Creates the directory and every missing parent (mode 0775).  A trailing
// separator is removed from the caller's text.
bool File_CreateDirectories(char* path);
bool Directory_Delete(const char* path);
char* File_TempDirectory();
bool Platform_ShellExecute(const char* command, const char* arguments, const char* workingDir);
bool Program_Execute(const char* program, const char* arguments, const char* workingDir, bool wait);
int32_t File_PosToInt(int64_t position);
void File_InitHelpers();
void File_FreeHelpers();
