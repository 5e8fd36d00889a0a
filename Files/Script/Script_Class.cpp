/*
 * Owns a script's text, its scrambled text stream and its bytecode object, and puts scripts in
 * memory-manager blocks. It reads the text back out of whichever form holds it.
 */
#include "Files/Script/Script_Class.h"

#include "Files/Code/RValue.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

CScript::CScript(const char* name) : m_pName(name) {}

CScript::~CScript()
{
    CStream_Delete(m_pStream);
    m_pStream = nullptr;
    delete m_pCode;
    m_pCode = nullptr;
    MEM_FREE(m_pText);
    m_pText = nullptr;
    m_pCompiled = nullptr;
}

void* CScript::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CScript::operator delete(void* block) { MEM_FREE(block); }

char* CScript::GetText() const
{
    if (m_pText) return String_Duplicate(m_pText);
    if (m_pStream) {
        CStream copy;
        // The stored stream's read position is saved and put back, so reading the text leaves
        // other readers of that stream where they were.
        int32_t position = m_pStream->GetPosition();
        m_pStream->SetPosition(0);
        copy.CopyFrom(m_pStream, 0, false);
        m_pStream->SetPosition(position);
        copy.Unscramble(SCRIPT_TEXT_SEED, 0, 0);
        copy.SetPosition(0);
        char* text = copy.ReadStringAlloc();
        if (text) return text;
    }
    return String_Duplicate("");
}
