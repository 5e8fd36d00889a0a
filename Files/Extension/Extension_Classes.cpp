/*
 * Loads and copies the records that describe native extensions: constants, functions and files,
 * grouped under packages. Each record owns its text fields as separate allocations, and every text
 * change goes through SetText. Parent records keep their children in CExtensionArray, which
 * constructs and deletes them as the count changes. Stream reading clears a record first and then
 * checks the 700 version word, so a rejected record is left empty. A file reads its own header and
 * then each of its function and constant records in turn, capping each declared count by the bytes
 * left in the stream.
 */
#include "Files/Extension/Extension_Classes.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/RValue.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// Copies before freeing, so passing a field's own current text (as Assign does when given its own
// object) still reads valid memory.
void SetText(char** field, const char* text)
{
    char* copy = String_Duplicate(text);
    // The old copy belongs to the field and is released here; callers never free it.
    if (*field) Memory_Free(*field);
    *field = copy;
}

// Null never matches, not even against another null, so nameless records are never found by name.
bool SameName(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// The counts a stream may declare: every record takes at least its 4-byte
// version word, so a count beyond the bytes left cannot be whole and is not
// allowed to size an array.
int StreamCount(CStream* stream, int32_t count)
{
    // Counts of zero or less, including a corrupt negative count, give an empty array.
    if (count <= 0) return 0;
    int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    if (left < 0) left = 0;
    // For example, a count of 100 with 40 bytes left gives 25 > 10, so 10 records are allowed.
    return count / 4 > left / 4 ? int(left / 4) : count;
}

}  // namespace

// --- Counted arrays ------------------------------------------------------------------------

template <class T>
void CExtensionArray<T>::SetCount(int n)
{
    if (n < 0) n = 0;
    // Objects past the new count are deleted while their pointers are still in the block, before
    // it shrinks.
    for (int i = n; i < m_count; ++i) delete m_items[i];
    if (n == 0) {
        MEM_FREE(m_items);
        m_items = nullptr;
    } else {
        // The block is resized to exactly n pointers, so growing one at a time reallocates on each
        // call.
        MEM_RESIZE(&m_items, size_t(n) * sizeof(T*));
    }
    // New slots are filled only after the resize, so a grown array never holds an uninitialised
    // pointer.
    for (int i = m_count; i < n; ++i) m_items[i] = new T();
    m_count = m_capacity = n;
}

// SetCount is defined only in this file, so the three element types used elsewhere are
// instantiated explicitly for other files to link against.
template class CExtensionArray<CExtensionConstant>;
template class CExtensionArray<CExtensionFunction>;
template class CExtensionArray<CExtensionFile>;

// --- Constants ------------------------------------------------------------------------------

void* CExtensionConstant::operator new(size_t size) { return MEM_ALLOC(size, true); }
// Frees with the memory manager that the paired operator new allocated from.
void CExtensionConstant::operator delete(void* block) { MEM_FREE(block); }

CExtensionConstant::~CExtensionConstant()
{
    SetName(nullptr);
    SetValue(nullptr);
}

void CExtensionConstant::SetName(const char* text) { SetText(&m_name, text); }
void CExtensionConstant::SetValue(const char* text) { SetText(&m_value, text); }

void CExtensionConstant::Assign(const CExtensionConstant* other)
{
    SetName(other->m_name);
    SetValue(other->m_value);
}

// Both texts are cleared before the version check, so a failed read leaves an empty constant
// rather than stale text.
bool CExtensionConstant::ReadFromStream(CStream* stream)
{
    SetName(nullptr);
    SetValue(nullptr);
    if (stream->ReadInteger() != EXTENSION_RECORD_VERSION) return false;
    // The stream's allocation is taken over directly; the field is already null, so nothing leaks.
    m_name = stream->ReadStringAlloc();
    m_value = stream->ReadStringAlloc();
    return true;
}

// --- Functions ------------------------------------------------------------------------------

void* CExtensionFunction::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CExtensionFunction::operator delete(void* block) { MEM_FREE(block); }

CExtensionFunction::CExtensionFunction() { ResetFields(); }

CExtensionFunction::~CExtensionFunction()
{
    SetName(nullptr);
    SetExternalName(nullptr);
    SetReservedText(nullptr);
}

