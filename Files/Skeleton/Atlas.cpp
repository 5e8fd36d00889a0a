#include "Files/Skeleton/Atlas.h"

#include <climits>
#include <cstring>

namespace {

// A piece of the atlas text (not zero-terminated).
struct Slice {
    const char* begin = nullptr;
    const char* end = nullptr;

    size_t Size() const { return size_t(end - begin); }
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Slice Trimmed(Slice s)
{
    while (s.begin < s.end && IsSpace(*s.begin)) ++s.begin;
    while (s.end > s.begin && IsSpace(s.end[-1])) --s.end;
    return s;
}

// A value equals a word when it is the word's beginning: "t" equals "true",
// and the empty value equals every word.
bool Equals(Slice value, const char* word)
{
    size_t n = value.Size();
    return n == 0 || (n <= std::strlen(word) && std::memcmp(word, value.begin, n) == 0);
}

// Decimal integer as a 32-bit strtol reads it: leading white space, a sign,
// digits up to the first other character (none reads 0), saturating.
int ToInt(Slice value)
{
    const char* p = value.begin;
    while (p < value.end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < value.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long n = 0;
    for (; p < value.end && *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 2147483648LL) n = 2147483648LL;
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return int(n);
}

const char* const kFormatNames[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565",
                                    "RGBA4444", "RGB888", "RGBA8888"};
const char* const kFilterNames[] = {"Nearest", "Linear", "MipMap", "MipMapNearestNearest",
                                    "MipMapLinearNearest", "MipMapNearestLinear", "MipMapLinearLinear"};

// The last entry of names that begins with value, or -1.
int IndexOfName(Slice value, const char* const (&names)[7])
{
    for (int i = 6; i >= 0; --i)
        if (Equals(value, names[i])) return i;
    return -1;
}

// Up to four comma-separated values after a line's first colon; the fourth
// is the rest of the line.  count is 0 for a line without a colon or when no
// line was left.
struct Tuple {
    Slice values[4];
    int count = 0;

    int Int(int i) const { return i < count ? ToInt(values[i]) : 0; }
    // A value the line did not fill names nothing (-1); it must not select
    // the last entry as an empty value would.
    int Name(int i, const char* const (&names)[7]) const { return i < count ? IndexOfName(values[i], names) : -1; }
};

// The read position over the text.  Each reader call reads exactly one line.
struct LineReader {
    const char* pos;
    const char* end;

    bool Line(Slice* line)
    {
        if (pos >= end) return false;
        const char* feed = static_cast<const char*>(std::memchr(pos, '\n', size_t(end - pos)));
        line->begin = pos;
        line->end = feed ? feed : end;
        pos = feed ? feed + 1 : end;
        *line = Trimmed(*line);
        return true;
    }

    // The trimmed part after the first colon; false without a line or colon.
    bool Value(Slice* value)
    {
        Slice line;
        if (!Line(&line)) return false;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.Size()));
        if (!colon) return false;
        *value = Trimmed(Slice{colon + 1, line.end});
        return true;
    }

