#include "Files/Script/Script_Class.h"

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

CScript::CScript(const char* name) : m_pName(name) {}

CScript::~CScript()
{
    delete m_pCode;
    m_pCode = nullptr;
    MEM_FREE(m_pText);
    m_pText = nullptr;
    m_pCompiled = nullptr;
}

void* CScript::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CScript::operator delete(void* block) { MEM_FREE(block); }

char* CScript::GetText() const { return String_Duplicate(m_pText ? m_pText : ""); }
