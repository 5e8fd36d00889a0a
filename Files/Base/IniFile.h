#pragma once
// INI documents: sections of key = value lines.
//
// Syntax (every INI file of the runner is read and written in it): blanks
// are tab, LF, CR and space; ';' and '#' start a comment that runs to the
// line end; a section header is "[name]" (every byte between the brackets);
// keys before the first header are dropped; a key's name is everything up to
// the next '=' (without the blanks and comments directly before it); a value
// is either quoted with ' or " (ending at the same quote or the line end) or
// runs to ';', '#' or the line end; trailing spaces and tabs are cut.  A key
// whose '=' ends its line is dropped.  A leading UTF-8 byte-order mark is
// skipped.
//
// Storage keeps sections and keys in the order of the text (new ones at the
// end), so that a document loaded and saved keeps its layout.  Of sections
// (and of keys in one section) with the same name the later one is the one
// lookups, writes and deletions use; the earlier ones are still saved.
//
// Serialised form: "[name]\r\n" per section, then "key=\"value\"\r\n" per
// key; values are written without escaping, so a value holding a double
// quote, CR or LF reads back cut at the first of them.

#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // in text order
    char* name;
};

class IniFile {
public:
    // Keeps a copy of the name and reads the file from the save area when it
    // is there, else the name itself or its bundle copy; a missing file gives
    // an empty document that keeps its name.
    explicit IniFile(const char* fileName);
    // An empty document without a file name (it is never written).
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // On an empty document without a file name: parses a copy of the text.
    void LoadFromText(const char* text);
    // Parses the held text (reading the file first when there is none) and
    // frees it; false only when there was no text and no file to read.
    bool Parse();

    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    // The stored value, or `def` when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // The leading decimal integer of the value (0 when none), or `def`.
    int32_t ReadInt(const char* section, const char* key, int32_t def) const;

    // Stores a copy of the value (null: the empty text) under the key,
    // making the section and the key when missing.  The section
    // "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the
    // value "NOW" writes the document at once.  False for a missing section
    // or key name.
    bool WriteString(const char* section, const char* key, const char* value);
    // True when something was removed.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // A new NUL-terminated text of the whole document (the caller frees it
    // with MEM_FREE).  A modified document with a file name is written to
    // the save area first; see WriteFailed.
    char* Serialise();

    const char* FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    // True when the last Serialise could not write the file (reported on the
    // console); the document then stays modified so that a later save tries
    // again.
    bool WriteFailed() const { return m_writeFailed; }

private:
    void ReadFile();
    void ParseText(const char* text, int32_t length);
    void FreeAll();

    char* m_fileName = nullptr;
    int32_t m_textLength = 0;
    IniSection* m_sections = nullptr;  // in text order
    char* m_text = nullptr;            // held only until it is parsed
    bool m_modified = false;
    bool m_writeFailed = false;
    // The save-area file exists but could not be read: writing the document
    // back would replace the player's file with what little was read.
    bool m_unreadable = false;
};

// --- The current document of the INI built-ins ------------------------------------

// Without a name nothing happens.  Otherwise the current document is closed
// (written when modified) and a document read from the name becomes current.
void Ini_Open(const char* name);
// Closes the current document the same way, then parses the text into a new
// current document without a file name.
void Ini_OpenFromString(const char* text);
// The current document, or null.
IniFile* Ini_Current();
// Serialises the current document (written when modified), destroys it and
// gives the text (the caller frees it), or null when none is open.
char* Ini_Close();