    Tuple ReadTuple()
    {
        Tuple tuple;
        Slice rest;
        if (!Value(&rest)) return tuple;
        int i = 0;
        for (; i < 3; ++i) {
            const char* comma = static_cast<const char*>(std::memchr(rest.begin, ',', rest.Size()));
            if (!comma) break;
            tuple.values[i] = Trimmed(Slice{rest.begin, comma});
            rest.begin = comma + 1;
        }
        tuple.values[i] = Trimmed(rest);
        tuple.count = i + 1;
        return tuple;
    }
};

char* CopySlice(Slice s)
{
    char* text = RUNTIME_MALLOC(char, s.Size() + 1);
    std::memcpy(text, s.begin, s.Size());
    text[s.Size()] = '\0';
    return text;
}

// Reads one page block's header after its name line; false on a malformed
// header.  The texture is made from directory/name.
bool ReadPageHeader(LineReader& reader, AtlasPage* page, const char* directory, bool needsSeparator)
{
    Tuple tuple = reader.ReadTuple();
    if (tuple.count == 2) {
        page->width = tuple.Int(0);
        page->height = tuple.Int(1);
        tuple = reader.ReadTuple();
    }
    if (tuple.count == 0) return false;
    page->format = tuple.Name(0, kFormatNames);

    tuple = reader.ReadTuple();
    if (tuple.count == 0) return false;
    page->minFilter = tuple.Name(0, kFilterNames);
    page->magFilter = tuple.Name(1, kFilterNames);

    Slice repeat;
    if (!reader.Value(&repeat)) return false;
    page->uWrap = page->vWrap = ATLAS_REPEAT;
    if (Equals(repeat, "none")) {
        page->uWrap = page->vWrap = ATLAS_WRAP_NONE;
    } else if (*repeat.begin == 'x') {
        page->vWrap = ATLAS_CLAMP_TO_EDGE;
    } else if (*repeat.begin == 'y') {
        page->uWrap = ATLAS_CLAMP_TO_EDGE;
    }

    size_t dirLength = std::strlen(directory);
    size_t nameLength = std::strlen(page->name);
    char* path = RUNTIME_MALLOC(char, dirLength + (needsSeparator ? 1 : 0) + nameLength + 1);
    std::memcpy(path, directory, dirLength);
    if (needsSeparator) path[dirLength++] = '/';
    std::memcpy(path + dirLength, page->name, nameLength + 1);
    AtlasPage_CreateTexture(page, path);
    Runtime_Free(path);
    return true;
}

// Reads the lines of one region after its name line; false when malformed.
bool ReadRegion(LineReader& reader, AtlasRegion* region)
{
    Slice value;
    if (!reader.Value(&value)) return false;
    region->rotate = Equals(value, "true");

    Tuple tuple = reader.ReadTuple();
    if (tuple.count != 2) return false;
    region->x = tuple.Int(0);
    region->y = tuple.Int(1);

    tuple = reader.ReadTuple();
    if (tuple.count != 2) return false;
    region->width = tuple.Int(0);
    region->height = tuple.Int(1);

    // The page size as it stands after the texture hook.  Sums are taken
    // in float: the values are whatever the text says.
    const AtlasPage* page = region->page;
    float pageWidth = float(page->width), pageHeight = float(page->height);
    float x = float(region->x), y = float(region->y);
    float width = float(region->width), height = float(region->height);
    region->u = x / pageWidth;
    region->v = y / pageHeight;
    if (region->rotate) {
        region->u2 = (x + height) / pageWidth;
        region->v2 = (y + width) / pageHeight;
    } else {
        region->u2 = (x + width) / pageWidth;
        region->v2 = (y + height) / pageHeight;
    }

    tuple = reader.ReadTuple();
    if (tuple.count == 4) {
        region->splits = RUNTIME_MALLOC(int, 4);
        for (int i = 0; i < 4; ++i) region->splits[i] = tuple.Int(i);
        tuple = reader.ReadTuple();
        if (tuple.count == 4) {
            region->pads = RUNTIME_MALLOC(int, 4);
            for (int i = 0; i < 4; ++i) region->pads[i] = tuple.Int(i);
            tuple = reader.ReadTuple();
        }
    }
    if (tuple.count == 0) return false;
    region->originalWidth = tuple.Int(0);
    region->originalHeight = tuple.Int(1);

    tuple = reader.ReadTuple();
    region->offsetX = tuple.Int(0);
    region->offsetY = tuple.Int(1);

    if (!reader.Value(&value)) return false;
    region->index = ToInt(value);
    return true;
}

}  // namespace

AtlasPage* AtlasPage_Create(Atlas* atlas, const char* name)
{
    AtlasPage* page = RUNTIME_NEW(AtlasPage);
    page->atlas = atlas;
    page->name = RUNTIME_COPY_TEXT(name);
    return page;
}