// Shared by the constructor and ReadFromStream; m_id and m_package are left untouched, so a
// re-read keeps them.
void CExtensionFunction::ResetFields()
{
    SetName(nullptr);
    SetExternalName(nullptr);
    SetReservedText(nullptr);
    m_kind = 0;
    m_argCount = -1;
    // m_argTypes has no member initializer, so this loop is what gives every slot a defined value.
    for (int32_t& t : m_argTypes) t = EXTENSION_TYPE_REAL;
    m_returnType = EXTENSION_TYPE_REAL;
}

void CExtensionFunction::SetName(const char* text) { SetText(&m_name, text); }
void CExtensionFunction::SetExternalName(const char* text) { SetText(&m_externalName, text); }
void CExtensionFunction::SetReservedText(const char* text) { SetText(&m_reserved, text); }

int32_t CExtensionFunction::GetArgType(int position) const
{
    return position >= 0 && position < EXTENSION_ARG_TYPE_SLOTS ? m_argTypes[position] : EXTENSION_TYPE_REAL;
}

void CExtensionFunction::SetArgType(int position, int32_t type)
{
    if (position >= 0 && position < EXTENSION_ARG_TYPE_SLOTS) m_argTypes[position] = type;
}

void CExtensionFunction::Assign(const CExtensionFunction* other)
{
    SetName(other->m_name);
    SetExternalName(other->m_externalName);
    SetReservedText(other->m_reserved);
    m_kind = other->m_kind;
    m_id = other->m_id;
    m_argCount = other->m_argCount;
    memcpy(m_argTypes, other->m_argTypes, sizeof m_argTypes);
    m_returnType = other->m_returnType;
    // The package pointer is shared rather than owned; no destructor here deletes it.
    m_package = other->m_package;
}

bool CExtensionFunction::ReadFromStream(CStream* stream)
{
    ResetFields();
    if (stream->ReadInteger() != EXTENSION_RECORD_VERSION) return false;
    m_name = stream->ReadStringAlloc();
    m_externalName = stream->ReadStringAlloc();
    m_kind = stream->ReadInteger();
    m_id = stream->ReadInteger();
    m_argCount = stream->ReadInteger();
    // Runs 17 times so the stream moves past all 17 type words; the last one is read and
    // discarded.
    for (int i = 0; i <= EXTENSION_ARG_TYPE_SLOTS; ++i) {
        int32_t type = stream->ReadInteger();
        if (i < EXTENSION_ARG_TYPE_SLOTS) m_argTypes[i] = type;
    }
    int32_t returnType = stream->ReadInteger();
    // A return type of 5, for example, is stored as 2 (real).
    m_returnType = returnType == EXTENSION_TYPE_STRING || returnType == EXTENSION_TYPE_REAL ? returnType
                                                                                              : EXTENSION_TYPE_REAL;
    return true;
}

// --- Files ----------------------------------------------------------------------------------

void* CExtensionFile::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CExtensionFile::operator delete(void* block) { MEM_FREE(block); }

CExtensionFile::~CExtensionFile() { Clear(); }

void CExtensionFile::SetFileName(const char* text) { SetText(&m_fileName, text); }
void CExtensionFile::SetInitFunction(const char* text) { SetText(&m_init, text); }
void CExtensionFile::SetFinalFunction(const char* text) { SetText(&m_final, text); }

// A linear scan in array order, so with duplicate names the earlier function wins.
CExtensionFunction* CExtensionFile::FindFunction(const char* name) const
{
    for (int i = 0; i < m_functions.Count(); ++i)
        if (SameName(m_functions.Get(i)->GetName(), name)) return m_functions.Get(i);
    return nullptr;
}

CExtensionFunction* CExtensionFile::FindFunctionById(int32_t id) const
{
    for (int i = 0; i < m_functions.Count(); ++i)
        if (m_functions.Get(i)->GetId() == id) return m_functions.Get(i);
    return nullptr;
}

CExtensionConstant* CExtensionFile::FindConstant(const char* name) const
{
    for (int i = 0; i < m_constants.Count(); ++i)
        if (SameName(m_constants.Get(i)->GetName(), name)) return m_constants.Get(i);
    return nullptr;
}

void CExtensionFile::Clear()
{
    SetFileName(nullptr);
    SetInitFunction(nullptr);
    SetFinalFunction(nullptr);
    m_kind = 0;
    // Setting the count to zero deletes every child function and constant.
    m_functions.SetCount(0);
    m_constants.SetCount(0);
}

