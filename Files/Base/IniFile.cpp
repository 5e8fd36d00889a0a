/*
 * Parses INI text into a linked list of sections, each holding a linked list of keys, in text
 * order with duplicates allowed. Lookups, updates and deletions act on the last entry with a
 * matching name. The text comes from the save area when the file is there, otherwise from the
 * bundle or from a caller's string, and it is freed once parsed. Serialise rebuilds the text with
 * every value quoted and CRLF line ends. It writes the text back only when something changed and a
 * file name is known. A single current document is opened, replaced and closed through the Ini_
 * functions.
 */
#include "Files/Base/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsComment(char c) { return c == ';' || c == '#'; }

char* CopyRange(const char* begin, const char* end)
{
    size_t n = size_t(end - begin);
    char* out = static_cast<char*>(MEM_ALLOC(n + 1, false));
    memcpy(out, begin, n);
    out[n] = '\0';
    return out;
}

// The parser's cursor over the text; it never reads past the end.
struct Cursor {
    const char* p;
    const char* end;
    // Only compared before and after a skip, to tell whether a line end was crossed; a comment and
    // its LF count twice.
    int lines = 0;

    bool AtEnd() const { return p >= end; }
    // Skips blanks and comments; a comment ends at its line end, which is
    // then skipped as a blank.  Each comment and each LF counts a line.
    void SkipBlanks()
    {
        while (p < end) {
            if (IsComment(*p)) {
                while (p < end && *p != '\r' && *p != '\n') ++p;
                ++lines;
            } else if (IsBlank(*p)) {
                if (*p == '\n') ++lines;
                ++p;
            } else {
                break;
            }
        }
    }
};

void FreeKey(IniKey* k)
{
    MEM_FREE(k->name);
    MEM_FREE(k->value);
    MEM_FREE(k);
}

void FreeSection(IniSection* s)
{
    while (IniKey* k = s->keys) {
        s->keys = k->next;
        FreeKey(k);
    }
    MEM_FREE(s->name);
    MEM_FREE(s);
}

IniKey* NewKey(char* name, char* value)
{
    IniKey* key = static_cast<IniKey*>(MEM_ALLOC(sizeof(IniKey), true));
    key->name = name;
    key->value = value;
    return key;
}

IniSection* NewSection(char* name)
{
    IniSection* section = static_cast<IniSection*>(MEM_ALLOC(sizeof(IniSection), true));
    section->name = name;
    return section;
}

// Appends at the end of a singly linked list (text order).
template <class T>
void Append(T** head, T* item)
{
    while (*head) head = &(*head)->next;
    *head = item;
}

// The link that points at the last item whose name matches, or null.
template <class T>
T** FindLastLink(T** head, const char* name)
{
    // Keeps walking after a match, so a name repeated further down the text wins over earlier
    // ones.
    T** found = nullptr;
    for (T** link = head; *link; link = &(*link)->next)
        if (strcmp((*link)->name, name) == 0) found = link;
    return found;
}
}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* fileName)
{
    if (!fileName) return;
    m_fileName = String_Duplicate(fileName);
    ReadFile();
    Parse();
}

IniFile::~IniFile()
{
    FreeAll();
    MEM_FREE(m_text);
    MEM_FREE(m_fileName);
}

void IniFile::FreeAll()
{
    while (IniSection* s = m_sections) {
        m_sections = s->next;
        FreeSection(s);
    }
}

void IniFile::ReadFile()
{
    // Reads only once: a document that already holds text, or has no name, is left alone.
    if (!m_fileName || m_text) return;
    int length = 0;
    char* data = nullptr;
    if (LoadSave_SaveFileExists(m_fileName)) {
        data = static_cast<char*>(LoadSave_ReadSaveFile(m_fileName, &length));
        // The player's file is there but could not be read: it must not be
        // replaced by a document that lacks its content.
        if (!data) m_unreadable = true;
    } else {
        // The bundle copy is read only when there is no save file of that name.
        data = static_cast<char*>(LoadSave_ReadBundleFile(m_fileName, &length));
    }
    if (!data) return;
    m_text = data;
    m_textLength = length;
}

