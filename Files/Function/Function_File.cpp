/*
 * Implements the script built-ins for numbered binary files, numbered text files and one legacy
 * current file, plus running programs, reading launch parameters and environment variables, and
 * unzipping; it also registers the built-ins of the whole group. Binary and text files use two
 * separate 32-slot tables indexed directly by id, and ids start at 1; text slot 0 only records the
 * name and state of the legacy stream g_legacy. Each built-in first checks its id through
 * OpenBinary, TextFor or Legacy, which report an error and return null when the file is not open
 * in the needed way. Names are resolved by File_ResolveReadPath (save area first, then bundle) or
 * mapped straight to the save area for writing. InitFileFunctions clears the tables and registers
 * the built-ins, and File_CloseAll writes back and closes whatever is still open when the game
 * ends.
 */
#include "Files/Function/Function_File.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/File_Helpers.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Json_Convert.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

// Both tables are indexed by the id itself, so every id check compares against kSlots and ids run
// from 1 to 31.
constexpr int kSlots = 32;  // ids 1 to 31; slot 0 is never handed out (text: the legacy file)

// A binary slot keeps its name even after a failed open; whether it is open is tracked separately
// in g_binaryOpen.
struct BinaryFileSlot {
    char* name;  // the resolved path
    // F_FileBinReadByte accepts modes 0 and 2, F_FileBinWriteByte accepts 1 and 2, and
    // F_FileBinRewrite forces 1.
    int mode;    // 0 read, 1 write, 2 read-write; anything else: neither
    LoadSaveFile* handle;
};

// The open state of a text slot is kept in g_textState, not here; slot 0 only ever holds the
// legacy file's name.
struct TextFileSlot {
    char* name;  // the resolved path, or "FileFromString"
    LoadSaveFile* handle;
};

// A text slot is free exactly when its state is kClosed; the reading or writing state decides
// which built-ins accept its id.
enum TextState { kClosed = 0, kReading = 1, kWriting = 2 };

BinaryFileSlot g_binary[kSlots];
// Set only after a successful open and cleared by CloseBinary; FreeBinarySlot hands out the first
// id where it is false.
bool g_binaryOpen[kSlots];
TextFileSlot g_text[kSlots];
int g_textState[kSlots];
FILE* g_legacy = nullptr;  // the legacy current file (text record 0)

// Writes the handle back (when it was open for writing) and frees it; a
// file that cannot be written is reported, so a lost save is never silent.
void CloseHandle(LoadSaveFile* handle, const char* name)
{
    // The name is used only in the message, and null prints as empty.
    if (!LoadSave_fclose(handle)) gMainConsole->Output("Could not write file %s\n", name ? name : "");
}

// Null becomes "", so built-ins can pass a missing text straight through.
void SetString(RValue* result, const char* text) { RValue_SetString(result, text ? text : ""); }

// --- Binary files -------------------------------------------------------------------

int FreeBinarySlot()
{
    // The lowest free id is reused: with ids 1 and 3 open, the next open gets 2.
    for (int id = 1; id < kSlots; ++id)
        if (!g_binaryOpen[id]) return id;
    // -1 means all 31 ids are in use; unlike FreeTextSlot, the caller reports the error.
    return -1;
}

// The open slot of an id, or null after "File is not opened.".
BinaryFileSlot* OpenBinary(const RValue* args)
{
    int id = Argument_GetInt32(args, 0);
    // The range check comes before any indexing, so a negative or too-large id from a script never
    // reaches the arrays.
    if (id < 1 || id >= kSlots || !g_binaryOpen[id]) {
        Error_Report("File is not opened.", false);
        return nullptr;
    }
    return &g_binary[id];
}

void CloseBinary(int id)
{
    // Precondition: the id is open. The name is freed only after CloseHandle because a failure
    // message prints it.
    BinaryFileSlot& slot = g_binary[id];
    CloseHandle(slot.handle, slot.name);
    slot.handle = nullptr;
    MEM_FREE(slot.name);
    slot.name = nullptr;
    g_binaryOpen[id] = false;
}

// --- Text files ---------------------------------------------------------------------

int FreeTextSlot()
{
    for (int id = 1; id < kSlots; ++id)
        if (g_textState[id] == kClosed) return id;
    // The text-table search reports the error itself, so its callers only return.
    Error_Report("Cannot open another file (maximum exceeded).", false);
    return -1;
}

