#include "Files/Base/IniFile.h"

#include <cstdlib>
#include <cstring>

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
}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* fileName)
{
    if (!fileName) return;
    m_fileName = String_Duplicate(fileName);
    int length = 0;
    char* data = nullptr;
    if (LoadSave_SaveFileExists(fileName))
        data = static_cast<char*>(LoadSave_ReadSaveFile(fileName, &length));
    else
        data = static_cast<char*>(LoadSave_ReadBundleFile(fileName, &length));
    if (data) {
        Parse(data, length);
        MEM_FREE(data);
    }
}

IniFile::~IniFile()
{
    FreeAll();
    MEM_FREE(m_fileName);
}

void IniFile::FreeAll()
{
    while (IniSection* s = m_sections) {
        m_sections = s->next;
        while (IniKey* k = s->keys) {
            s->keys = k->next;
            MEM_FREE(k->name);
            MEM_FREE(k->value);
            MEM_FREE(k);
        }
        MEM_FREE(s->name);
        MEM_FREE(s);
    }
}

void IniFile::LoadFromText(const char* text)
{
    if (m_fileName || m_sections || !text) return;
    Parse(text, int32_t(strlen(text)));
}

void IniFile::Parse(const char* text, int32_t length)
{
    Cursor c{text, text + (length > 0 ? length : 0)};
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.p += 3;
    while (!c.AtEnd()) {
        // Section header.
        c.SkipBlanks();
        const char* open = static_cast<const char*>(memchr(c.p, '[', size_t(c.end - c.p)));
        if (!open) return;
        const char* close = static_cast<const char*>(memchr(open + 1, ']', size_t(c.end - open - 1)));
        if (!close) return;
        IniSection* section = static_cast<IniSection*>(MEM_ALLOC(sizeof(IniSection), true));
        section->name = CopyRange(open + 1, close);
        section->next = m_sections;
        m_sections = section;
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
            int before = c.lines;
            c.p = eq + 1;
            c.SkipBlanks();
            if (c.lines != before) continue;  // the '=' ended its line: no value, key dropped
            const char* valueStart = c.p;
            const char* valueEnd = c.p;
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
                valueEnd = c.p;
            }
            while (valueEnd > valueStart && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) --valueEnd;
            IniKey* key = static_cast<IniKey*>(MEM_ALLOC(sizeof(IniKey), true));
            key->name = CopyRange(nameStart, nameEnd);
            key->value = CopyRange(valueStart, valueEnd);
            key->next = section->keys;
            section->keys = key;
        }
    }
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (!section) return nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (strcmp(s->name, section) == 0) return s;
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (strcmp(k->name, key) == 0) return k;
    return nullptr;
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
    return int32_t(strtol(k->value, nullptr, 10));
}
