#pragma once
// Object types: the template every instance is made from (default sprite,
// mask, depth and flags, parent, physics properties) with its event table,
// and the object table that holds them by object index.
//
// Each type tracks two instance lists: its own instances, and its family (its
// own and those of every descendant).  Both run in order of addition.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

class CEvent;
class CInstance;

constexpr int OBJECT_EVENT_TYPE_COUNT = 12;

// Flag bits of CObjectType::m_flags.
constexpr uint32_t OBJECT_FLAG_SOLID = 1;
constexpr uint32_t OBJECT_FLAG_VISIBLE = 2;
constexpr uint32_t OBJECT_FLAG_PERSISTENT = 4;
constexpr uint32_t OBJECT_FLAG_COLLISION_PAIR = 8;  // takes part in a collision-event pair
constexpr uint32_t OBJECT_FLAG_COLLISIONS = 16;     // its instances enter the R-tree
constexpr uint32_t OBJECT_FLAGS_DEFAULT = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_COLLISIONS;

struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* prev;
    CInstance* instance;
};

struct ObjectInstanceList {
    ObjectInstanceNode* head = nullptr;
    ObjectInstanceNode* tail = nullptr;
    int32_t count = 0;
};

struct ObjectEventTable {
    int32_t count = 0;            // entries of `events` (subtypes 0 .. count - 1)
    CEvent** events = nullptr;    // null entries allowed
};

struct ObjectPhysicsPoint {
    float x;
    float y;
};

class CObjectType {
public:
    explicit CObjectType(int32_t index);
    ~CObjectType();
    CObjectType(const CObjectType&) = delete;
    CObjectType& operator=(const CObjectType&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Defaults again: flags 0x12, sprite, parent and mask -1, depth 0, no
    // parent type, no name, no handlers, empty instance lists.
    void Clear();
    void SetName(const char* text);
    void AdoptName(char* text);
    void ClearInstanceLists();

    // Reads an object record of the game data (format version `version`) at
    // `record`, which must lie inside `data`.  Every offset and count is
    // checked against the data; a bad record gives a console message and
    // false (the type is then cleared).  Collision subtypes must be below
    // `objectCount` (the chunk's count of object types).
    bool Load(const uint8_t* record, const GameDataSpan& data, int version, int32_t objectCount = 100000);

    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    // The index is a strict ancestor (parent indexes followed while they name
    // existing types).
    bool IsDescendantOf(int32_t ancestor) const;

    bool Solid() const { return (m_flags & OBJECT_FLAG_SOLID) != 0; }
    bool Visible() const { return (m_flags & OBJECT_FLAG_VISIBLE) != 0; }
    bool Persistent() const { return (m_flags & OBJECT_FLAG_PERSISTENT) != 0; }

    uint32_t m_flags = OBJECT_FLAGS_DEFAULT;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parent = -1;
    int32_t m_maskIndex = -1;
    char* m_pName = nullptr;
    int32_t m_index;
    bool m_usesPhysics = false;
    bool m_sensor = false;
    int32_t m_shape = 0;
    int32_t m_group = 0;
    float m_density = 0.0f;
    float m_restitution = 0.0f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    float m_friction = 0.2f;
    bool m_awake = true;
    bool m_kinematic = false;
    int32_t m_pointCount = 0;
    ObjectPhysicsPoint* m_pPoints = nullptr;
    CObjectType* m_pParent = nullptr;
    ObjectEventTable m_events[OBJECT_EVENT_TYPE_COUNT];
    ObjectInstanceList m_instances;        // own instances
    ObjectInstanceList m_familyInstances;  // own and descendants'
    // Object_DrawHandlers' bits and the handlers version they were worked
    // out for (0: not yet).
    uint32_t m_drawHandlers = 0;
    uint64_t m_drawHandlersVersion = 0;

private:
    void FreeEvents();
};

// --- The object table ------------------------------------------------------------

// The game data's format version, which decides the object record layout;
// the loader sets it from the header before the object chunk is read.
extern int32_t g_ObjectFormatVersion;
// Set when an object record's sprite word carried the marker bit (bit 31 with
// bits 28..30 clear); the debug overlay shows it.
extern bool g_ObjectSpriteMarker;

// Object count 0 and an empty table (start of the chunk walk).
void Object_InitTable();
// Reads the OBJT chunk: u32 count, then count u32 offsets (from the start of
// the game data) of object records, 0 for no object with that index.  Every
// count and offset is checked against the chunk and the data; a bad chunk
// gives a console message, an empty table and false.  Parents are linked and
// parent chains checked for cycles.
bool Object_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);
// "Preparing %d objects:" and one line per type; links the parents.
bool Object_Prepare();
// Sets every type's parent pointer from its parent index.
void Object_LinkParents();
// Sets a type's parent; a parent that would close a cycle is refused (false,
// console message) and the type keeps its old parent.
bool Object_SetParent(int32_t index, int32_t parent);

bool Object_Exists(int32_t index);
CObjectType* Object_Get(int32_t index);
// The type's name (null when it has none); "<undefined>" without a type.
const char* Object_GetName(int32_t index);
int32_t Object_Find(const char* name);
// A new type with index = object count, named "__newobject<index>".
int32_t Object_Add();
bool Object_Delete(int32_t index);
int32_t Object_GetCount();
void Object_ClearAllInstanceLists();
void Object_FreeAll();

// Visits every type in table order (bucket 0 upward, insertion order).
template <class F>
void Object_ForEach(F&& f);

// The table's internals, for Object_ForEach.
struct ObjectTableNode {
    ObjectTableNode* prev;
    ObjectTableNode* next;
    int32_t key;
    CObjectType* type;
};
constexpr int OBJECT_TABLE_BUCKETS = 512;
ObjectTableNode* Object_TableBucket(int bucket);

template <class F>
void Object_ForEach(F&& f)
{
    for (int b = 0; b < OBJECT_TABLE_BUCKETS; ++b)
        for (ObjectTableNode* n = Object_TableBucket(b); n;) {
            ObjectTableNode* next = n->next;
            if (n->type) f(n->type);
            n = next;
        }
}