// Takes the slot for a new file: a name left from a failed open is freed.
void TakeTextSlot(int id, const char* name, LoadSaveFile* handle, int state)
{
    MEM_FREE(g_text[id].name);
    // The slot owns its own copy, so callers can pass their stack path buffers.
    g_text[id].name = String_Duplicate(name);
    g_text[id].handle = handle;
    g_textState[id] = state;
}

LoadSaveFile* TextFor(const RValue* args, int state, const char* message)
{
    int id = Argument_GetInt32(args, 0);
    // The state must match exactly, so reading built-ins reject a file opened for writing and
    // writing built-ins reject one opened for reading.
    if (id < 1 || id >= kSlots || g_textState[id] != state || !g_text[id].handle) {
        Error_Report(message, false);
        return nullptr;
    }
    return g_text[id].handle;
}

LoadSaveFile* TextForReading(const RValue* args) { return TextFor(args, kReading, "File is not opened for reading."); }
LoadSaveFile* TextForWriting(const RValue* args) { return TextFor(args, kWriting, "File not opened for writing."); }

void CloseText(int id)
{
    TextFileSlot& slot = g_text[id];
    // Only an open state owns a handle and a name; closing an already closed slot just resets its
    // fields.
    if (g_textState[id] == kReading || g_textState[id] == kWriting) {
        CloseHandle(slot.handle, slot.name);
        MEM_FREE(slot.name);
        slot.name = nullptr;
    }
    slot.handle = nullptr;
    g_textState[id] = kClosed;
}

// Reads one byte at the position (false at the end).
bool NextByte(LoadSaveFile* f, char* c) { return LoadSave_fread(c, 1, 1, f) == 1; }

// --- The legacy current file --------------------------------------------------------

void CloseLegacy()
{
    if (g_legacy) {
        // fclose runs whenever a stream exists, but its failure is reported only for a file opened
        // for writing, where it can mean lost output.
        bool failed = fclose(g_legacy) != 0 && g_textState[0] == kWriting;
        if (failed) gMainConsole->Output("Could not write file %s\n", g_text[0].name ? g_text[0].name : "");
    }
    g_legacy = nullptr;
    MEM_FREE(g_text[0].name);
    g_text[0].name = nullptr;
    g_textState[0] = kClosed;
}

void OpenLegacy(const char* name, const char* mode, int state)
{
    // Any previous legacy file is closed first, so at most one is open; if fopen fails, the slot
    // stays closed and nothing is reported.
    CloseLegacy();
    // The name goes straight to fopen, without being mapped to the save area or bundle.
    g_legacy = fopen(name, mode);
    if (!g_legacy) return;
    g_text[0].name = String_Duplicate(name);
    g_textState[0] = state;
}

FILE* Legacy(int state, const char* message)
{
    // Both the state and the stream must match, so a read after a failed open_read reports the
    // message.
    if (g_textState[0] != state || !g_legacy) {
        Error_Report(message, false);
        return nullptr;
    }
    return g_legacy;
}

// Appends bytes of the legacy file up to the line end: at most 1024 are
// kept; `keepLineFeed` keeps a LF that ends the line, otherwise the line end
// (CR or LF) is consumed and dropped.
std::string ReadLegacyLine(FILE* f, bool keepLineFeed)
{
    // With keepLineFeed false, "ab\r\ncd" gives "ab" and consumes the CR; the next call meets the
    // LF at once and returns "".
    std::string text;
    for (;;) {
        int c = fgetc(f);
        if (c == EOF) break;
        if (!keepLineFeed && (c == '\n' || c == '\r')) break;
        // Bytes beyond 1024 are still read, just not kept, so the position still ends after the
        // line.
        if (text.size() < 1024) text += char(c);
        // With keepLineFeed, only LF ends the line and a CR is kept as data: "a\r\nb" gives
        // "a\r\n".
        if (keepLineFeed && c == '\n') break;
    }
    return text;
}

void Register(const char* name, BuiltinRoutine routine, int argc) { Code_Function_Add(name, routine, argc); }

}  // namespace

// ---------------------------------------------------------------------------
// Shared

