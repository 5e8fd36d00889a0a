#pragma once
// A script: a named piece of game code that other code calls by index
// (function id 100000 + index).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Main.h"

class CStream;

// The seed with which stored script texts are scrambled.
constexpr int32_t SCRIPT_TEXT_SEED = 40718;

class CScript {
public:
    // `name` is not copied: the script table owns the name it points to.
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A new memory-manager copy of the script's text (empty when it has none,
    // as scripts that carry code indexes do); the caller frees it.  A text
    // stream is unscrambled in a copy; the stream itself stays as stored.
    char* GetText() const;

    CStream* m_pStream = nullptr;                    // scrambled text (legacy stream form), owned
    CCode* m_pCode = nullptr;                        // bytecode mode, owned
    const CompiledCodeEntry* m_pCompiled = nullptr;  // compiled mode
    bool m_hasCodeIndex = false;
    int32_t m_codeIndex = -1;   // when m_hasCodeIndex
    char* m_pText = nullptr;    // otherwise: owned copy of the script's text
    const char* m_pName;
    intptr_t m_extra = 0;       // the further word of an extra entry

    // The compiled script function to call, or null when there is none.
    CompiledScriptFn ScriptFunction() const
    {
        return m_pCompiled && m_pCompiled->function ? CompiledCode_ScriptFunction(m_pCompiled) : nullptr;
    }
};
