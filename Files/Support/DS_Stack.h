#pragma once
// ds_stack: a last-in, first-out list of values, bottom at 0 and top at
// count - 1.  Values are stored as copies; marks travel with them but a stack
// never owns nested containers.

#include <cstdint>

#include "Files/Code/RValue.h"

class CDS_Stack {
public:
    CDS_Stack();
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    // Stores a copy on top (the storage grows to count + 16 when full).
    void Push(const RValue* value);
    // Null when empty; else the count drops by one and the slot of the popped
    // value is given (it keeps the value until the next push overwrites it;
    // the caller may move the value out).
    RValue* Pop();
    // Null when empty; else the top slot.
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    int Capacity() const { return m_capacity; }
    // Releases every value and frees the storage; count and capacity 0.
    void Clear();
    // This stack becomes a copy of the other (count, capacity and every
    // slot); a null other clears it, the stack itself changes nothing.
    void Copy(const CDS_Stack* other);

    // The hex text form: int32 102, int32 count, the values bottom to top.
    void WriteToString(char** text) const;
    // Reads a text of version 102 (current form), 101 (older typed form) or,
    // with the legacy flag, either in the oldest form: the stack then holds
    // exactly the values read.  False, with the stack unchanged, for another
    // version or malformed text.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* buffer, int32_t length);

    int32_t m_count;
    int32_t m_capacity;
    RValue* m_pSlots;
};

// The live stack of an id, or null.
CDS_Stack* DsStack_Get(int id);
// Pushes the values in order onto the stack of the id (a bad id is reported).
void DsStack_Push(int id, int count, RValue** values);
// Pops from the stack of the id: the popped slot, or null when the stack is
// empty or the id is bad (reported).
RValue* DsStack_Pop(int id);