void File_ResolveReadPath(const char* name, char* out, size_t outSize, bool orSave)
{
    // A zero-size buffer is left untouched; otherwise out starts empty, so a name found nowhere
    // (with orSave false) yields "".
    if (outSize == 0) return;
    out[0] = '\0';
    // The save area is checked first, so a saved copy hides the bundle file of the same name.
    if (LoadSave_SaveFileExists(name))
        LoadSave_MapToSaveArea(out, outSize, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_MapToBundle(out, outSize, name);
    else if (orSave)
        LoadSave_MapToSaveArea(out, outSize, name);
}

// ---------------------------------------------------------------------------
// Binary files

void F_FileBinOpen(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The result stays -1 on every failure path; only the last line sets the id.
    RValue_SetReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    int mode = Argument_GetInt32(args, 1);
    int id = FreeBinarySlot();
    if (id < 0) {
        Error_Report("Cannot open another file (maximum exceeded).", false);
        return;
    }
    char path[LOADSAVE_PATH_MAX];
    // orSave is true here, so a file that exists nowhere resolves to its save-area path and can be
    // created.
    File_ResolveReadPath(name, path, sizeof path, true);
    BinaryFileSlot& slot = g_binary[id];
    MEM_FREE(slot.name);
    // The name is stored before the open is known to succeed; a failed open leaves it in the slot
    // until the slot is reused or File_CloseAll runs.
    slot.name = String_Duplicate(path);
    // Parent folders are created only for modes other than 0, since those may write.
    if (mode != 0) File_CreateParentDirectories(path);
    // Mode 0 maps to "rb", 1 to "wb", and anything else to "rw"; for example, mode 5 opens as "rw"
    // but keeps mode 5, so both byte built-ins then refuse it.
    const char* modeText = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    slot.handle = name && path[0] ? LoadSave_fopen(path, modeText) : nullptr;
    if (!slot.handle) {
        gMainConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    slot.mode = mode;
    // The slot becomes open only once the handle exists.
    g_binaryOpen[id] = true;
    RValue_SetReal(result, double(id));
}

void F_FileBinRewrite(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int id = Argument_GetInt32(args, 0);
    if (id < 1 || id >= kSlots || !g_binaryOpen[id]) {
        Error_Report("Trying to rewrite unopened file.", false);
        return;
    }
    BinaryFileSlot& slot = g_binary[id];
    // The old handle is closed, which writes its data back, before the same path is reopened empty
    // with "wb+".
    CloseHandle(slot.handle, slot.name);
    slot.handle = LoadSave_fopen(slot.name, "wb+");
    // As with the C origins, 0 counts from the start, 1 from the current position and 2 from the
    // end; this file uses them in that way.
    LoadSave_fseek(slot.handle, 0, 0);
    // After a rewrite only writes are accepted, whatever the original mode was.
    slot.mode = 1;
}

void F_FileBinClose(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int id = Argument_GetInt32(args, 0);
    if (id < 1 || id >= kSlots || !g_binaryOpen[id]) {
        Error_Report("Trying to close unopened file.", false);
        return;
    }
    CloseBinary(id);
}

void F_FileBinSeek(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = OpenBinary(args);
    // The offset is absolute, counted from the start of the file.
    if (slot) LoadSave_fseek(slot->handle, Argument_GetInt32(args, 1), 0);
}

void F_FileBinSize(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = OpenBinary(args);
    if (!slot) return;
    // The position is saved and restored around the seek to the end, so asking for the size leaves
    // the position where it was; at 10 in a 100-byte file, it returns 100 and stays at 10.
    int position = LoadSave_ftell(slot->handle);
    LoadSave_fseek(slot->handle, 0, 2);
    int size = LoadSave_ftell(slot->handle);
    LoadSave_fseek(slot->handle, position, 0);
    RValue_SetReal(result, double(size));
}

void F_FileBinPosition(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = OpenBinary(args);
    if (slot) RValue_SetReal(result, double(LoadSave_ftell(slot->handle)));
}

void F_FileBinReadByte(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = OpenBinary(args);
    if (!slot) return;
    // A failed read returns 0 together with the error; a bad id leaves the result untouched.
    RValue_SetReal(result, 0.0);
    uint8_t byte = 0;
    if ((slot->mode == 0 || slot->mode == 2) && slot->handle && LoadSave_fread(&byte, 1, 1, slot->handle) == 1) {
        RValue_SetReal(result, double(byte));
        return;
    }
    Error_Report("Error reading byte.", false);
}

void F_FileBinWriteByte(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    BinaryFileSlot* slot = OpenBinary(args);
    if (!slot) return;
    // Only the low 8 bits are written: 300 becomes 44 and -1 becomes 255.
    uint8_t byte = uint8_t(Argument_GetInt32(args, 1) & 0xFF);
    // A write to a slot in the wrong mode is dropped without a message.
    if ((slot->mode == 1 || slot->mode == 2) && slot->handle) LoadSave_fwrite(&byte, 1, 1, slot->handle);
}

// ---------------------------------------------------------------------------
// Text files

void F_FileTextOpenFromString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Argument_GetString(args, 0);
    RValue_SetReal(result, -1.0);
    // The slot is only chosen here; TakeTextSlot claims it, so the early returns leave it free.
    int id = FreeTextSlot();
    if (id < 0) return;
    if (!text) {
        gMainConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    // The handle reads the strlen(text) bytes of the argument, is opened in the reading state, and
    // carries the fixed name "FileFromString".
    TakeTextSlot(id, "FileFromString", LoadSave_fopenFromMemory(text, int(strlen(text)), false), kReading);
    RValue_SetReal(result, double(id));
}

void F_FileTextOpenRead(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    int id = FreeTextSlot();
    if (id < 0) return;
    char path[LOADSAVE_PATH_MAX];
    // orSave is false, so a file found in neither the save area nor the bundle fails here instead
    // of being created.
    File_ResolveReadPath(name, path, sizeof path, false);
    if (!name || !path[0]) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    LoadSaveFile* handle = LoadSave_fopen(path, "rt");
    if (!handle) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TakeTextSlot(id, path, handle, kReading);
    RValue_SetReal(result, double(id));
}

namespace {
// Opens the save-area file of the name for writing ("w": empty, "a+": its
// content kept and the position at its end).
void OpenTextForWriting(RValue* result, const RValue* args, const char* mode)
{
    RValue_SetReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    int id = FreeTextSlot();
    if (id < 0) return;
    char path[LOADSAVE_PATH_MAX];
    // Writing always targets the save area, even when the name exists only in the bundle.
    LoadSave_MapToSaveArea(path, sizeof path, name);
    if (!path[0]) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    // For "a+" with the file only in the bundle, the bundle bytes are copied into the save area
    // first, so the append extends them instead of an empty file; "w" truncates, so it skips the
    // copy.
    if (mode[0] == 'a' && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        // Appending to a file only the bundle has: a save-area copy first.
        int length = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes) {
            // A failed copy is reported, but the open still goes ahead.
            if (!LoadSave_WriteSaveFile(name, bytes, length)) gMainConsole->Output("Could not write file %s\n", path);
            MEM_FREE(bytes);
        }
    }
    File_CreateParentDirectories(path);
    LoadSaveFile* handle = LoadSave_fopen(path, mode);
    if (!handle) {
        gMainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    TakeTextSlot(id, path, handle, kWriting);
    RValue_SetReal(result, double(id));
}
}  // namespace

void F_FileTextOpenWrite(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    OpenTextForWriting(result, args, "w");
}

void F_FileTextOpenAppend(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    OpenTextForWriting(result, args, "a+");
}

void F_FileTextClose(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int id = Argument_GetInt32(args, 0);
    // Only the range is checked; closing an id that is already closed just resets it.
    if (id < 1 || id >= kSlots) {
        Error_Report("Trying to close text file that has not been opened.", false);
        return;
    }
    CloseText(id);
}

void F_FileTextReadString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForReading(args);
    if (!f) return;
    std::string text;
    char c = 0;
    bool lineEnd = false;
    // Stops before the first CR or LF: for "ab\ncd", it returns "ab" and leaves the LF next, so a
    // second call returns "" until readln consumes the line end.
    while (NextByte(f, &c)) {
        if (c == '\r' || c == '\n') {
            lineEnd = true;
            break;
        }
        text += c;
    }
    // The line end stays the next byte to read.
    if (lineEnd) LoadSave_fseek(f, -1, 1);
    SetString(result, text.c_str());
}

void F_FileTextReadln(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForReading(args);
    if (!f) return;
    std::string text;
    char c = 0;
    // The line end is kept in the result: after read_string returned "ab", readln returns "\n";
    // for CRLF, both bytes are included.
    while (NextByte(f, &c)) {
        text += c;
        if (c == '\n') break;
    }
    SetString(result, text.c_str());
}

void F_FileTextReadReal(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForReading(args);
    if (!f) return;
    // value starts at 0, so the result is 0 if LoadSave_freadReal leaves it untouched.
    double value = 0;
    LoadSave_freadReal(f, &value);
    RValue_SetReal(result, value);
}

void F_FileTextEof(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForReading(args);
    // A bad id reports the error and leaves the result untouched.
    if (f) RValue_SetReal(result, LoadSave_feof(f) ? 1.0 : 0.0);
}

void F_FileTextEoln(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForReading(args);
    if (f) RValue_SetReal(result, LoadSave_feoln(f) ? 1.0 : 0.0);
}

void F_FileTextWriteString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForWriting(args);
    if (!f) return;
    const char* text = Argument_GetString(args, 1);
    // A null text writes nothing.
    if (text) LoadSave_fputsText(f, text);
}

