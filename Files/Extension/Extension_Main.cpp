/*
 * Holds the extension packages read from the game data and the id-indexed tables that route
 * extension calls. Extension_Load parses the EXTN chunk through ChunkReader into g_packages.
 * Extension_Prepare must run next: it drops the maker's package, declares constants, sizes the
 * tables by the largest id and defines native-library functions through ExternalDefine.
 * Extension_Initialize and Extension_Finalize then run each file's named functions, and
 * Extension_Call dispatches on the call-kind table. Extension_FreeAll resets both packages and
 * tables, and every load runs it first.
 */
#include "Files/Extension/Extension_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Extension/Extension_Classes.h"
#include "Files/Extension/Extension_External.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

// The highest id kept in the tables; each table has this many plus one entries.
int32_t extensionMaxFunctionId = 0;
int32_t* extensionExternalIndex = nullptr;
int32_t* extensionCallKind = nullptr;
CExtensionFunction** extensionFunctionById = nullptr;
void** extensionPlatformSlot = nullptr;

namespace {

// Owned packages in chunk order; a slot is empty for a record offset of 0 or for the maker's
// package.
CExtensionPackage** g_packages = nullptr;
int g_packageCount = 0;

constexpr const char* kMakerPackage = "Kesh";

// All table pointers and the max id are reset together, so Extension_Call's range and null checks
// see one consistent empty state.
void FreeIdTables()
{
    MEM_FREE(extensionExternalIndex);
    MEM_FREE(extensionCallKind);
    MEM_FREE(extensionFunctionById);
    MEM_FREE(extensionPlatformSlot);
    extensionExternalIndex = nullptr;
    extensionCallKind = nullptr;
    extensionFunctionById = nullptr;
    extensionPlatformSlot = nullptr;
    extensionMaxFunctionId = 0;
}

void FreePackages()
{
    for (int i = 0; i < g_packageCount; ++i) delete g_packages[i];
    MEM_FREE(g_packages);
    g_packages = nullptr;
    g_packageCount = 0;
}

bool InTables(int32_t id) { return id >= 0 && id <= EXTENSION_MAX_FUNCTION_ID; }

// The EXTN chunk's records, read with every offset and count checked against
// the game data.
class ChunkReader {
public:
    // Keeps a reference to the data span, so the reader must not outlive it.
    explicit ChunkReader(const GameDataSpan& data) : m_data(data), m_reader{data} {}

    // Always returns false, so a caller can report and fail in one statement.
    bool Fail(const char* what, long long n)
    {
        gMainConsole->Output("Extension_Load: %s (%lld)\n", what, n);
        return false;
    }

    // The text at the offset into *text; false for an offset outside the data.
    bool Text(uint32_t offset, const char** text)
    {
        bool ok = true;
        *text = GameData_TextAt(m_data, offset, &ok);
        return ok;
    }

    // A package record holds three text offsets at 0, 4 and 8, a file count at 12 and that many
    // file record offsets from 16. A file offset of 0 is skipped. Example: 3 files need 12 bytes
    // from offset + 16.
    bool Package(uint32_t offset, CExtensionPackage* package)
    {
        if (!m_reader.Has(offset, 16)) return Fail("a package record lies outside the game data; offset", offset);
        const char *name, *second, *third;
        if (!Text(m_reader.U32(offset), &name) || !Text(m_reader.U32(offset + 4), &second) ||
            !Text(m_reader.U32(offset + 8), &third))
            return Fail("a package text lies outside the game data; record", offset);
        package->SetName(name);
        package->SetSecondText(second);
        package->SetThirdText(third);
        int32_t files = m_reader.I32(offset + 12);
        // The whole offset list is checked against the data before any entry of it is read.
        if (files > 0 && !m_reader.Has(offset + 16, size_t(files) * 4))
            return Fail("the file list of a package runs past the game data; count", files);
        package->SetFileCount(files);
        for (int j = 0; j < package->GetFileCount(); ++j) {
            uint32_t record = m_reader.U32(offset + 16 + 4 * size_t(j));
            if (record != 0 && !File(record, package->GetFile(j))) return false;
        }
        return true;
    }