void IniFile::LoadFromText(const char* text)
{
    // Only an empty document without a file name takes text, so string content never mixes with a
    // parsed file.
    if (m_fileName || m_sections || !text) return;
    MEM_FREE(m_text);
    m_textLength = int32_t(strnlen(text, INT32_MAX - 1));
    m_text = CopyRange(text, text + m_textLength);
    Parse();
}

bool IniFile::Parse()
{
    if (!m_text) ReadFile();
    if (!m_text) return false;
    ParseText(m_text, m_textLength);
    // The raw text is dropped after parsing; from then on the lists alone hold the document.
    MEM_FREE(m_text);
    m_text = nullptr;
    m_textLength = 0;
    return true;
}

void IniFile::ParseText(const char* text, int32_t length)
{
    Cursor c{text, text + (length > 0 ? length : 0)};
    // A three-byte marker at the very start of the text, when present, is skipped.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.p += 3;
    // The list tails, so that appending stays linear in the text's size.
    IniSection** sectionTail = &m_sections;
    while (*sectionTail) sectionTail = &(*sectionTail)->next;
    while (!c.AtEnd()) {
        // Section header: every byte before the '[' is ignored.
        c.SkipBlanks();
        const char* open = static_cast<const char*>(memchr(c.p, '[', size_t(c.end - c.p)));
        // Parsing ends when no '[' remains or the '[' found has no ']', and everything read so far
        // is kept.
        if (!open) return;
        const char* close = static_cast<const char*>(memchr(open + 1, ']', size_t(c.end - open - 1)));
        if (!close) return;
        IniSection* section = NewSection(CopyRange(open + 1, close));
        *sectionTail = section;
        sectionTail = &section->next;
        IniKey** keyTail = &section->keys;
        c.p = close + 1;

        // Keys until the next section.
        for (;;) {
            c.SkipBlanks();
            if (c.AtEnd() || *c.p == '[') break;
            const char* nameStart = c.p;
            const char* eq = static_cast<const char*>(memchr(c.p, '=', size_t(c.end - c.p)));
            if (!eq) {
                c.p = c.end;
                break;
            }
            const char* nameEnd = eq;
            while (nameEnd > nameStart && (IsBlank(nameEnd[-1]) || IsComment(nameEnd[-1]))) --nameEnd;
            // A comment straight after '=' also counts a line, so "a = ; note" is dropped just
            // like "a =".
            int before = c.lines;
            c.p = eq + 1;
            c.SkipBlanks();
            if (c.lines != before) continue;  // the '=' ended its line: no value, key dropped
            const char* valueStart = c.p;
            const char* valueEnd = c.p;
            // A quoted value runs to the matching quote or the line end, and the rest of that line
            // is skipped. "name = 'x ; y' z" gives "x ; y".
            if (!c.AtEnd() && (*c.p == '\'' || *c.p == '"')) {
                char quote = *c.p++;
                valueStart = c.p;
                while (c.p < c.end && *c.p != quote && *c.p != '\r' && *c.p != '\n') ++c.p;
                valueEnd = c.p;
                if (c.p < c.end && *c.p == quote) {
                    while (c.p < c.end && *c.p != '\r' && *c.p != '\n') ++c.p;
                }
            } else {
                while (c.p < c.end && !IsComment(*c.p) && *c.p != '\r' && *c.p != '\n') ++c.p;
                // An unquoted value stopped at ';', '#' or a line end; with the trim below, "a = 1
                // ; one" gives "1".
                valueEnd = c.p;
            }
            while (valueEnd > valueStart && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) --valueEnd;
            IniKey* key = NewKey(CopyRange(nameStart, nameEnd), CopyRange(valueStart, valueEnd));
            *keyTail = key;
            keyTail = &key->next;
        }
    }
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (!section) return nullptr;
    // Scans the whole list, so the last section of a repeated name is the one used.
    IniSection* found = nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (strcmp(s->name, section) == 0) found = s;
    return found;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    IniKey** link = FindLastLink(&s->keys, key);
    return link ? *link : nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    IniKey* k = FindKey(section, key);
    return k ? k->value : def;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t def) const
{
    IniKey* k = FindKey(section, key);
    if (!k) return def;
    errno = 0;
    // Text that is not a number gives 0, and "5000000000" is clamped to INT32_MAX.
    long long v = strtoll(k->value, nullptr, 10);
    // Out of range: the nearest 32-bit value rather than a wrapped one.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    m_modified = true;
    // The SYSTEM_COMMAND section is never stored. INI_FILE_FLUSH=NOW writes the file at once
    // through Serialise. Any other key in that section is ignored but still reported as success.
    if (section && strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0) MEM_FREE(Serialise());
        return true;
    }
    if (!section || !key) return false;
    IniSection* s = FindSection(section);
    if (!s) {
        s = NewSection(String_Duplicate(section));
        Append(&m_sections, s);
    }
    IniKey** link = FindLastLink(&s->keys, key);
    // A null value is stored as the empty text. The last key of that name is updated in place; if
    // there is none, a new key is appended.
    char* copy = String_Duplicate(value ? value : "");
    if (link) {
        MEM_FREE((*link)->value);
        (*link)->value = copy;
    } else {
        Append(&s->keys, NewKey(String_Duplicate(key), copy));
    }
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    IniKey** link = FindLastLink(&s->keys, key);
    // Only the last duplicate is removed, so an earlier key of the same name becomes the one
    // found.
    if (!link) return false;
    IniKey* k = *link;
    *link = k->next;
    FreeKey(k);
    m_modified = true;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section) return false;
    IniSection** link = FindLastLink(&m_sections, section);
    if (!link) return false;
    IniSection* s = *link;
    *link = s->next;
    FreeSection(s);
    m_modified = true;
    return true;
}