void F_FileTextWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForWriting(args);
    if (!f) return;
    char text[1024] = {};
    // The "%g " format uses six significant digits plus a separating space: 3.5 becomes "3.5 " and
    // 1234567 becomes "1.23457e+06 ".
    snprintf(text, sizeof text, "%g ", Argument_GetReal(args, 1));
    LoadSave_fputsText(f, text);
}

void F_FileTextWriteln(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    LoadSaveFile* f = TextForWriting(args);
    if (f) LoadSave_fputsText(f, "\n");
}

// ---------------------------------------------------------------------------
// The legacy current file

void F_FileOpenRead(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Argument_GetString(args, 0);
    CloseLegacy();
    // The current file is closed before the check, so opening a missing name still leaves no
    // legacy file open, and no error is reported.
    if (name && File_Exists(name)) OpenLegacy(name, "r", kReading);
}

void F_FileOpenWrite(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Argument_GetString(args, 0);
    if (!name) {
        Error_Report("Error opening file for writing.", false);
        return;
    }
    // "w+" empties the file; unlike text files, the name is used as given, not mapped to the save
    // area.
    OpenLegacy(name, "w+", kWriting);
}

void F_FileOpenAppend(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = Argument_GetString(args, 0);
    if (!name) {
        Error_Report("Error opening file for appending.", false);
        return;
    }
    OpenLegacy(name, "a+", kWriting);
}