    // A file record holds the name, finalisation and initialisation text offsets at 0, 4 and 8.
    // The kind is at 12, the function count at 16 and the function record offsets from 20.
    bool File(uint32_t offset, CExtensionFile* file)
    {
        if (!m_reader.Has(offset, 20)) return Fail("a file record lies outside the game data; offset", offset);
        const char *name, *finalName, *initName;
        if (!Text(m_reader.U32(offset), &name) || !Text(m_reader.U32(offset + 4), &finalName) ||
            !Text(m_reader.U32(offset + 8), &initName))
            return Fail("a file text lies outside the game data; record", offset);
        file->SetFileName(name);
        file->SetFinalFunction(finalName);
        file->SetInitFunction(initName);
        file->SetKind(m_reader.I32(offset + 12));
        int32_t functions = m_reader.I32(offset + 16);
        if (functions > 0 && !m_reader.Has(offset + 20, size_t(functions) * 4))
            return Fail("the function list of a file runs past the game data; count", functions);
        file->SetFunctionCount(functions);
        for (int k = 0; k < file->GetFunctionCount(); ++k) {
            uint32_t record = m_reader.U32(offset + 20 + 4 * size_t(k));
            // A function without a record keeps no id and stays out of the
            // id tables.
            if (record != 0 && !Function(record, file->GetFunction(k))) return false;
        }
        return true;
    }

    // A function record holds its name at 0, id at 4, kind at 8, return type at 12, external name
    // at 16 and argument count at 20, then one type per argument from 24. Both texts and the type
    // list are checked before the function is changed.
    bool Function(uint32_t offset, CExtensionFunction* function)
    {
        if (!m_reader.Has(offset, 24)) return Fail("a function record lies outside the game data; offset", offset);
        const char *name, *external;
        if (!Text(m_reader.U32(offset), &name) || !Text(m_reader.U32(offset + 16), &external))
            return Fail("a function text lies outside the game data; record", offset);
        int32_t argc = m_reader.I32(offset + 20);
        if (argc > 0 && !m_reader.Has(offset + 24, size_t(argc) * 4))
            return Fail("the argument types of a function run past the game data; count", argc);
        function->SetName(name);
        function->SetId(m_reader.I32(offset + 4));
        function->SetKind(m_reader.I32(offset + 8));
        function->SetReturnType(m_reader.I32(offset + 12));
        function->SetExternalName(external);
        function->SetArgCount(argc);
        for (int32_t a = 0; a < argc; ++a) function->SetArgType(a, m_reader.I32(offset + 24 + 4 * size_t(a)));
        return true;
    }

private:
    const GameDataSpan& m_data;
    GameDataReader m_reader;
};

// The initialisation or finalisation function of every file, in order.
bool RunFileFunctions(bool initialise)
{
    for (int p = 0; p < g_packageCount; ++p) {
        CExtensionPackage* package = g_packages[p];
        if (!package) continue;
        for (int f = 0; f < package->GetFileCount(); ++f) {
            CExtensionFile* file = package->GetFile(f);
            const char* name = initialise ? file->GetInitFunction() : file->GetFinalFunction();
            if (!name || !*name) continue;

            // A fresh instance per file serves as both self and other for the script, and it is
            // deleted on every path out of the loop body.
            CInstance* temporary = new CInstance(0.0f, 0.0f, 0, 0, false);
            // A script of that name takes precedence over a package function of the same name.
            int script = Script_Find(name);
            if (script >= 0) {
                RValue result = RValue_MakeUndefined();
                bool ran = Script_Execute(script, temporary, temporary, 0, &result, nullptr);
                RValue_Release(&result);
                if (!ran) {
                    // A failing script stops the whole run, so later files and packages are not
                    // reached.
                    Error_Show(g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "", true);
                    delete temporary;
                    return false;
                }
            } else {
                // Only this file's own package is searched, not the other packages.
                CExtensionFunction* function = package->FindFunction(name);
                if (!function) {
                    char message[1024];
                    snprintf(message, sizeof message,
                             initialise ? "Could not locate initialization function %s"
                                        : "Could not locate finalization function %s",
                             name);
                    Error_Show(message, true);
                    delete temporary;
                    return false;
                }
                int32_t id = function->GetId();
                // A platform-specific function (call kind 2) has nothing to
                // run here; the call itself only runs when the function is
                // declared with no arguments.
                if (id >= 0 && id <= extensionMaxFunctionId && extensionCallKind &&
                    extensionCallKind[id] == EXTENSION_CALL_EXTERNAL) {
                    RValue result = RValue_MakeUndefined();
                    ExternalCall(extensionExternalIndex[id], 0, nullptr, &result);
                    RValue_Release(&result);
                }
            }
            delete temporary;
        }
    }
    return true;
}

}  // namespace

