// The object table (OBJT): count, record offsets (0 = no object with that
// index).  The record layout follows the format version v:
//   +0 name, +4 sprite, +8 visible, +12 solid, +16 depth, +20 persistent,
//   +24 parent, +28 mask;
//   v >= 6: +32 uses physics, +36 sensor, +40 shape, +44 density,
//           +48 restitution, +52 group, +56 linear damping,
//           +60 angular damping, +64 point count n;
//   v >= 9: +68 friction, +72 awake, +76 kinematic;
//   v >= 6: the n points {x, y} (floats);
//   then the event table: event-type count, offsets of the event-type lists.
// An event-type list is {count, offsets of event entries}; the lists, entries
// and action records follow the record inside the chunk.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_OBJT(ChunkContext& ctx)
{
    const int v = ctx.Version();
    WriteSlotList(ctx, "OBJT", ctx.game.objects, [&](const Object& o, std::size_t) {
        ctx.Str(o.name);
        ctx.I32(o.sprite);
        ctx.Bool(o.visible);
        ctx.Bool(o.solid);
        ctx.I32(o.depth);
        ctx.Bool(o.persistent);
        ctx.I32(o.parent);
        ctx.I32(o.mask);
        if (v >= 6) {
            const ObjectPhysics& p = o.physics;
            ctx.Bool(p.uses);
            ctx.Bool(p.sensor);
            ctx.I32(p.shape);
            ctx.F32(p.density);
            ctx.F32(p.restitution);
            ctx.I32(p.group);
            ctx.F32(p.linearDamping);
            ctx.F32(p.angularDamping);
            ctx.U32(static_cast<std::uint32_t>(p.points.size()));
            if (v >= 9) {
                ctx.F32(p.friction);
                ctx.Bool(p.awake);
                ctx.Bool(p.kinematic);
            }
            for (const PhysicsPoint& pt : p.points) {
                ctx.F32(pt.x);
                ctx.F32(pt.y);
            }
        }
        std::vector<Label> lists = WriteOffsets(ctx, o.events.size());
        for (std::size_t t = 0; t < o.events.size(); ++t) {
            ctx.Place(lists[t]);
            const std::vector<Event>& list = o.events[t];
            std::vector<Label> entries = WriteOffsets(ctx, list.size());
            for (std::size_t e = 0; e < list.size(); ++e) {
                ctx.Place(entries[e]);
                WriteEventEntry(ctx, list[e]);
            }
        }
    });
}

}  // namespace gdw
