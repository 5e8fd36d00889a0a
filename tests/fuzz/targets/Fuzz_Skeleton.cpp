// Skeletal animation data: the skeleton JSON (read against an atlas of the
// regions it names) and the atlas text; and the script object model's
// number parsing.

#include <string>

#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Date.h"
#include "Files/Javascript/JS_Number.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonJson.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace {
// One page with the regions the JSON seeds name.
const char kAtlas[] =
    "p.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "hero\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
    "arm\n  rotate: true\n  xy: 16, 0\n  size: 8, 16\n  orig: 8, 16\n  offset: 0, 0\n  index: -1\n";
}  // namespace

int Fuzz_Skeleton(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Atlas* atlas = Atlas_Create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
    SkeletonJson* json = SkeletonJson_CreateWithAtlas(atlas);
    SkeletonData* skeleton =
        SkeletonJson_ReadSkeletonDataLength(json, reinterpret_cast<const char*>(data), int(size));
    if (skeleton) SkeletonData_Dispose(skeleton);
    SkeletonJson_Dispose(json);
    Atlas_Dispose(atlas);
    return 0;
}

int Fuzz_Atlas(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Atlas* atlas = Atlas_Create(reinterpret_cast<const char*>(data), int(size), "", nullptr);
    if (atlas) {
        Atlas_FindRegion(atlas, "hero");
        Atlas_Dispose(atlas);
    }
    return 0;
}

// The text as a number (ToNumber of a string), as a date, and the number
// printed back.
int Fuzz_NumberParse(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    std::string text = Fuzz::Text(data, size);
    double d = JS_StringToNumber(text.c_str());
    char buffer[64];
    Dtoa_FormatNumber(buffer, d, sizeof buffer);
    JS_Date_ParseText(text.c_str());
    Fuzz::Do("real", {Fuzz::Str(text)});
    Fuzz::Cleanup();
    return 0;
}
