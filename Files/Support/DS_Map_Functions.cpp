// The ds_map built-ins.  Argument 0 is the map id (read as an int32 and
// validated against the pool), "key" and "value" are arguments 1 and 2 taken
// as they are; results are reals unless said otherwise.  A bad id reports
// "Data structure with index does not exist." and changes nothing.

#include <cstdio>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// Resolves argument 0 through DsMap_GetChecked. Every built-in below that acts on an existing map,
// except ds_map_destroy, gets its map this way, so a bad id yields null and the built-in stops
// there.
CDS_Map* MapArg(RValue* args) { return DsMap_GetChecked(Argument_GetInt32(args, 0)); }

// Shared body of the add and replace forms that mark the stored value as a list or a map; the
// caller chooses the mark and whether to replace. The result starts at 0 and stays 0 for too few
// arguments, a bad id or a negative return from DsMap_AddMarked; any other return becomes the
// result.
void AddMarked(RValue* result, int argc, RValue* args, uint32_t mark, bool replace, const char* name)
{
    RValue_SetReal(result, 0.0);
    if (!Ds_HasArgs(argc, 3, name)) return;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    int r = DsMap_AddMarked(map, &args[1], &args[2], mark, replace);
    if (r >= 0) RValue_SetReal(result, double(r));
}

// A stored key handed back: a masked copy, or undefined for none.
void ReturnKey(RValue* result, const RValue* key)
{
    if (key)
        DsValue_CopyUnmarked(result, key);
    else
        RValue_SetUndefined(result);
}

}  // namespace

void F_DsMapCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument the map gets CDS_Map::kDefaultBuckets buckets; otherwise argument 0 is
    // taken as the bucket count as it stands.
    int buckets = argc >= 1 ? Argument_GetInt32(args, 0) : CDS_Map::kDefaultBuckets;
    int id = g_DsMapPool.Add(new CDS_Map(buckets));
    RValue_SetReal(result, double(id));
}

void F_DsMapDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_destroy")) return;
    // The id goes straight to DsMap_Destroy rather than through MapArg, so any check of it is left
    // to that call.
    DsMap_Destroy(Argument_GetInt32(args, 0));
}

void F_DsMapClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_clear")) return;
    if (CDS_Map* map = MapArg(args)) map->Clear();
}

void F_DsMapCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_copy")) return;
    // The target (argument 0) is resolved before the source (argument 1), so a bad target stops
    // the call before the source is looked up.
    CDS_Map* target = MapArg(args);
    if (!target) return;
    CDS_Map* source = DsMap_GetChecked(Argument_GetInt32(args, 1));
    if (!source) return;
    target->Copy(source);
}

void F_DsMapSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_size")) return;
    // On a bad id the result is left as it came in; the same holds for every reader below that
    // sets the result only inside the map check.
    if (CDS_Map* map = MapArg(args)) RValue_SetReal(result, double(map->Size()));
}

void F_DsMapEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_empty")) return;
    if (CDS_Map* map = MapArg(args)) RValue_SetReal(result, map->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set before the argument check, so too few arguments or a bad id still give 0; the result
    // becomes 1 only when Add reports success.
    RValue_SetReal(result, 0.0);
    if (!Ds_HasArgs(argc, 3, "ds_map_add")) return;
    CDS_Map* map = MapArg(args);
    if (map && map->Add(&args[1], &args[2])) RValue_SetReal(result, 1.0);
}

void F_DsMapSet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 3, "ds_map_set")) return;
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2]);
}

void F_DsMapSetPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 3, "ds_map_set_pre")) return;
    RValue_Assign(result, &args[2]);  // before the id is checked
    // Because of the order above, the result is the new value (argument 2) even when the id is bad
    // and nothing is stored.
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2]);
}

void F_DsMapSetPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 3, "ds_map_set_post")) return;
    // The result is handed to Set as its third argument to be filled there; with a bad id it is
    // left untouched.
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2], result);
}

void F_DsMapAddList(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Key argument 1, value argument 2, marked as a list, with replace false so an existing key is
    // not overwritten through this path.
    AddMarked(result, argc, args, DS_MARK_LIST, false, "ds_map_add_list");
}

void F_DsMapAddMap(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    AddMarked(result, argc, args, DS_MARK_MAP, false, "ds_map_add_map");
}

void F_DsMapReplace(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Same result rule as ds_map_add: 0 by default, 1 only when Replace reports success.
    RValue_SetReal(result, 0.0);
    if (!Ds_HasArgs(argc, 3, "ds_map_replace")) return;
    CDS_Map* map = MapArg(args);
    if (map && map->Replace(&args[1], &args[2])) RValue_SetReal(result, 1.0);
}

void F_DsMapReplaceList(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Identical to ds_map_add_list except that replace is true.
    AddMarked(result, argc, args, DS_MARK_LIST, true, "ds_map_replace_list");
}

void F_DsMapReplaceMap(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    AddMarked(result, argc, args, DS_MARK_MAP, true, "ds_map_replace_map");
}

void F_DsMapDelete(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_delete")) return;
    if (CDS_Map* map = MapArg(args)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_exists")) return;
    if (CDS_Map* map = MapArg(args)) RValue_SetReal(result, map->Exists(&args[1]) ? 1.0 : 0.0);
}

void F_DsMapFindValue(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_find_value")) return;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // A found node's value comes back through DsValue_CopyUnmarked; a missing key gives undefined,
    // while a bad id leaves the result untouched.
    if (CDS_MapNode* n = map->Find(&args[1]))
        DsValue_CopyUnmarked(result, &n->m_value);
    else
        RValue_SetUndefined(result);
}

void F_DsMapFindPrevious(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_find_previous")) return;
    // Argument 1 is the key to step from; when FindPrevious gives null, ReturnKey turns it into
    // undefined.
    if (CDS_Map* map = MapArg(args)) ReturnKey(result, map->FindPrevious(&args[1]));
}

void F_DsMapFindNext(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_find_next")) return;
    if (CDS_Map* map = MapArg(args)) ReturnKey(result, map->FindNext(&args[1]));
}

void F_DsMapFindFirst(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_find_first")) return;
    // Needs only the id, since there is no key to step from; an empty map's null becomes
    // undefined.
    if (CDS_Map* map = MapArg(args)) ReturnKey(result, map->FindFirst());
}

void F_DsMapFindLast(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_find_last")) return;
    if (CDS_Map* map = MapArg(args)) ReturnKey(result, map->FindLast());
}

void F_DsMapWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 1, "ds_map_write")) return;
    // The result is filled by Ds_WriteResult from the map; nothing is written for a bad id.
    if (CDS_Map* map = MapArg(args)) Ds_WriteResult(map, result);
}

void F_DsMapRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_map_read")) return;
    // Argument 1 is read with Argument_GetString and handed to ReadFromString as it is.
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // A third argument (the legacy flag of the other readers) is ignored:
    // every map version is read in the current form.
    map->ReadFromString(Argument_GetString(args, 1));
}