void CExtensionFile::Assign(const CExtensionFile* other)
{
    SetFileName(other->m_fileName);
    SetInitFunction(other->m_init);
    SetFinalFunction(other->m_final);
    m_kind = other->m_kind;
    // Existing children are reused and overwritten; extra ones are deleted and missing ones
    // default-constructed before the copy.
    m_functions.SetCount(other->m_functions.Count());
    for (int i = 0; i < m_functions.Count(); ++i) m_functions.Get(i)->Assign(other->m_functions.Get(i));
    m_constants.SetCount(other->m_constants.Count());
    for (int i = 0; i < m_constants.Count(); ++i) m_constants.Get(i)->Assign(other->m_constants.Get(i));
}

bool CExtensionFile::ReadFromStream(CStream* stream)
{
    // Clears the file even when the version check then fails.
    Clear();
    if (stream->ReadInteger() != EXTENSION_RECORD_VERSION) return false;
    m_fileName = stream->ReadStringAlloc();
    m_kind = stream->ReadInteger();
    m_init = stream->ReadStringAlloc();
    m_final = stream->ReadStringAlloc();
    // The count is read first, then capped by StreamCount against the bytes still left after it.
    m_functions.SetCount(StreamCount(stream, stream->ReadInteger()));
    // Each function record resets its own fields, and one with a wrong version word stays at its
    // defaults.
    for (int i = 0; i < m_functions.Count(); ++i) m_functions.Get(i)->ReadFromStream(stream);
    m_constants.SetCount(StreamCount(stream, stream->ReadInteger()));
    for (int i = 0; i < m_constants.Count(); ++i) {
        // A constant whose version word is not 700 stays empty; the word
        // after it is the next constant's version word.
        if (stream->ReadInteger() != EXTENSION_RECORD_VERSION) continue;
        CExtensionConstant* c = m_constants.Get(i);
        // Unlike the function records, these texts are read into temporaries, copied through the
        // setters and then freed.
        char* name = stream->ReadStringAlloc();
        char* value = stream->ReadStringAlloc();
        c->SetName(name);
        c->SetValue(value);
        if (name) Memory_Free(name);
        if (value) Memory_Free(value);
    }
    return true;
}

// --- Packages -------------------------------------------------------------------------------

void* CExtensionPackage::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CExtensionPackage::operator delete(void* block) { MEM_FREE(block); }

// Every package starts with a name, so GetName is non-null right after construction.
CExtensionPackage::CExtensionPackage() { TakeTemporaryName(); }

CExtensionPackage::~CExtensionPackage()
{
    SetName(nullptr);
    SetSecondText(nullptr);
    SetThirdText(nullptr);
    m_files.SetCount(0);
}

void CExtensionPackage::TakeTemporaryName()
{
    char name[256];
    // Each call draws from the runner's random generator, so constructing a package changes the
    // random sequence.
    snprintf(name, sizeof name, "temp%d", int(Random_Int(999)));
    SetName(name);
}

void CExtensionPackage::SetName(const char* text) { SetText(&m_name, text); }
void CExtensionPackage::SetSecondText(const char* text) { SetText(&m_text2, text); }
void CExtensionPackage::SetThirdText(const char* text) { SetText(&m_text3, text); }

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const
{
    // Files are searched in order; a match in an earlier file hides any later file's function with
    // the same name.
    for (int i = 0; i < m_files.Count(); ++i)
        if (CExtensionFunction* f = m_files.Get(i)->FindFunction(name)) return f;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const
{
    for (int i = 0; i < m_files.Count(); ++i)
        if (CExtensionFunction* f = m_files.Get(i)->FindFunctionById(id)) return f;
    return nullptr;
}

CExtensionConstant* CExtensionPackage::FindConstant(const char* name) const
{
    for (int i = 0; i < m_files.Count(); ++i)
        if (CExtensionConstant* c = m_files.Get(i)->FindConstant(name)) return c;
    return nullptr;
}

// The name is replaced rather than cleared, so the package keeps a non-null name after Clear.
void CExtensionPackage::Clear()
{
    SetSecondText(nullptr);
    SetThirdText(nullptr);
    TakeTemporaryName();
    m_files.SetCount(0);
}
