/*
 * Holds one object type's data and its share in tracking instances. Load fills the flags, sprite,
 * parent, physics block and event table from a record of the game data, checking each read against
 * the data. Clear puts the type back to its defaults. An added instance sits in the m_instances
 * list of the one type named by its i_listed_object, and in the m_familyInstances list of that
 * type and of each type reached through m_pParent. Changes to handlers or parents call
 * Object_HandlersChanged, so cached draw bits are worked out again.
 */
#include "Files/Object/Object_Class.h"

#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Event.h"
#include "Platform/MemoryManager.h"

// Zero-filled allocation (second argument true), so every member has a known value before the
// constructor runs.
void* CObjectType::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CObjectType::operator delete(void* block) { MEM_FREE(block); }

CObjectType::CObjectType(int32_t index) : m_index(index) {}

// Clear does not free the physics points, so the destructor frees them here.
CObjectType::~CObjectType()
{
    Clear();
    MEM_FREE(m_pPoints);
    m_pPoints = nullptr;
}

// Deleting a present CEvent bumps the handlers version in its own destructor. Each table ends
// empty, with count 0 and a null array, so Load can regrow it from nothing.
void CObjectType::FreeEvents()
{
    for (ObjectEventTable& table : m_events) {
        for (int32_t i = 0; i < table.count; ++i) delete table.events[i];
        MEM_FREE(table.events);
        table.events = nullptr;
        table.count = 0;
    }
}

void CObjectType::Clear()
{
    // Bumped first so that cached draw bits and instance order stop matching this type's old
    // state.
    Object_HandlersChanged();
    m_flags = OBJECT_FLAGS_DEFAULT;
    m_spriteIndex = -1;
    m_depth = 0;
    m_parent = -1;
    m_maskIndex = -1;
    m_pParent = nullptr;
    SetName(nullptr);
    FreeEvents();
    // Also drops the back links from this type's own instances, so none of them points at a type
    // whose lists are gone.
    ClearInstanceLists();
}

void CObjectType::SetName(const char* text)
{
    MEM_FREE(m_pName);
    // An empty string is stored as no name (null), the same as a null argument.
    m_pName = (text && *text) ? String_Duplicate(text) : nullptr;
}

// Takes ownership of `text` without copying it; the block is freed by the next SetName, AdoptName
// or Clear.
void CObjectType::AdoptName(char* text)
{
    MEM_FREE(m_pName);
    m_pName = text;
}

namespace {
void FreeNodes(ObjectInstanceList& list)
{
    for (ObjectInstanceNode* n = list.head; n;) {
        ObjectInstanceNode* next = n->next;
        MEM_FREE(n);
        n = next;
    }
    // Resets head, tail and count, so the list can be reused at once.
    list = ObjectInstanceList{};
}

// Appends at the tail in constant time, which keeps both instance lists in order of addition.
void Append(ObjectInstanceList& list, CInstance* instance)
{
    ObjectInstanceNode* n = static_cast<ObjectInstanceNode*>(MEM_ALLOC(sizeof(ObjectInstanceNode), false));
    n->instance = instance;
    n->next = nullptr;
    n->prev = list.tail;
    if (list.tail)
        list.tail->next = n;
    else
        list.head = n;
    list.tail = n;
    ++list.count;
}

// Unlinks and frees only the first node holding `instance`; a list that does not hold it is left
// unchanged.
void RemoveFirst(ObjectInstanceList& list, CInstance* instance)
{
    for (ObjectInstanceNode* n = list.head; n; n = n->next) {
        if (n->instance != instance) continue;
        if (n->prev)
            n->prev->next = n->next;
        else
            list.head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            list.tail = n->prev;
        --list.count;
        MEM_FREE(n);
        return;
    }
}
}  // namespace

void CObjectType::ClearInstanceLists()
{
    for (ObjectInstanceNode* n = m_instances.head; n; n = n->next)
        if (n->instance->i_listed_object == this) n->instance->i_listed_object = nullptr;
    FreeNodes(m_instances);
    FreeNodes(m_familyInstances);
}

