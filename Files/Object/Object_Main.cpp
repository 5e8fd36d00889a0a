/*
 * Keeps the object types in a hash table keyed by object index, and manages their whole life:
 * loading them from the game data, adding, deleting, reparenting and freeing them. Object_LoadAll
 * and Object_Add fill the table. Object_LinkParents turns each stored parent index into a pointer.
 * Object_SetParent refuses a parent chain that comes back to its start, and Object_LoadAll rejects
 * one. Every change to the table or to parent links first calls Object_HandlersChanged.
 * g_objectCount is the loaded count and the next index Object_Add hands out, not the number of
 * live nodes, since deletion leaves it unchanged.
 */
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Platform/MemoryManager.h"

// Format version passed to each CObjectType::Load call during Object_LoadAll.
int32_t g_ObjectFormatVersion = 14;
bool g_ObjectSpriteMarker = false;

namespace {

// The object table: object index -> type, 512 buckets (index & 511), nodes
// appended at the bucket's tail.
ObjectTableNode* g_buckets[OBJECT_TABLE_BUCKETS] = {};
// Tail of each bucket, so that Insert appends in constant time; Unlink keeps it in step with
// g_buckets.
ObjectTableNode* g_tails[OBJECT_TABLE_BUCKETS] = {};
// Set to the record count by Object_LoadAll, raised by one per Object_Add and reset by DeleteAll;
// it also bounds the parent-chain walks.
int32_t g_objectCount = 0;

// Masks the low bits, so with 512 buckets index 513 and index 1 share bucket 1; a negative index
// such as -1 lands in bucket 511.
inline int Bucket(int32_t index) { return index & (OBJECT_TABLE_BUCKETS - 1); }

// Walks the bucket from its head; if a key was inserted twice, the earlier node is the one found.
ObjectTableNode* FindNode(int32_t index)
{
    for (ObjectTableNode* n = g_buckets[Bucket(index)]; n; n = n->next)
        if (n->key == index) return n;
    return nullptr;
}

// Appends without checking for an existing key; the node memory comes from MEM_ALLOC and is given
// back by Unlink or DeleteAll.
void Insert(int32_t index, CObjectType* type)
{
    Object_HandlersChanged();
    ObjectTableNode* n = static_cast<ObjectTableNode*>(MEM_ALLOC(sizeof(ObjectTableNode), false));
    int b = Bucket(index);
    n->key = index;
    n->type = type;
    n->next = nullptr;
    // The node becomes the new tail; an empty bucket also takes it as its head.
    n->prev = g_tails[b];
    if (g_tails[b])
        g_tails[b]->next = n;
    else
        g_buckets[b] = n;
    g_tails[b] = n;
}

// Frees only the node, not its type; the caller still owns the CObjectType afterwards.
void Unlink(ObjectTableNode* n)
{
    Object_HandlersChanged();
    int b = Bucket(n->key);
    // A node with no predecessor is the head, so the head moves on to its successor; the tail is
    // handled the same way below.
    if (n->prev)
        n->prev->next = n->next;
    else
        g_buckets[b] = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        g_tails[b] = n->prev;
    MEM_FREE(n);
}

// Deletes every type as well as every node, and empties both the head and the tail arrays so that
// later Inserts start from empty buckets.
void DeleteAll()
{
    Object_HandlersChanged();
    for (int b = 0; b < OBJECT_TABLE_BUCKETS; ++b) {
        for (ObjectTableNode* n = g_buckets[b]; n;) {
            ObjectTableNode* next = n->next;
            delete n->type;
            MEM_FREE(n);
            n = next;
        }
        g_buckets[b] = nullptr;
        g_tails[b] = nullptr;
    }
    g_objectCount = 0;
}

// True when following the parent indexes from `type` comes back to it.
bool InCycle(const CObjectType* type)
{
    int32_t steps = 0;
    // For example, with types 0 and 1 each naming the other as parent, the walk from type 0 sees
    // p=1, fetches type 1, then p=0, which matches and returns true; a parent index that names no
    // type ends the walk as no cycle.
    for (int32_t p = type->m_parent; p >= 0; ++steps) {
        if (p == type->m_index) return true;
        // A chain longer than the table without meeting the type loops
        // elsewhere; that loop is reported for one of its own members.
        if (steps > g_objectCount) return false;
        CObjectType* t = Object_Get(p);
        if (!t) return false;
        p = t->m_parent;
    }
    return false;
}

}  // namespace