char* IniFile::Serialise()
{
    size_t length = 0;
    for (IniSection* s = m_sections; s; s = s->next) {
        // Each section adds "[", "]" and CRLF (4 bytes), and each key adds "=", two quotes and
        // CRLF (5 bytes), matching the puts below; one more byte holds the NUL.
        length += strlen(s->name) + 4;
        for (IniKey* k = s->keys; k; k = k->next) length += strlen(k->name) + strlen(k->value) + 5;
    }
    char* text = static_cast<char*>(MEM_ALLOC(length + 1, false));
    char* p = text;
    auto put = [&p](const char* t) {
        size_t n = strlen(t);
        memcpy(p, t, n);
        p += n;
    };
    for (IniSection* s = m_sections; s; s = s->next) {
        put("[");
        put(s->name);
        put("]\r\n");
        for (IniKey* k = s->keys; k; k = k->next) {
            put(k->name);
            put("=\"");
            put(k->value);
            put("\"\r\n");
        }
    }
    *p = '\0';

    if (m_modified && m_fileName) {
        // A save file that could not be read is left as it is, and the failure is recorded.
        if (m_unreadable) {
            Error_SaveFailed("INI file %s could not be read, so it is not overwritten", m_fileName);
            m_writeFailed = true;
        } else if (length > size_t(INT32_MAX) || !LoadSave_WriteSaveFile(m_fileName, text, int(length))) {
            Error_SaveFailed("Could not write INI file %s", m_fileName);
            m_writeFailed = true;
        } else {
            m_writeFailed = false;
            m_modified = false;
        }
    } else {
        // A document without a file name has nowhere to write, so only the flag is cleared.
        m_modified = false;
    }
    return text;
}

// ---------------------------------------------------------------------------
// The current document

namespace {
IniFile* g_current = nullptr;
}  // namespace

IniFile* Ini_Current() { return g_current; }

// Saves the current document through Serialise and hands back its text, which the caller frees;
// returns null when no document is open.
char* Ini_Close()
{
    if (!g_current) return nullptr;
    char* text = g_current->Serialise();
    delete g_current;
    g_current = nullptr;
    return text;
}

void Ini_Open(const char* name)
{
    if (!name) return;
    // The previous document is saved and its text freed before the new one replaces it.
    MEM_FREE(Ini_Close());
    g_current = new IniFile(name);
}

void Ini_OpenFromString(const char* text)
{
    MEM_FREE(Ini_Close());
    g_current = new IniFile();
    g_current->LoadFromText(text ? text : "");
}