void CObjectType::AddInstance(CInstance* instance)
{
    // Adding twice to the same type is a no-op, so no instance gets a duplicate node.
    if (instance->i_listed_object == this) return;
    // An instance listed under another type is taken out of that type's lists first, so it sits
    // under one type at a time.
    if (instance->i_listed_object) instance->i_listed_object->RemoveInstance(instance);
    Append(m_instances, instance);
    // Parent chains are free of cycles (checked when they are made); the
    // bound only guards against a chain changed behind the table's back.
    int32_t steps = 0;
    // With a chain child to parent to grandparent, the instance goes into three family lists, this
    // type's included.
    for (CObjectType* t = this; t && steps <= Object_GetCount(); t = t->m_pParent, ++steps)
        Append(t->m_familyInstances, instance);
    instance->i_listed_object = this;
}

void CObjectType::RemoveInstance(CInstance* instance)
{
    // Only the type recorded in i_listed_object removes it; any other type ignores the call.
    if (instance->i_listed_object != this) return;
    RemoveFirst(m_instances, instance);
    int32_t steps = 0;
    for (CObjectType* t = this; t && steps <= Object_GetCount(); t = t->m_pParent, ++steps)
        RemoveFirst(t->m_familyInstances, instance);
    instance->i_listed_object = nullptr;
}

bool CObjectType::IsDescendantOf(int32_t ancestor) const
{
    int32_t steps = 0;
    // Starts at the parent index, so a type is never its own descendant. For 5 -> 3 -> 1, both
    // IsDescendantOf(3) and IsDescendantOf(1) are true.
    for (int32_t p = m_parent; p >= 0 && steps <= Object_GetCount(); ++steps) {
        CObjectType* t = Object_Get(p);
        // A parent index naming no type ends the walk, even when that index equals `ancestor`.
        if (!t) return false;
        if (p == ancestor) return true;
        p = t->m_parent;
    }
    return false;
}

// --- Reading an object record -------------------------------------------------------

