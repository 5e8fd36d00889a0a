/*
 * Builds one script object that maps every resource name to its index, for objects, sprites,
 * sounds, audio, backgrounds, paths, fonts, time lines, scripts, rooms and shaders. Each kind is
 * described by three function pointers: a count, an existence test and a name lookup. The kinds
 * are scanned in table order and every index in use that has a name becomes an enumerable real
 * property. The global variables are initialised next, and the finished object is attached to the
 * global object as "resource".
 */
#include "Files/Function/Function_AssetNames.h"

#include <cstdint>

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GR_ShaderNames.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Names.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/TimeLine/TimeLine_Names.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"

namespace {

// Flag given to every name property and to the "resource" property itself, so both are listed when
// properties are enumerated.
constexpr uint32_t kListed = JS_ENUMERABLE;

// One resource kind: how many indices to scan, whether an index is in use, and the index's name.
struct AssetKindLister {
    int32_t (*count)();
    bool (*exists)(int32_t);
    const char* (*name)(int32_t);
};

int32_t ScriptCount() { return Script_GetCount(); }
bool ScriptExists(int32_t i) { return Script_Exists(i); }
const char* ScriptName(int32_t i) { return Script_GetName(i); }
int32_t TimeLineCount() { return TimeLine_Count(); }
bool TimeLineExists(int32_t i) { return TimeLine_Exists(i); }
const char* TimeLineName(int32_t i) { return TimeLine_GetName(i); }
const char* ObjectName(int32_t i) { return Object_GetName(i); }
bool BackgroundExists(int32_t i) { return Background_Exists(i); }
bool PathExists(int32_t i) { return Path_Exists(i); }

}  // namespace

void JS_BuildAssetNameObject()
{
    // Table order fixes the order in which the properties are added, one kind after another.
    static const AssetKindLister kinds[] = {
        {Object_GetCount, Object_Exists, ObjectName},
        {Sprite_GetCount, Sprite_Exists, Sprite_GetName},
        {Sound_GetCount, Sound_Exists, Sound_GetName},
        {Audio_GetSoundCount, Audio_Exists, Audio_GetSoundName},
        {Background_GetCount, BackgroundExists, Background_GetName},
        {Path_GetCount, PathExists, Path_GetName},
        {Font_GetCount, Font_Exists, Font_GetName},
        {TimeLineCount, TimeLineExists, TimeLineName},
        {ScriptCount, ScriptExists, ScriptName},
        {Room_Count, Room_Exists, Room_GetName},
        {Shader_GetCount, Shader_Exists, Shader_GetName},
    };
    QKObjectBase* names = JS_NewOrdinaryObject();
    for (const AssetKindLister& kind : kinds) {
        int32_t count = kind.count();
        // Indices run from 0 to count - 1. Gaps where exists is false are skipped, and so are
        // indices whose name is null.
        for (int32_t i = 0; i < count; ++i) {
            if (!kind.exists(i)) continue;
            const char* name = kind.name(i);
            // The index is stored as a real, the script language's number type.
            if (name) names->AddReal(name, double(i), int32_t(kListed));
        }
    }
    // Variable_Global_Init runs before g_pGlobal is read, so the global object is in place when
    // the property is attached.
    Variable_Global_Init();
    JS_AsObject(g_pGlobal)->AddObject("resource", names, int32_t(kListed));
}
