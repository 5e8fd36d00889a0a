#pragma once
// INI documents: sections of key = value lines.
//
// Stand-in until the INI built-ins land: the document reads and parses its
// text and answers lookups; writing, deleting and serialising come with the
// built-ins.  The parse follows the runner's INI syntax: ';' and '#' start
// comments, a section header is "[name]", keys before the first header are
// dropped, a key is everything before the next '=', values may be quoted and
// lose their trailing blanks; a later section or key of the same name hides
// an earlier one.

#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // newest first
    char* name;
};

class IniFile {
public:
    // Reads the file from the save area when it is there, else the name
    // itself or its bundle copy; a missing file gives an empty document.
    explicit IniFile(const char* fileName);
    // An empty document without a file name.
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // On an empty document without a file name: parses a copy of the text.
    void LoadFromText(const char* text);

    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    // The stored value, or `def` when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // The leading decimal integer of the value (0 when none), or `def`.
    int32_t ReadInt(const char* section, const char* key, int32_t def) const;

    const char* FileName() const { return m_fileName; }

private:
    void Parse(const char* text, int32_t length);
    void FreeAll();

    char* m_fileName = nullptr;
    IniSection* m_sections = nullptr;  // newest first
};