bool CObjectType::Load(const uint8_t* record, const GameDataSpan& data, int version, int32_t objectCount)
{
    // Nothing from a previous load survives: the defaults are restored and the old points are
    // freed, since Clear keeps them.
    Clear();
    MEM_FREE(m_pPoints);
    m_pPoints = nullptr;
    m_pointCount = 0;
    // Each failure reports the object index, clears the type and returns false, so a record that
    // is only half read never stays loaded.
    auto fail = [this](const char* what, long long n) {
        gMainConsole->Output("Object %d: %s (%lld)\n", m_index, what, n);
        Clear();
        return false;
    };
    if (!data.base || record < data.base || record >= data.base + data.size)
        return fail("record outside the game data", -1);
    GameDataReader r{data};
    size_t at = size_t(record - data.base);

    uint32_t spriteWord = r.U32(at + 4);
    // The word holds a sprite index with an optional marker bit only when bits 28 to 30 are clear.
    // For example, 0x80000005 sets the marker and gives sprite 5, while 0xFFFFFFFF is taken whole
    // as -1.
    if ((spriteWord & 0x70000000u) == 0) {
        if (spriteWord & 0x80000000u) g_ObjectSpriteMarker = true;
        m_spriteIndex = int32_t(spriteWord & 0x7FFFFFFFu);
    } else {
        m_spriteIndex = int32_t(spriteWord);
    }
    auto flag = [this](uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); };
    flag(OBJECT_FLAG_VISIBLE, r.U32(at + 8) != 0);
    flag(OBJECT_FLAG_SOLID, r.U32(at + 12) != 0);
    m_depth = r.I32(at + 16);
    flag(OBJECT_FLAG_PERSISTENT, r.U32(at + 20) != 0);
    m_parent = r.I32(at + 24);
    Object_HandlersChanged();
    m_maskIndex = r.I32(at + 28);
    // The reader records any out-of-range read in r.ok, so a single check after the group covers
    // every read above.
    if (!r.ok) return fail("record runs past the end of the game data", int64_t(at));

    size_t pos = at + 32;
    // Versions 6 and later add a physics block; versions 9 and later extend it by 12 bytes of
    // friction, awake and kinematic.
    if (version >= 6) {
        m_usesPhysics = r.U32(at + 32) != 0;
        m_sensor = r.U32(at + 36) != 0;
        m_shape = r.I32(at + 40);
        m_density = r.F32(at + 44);
        m_restitution = r.F32(at + 48);
        m_group = r.I32(at + 52);
        m_linearDamping = r.F32(at + 56);
        m_angularDamping = r.F32(at + 60);
        uint32_t points = r.U32(at + 64);
        if (version >= 9) {
            m_friction = r.F32(at + 68);
            m_awake = r.U32(at + 72) != 0;
            m_kinematic = r.U32(at + 76) != 0;
            pos = at + 80;
        } else {
            // Older records have no such fields, so they get the same values the members start
            // with.
            m_friction = 0.2f;
            m_awake = true;
            m_kinematic = false;
            pos = at + 68;
        }
        if (!r.ok) return fail("physics block runs past the end of the game data", int64_t(at));
        // Each point takes 8 bytes (x and y floats), so the count must fit in the bytes left after
        // `pos`. With 1000 bytes and pos 900, at most 12 points pass.
        if (points > (data.size - pos) / 8) return fail("bad physics point count", points);
        m_pointCount = int32_t(points);
        if (points > 0) {
            m_pPoints = static_cast<ObjectPhysicsPoint*>(MEM_ALLOC(size_t(points) * sizeof(ObjectPhysicsPoint), false));
            for (uint32_t i = 0; i < points; ++i) {
                m_pPoints[i].x = r.F32(pos + size_t(i) * 8);
                m_pPoints[i].y = r.F32(pos + size_t(i) * 8 + 4);
            }
        }
        // The event table follows directly after the points.
        pos += size_t(points) * 8;
    }

    // The event table: a count of event types, then the offsets of their lists.
    uint32_t typeCount = r.U32(pos);
    if (!r.ok) return fail("event table runs past the end of the game data", int64_t(pos));
    // Mended: a count above the twelve event types addressed tables the record
    // does not have; such a record is refused.
    if (typeCount > uint32_t(OBJECT_EVENT_TYPE_COUNT)) return fail("bad event type count", typeCount);
    for (uint32_t t = 0; t < typeCount; ++t) {
        uint32_t listOffset = r.U32(pos + 4 + size_t(t) * 4);
        if (!r.ok) return fail("event table runs past the end of the game data", t);
        // An offset of 0 means that event type has no handlers.
        if (listOffset == 0) continue;
        uint32_t entries;
        if (!r.List(listOffset, &entries)) return fail("bad event list", t);
        for (uint32_t e = 0; e < entries; ++e) {
            // Each entry holds a subtype word and an action count, followed by offsets of action
            // records; the handler's code index sits 32 bytes into the first action record.
            uint32_t entryOffset = r.U32(listOffset + 4 + size_t(e) * 4);
            uint32_t subtypeWord = r.U32(entryOffset);
            uint32_t actions = r.U32(entryOffset + 4);
            if (!r.ok) return fail("bad event entry", t);
            // Mended: the subtype sized the handler table unchecked.  Collision
            // subtypes are object indexes; every other event has at most 256.
            int32_t limit = t == uint32_t(EVENT_COLLISION) ? objectCount : EVENT_LIST_SUBTYPES;
            if (subtypeWord >= uint32_t(limit)) return fail("event subtype out of range", int64_t(subtypeWord));
            int32_t s = int32_t(subtypeWord);
            // An entry without actions still becomes a present handler, but one with no code.
            int32_t codeIndex = -1;
            if (actions > 0) {
                if (actions > (data.size - entryOffset - 8) / 4) return fail("bad action count", actions);
                uint32_t actionOffset = r.U32(entryOffset + 8);
                codeIndex = r.I32(size_t(actionOffset) + 32);
                if (!r.ok) return fail("bad action record", t);
            }
            ObjectEventTable& table = m_events[t];
            // The table grows to just past the highest subtype seen; new slots are null. For
            // example, subtype 7 in an empty table gives count 8 with slots 0 to 6 null.
            if (s >= table.count) {
                MEM_RESIZE(&table.events, size_t(s + 1) * sizeof(CEvent*));
                for (int32_t i = table.count; i <= s; ++i) table.events[i] = nullptr;
                table.count = s + 1;
            }
            // A repeated subtype reuses the existing CEvent, and its Init replaces the code.
            if (!table.events[s]) table.events[s] = new CEvent();
            table.events[s]->Init(codeIndex);
        }
    }
    return true;
}
