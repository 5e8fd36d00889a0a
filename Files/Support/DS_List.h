#pragma once
// ds_list: a growable array of values at positions 0 to count - 1.  A list
// owns the lists and maps whose ids its elements carry as marks: clearing,
// destroying or reading a list destroys them (DsValue_DestroyNested).
//
// Storage: `m_capacity` slots, elements at 0 to count - 1.  Spare slots that
// were never used hold real 0, a slot vacated by a delete holds real 0 and
// slots emptied by a clear hold undefined; a set beyond the end makes the
// slots in between elements with whatever they hold.  Appends grow the
// storage by 16 slots below a capacity of 128 and by an eighth from then on
// (16, 32, ..., 128, 144, 162, 182, 204, ...); insert and set grow it by 16.

#include <cstdint>

#include "Files/Code/RValue.h"

class CDS_List {
public:
    CDS_List();
    // Clear (nested containers destroyed), then the slot array is freed.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy.
    void Add(const RValue* value);
    // 0 <= position <= count: the elements from position on move up by one
    // and a copy is stored at position; else nothing.
    void Insert(int position, const RValue* value);
    // Index below 0: nothing.  An index at or beyond the count makes the
    // count index + 1.  oldValue (optional) receives a copy of what the slot
    // held (for a position beyond the end: real 0, or undefined after a
    // clear); then the slot gets a copy of the value.
    void Set(int index, const RValue* value, RValue* oldValue = nullptr);
    // 0 <= index < count: the element becomes a copy of the value.
    void Replace(int index, const RValue* value);
    // 0 <= index < count: removes the element (a container it marks is kept);
    // later elements move down; the vacated last slot holds real 0.
    void Delete(int index);
    // The element, or null outside 0 to count - 1.
    RValue* GetItem(int index);
    // The first index whose element compares equal (CompareValues at
    // DsPrecision), else -1.
    int FindIndex(const RValue* value) const;
    // Insertion sort on whole values (marks travel with them): ascending is
    // stable; descending moves an element left past every element less than
    // or equal to it, so equal elements end in reverse order.
    void Sort(bool ascending);
    // count * 8 swaps of two positions drawn with Random_Int(count).
    void Shuffle();
    // Destroys the containers that elements mark, then leaves every element
    // undefined; the count becomes 0 and the storage stays.
    void Clear();
    // This list becomes a copy of the other: count, capacity and every slot.
    // Marks are not copied (the copy holds plain reals, so a nested container
    // keeps one owner); the containers this list's elements marked are not
    // destroyed.  A null other clears this list; the list itself: nothing.
    void Copy(const CDS_List* other);
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int Capacity() const { return m_capacity; }

    // The hex text form: int32 302, int32 count, the elements (WriteValue).
    void WriteToString(char** text) const;
    // Reads a text of version 302 (current form), 301 (older typed form) or,
    // with the legacy flag, either in the oldest form.  On success the list
    // is cleared (nested containers destroyed) and holds exactly the
    // elements read, its capacity the count.  False, with the list
    // unchanged, for another version or malformed text.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* buffer, int32_t length);

    int32_t m_count;
    int32_t m_capacity;
    RValue* m_pSlots;

private:
    void Reserve(int32_t capacity);
};

// The live list of an id, or null.
CDS_List* DsList_Get(int id);
// The list of an id, or null after "Data structure with index does not exist."
CDS_List* DsList_GetChecked(int id);

// C builders (bad ids are reported).
int DsList_Create();
// As ds_list_destroy: nested containers first, then the slot is emptied; an
// id whose list was already destroyed does nothing.
void DsList_Destroy(int id);
void DsList_Clear(int id);
void DsList_AddInt(int id, int32_t value);  // as a real
void DsList_AddInt64(int id, int64_t value);
void DsList_AddReal(int id, double value);
void DsList_AddString(int id, const char* text);
// Appends the map id as a real marked as a nested map (the list owns it).
void DsList_AddMap(int id, int mapId);
