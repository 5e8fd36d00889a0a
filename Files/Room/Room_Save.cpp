// A run-time room's share of a saved game: CRoom::Serialise and
// CRoom::Deserialise.  Values go through the buffer's typed writes and reads
// at its position, so the buffer's alignment applies.

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

// The bytes one record takes at least (every value is 4 bytes or more):
// counts read from a save are checked against the bytes left with these.
constexpr int64_t kTileRecordBytes = 14 * 4;
constexpr int64_t kInstanceRecordBytes = 4;

struct Writer {
    IBuffer* b;
    void S32(int32_t n)
    {
        RValue v = RValue_MakeReal(double(n));
        b->Write(eBuffer_S32, &v);
    }
    void U32(uint32_t n)
    {
        RValue v = RValue_MakeReal(double(n));
        b->Write(eBuffer_U32, &v);
    }
    void F32(float f)
    {
        RValue v = RValue_MakeReal(double(f));
        b->Write(eBuffer_F32, &v);
    }
    void Bool(bool f) { S32(f ? 1 : 0); }
    void Text(const char* text) { b->WriteString(text ? text : ""); }
};

// Typed reads that remember a failure: every value after a failed read
// reads as 0 and the record is refused at its end.
struct Reader {
    IBuffer* b;
    bool ok = true;

    double Read(int32_t type)
    {
        RValue v = RValue_MakeReal(0.0);
        if (!ok || b->Read(type, &v) != 0) {
            ok = false;
            return 0.0;
        }
        return v.val;
    }
    int32_t S32() { return Real_TruncInt32(Read(eBuffer_S32)); }
    uint32_t U32() { return uint32_t(Real_TruncInt64(Read(eBuffer_U32))); }
    float F32() { return float(Read(eBuffer_F32)); }
    bool Bool() { return S32() != 0; }
    // An owned copy, null for an empty text (or a failed read).
    char* Text()
    {
        if (!ok) return nullptr;
        char* text = b->ReadString();
        if (!text) {
            ok = false;
            return nullptr;
        }
        if (!*text) {
            MEM_FREE(text);
            return nullptr;
        }
        return text;
    }
    // A count of records of at least `recordBytes` each that the bytes left
    // can hold.
    bool Count(int32_t* out, int64_t recordBytes)
    {
        int32_t n = S32();
        if (!ok) return false;
        int64_t left = int64_t(b->m_Size) - b->m_Position;
        if (n < 0 || int64_t(n) * recordBytes > left) {
            ok = false;
            return false;
        }
        *out = n;
        return true;
    }
};

void WriteBackground(Writer& w, const CRoomBackground& bg)
{
    w.Bool(bg.visible);
    w.Bool(bg.foreground);
    w.S32(bg.index);
    w.F32(bg.x);
    w.F32(bg.y);
    w.Bool(bg.htiled);
    w.Bool(bg.vtiled);
    w.F32(bg.hspeed);
    w.F32(bg.vspeed);
    w.F32(bg.xscale);
    w.F32(bg.yscale);
    w.S32(int32_t(bg.blend));
    w.F32(bg.alpha);
}

void ReadBackground(Reader& r, CRoomBackground& bg)
{
    bg.visible = r.Bool();
    bg.foreground = r.Bool();
    bg.index = r.S32();
    bg.x = r.F32();
    bg.y = r.F32();
    bg.htiled = r.Bool();
    bg.vtiled = r.Bool();
    bg.hspeed = r.F32();
    bg.vspeed = r.F32();
    bg.xscale = r.F32();
    bg.yscale = r.F32();
    bg.blend = uint32_t(r.S32());
    bg.alpha = r.F32();
}

void WriteView(Writer& w, const CView& v)
{
    w.Bool(v.visible);
    w.S32(Real_TruncInt32(double(v.xview)));
    w.S32(Real_TruncInt32(double(v.yview)));
    w.S32(Real_TruncInt32(double(v.wview)));
    w.S32(Real_TruncInt32(double(v.hview)));
    w.S32(v.xport);
    w.S32(v.yport);
    w.S32(v.wport);
    w.S32(v.hport);
    w.F32(v.angle);
    w.S32(v.hborder);
    w.S32(v.vborder);
    w.S32(v.hspeed);
    w.S32(v.vspeed);
    w.S32(v.index);
    w.S32(v.surfaceId);
}

void ReadView(Reader& r, CView& v)
{
    v.visible = r.Bool();
    v.xview = float(r.S32());
    v.yview = float(r.S32());
    v.wview = float(r.S32());
    v.hview = float(r.S32());
    v.xport = r.S32();
    v.yport = r.S32();
    v.wport = r.S32();
    v.hport = r.S32();
    v.angle = r.F32();
    v.hborder = r.S32();
    v.vborder = r.S32();
    v.hspeed = r.S32();
    v.vspeed = r.S32();
    v.index = r.S32();
    v.surfaceId = r.S32();
}

