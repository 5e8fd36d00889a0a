#pragma once
// ds_priority: pairs of a value and a priority in two parallel arrays, in the
// order they were added until the first removal (a removal moves the last
// pair into the gap).  Not a heap: every minimum, maximum and value lookup
// scans the pairs with CompareValues at DsPrecision, and among pairs that
// compare equal the one at the lowest index wins.

#include <cstdint>

#include "Files/Code/RValue.h"

class CDS_Priority {
public:
    CDS_Priority();
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Count 0; every entry released; both arrays freed, capacities 0.
    void Clear();
    // The count, both capacities and every entry of the other; the queue
    // itself changes nothing.
    void Copy(const CDS_Priority* other);
    // Appends a pair of copies (both arrays grow to count + 16 when full).
    void Add(const RValue* value, const RValue* priority);
    // The first pair whose value compares equal gets a copy of the priority.
    void ChangePriority(const RValue* value, const RValue* priority);
    // The priority of the first pair whose value compares equal, or null.
    RValue* FindPriority(const RValue* value);
    // Removes the first pair whose value compares equal.
    void DeleteValue(const RValue* value);
    // The value of the pair with the least (greatest) priority; null when
    // empty.
    RValue* FindMin();
    RValue* FindMax();
    // result becomes real 0, then (when not empty) a copy of that value, and
    // the pair is removed.
    void DeleteMin(RValue* result);
    void DeleteMax(RValue* result);
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }

    // The hex text form: int32 502, int32 count, the count priorities, then
    // the count values (WriteValue).
    void WriteToString(char** text) const;
    // Reads a text of version 502 (current form), 501 (older typed form) or,
    // with the legacy flag, either in the oldest form: the queue then holds
    // exactly the pairs read.  False, with the queue unchanged, for another
    // version or malformed text.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* buffer, int32_t length);

    int32_t m_count;
    int32_t m_valueCapacity;
    RValue* m_pValues;
    int32_t m_priorityCapacity;
    RValue* m_pPriorities;

private:
    int FindValueIndex(const RValue* value) const;
    // The index of the least (sign -1) or greatest (sign 1) priority.
    int ExtremeIndex(int sign) const;
    // Releases pair i and moves the last pair into its place.
    void RemoveAt(int i);
};

// The live priority queue of an id, or null.
CDS_Priority* DsPriority_Get(int id);