int Extension_GetPackageCount() { return g_packageCount; }

CExtensionPackage* Extension_GetPackage(int slot)
{
    return slot >= 0 && slot < g_packageCount ? g_packages[slot] : nullptr;
}

bool Extension_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // Freeing first means a failed load leaves no packages and no id tables; Extension_Prepare has
    // to run after each successful load.
    Extension_FreeAll();
    ChunkReader reader(data);
    if (!payload || size < 4) return reader.Fail("the chunk is too short", static_cast<long long>(size));
    uint32_t count = GameData_ReadU32(payload);
    // The count must fit the 4-byte offsets after the count word: a 12-byte chunk allows at most
    // (12 - 4) / 4 = 2 packages.
    if (count > (size - 4) / 4) return reader.Fail("the package count does not fit the chunk", count);

    if (count > 0) g_packages = static_cast<CExtensionPackage**>(MEM_ALLOC(count * sizeof(CExtensionPackage*), true));
    // Set before the loop, so FreePackages on failure deletes every package created so far.
    g_packageCount = int(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        if (record == 0) continue;
        g_packages[i] = new CExtensionPackage();
        if (!reader.Package(record, g_packages[i])) {
            FreePackages();
            return false;
        }
    }
    return true;
}

bool Extension_Prepare()
{
    FreeIdTables();
    for (int p = 0; p < g_packageCount; ++p) {
        CExtensionPackage* package = g_packages[p];
        if (!package) continue;
        // The maker's package is deleted and its slot emptied first, so none of its constants,
        // functions or file functions are used.
        if (package->GetName() && strcmp(package->GetName(), kMakerPackage) == 0) {
            delete package;
            g_packages[p] = nullptr;
            continue;
        }
        for (int f = 0; f < package->GetFileCount(); ++f) {
            CExtensionFile* file = package->GetFile(f);
            for (int c = 0; c < file->GetConstantCount(); ++c) Code_Constant_Define(file->GetConstant(c)->GetName());
        }
    }

    // Starts at 0, so the tables always have at least one entry, even with no functions at all.
    int32_t maxId = 0;
    for (int p = 0; p < g_packageCount; ++p) {
        CExtensionPackage* package = g_packages[p];
        if (!package) continue;
        for (int f = 0; f < package->GetFileCount(); ++f) {
            CExtensionFile* file = package->GetFile(f);
            for (int k = 0; k < file->GetFunctionCount(); ++k) {
                CExtensionFunction* function = file->GetFunction(k);
                int32_t id = function->GetId();
                // Ids that are too large are reported here and skipped again by InTables below;
                // negative ids never raise maxId.
                if (id > EXTENSION_MAX_FUNCTION_ID)
                    gMainConsole->Output("Extension_Prepare: the id %d of %s is too large; it is left out\n", id,
                                         function->GetName() ? function->GetName() : "<unnamed>");
                else if (id > maxId)
                    maxId = id;
            }
        }
    }

    extensionMaxFunctionId = maxId;
    size_t entries = size_t(maxId) + 1;
    extensionExternalIndex = static_cast<int32_t*>(MEM_ALLOC(entries * sizeof(int32_t), true));
    extensionCallKind = static_cast<int32_t*>(MEM_ALLOC(entries * sizeof(int32_t), true));
    extensionFunctionById = static_cast<CExtensionFunction**>(MEM_ALLOC(entries * sizeof(CExtensionFunction*), true));
    extensionPlatformSlot = static_cast<void**>(MEM_ALLOC(entries * sizeof(void*), true));
    // -1 marks ids without a library function; ExternalCall refuses negative indices, so a call
    // through such an id gives real 0.
    for (size_t i = 0; i < entries; ++i) extensionExternalIndex[i] = -1;

    for (int p = 0; p < g_packageCount; ++p) {
        CExtensionPackage* package = g_packages[p];
        if (!package) continue;
        for (int f = 0; f < package->GetFileCount(); ++f) {
            CExtensionFile* file = package->GetFile(f);
            for (int k = 0; k < file->GetFunctionCount(); ++k) {
                CExtensionFunction* function = file->GetFunction(k);
                // The package back-pointer is set for every function, including those left out of
                // the tables.
                function->SetPackage(package);
                int32_t id = function->GetId();
                if (!InTables(id)) continue;
                // If two functions share an id, the later one in package, file and function order
                // overwrites the earlier entry.
                extensionFunctionById[id] = function;
                if (file->GetKind() == EXTENSION_FILE_LIBRARY) {
                    // One flag per argument type slot; ExternalDefine reads only the first argc of
                    // them.
                    int32_t textFlags[EXTENSION_ARG_TYPE_SLOTS + 1];
                    for (int a = 0; a <= EXTENSION_ARG_TYPE_SLOTS; ++a)
                        textFlags[a] = function->GetArgType(a) == EXTENSION_TYPE_STRING;
                    // Kind 12 maps to convention code 0 and any other kind to 1.
                    int convention = function->GetKind() == 12 ? 0 : 1;
                    extensionExternalIndex[id] =
                        ExternalDefine(file->GetFileName(), function->GetExternalName(), convention,
                                       function->GetArgCount(), textFlags,
                                       function->GetReturnType() == EXTENSION_TYPE_STRING);
                    // A failed definition still marks the id as external; the stored -1 makes each
                    // call to it return real 0.
                    extensionCallKind[id] = EXTENSION_CALL_EXTERNAL;
                } else if (file->GetKind() == EXTENSION_FILE_PLATFORM) {
                    extensionPlatformSlot[id] = nullptr;
                    function->SetReservedText(nullptr);
                    extensionCallKind[id] = EXTENSION_CALL_PLATFORM;
                }
            }
        }
    }
    return true;
}