void WriteTile(Writer& w, const CRoomTile& t)
{
    w.F32(t.x);
    w.F32(t.y);
    w.S32(t.index);
    w.S32(t.xo);
    w.S32(t.yo);
    w.S32(t.w);
    w.S32(t.h);
    w.F32(t.depth);
    w.S32(t.id);
    w.F32(t.xscale);
    w.F32(t.yscale);
    w.S32(int32_t(t.blend));
    w.F32(t.alpha);
    w.Bool(t.visible);
}

void ReadTile(Reader& r, CRoomTile& t)
{
    t.x = r.F32();
    t.y = r.F32();
    t.index = r.S32();
    t.xo = r.S32();
    t.yo = r.S32();
    t.w = r.S32();
    t.h = r.S32();
    t.depth = r.F32();
    t.id = r.S32();
    t.xscale = r.F32();
    t.yscale = r.F32();
    t.blend = uint32_t(r.S32());
    t.alpha = r.F32();
    t.visible = r.Bool();
}

// One instance record into a new instance (not yet in any list); null when
// the record does not read or names no existing object.
CInstance* ReadInstance(IBuffer* buffer)
{
    CInstance* inst = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Mended: a record naming no object (a damaged save, or one from another
    // game) made an instance without a type; such a save is refused.
    if (!inst->Deserialise(buffer, false) || !Object_Exists(inst->i_objindex)) {
        delete inst;
        return nullptr;
    }
    return inst;
}

}  // namespace

void CRoom::Serialise(IBuffer* buffer)
{
    if (m_physicsWorld) Error_Show("ERROR: game_save unavailable for rooms using physics", true);
    Writer w{buffer};
    w.Text(m_pCaption);
    w.S32(m_width);
    w.S32(m_height);
    w.S32(m_speed);
    w.Bool(m_persistent);
    w.U32(m_colour);
    w.Bool(m_showColour);
    w.Text(m_pCodeText);
    for (const CRoomBackground* bg : m_pBackgrounds) WriteBackground(w, *bg);
    w.Bool(m_enableViews);
    for (const CView* v : m_pViews) WriteView(w, *v);
    w.S32(m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) WriteTile(w, m_pTiles[i]);
    w.S32(m_Active.count);
    for (CInstance* inst = m_Active.first; inst; inst = inst->i_active_next) inst->Serialise(buffer);
    w.S32(m_Deactive.count);
    for (CInstance* inst = m_Deactive.first; inst; inst = inst->i_active_next) inst->Serialise(buffer);
}

bool CRoom::Deserialise(IBuffer* buffer, bool registerInstances)
{
    Reader r{buffer};
    MEM_FREE(m_pCaption);
    m_pCaption = r.Text();
    m_width = r.S32();
    m_height = r.S32();
    m_speed = r.S32();
    m_persistent = r.Bool();
    m_colour = r.U32();
    m_showColour = r.Bool();
    MEM_FREE(m_pCodeText);
    m_pCodeText = r.Text();
    for (CRoomBackground* bg : m_pBackgrounds) ReadBackground(r, *bg);
    m_enableViews = r.Bool();
    for (CView* v : m_pViews) ReadView(r, *v);
    if (!r.ok) return false;

    int32_t tiles = 0;
    if (!r.Count(&tiles, kTileRecordBytes)) return false;
    ClearRuntimeTiles();
    if (tiles > 0) {
        m_pTiles = static_cast<CRoomTile*>(MEM_ALLOC(size_t(tiles) * sizeof(CRoomTile), true));
        m_tileCapacity = tiles;
    }
    for (int32_t i = 0; i < tiles; ++i) {
        CRoomTile tile;
        ReadTile(r, tile);
        if (!r.ok) return false;
        // The tile keeps its saved id, and the id that appending took is
        // given back: loading uses up no tile ids.
        int32_t index = AppendTile(tile);
        m_pTiles[index].id = tile.id;
        Room_SetLastTileId(Room_GetLastTileId() - 1);
    }

    int32_t active = 0;
    if (!r.Count(&active, kInstanceRecordBytes)) return false;
    for (int32_t i = 0; i < active; ++i) {
        CInstance* inst = ReadInstance(buffer);
        if (!inst) return false;
        InsertActiveByDepth(inst);
    }
    int32_t deactivated = 0;
    if (!r.Count(&deactivated, kInstanceRecordBytes)) return false;
    for (int32_t i = 0; i < deactivated; ++i) {
        CInstance* inst = ReadInstance(buffer);
        if (!inst) return false;
        AppendDeactive(inst);
    }
    if (registerInstances) RegisterLoadedInstances();
    return true;
}

void CRoom::RegisterLoadedInstances()
{
    for (CInstance* inst = m_Active.first; inst; inst = inst->i_active_next) {
        if (inst->i_object && !inst->i_deactivated) inst->i_object->AddInstance(inst);
        if (!InstanceIdMap.Find(inst->i_id)) InstanceIdMap.Insert(inst->i_id, inst);
        Layer_AddInstance(this, inst);
    }
    for (CInstance* inst = m_Deactive.first; inst; inst = inst->i_active_next) {
        if (!InstanceIdMap.Find(inst->i_id)) InstanceIdMap.Insert(inst->i_id, inst);
        Layer_AddInstance(this, inst);
    }
}
