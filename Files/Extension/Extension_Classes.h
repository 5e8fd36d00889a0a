#pragma once
// The description of native extension packages: a package is a named group
// of files; a file (usually a native dynamic library) contributes functions
// that scripts call, an initialisation and a finalisation function and named
// constants.  The game data's EXTN chunk fills these records
// (Extension_Load, Extension_Main.h); the constant, function and file
// records can also read themselves from a stream (version word 700).
//
// Every object owns its texts (memory-manager copies; a missing text is
// null) and its child objects.  Text setters free the old copy and store a
// copy of their argument.

#include <cstddef>
#include <cstdint>

class CStream;
class CExtensionPackage;

constexpr int32_t EXTENSION_RECORD_VERSION = 700;
constexpr int EXTENSION_ARG_TYPE_SLOTS = 16;
// Argument and return types: 1 text; any other value counts as a real.
constexpr int32_t EXTENSION_TYPE_STRING = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
// File kinds.
constexpr int32_t EXTENSION_FILE_LIBRARY = 1;
constexpr int32_t EXTENSION_FILE_PLATFORM = 4;

// A growable array of owned objects of one class.  Setting the count n
// (negative counts as 0) destroys the objects from n on, resizes the
// pointer block to exactly n entries and constructs a default object in
// every new position.
template <class T>
class CExtensionArray {
public:
    CExtensionArray() = default;
    ~CExtensionArray() { SetCount(0); }
    CExtensionArray(const CExtensionArray&) = delete;
    CExtensionArray& operator=(const CExtensionArray&) = delete;

    void SetCount(int n);
    int Count() const { return m_count; }
    // Null outside 0 .. count - 1.
    T* Get(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }

private:
    int m_count = 0;
    int m_capacity = 0;
    T** m_items = nullptr;
};

class CExtensionConstant {
public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }
    void SetName(const char* text);
    void SetValue(const char* text);
    void Assign(const CExtensionConstant* other);
    // 700, name, value; false (both texts cleared) for another version word.
    bool ReadFromStream(CStream* stream);

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
};

class CExtensionFunction {
public:
    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetName() const { return m_name; }
    const char* GetExternalName() const { return m_externalName; }
    const char* GetReservedText() const { return m_reserved; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetId() const { return m_id; }
    int32_t GetArgCount() const { return m_argCount; }
    int32_t GetReturnType() const { return m_returnType; }
    CExtensionPackage* GetPackage() const { return m_package; }
    // Positions 0 to 15; any other position reads as a real (2).
    int32_t GetArgType(int position) const;

    void SetName(const char* text);
    void SetExternalName(const char* text);
    void SetReservedText(const char* text);
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetId(int32_t id) { m_id = id; }
    void SetArgCount(int32_t count) { m_argCount = count; }
    void SetReturnType(int32_t type) { m_returnType = type; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }
    // Positions 0 to 15; any other position is ignored.
    void SetArgType(int position, int32_t type);

    void Assign(const CExtensionFunction* other);
    // 700, name, external name, kind, id, argument count, 17 type words (the
    // 17th dropped), return type (stored when 1 or 2, else 2).  Every field
    // but the id and the package starts from its default; false for another
    // version word.
    bool ReadFromStream(CStream* stream);

private:
    void ResetFields();

    char* m_name = nullptr;
    char* m_externalName = nullptr;
    char* m_reserved = nullptr;
    int32_t m_kind = 0;
    // A function that no record gave an id stays out of the id tables.
    int32_t m_id = -1;
    int32_t m_argCount = -1;
    int32_t m_argTypes[EXTENSION_ARG_TYPE_SLOTS];
    int32_t m_returnType = EXTENSION_TYPE_REAL;
    CExtensionPackage* m_package = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetFileName() const { return m_fileName; }
    const char* GetInitFunction() const { return m_init; }
    const char* GetFinalFunction() const { return m_final; }
    int32_t GetKind() const { return m_kind; }
    void SetFileName(const char* text);
    void SetInitFunction(const char* text);
    void SetFinalFunction(const char* text);
    void SetKind(int32_t kind) { m_kind = kind; }

    int GetFunctionCount() const { return m_functions.Count(); }
    int GetConstantCount() const { return m_constants.Count(); }
    CExtensionFunction* GetFunction(int index) const { return m_functions.Get(index); }
    CExtensionConstant* GetConstant(int index) const { return m_constants.Get(index); }
    void SetFunctionCount(int n) { m_functions.SetCount(n); }
    void SetConstantCount(int n) { m_constants.SetCount(n); }

    // The first function (constant) in array order with exactly this name
    // (or id); null when none.  A nameless object never matches a name.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunctionById(int32_t id) const;
    CExtensionConstant* FindConstant(const char* name) const;

    // No texts, kind 0, no functions, no constants.
    void Clear();
    void Assign(const CExtensionFile* other);
    // 700, file name, kind, init name, final name, function count and
    // records, constant count and records.  False (the file cleared) for
    // another version word.  A constant whose version word is not 700 stays
    // empty and the next word is read as the next constant's version word.
    bool ReadFromStream(CStream* stream);

private:
    char* m_fileName = nullptr;
    char* m_init = nullptr;
    char* m_final = nullptr;
    int32_t m_kind = 0;
    CExtensionArray<CExtensionFunction> m_functions;
    CExtensionArray<CExtensionConstant> m_constants;
};

class CExtensionPackage {
public:
    // Named "temp%d" with a number 0 to 998 drawn from the runner's random
    // generator (one draw per construction).
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetName() const { return m_name; }
    const char* GetSecondText() const { return m_text2; }
    const char* GetThirdText() const { return m_text3; }
    void SetName(const char* text);
    void SetSecondText(const char* text);
    void SetThirdText(const char* text);

    int GetFileCount() const { return m_files.Count(); }
    CExtensionFile* GetFile(int index) const { return m_files.Get(index); }
    void SetFileCount(int n) { m_files.SetCount(n); }

    // The same searches over the files in order; the first match wins.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunctionById(int32_t id) const;
    CExtensionConstant* FindConstant(const char* name) const;

    // The three texts freed, a fresh "temp%d" name (one more draw), no files.
    void Clear();

private:
    void TakeTemporaryName();

    char* m_name = nullptr;
    char* m_text2 = nullptr;
    char* m_text3 = nullptr;
    CExtensionArray<CExtensionFile> m_files;
};
