#include "Files/TimeLine/TimeLine_Main.h"

// Stand-in until timelines exist: the table stays empty and the TMLN chunk
// is accepted unread.
void TimeLine_ResetTable() {}
bool TimeLine_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool TimeLine_Prepare() { return true; }
void TimeLine_ClearTable() {}
void TimeLine_FreeAll() {}
// Stand-in until timelines land: a plain table of moment lists.
namespace {
std::vector<CTimeLine*> g_timelines;
}

uintptr_t CTimeLine::GetEvent(int32_t moment) const
{
    if (moment < 0 || size_t(moment) >= m_moments.size()) return 0;
    return m_moments[size_t(moment)].entry;
}

int32_t CTimeLine::GetMomentTime(int32_t moment) const
{
    if (moment < 0 || size_t(moment) >= m_moments.size()) return 0;
    return m_moments[size_t(moment)].time;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_timelines.size()) return nullptr;
    return g_timelines[size_t(index)];
}

int32_t TimeLine_StandIn_Add(const std::vector<CTimeLine::Moment>& moments)
{
    CTimeLine* t = new CTimeLine;
    t->m_moments = moments;
    g_timelines.push_back(t);
    return int32_t(g_timelines.size() - 1);
}

void TimeLine_StandIn_Clear()
{
    for (CTimeLine* t : g_timelines) delete t;
    g_timelines.clear();
}
