#include "Files/Base/UTF8.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <wctype.h>

int utf8_length(const char* text)
{
    if (!text) return 0;
    int n = 0;
    const char* p = text;
    while (*p) {
        if (static_cast<unsigned char>(*p) < 0x80)
            ++p;
        else
            utf8_next_char(&p);
        ++n;
    }
    return n;
}

const char* utf8_skip(const char* text, int n)
{
    if (!text) return text;
    const char* p = text;
    for (; n > 0 && *p; --n) {
        if (static_cast<unsigned char>(*p) < 0x80)
            ++p;
        else
            utf8_next_char(&p);
    }
    return p;
}

int utf8_compare(const char* a, const char* b)
{
    if (!a) a = "";
    if (!b) b = "";
    for (;;) {
        int ca = utf8_next_char(&a);
        int cb = utf8_next_char(&b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

namespace {
// The C library's tolower in the "C" locale, which is the process locale of
// the runner: ASCII letters only.
inline int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

int utf8_compare_nocase(const char* a, const char* b)
{
    if (!a) a = "";
    if (!b) b = "";
    for (;;) {
        int ca = utf8_next_char(&a);
        int cb = utf8_next_char(&b);
        if (ca != cb && LowerAscii(ca) != LowerAscii(cb)) return ca - cb;
        if (ca == 0) return 0;
    }
}

int utf8_compare_n(const char* a, const char* b, int n)
{
    if (!a) a = "";
    if (!b) b = "";
    for (int i = 0; i < n; ++i) {
        int ca = utf8_next_char(&a);
        int cb = utf8_next_char(&b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

const char* utf8_find(const char* text, const char* sub)
{
    if (!text) return nullptr;
    if (!sub || !*sub) return text;
    int n = utf8_length(sub);
    uint16_t first = utf8_char_at(sub);
    const char* p = text;
    while (*p) {
        if (utf8_char_at(p) == first && utf8_compare_n(p, sub, n) == 0) return p;
        utf8_next_char(&p);
    }
    return nullptr;
}

// --- Case mapping ---------------------------------------------------------------

namespace {

bool IsUtf8Codeset(locale_t loc)
{
    const char* codeset = nl_langinfo_l(CODESET, loc);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

locale_t MakeTextLocale()
{
    // The user's locale (from LC_ALL, LC_* and LANG) when it exists and is
    // UTF-8: its case mapping and date formats.  Otherwise "C.UTF-8", whose
    // case mapping covers all of Unicode and whose date formats are those of
    // "C".  The object is private to these calls: the process locale, which
    // number parsing and printing rely on, stays "C".
    if (locale_t user = newlocale(LC_ALL_MASK, "", locale_t(nullptr))) {
        if (IsUtf8Codeset(user)) return user;
        freelocale(user);
    }
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (locale_t l = newlocale(LC_ALL_MASK, name, locale_t(nullptr))) return l;
    }
    return newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
}

}  // namespace

locale_t UTF8_TextLocale()
{
    static const locale_t s_locale = MakeTextLocale();
    return s_locale;
}

uint16_t utf8_to_upper(uint16_t c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? uint16_t(c - ('a' - 'A')) : c;
    locale_t loc = UTF8_TextLocale();
    if (!iswlower_l(wint_t(c), loc)) return c;
    wint_t u = towupper_l(wint_t(c), loc);
    return u <= 0xFFFF ? uint16_t(u) : c;
}

uint16_t utf8_to_lower(uint16_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? uint16_t(c + ('a' - 'A')) : c;
    locale_t loc = UTF8_TextLocale();
    if (!iswupper_l(wint_t(c), loc)) return c;
    wint_t l = towlower_l(wint_t(c), loc);
    return l <= 0xFFFF ? uint16_t(l) : c;
}
