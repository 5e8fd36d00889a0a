#pragma once
// The file built-in group: numbered binary and text files and the legacy
// current file (Function_File.cpp), the file system and file names
// (Function_FileSystem.cpp), INI documents (Function_Ini.cpp), HTTP requests
// (Function_Http.cpp), JSON (Files/Support/Json_Convert), zip extraction,
// CSV loading, programs and parameters.
//
// Binary files have ids 1 to 31, text files ids 1 to 31 (two separate
// tables); each open file is a buffered handle of the save-area layer
// (LoadSave_fopen): read whole when opened, written back whole when closed.
// The legacy current file (file_open_read and its companions) is a standard
// stream on the name itself.  Main thread only.

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

// Clears the file tables (open handles are dropped unwritten) and registers
// the 73 built-ins of the group in their fixed order.
void InitFileFunctions();
// The end of the game: every open binary and text file and the legacy file
// is written back and closed, the current INI document is written when
// modified and closed, and pending asynchronous requests are dropped without
// their events.  Files that cannot be written are reported on the console.
void File_CloseAll();

#define FILE_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Function_File.cpp
FILE_BUILTIN(F_FileBinOpen)
FILE_BUILTIN(F_FileBinRewrite)
FILE_BUILTIN(F_FileBinClose)
FILE_BUILTIN(F_FileBinPosition)
FILE_BUILTIN(F_FileBinSize)
FILE_BUILTIN(F_FileBinSeek)
FILE_BUILTIN(F_FileBinReadByte)
FILE_BUILTIN(F_FileBinWriteByte)
FILE_BUILTIN(F_FileTextOpenFromString)
FILE_BUILTIN(F_FileTextOpenRead)
FILE_BUILTIN(F_FileTextOpenWrite)
FILE_BUILTIN(F_FileTextOpenAppend)
FILE_BUILTIN(F_FileTextClose)
FILE_BUILTIN(F_FileTextReadString)
FILE_BUILTIN(F_FileTextReadReal)
FILE_BUILTIN(F_FileTextReadln)
FILE_BUILTIN(F_FileTextEof)
FILE_BUILTIN(F_FileTextEoln)
FILE_BUILTIN(F_FileTextWriteString)
FILE_BUILTIN(F_FileTextWriteReal)
FILE_BUILTIN(F_FileTextWriteln)
FILE_BUILTIN(F_FileOpenRead)
FILE_BUILTIN(F_FileOpenWrite)
FILE_BUILTIN(F_FileOpenAppend)
FILE_BUILTIN(F_FileClose)
FILE_BUILTIN(F_FileReadString)
FILE_BUILTIN(F_FileReadReal)
FILE_BUILTIN(F_FileReadln)
FILE_BUILTIN(F_FileEof)
FILE_BUILTIN(F_FileWriteString)
FILE_BUILTIN(F_FileWriteReal)
FILE_BUILTIN(F_FileWriteln)
FILE_BUILTIN(F_ExecuteProgram)
FILE_BUILTIN(F_ExecuteShell)
FILE_BUILTIN(F_ParameterCount)
FILE_BUILTIN(F_ParameterString)
FILE_BUILTIN(F_EnvironmentGetVariable)
FILE_BUILTIN(F_ZipUnzip)

// Function_FileSystem.cpp
FILE_BUILTIN(F_FileExists)
FILE_BUILTIN(F_FileDelete)
FILE_BUILTIN(F_FileRename)
FILE_BUILTIN(F_FileCopy)
FILE_BUILTIN(F_DirectoryExists)
FILE_BUILTIN(F_DirectoryCreate)
FILE_BUILTIN(F_DirectoryDestroy)
FILE_BUILTIN(F_FileFindFirst)
FILE_BUILTIN(F_FileFindNext)
FILE_BUILTIN(F_FileFindClose)
FILE_BUILTIN(F_FileAttributes)
FILE_BUILTIN(F_FilenameName)
FILE_BUILTIN(F_FilenamePath)
FILE_BUILTIN(F_FilenameDir)
FILE_BUILTIN(F_FilenameDrive)
FILE_BUILTIN(F_FilenameExt)
FILE_BUILTIN(F_FilenameChangeExt)

// Function_Ini.cpp
FILE_BUILTIN(F_IniOpenFromString)
FILE_BUILTIN(F_IniOpen)
FILE_BUILTIN(F_IniClose)
FILE_BUILTIN(F_IniReadString)
FILE_BUILTIN(F_IniReadReal)
FILE_BUILTIN(F_IniWriteString)
FILE_BUILTIN(F_IniWriteReal)
FILE_BUILTIN(F_IniKeyExists)
FILE_BUILTIN(F_IniSectionExists)
FILE_BUILTIN(F_IniKeyDelete)
FILE_BUILTIN(F_IniSectionDelete)

// Function_Http.cpp
FILE_BUILTIN(F_HttpPostString)
FILE_BUILTIN(F_HttpGet)
FILE_BUILTIN(F_HttpGetFile)
FILE_BUILTIN(F_HttpRequest)

#undef FILE_BUILTIN

// --- Shared by the group's files -----------------------------------------------------

// The path a file name is read from: its save-area path when the file is
// there, else its bundle path when it is there, else (`orSave`) its
// save-area path or (otherwise) "".
void File_ResolveReadPath(const char* name, char* out, size_t outSize, bool orSave);
// Frees the find list of file_find_first (end of the game and tests).
void File_FindFree();