void F_FileClose(RValue*, CInstance*, CInstance*, int, RValue*) { CloseLegacy(); }

void F_FileReadString(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    FILE* f = Legacy(kReading, "File not opened for reading.");
    if (f) SetString(result, ReadLegacyLine(f, false).c_str());
}

void F_FileReadln(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    FILE* f = Legacy(kReading, "File not opened for reading.");
    if (f) SetString(result, ReadLegacyLine(f, true).c_str());
}

void F_FileReadReal(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    FILE* f = Legacy(kReading, "File not opened for reading.");
    if (!f) return;
    double value = 0;
    // A failed parse returns 0.
    if (fscanf(f, "%lf", &value) != 1) value = 0;
    RValue_SetReal(result, value);
}

void F_FileEof(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    FILE* f = Legacy(kReading, "File is not opened for reading.");
    // feof becomes true only after a read has hit the end, not when the position merely reaches
    // it.
    if (f) RValue_SetReal(result, feof(f) ? 1.0 : 0.0);
}

void F_FileWriteString(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    FILE* f = Legacy(kWriting, "File not opened for writing.");
    if (!f) return;
    const char* text = Argument_GetString(args, 0);
    // The "%s" format means % signs in the text are written literally.
    if (text) fprintf(f, "%s", text);
}

void F_FileWriteReal(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    FILE* f = Legacy(kWriting, "File not opened for writing.");
    // Written right-aligned in 10 characters with 4 decimals: 3.5 becomes "    3.5000", with no
    // separator after it.
    if (f) fprintf(f, "%10.4f", Argument_GetReal(args, 0));
}

void F_FileWriteln(RValue*, CInstance*, CInstance*, int, RValue*)
{
    FILE* f = Legacy(kWriting, "File not opened for writing.");
    if (f) fprintf(f, "\n");
}

// ---------------------------------------------------------------------------
// Programs, parameters and archives

