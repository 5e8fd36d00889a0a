#pragma once
// Timelines: a timeline is a list of moments in ascending order of time (no
// two at the same time), each a step number with a handler: an event handler
// read from the game data (a CEvent, owned), or a script attached at run
// time, stored tagged as script * 2 + 1 (bit 0 set).  The timeline table
// holds them by index with their names; the TMLN chunk fills it.
//
// TMLN payload: u32 count, count u32 record offsets (0: empty slot).  Record:
// {u32 name offset, u32 moment count m, m x {i32 time, u32 event entry
// offset}}; an event entry is {u32 subtype, u32 action count, action record
// offsets}, the code index at +32 of the first action record.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/TimeLine/TimeLine_Names.h"

class CEvent;

class CTimeLine {
public:
    CTimeLine();
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Clear, then the record's moments.  False, with a console line, for a
    // record that does not lie inside the data (the timeline is left empty).
    bool Load(const uint8_t* record, const GameDataSpan& data);
    // Prepares every handler with the current event set to (100000, time).
    bool Prepare();

    int32_t GetMomentCount() const { return m_count; }
    // The handler item (a CEvent*, or script * 2 + 1), 0 outside the moments.
    uintptr_t GetEvent(int32_t moment) const;
    // The moment's time, 0 outside the moments.
    int32_t GetMomentTime(int32_t moment) const;
    // Index of the moment at exactly that time, or -1.
    int32_t FindMomentExact(int32_t time) const;
    // Index of the first moment whose time is at least the position; the
    // moment count when there is none.
    int32_t FindMoment(double position) const;
    // Index of the last moment whose time is at most the position; -1 when
    // there is none.
    int32_t FindMomentAtOrBefore(double position) const;
    // A new moment running the script, in time order; nothing when a moment
    // of that time exists.
    void AddMoment(int32_t time, int32_t script);
    // The moment of that time runs the script instead of its handler;
    // nothing when there is no such moment.
    void SetMomentScript(int32_t time, int32_t script);
    // A new moment running the event handler (taken over), in time order; a
    // moment of that time gets it in place of its handler.
    void AddEvent(int32_t time, CEvent* event);
    // Removes the moment at exactly that time (its handler released).
    void ClearMoment(int32_t time);
    // Releases every handler; no moments remain.
    void Clear();

    CTimeLine* m_pSelf;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    uintptr_t* m_pEvents = nullptr;  // handlers
    int32_t* m_pTimes = nullptr;     // step numbers

private:
    void Insert(int32_t at, int32_t time, uintptr_t handler);
    void Reserve(int32_t count);
};

// Releases a handler item (deletes an event handler; a tagged script has
// nothing to release).
void TimeLine_ReleaseHandler(uintptr_t handler);

// --- The table --------------------------------------------------------------------------------

// Start of the chunk walk: destroys every timeline; an empty table.
void TimeLine_ResetTable();
// Reads the TMLN chunk; false, with a console line, when it is damaged.
bool TimeLine_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Prepares every timeline; false at the first failure.
bool TimeLine_Prepare();
int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
// The timeline, or null for an index without one.
CTimeLine* TimeLine_Get(int32_t index);
// The first index whose timeline exists and whose name equals the text
// exactly, or -1.
int32_t TimeLine_Find(const char* name);
// A new empty timeline named "__newtimeline%d" with the current count; its
// index.
int32_t TimeLine_Add();
// Destroys the timeline and removes its slot (later timelines move down
// one); false for an index without a timeline.
bool TimeLine_Delete(int32_t index);
// Destroys every timeline and the table (game end; end of run).
void TimeLine_ClearTable();
void TimeLine_FreeAll();