void AtlasPage_Dispose(AtlasPage* page)
{
    if (!page) return;
    AtlasPage_DisposeTexture(page);
    Runtime_Free(page->name);
    Runtime_Free(page);
}

AtlasRegion* AtlasRegion_Create() { return RUNTIME_NEW(AtlasRegion); }

void AtlasRegion_Dispose(AtlasRegion* region)
{
    if (!region) return;
    Runtime_Free(region->name);
    Runtime_Free(region->splits);
    Runtime_Free(region->pads);
    Runtime_Free(region);
}

Atlas* Atlas_Create(const char* text, int length, const char* directory, void* rendererObject)
{
    if (!text) length = 0;
    if (length < 0) length = 0;
    if (!directory) directory = "";
    size_t dirLength = std::strlen(directory);
    bool needsSeparator = dirLength > 0 && directory[dirLength - 1] != '/' && directory[dirLength - 1] != '\\';

    Atlas* atlas = RUNTIME_NEW(Atlas);
    atlas->rendererObject = rendererObject;
    AtlasPage* page = nullptr;       // the current page
    AtlasPage* lastPage = nullptr;
    AtlasRegion* lastRegion = nullptr;

    LineReader reader{text, text + length};
    Slice line;
    while (reader.Line(&line)) {
        if (line.Size() == 0) {
            page = nullptr;
            continue;
        }
        if (!page) {
            char* name = CopySlice(line);
            page = AtlasPage_Create(atlas, name);
            Runtime_Free(name);
            if (lastPage) lastPage->next = page;
            else atlas->pages = page;
            lastPage = page;
            if (!ReadPageHeader(reader, page, directory, needsSeparator)) goto fail;
        } else {
            AtlasRegion* region = AtlasRegion_Create();
            if (lastRegion) lastRegion->next = region;
            else atlas->regions = region;
            lastRegion = region;
            region->page = page;
            region->name = CopySlice(line);
            if (!ReadRegion(reader, region)) goto fail;
        }
    }
    return atlas;

fail:
    Atlas_Dispose(atlas);
    return nullptr;
}

Atlas* Atlas_CreateFromFile(const char* path, void* rendererObject)
{
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    // The folder without its final separator; a separator that is the
    // path's first character is the folder itself.
    size_t dirLength = 0;
    if (separator) dirLength = separator == path ? 1 : size_t(separator - path);
    char* directory = RUNTIME_MALLOC(char, dirLength + 1);
    std::memcpy(directory, path, dirLength);
    directory[dirLength] = '\0';

    int length = 0;
    char* data = Util_ReadFile(path, &length);
    Atlas* atlas = nullptr;
    if (data) atlas = Atlas_Create(data, length, directory, rendererObject);
    Runtime_Free(data);
    Runtime_Free(directory);
    return atlas;
}

namespace {
void DisposeAtlas(Atlas* atlas, bool textures)
{
    if (!atlas) return;
    for (AtlasPage* page = atlas->pages; page;) {
        AtlasPage* next = page->next;
        if (textures) {
            AtlasPage_Dispose(page);
        } else {
            Runtime_Free(page->name);
            Runtime_Free(page);
        }
        page = next;
    }
    for (AtlasRegion* region = atlas->regions; region;) {
        AtlasRegion* next = region->next;
        AtlasRegion_Dispose(region);
        region = next;
    }
    Runtime_Free(atlas);
}
}  // namespace

void Atlas_Dispose(Atlas* atlas) { DisposeAtlas(atlas, true); }

void Atlas_DisposeKeepingTextures(Atlas* atlas) { DisposeAtlas(atlas, false); }

AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const char* name)
{
    if (!atlas || !name) return nullptr;
    for (AtlasRegion* region = atlas->regions; region; region = region->next)
        if (std::strcmp(region->name, name) == 0) return region;
    return nullptr;
}
