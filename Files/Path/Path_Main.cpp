#include "Files/Path/Path_Main.h"

// Stand-in until paths exist: the table stays empty and the PATH chunk is
// accepted unread.
void Path_Init() {}
void Path_Clear() {}
bool Path_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Path_FreeAll() {}
#include <cmath>
#include <utility>

#include "Files/Graphics/GR_Draw.h"

// Stand-in until paths land: straight-line paths through their points.
namespace {
std::vector<CPath*> g_paths;
}

int32_t Path_StandIn_Add(const std::vector<CPath::Point>& points)
{
    CPath* p = new CPath;
    p->m_points = points;
    for (size_t i = 1; i < points.size(); ++i)
        p->m_length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    g_paths.push_back(p);
    return int32_t(g_paths.size() - 1);
}

void Path_StandIn_Clear()
{
    for (CPath* p : g_paths) delete p;
    g_paths.clear();
}

bool Path_Exists(int32_t index) { return index >= 0 && size_t(index) < g_paths.size() && g_paths[size_t(index)]; }
CPath* Path_Get(int32_t index) { return Path_Exists(index) ? g_paths[size_t(index)] : nullptr; }

void CPath::PositionAt(float fraction, float* x, float* y, float* speed) const
{
    if (m_points.empty()) {
        *x = 0.0f;
        *y = 0.0f;
        *speed = 100.0f;
        return;
    }
    const Point* a = &m_points.front();
    *x = a->x;
    *y = a->y;
    *speed = a->speed;
    if (m_points.size() < 2 || m_length <= 0.0f) return;
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    float want = fraction * m_length;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const Point& p = m_points[i - 1];
        const Point& q = m_points[i];
        float segment = std::hypot(q.x - p.x, q.y - p.y);
        if (want <= segment || i + 1 == m_points.size()) {
            float t = segment > 0.0f ? want / segment : 0.0f;
            if (t > 1.0f) t = 1.0f;
            *x = p.x + (q.x - p.x) * t;
            *y = p.y + (q.y - p.y) * t;
            *speed = p.speed + (q.speed - p.speed) * t;
            return;
        }
        want -= segment;
    }
}

float CPath::XAt(float fraction) const
{
    float x, y, s;
    PositionAt(fraction, &x, &y, &s);
    return x;
}

float CPath::YAt(float fraction) const
{
    float x, y, s;
    PositionAt(fraction, &x, &y, &s);
    return y;
}

void CPath::Clear()
{
    m_points.clear();
    m_length = 0.0f;
}

void CPath::AddPoint(float x, float y, float speed)
{
    if (!m_points.empty()) m_length += std::hypot(x - m_points.back().x, y - m_points.back().y);
    m_points.push_back(Point{x, y, speed});
}

void CPath::Reverse()
{
    for (size_t i = 0, j = m_points.size(); i + 1 < j; ++i, --j) std::swap(m_points[i], m_points[j - 1]);
}

// Stand-in until paths land (see the header).
void CPath::Draw(float x, float y, bool) const
{
    for (size_t i = 1; i < m_points.size(); ++i)
        GR_Draw_Line(m_points[i - 1].x + x, m_points[i - 1].y + y, m_points[i].x + x, m_points[i].y + y);
}

// Stand-in until paths land (see the header).
int32_t Path_GetCount() { return int32_t(g_paths.size()); }
const char* Path_GetName(int32_t) { return nullptr; }