bool Extension_Initialize() { return RunFileFunctions(true); }
bool Extension_Finalize() { return RunFileFunctions(false); }

bool Extension_Call(int id, int argc, RValue* args, RValue* result)
{
    // Also false before Extension_Prepare, while the call-kind table is null.
    if (id < 0 || id > extensionMaxFunctionId || !extensionCallKind) return false;
    switch (extensionCallKind[id]) {
    case EXTENSION_CALL_EXTERNAL:
        ExternalCall(extensionExternalIndex[id], argc, args, result);
        return true;
    case EXTENSION_CALL_PLATFORM:
        // Platform-specific functions have no implementation here: the
        // result keeps the value the caller gave it.
        return true;
    default:
        return false;
    }
}

bool Extension_CallById(int scriptId, int argc, RValue* args, RValue* result)
{
    // Example: a script id of FUNCTION_ID_EXTENSION + 3 calls extension id 3; ids below the base
    // become negative and are refused.
    return Extension_Call(scriptId - FUNCTION_ID_EXTENSION, argc, args, result);
}

int Extension_FindFunction(const char* name)
{
    // A negative id from an earlier match is kept only until a later package has a match with an
    // id of 0 or more.
    int answer = -1;
    for (int p = 0; p < g_packageCount; ++p) {
        if (!g_packages[p]) continue;
        CExtensionFunction* function = g_packages[p]->FindFunction(name);
        if (!function) continue;
        if (function->GetId() >= 0) return function->GetId();
        answer = function->GetId();
    }
    return answer;
}

int Extension_GetArgCount(int id)
{
    // -100 is returned when no package has a function of that id.
    int answer = -100;
    // Functions without an id (a negative one) are not functions of any id.
    if (id < 0) return answer;
    for (int p = 0; p < g_packageCount; ++p) {
        if (!g_packages[p]) continue;
        CExtensionFunction* function = g_packages[p]->FindFunctionById(id);
        if (!function) continue;
        if (function->GetArgCount() >= 0) return function->GetArgCount();
        answer = function->GetArgCount();
    }
    return answer;
}

void Extension_FreeAll()
{
    FreeIdTables();
    FreePackages();
}

// Counts units up to the first zero with no length limit, so a non-null text must be terminated.
int TextLength16(const uint16_t* text)
{
    int n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}