void F_ExecuteProgram(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is 0 when the program starts and -1 when it cannot be run.
    RValue_SetReal(result, 0.0);
    const char* program = Argument_GetString(args, 0);
    const char* arguments = Argument_GetString(args, 1);
    bool wait = Argument_GetBool(args, 2);
    // The program runs in the current directory; the folder string belongs to the memory manager
    // and is freed once the call returns.
    char* folder = LoadSave_CurrentDirectory();
    bool started = Program_Execute(program, arguments, folder, wait);
    MEM_FREE(folder);
    if (started) return;
    RValue_SetReal(result, -1.0);
    gMainConsole->Output("Cannot execute %s\n", program ? program : "");
}

void F_ExecuteShell(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    const char* program = Argument_GetString(args, 0);
    const char* arguments = Argument_GetString(args, 1);
    if (!program) return;
    if (Platform_ShellExecute(program, arguments, nullptr)) return;
    RValue_SetReal(result, -1.0);
    gMainConsole->Output("Cannot execute %s\n", program);
}

void F_ParameterCount(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, double(Runner_GetArgumentCount()));
}

void F_ParameterString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int index = Argument_GetInt32(args, 0);
    // An index outside 0 to count-1 returns "".
    const char* text = index >= 0 && index < Runner_GetArgumentCount() ? Runner_GetArgument(index) : nullptr;
    SetString(result, text);
}

void F_EnvironmentGetVariable(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The returned value is freed after it is copied into the result; a missing variable yields
    // "".
    char* value = Environment_GetVariable(Argument_GetString(args, 0));
    SetString(result, value);
    MEM_FREE(value);
}

void F_ZipUnzip(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    const char* archive = Argument_GetString(args, 0);
    const char* folder = Argument_GetString(args, 1);
    char archivePath[LOADSAVE_PATH_MAX], target[LOADSAVE_PATH_MAX];
    // The archive is looked up in the save area, then the bundle, and otherwise its save-area path
    // is used; the target folder is always mapped to the save area.
    File_ResolveReadPath(archive, archivePath, sizeof archivePath, true);
    LoadSave_MapToSaveArea(target, sizeof target, folder);
    // The extractor's return value becomes the numeric result.
    RValue_SetReal(result, double(Command_ExtractZip(archivePath, target, 0, 0, nullptr)));
}

// ---------------------------------------------------------------------------
// Registration and the end of the game