// Gives raw access to one bucket's head so callers can walk the table; no range check is made on
// bucket here.
ObjectTableNode* Object_TableBucket(int bucket) { return g_buckets[bucket]; }

void Object_InitTable() { DeleteAll(); }

int32_t Object_GetCount() { return g_objectCount; }

CObjectType* Object_Get(int32_t index)
{
    ObjectTableNode* n = FindNode(index);
    return n ? n->type : nullptr;
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

const char* Object_GetName(int index)
{
    CObjectType* t = Object_Get(index);
    // An unknown index gives "<undefined>"; a type with no name gives its null m_pName.
    return t ? t->m_pName : "<undefined>";
}

// Returns the index of the first type Object_ForEach visits whose name matches exactly, or -1 when
// none does or name is null.
int32_t Object_Find(const char* name)
{
    if (!name) return -1;
    int32_t found = -1;
    Object_ForEach([&](CObjectType* t) {
        if (found < 0 && t->m_pName && strcmp(t->m_pName, name) == 0) found = t->m_index;
    });
    return found;
}

int32_t Object_Add()
{
    // The new index is the current count, so after loading 10 records the first added type gets
    // index 10 and the name "__newobject10".
    int32_t index = g_objectCount;
    CObjectType* t = new CObjectType(index);
    char name[48];
    snprintf(name, sizeof name, "__newobject%d", index);
    t->SetName(name);
    Insert(index, t);
    ++g_objectCount;
    return index;
}

// Returns true whether or not the index named a type.
bool Object_Delete(int32_t index)
{
    if (ObjectTableNode* n = FindNode(index)) {
        CObjectType* t = n->type;
        // The node goes before the type is deleted, so no lookup of the index can return the freed
        // record.
        Unlink(n);
        // Children keep their parent index, which now names no type.
        Object_ForEach([t](CObjectType* other) {
            if (other->m_pParent == t) other->m_pParent = nullptr;
        });
        // Mended: instances of the deleted type kept a pointer to the freed
        // record; they are left without a type instead, as an instance of an
        // index that names no type is.
        for (InstanceIdNode* head : InstanceIdMap.m_buckets)
            for (InstanceIdNode* n = head; n; n = n->next) {
                // Each instance in InstanceIdMap is checked against all three pointers that can
                // refer to the type, and is taken off the type's list before the type is deleted.
                CInstance* inst = n->instance;
                if (inst->i_listed_object == t) t->RemoveInstance(inst);
                if (inst->i_object == t) inst->i_object = nullptr;
                if (inst->i_previous_object == t) inst->i_previous_object = nullptr;
            }
        // The type is deleted only after every pointer to it found above has been cleared.
        delete t;
    }
    return true;
}

// An existing m_pParent is kept when the parent index is outside 0..99999 or names no type; only a
// parent that is found overwrites it.
void Object_LinkParents()
{
    Object_HandlersChanged();
    Object_ForEach([](CObjectType* t) {
        if (t->m_parent >= 0 && t->m_parent <= 99999)
            if (CObjectType* p = Object_Get(t->m_parent)) t->m_pParent = p;
    });
}

// Returns false when index names no type, or when parent would make the type its own ancestor; a
// negative parent clears the link.
bool Object_SetParent(int32_t index, int32_t parent)
{
    CObjectType* t = Object_Get(index);
    if (!t) return false;
    // Mended: a parent chain that comes back to the type made every handler
    // search and descendant test loop forever; such a parent is refused.
    if (parent >= 0) {
        int32_t steps = 0;
        // The walk stops after g_objectCount+1 steps, so a chain that loops elsewhere cannot hold
        // it forever. Example: setting type 0's parent to 1 while type 1's parent is 0 visits p=1,
        // then p=0, which equals index and is refused.
        for (int32_t p = parent; p >= 0 && steps <= g_objectCount; ++steps) {
            if (p == index) {
                gMainConsole->Output("object_set_parent: %s cannot be a descendant of itself\n",
                                     t->m_pName ? t->m_pName : "<unnamed>");
                return false;
            }
            CObjectType* pt = Object_Get(p);
            if (!pt) break;
            p = pt->m_parent;
        }
    }
    t->m_parent = parent;
    Object_HandlersChanged();
    // A parent index that names no type is still stored in m_parent, with m_pParent left null.
    CObjectType* pt = (parent >= 0 && parent <= 99999) ? Object_Get(parent) : nullptr;
    t->m_pParent = pt;
    return true;
}

// Clears the table, then rebuilds it from the chunk; on any failure the table is emptied again and
// false is returned, so no part-loaded table remains.
bool Object_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    DeleteAll();
    auto fail = [](const char* what, long long n) {
        gMainConsole->Output("Object_LoadAll: %s (%lld)\n", what, n);
        DeleteAll();
        return false;
    };
    // The chunk is a 32-bit count followed by one 32-bit offset per object into the game data.
    if (!payload || size < 4) return fail("the object chunk is too short", static_cast<long long>(size));
    uint32_t count = GameData_ReadU32(payload);
    // Besides the 100000 cap, the count must fit the chunk: a 44-byte chunk holds at most (44-4)/4
    // = 10 offsets.
    if (count > 100000 || count > (size - 4) / 4) return fail("bad object count", count);
    g_objectCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = GameData_ReadU32(payload + 4 + size_t(i) * 4);
        // A zero offset leaves that index empty, while g_objectCount still counts it.
        if (offset == 0) continue;
        if (offset >= data.size) return fail("object record offset outside the game data", i);
        CObjectType* t = new CObjectType(int32_t(i));
        // The type is inserted before Load, so that fail's DeleteAll frees it if the record is
        // bad.
        Insert(int32_t(i), t);
        if (!t->Load(data.base + offset, data, g_ObjectFormatVersion, int32_t(count)))
            return fail("bad object record", i);
        bool ok;
        // The record's first word is the offset of its name text.
        const char* name = GameData_TextAt(data, GameData_ReadU32(data.base + offset), &ok);
        if (!ok) return fail("bad object name offset", i);
        t->SetName(name);
    }
    // Parents are linked only after every record exists, since a parent may have a higher index
    // than its child.
    Object_LinkParents();
    bool cyclic = false;
    Object_ForEach([&cyclic](CObjectType* t) {
        // Only the first cyclic type found is reported, and then the whole load fails.
        if (!cyclic && InCycle(t)) {
            gMainConsole->Output("Object_LoadAll: object %s (%d) is its own ancestor\n",
                                 t->m_pName ? t->m_pName : "<unnamed>", t->m_index);
            cyclic = true;
        }
    });
    if (cyclic) return fail("parent chain with a cycle", -1);
    return true;
}

// Prints each object and steps Current_Event_Object, Current_Event_Type and Current_Event_Number
// through its events, which leaves them at the last event visited. It then links the parents again
// and always returns true.
bool Object_Prepare()
{
    gMainConsole->Output("Preparing %d objects:\n", g_objectCount);
    Object_ForEach([](CObjectType* t) {
        gMainConsole->Output("\tObjects %d: %s\n", t->m_index, t->m_pName ? t->m_pName : "(null)");
        Current_Event_Object = t->m_index;
        for (int type = 0; type < OBJECT_EVENT_TYPE_COUNT; ++type) {
            for (int32_t s = 0; s < t->m_events[type].count; ++s) {
                Current_Event_Type = type;
                Current_Event_Number = s;
            }
        }
    });
    Object_LinkParents();
    return true;
}

void Object_ClearAllInstanceLists()
{
    Object_ForEach([](CObjectType* t) { t->ClearInstanceLists(); });
}

// Frees the types and nodes first, then the event lists.
void Object_FreeAll()
{
    DeleteAll();
    Object_FreeEventLists();
}
