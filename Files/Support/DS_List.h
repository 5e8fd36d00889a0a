#pragma once
// ds_list: a growable array of values at positions 0 to count - 1.  A list
// owns the lists and maps whose ids its elements carry as marks.
//
// Stand-in until lists land: the class holds what maps, the pools and the C
// builders need (storage, Add, Clear with nested destruction, the deleting
// destructor, Mark); the list built-ins are stand-ins in DS_List.cpp.

#include <cstdint>

#include "Files/Code/RValue.h"

class CDS_List {
public:
    CDS_List();
    // Clear (nested containers destroyed), then the slot array is freed.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy (grows by 16 slots below 128, then by an eighth).
    void Add(const RValue* value);
    // The element, or null outside 0 to count - 1.
    RValue* GetItem(int index);
    // Destroys the containers that elements mark, then leaves every element
    // undefined; the count becomes 0 and the storage stays.
    void Clear();
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Mark(uint8_t* buffer, int32_t length);

    int32_t m_count;
    int32_t m_capacity;
    RValue* m_pSlots;
};

// The live list of an id, or null.
CDS_List* DsList_Get(int id);
// The list of an id, or null after "Data structure with index does not exist."
CDS_List* DsList_GetChecked(int id);

// C builders (bad ids are reported).
int DsList_Create();
void DsList_Destroy(int id);
void DsList_Clear(int id);
void DsList_AddInt(int id, int32_t value);  // as a real
void DsList_AddInt64(int id, int64_t value);
void DsList_AddReal(int id, double value);
void DsList_AddString(int id, const char* text);
// Appends the map id as a real marked as a nested map (the list owns it).
void DsList_AddMap(int id, int mapId);