void InitFileFunctions()
{
    // Handles left open (a test that never closed them) are dropped unwritten.
    for (int id = 0; id < kSlots; ++id) {
        MEM_FREE(g_binary[id].name);
        if (g_binary[id].handle) {
            // A handle that belongs to no game any more: free it without
            // writing (its write-back name is forgotten first).
            LoadSave_fdiscard(g_binary[id].handle);
        }
        MEM_FREE(g_text[id].name);
        // Text slot 0 is skipped, since the legacy file's stream lives in g_legacy, not in a text
        // slot.
        if (id > 0 && g_text[id].handle) LoadSave_fdiscard(g_text[id].handle);
        // Value-initialising clears every field, so no slot keeps a pointer that was freed above.
        g_binary[id] = BinaryFileSlot{};
        g_binaryOpen[id] = false;
        g_text[id] = TextFileSlot{};
        g_textState[id] = kClosed;
    }
    // A leftover legacy stream is closed without a write-failure report.
    if (g_legacy) fclose(g_legacy);
    g_legacy = nullptr;

    // The third argument is the argument count each built-in is registered with; the legacy-file
    // and search built-ins take 0 because they act on shared state.
    Register("file_bin_open", F_FileBinOpen, 2);
    Register("file_bin_rewrite", F_FileBinRewrite, 1);
    Register("file_bin_close", F_FileBinClose, 1);
    Register("file_bin_position", F_FileBinPosition, 1);
    Register("file_bin_size", F_FileBinSize, 1);
    Register("file_bin_seek", F_FileBinSeek, 2);
    Register("file_bin_read_byte", F_FileBinReadByte, 1);
    Register("file_bin_write_byte", F_FileBinWriteByte, 2);
    Register("file_text_open_from_string", F_FileTextOpenFromString, 1);
    Register("file_text_open_read", F_FileTextOpenRead, 1);
    Register("file_text_open_write", F_FileTextOpenWrite, 1);
    Register("file_text_open_append", F_FileTextOpenAppend, 1);
    Register("file_text_close", F_FileTextClose, 1);
    Register("file_text_read_string", F_FileTextReadString, 1);
    Register("file_text_read_real", F_FileTextReadReal, 1);
    Register("file_text_readln", F_FileTextReadln, 1);
    Register("file_text_eof", F_FileTextEof, 1);
    Register("file_text_eoln", F_FileTextEoln, 1);
    Register("file_text_write_string", F_FileTextWriteString, 2);
    Register("file_text_write_real", F_FileTextWriteReal, 2);
    Register("file_text_writeln", F_FileTextWriteln, 1);
    Register("file_open_read", F_FileOpenRead, 1);
    Register("file_open_write", F_FileOpenWrite, 1);
    Register("file_open_append", F_FileOpenAppend, 1);
    Register("file_close", F_FileClose, 0);
    Register("file_read_string", F_FileReadString, 0);
    Register("file_read_real", F_FileReadReal, 0);
    Register("file_readln", F_FileReadln, 0);
    Register("file_eof", F_FileEof, 0);
    Register("file_write_string", F_FileWriteString, 1);
    Register("file_write_real", F_FileWriteReal, 1);
    Register("file_writeln", F_FileWriteln, 0);
    Register("file_exists", F_FileExists, 1);
    Register("file_delete", F_FileDelete, 1);
    Register("file_rename", F_FileRename, 2);
    Register("file_copy", F_FileCopy, 2);
    Register("directory_exists", F_DirectoryExists, 1);
    Register("directory_create", F_DirectoryCreate, 1);
    Register("directory_destroy", F_DirectoryDestroy, 1);
    Register("file_find_first", F_FileFindFirst, 2);
    Register("file_find_next", F_FileFindNext, 0);
    Register("file_find_close", F_FileFindClose, 0);
    Register("file_attributes", F_FileAttributes, 2);
    Register("filename_name", F_FilenameName, 1);
    Register("filename_path", F_FilenamePath, 1);
    Register("filename_dir", F_FilenameDir, 1);
    Register("filename_drive", F_FilenameDrive, 1);
    Register("filename_ext", F_FilenameExt, 1);
    Register("filename_change_ext", F_FilenameChangeExt, 2);
    Register("execute_program", F_ExecuteProgram, 3);
    Register("execute_shell", F_ExecuteShell, 2);
    Register("parameter_count", F_ParameterCount, 0);
    Register("parameter_string", F_ParameterString, 1);
    Register("environment_get_variable", F_EnvironmentGetVariable, 1);
    Register("ini_open_from_string", F_IniOpenFromString, 1);
    Register("ini_open", F_IniOpen, 1);
    Register("ini_close", F_IniClose, 0);
    Register("ini_read_string", F_IniReadString, 3);
    Register("ini_read_real", F_IniReadReal, 3);
    Register("ini_write_string", F_IniWriteString, 3);
    Register("ini_write_real", F_IniWriteReal, 3);
    Register("ini_key_exists", F_IniKeyExists, 2);
    Register("ini_section_exists", F_IniSectionExists, 1);
    Register("ini_key_delete", F_IniKeyDelete, 2);
    Register("ini_section_delete", F_IniSectionDelete, 1);
    Register("http_post_string", F_HttpPostString, 2);
    Register("http_get", F_HttpGet, 1);
    Register("http_get_file", F_HttpGetFile, 2);
    Register("http_request", F_HttpRequest, 4);
    Register("json_encode", F_JsonEncode, 1);
    Register("json_decode", F_JsonDecode, 1);
    Register("zip_unzip", F_ZipUnzip, 2);
    Register("load_csv", F_LoadCSV, 1);
}

void File_CloseAll()
{
    // Mended: every open file is written back, text files and the legacy
    // file included, and the current INI document too, so nothing a game
    // wrote is lost because it was still open when the game ended.
    for (int id = 1; id < kSlots; ++id) {
        // CloseBinary and CloseText write each handle back and report files that cannot be
        // written.
        if (g_binaryOpen[id]) CloseBinary(id);
        if (g_textState[id] != kClosed) CloseText(id);
        // Names left by opens that failed.
        MEM_FREE(g_binary[id].name);
        g_binary[id].name = nullptr;
        MEM_FREE(g_text[id].name);
        g_text[id].name = nullptr;
    }
    // Closes the legacy stream and frees the name it holds in text slot 0.
    CloseLegacy();
    // Whatever Ini_Close returns is freed here.
    MEM_FREE(Ini_Close());
    File_FindFree();
    AsyncRequest_FreeAll();
}
