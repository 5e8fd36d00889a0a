#pragma once
// The timeline table as the game data loader and teardown see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void TimeLine_ResetTable();
// Reads the TMLN chunk; false when the chunk is damaged.
bool TimeLine_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
bool TimeLine_Prepare();
// Frees the table's records (GameData_Free) and the table (end of run).
void TimeLine_ClearTable();
void TimeLine_FreeAll();
// Timelines as event dispatch sees them: a timeline is a list of moments,
// each a step time and an entry (a CEvent, or a script index tagged in its
// lowest bit: entry = index * 2 + 1).
//
// Stand-in until timelines land: a plain table that tests and the loader
// fill.  The timeline task replaces this with the whole record and keeps
// these names.

#include <cstdint>
#include <cstddef>
#include <vector>

class CTimeLine {
public:
    struct Moment {
        int32_t time;
        uintptr_t entry;  // CEvent*, or script index * 2 + 1
    };

    // The moment's entry, or 0 outside the timeline.
    uintptr_t GetEvent(int32_t moment) const;
    // The moment's step time, or 0 outside the timeline.
    int32_t GetMomentTime(int32_t moment) const;

    std::vector<Moment> m_moments;
};

CTimeLine* TimeLine_Get(int32_t index);

// Stand-in until timelines land: adds a timeline (the table does not own the
// moments' handlers); its index.
int32_t TimeLine_StandIn_Add(const std::vector<CTimeLine::Moment>& moments);
void TimeLine_StandIn_Clear();
