// The room table (ROOM): count, record offsets (0 = empty slot).
// Room record (92 bytes):
//   +0 name, +4 caption, +8 width, +12 height, +16 speed, +20 persistent,
//   +24 colour, +28 show colour, +32 creation code, +36 flags (bit 0 enable
//   views, bit 1 clear before views, bit 2 do not clear the window, above
//   0x1FFFF: has layers), +40 backgrounds, +44 views, +48 instances,
//   +52 tiles (list offsets), +56 physics world, +60 four words, +76 gravity
//   x, +80 gravity y, +84 pixels to metres (floats; read from format version
//   6), +88 layer list offset (0 without layers).
// Every list is a count and record offsets; the lists and records follow the
// room record: backgrounds (40 bytes), views (56), instances (36), tiles
// (48), layers.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

void WriteTile(ChunkContext& ctx, const Tile& t)
{
    ctx.I32(t.x);
    ctx.I32(t.y);
    ctx.I32(t.image);
    ctx.I32(t.sourceLeft);
    ctx.I32(t.sourceTop);
    ctx.I32(t.width);
    ctx.I32(t.height);
    ctx.I32(t.depth);
    ctx.I32(t.id);
    ctx.F32(t.xscale);
    ctx.F32(t.yscale);
    ctx.U32(t.colour);
}

// A list placed at `listLabel`: count, offsets, then the records (each
// recorded as the symbol "<symbol>[i]" when a symbol is given).
template <class Item, class Fn>
void WriteList(ChunkContext& ctx, Label listLabel, const std::vector<Item>& items, Fn record,
               const std::string& symbol = "")
{
    ctx.Place(listLabel);
    std::vector<Label> labels = WriteOffsets(ctx, items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!symbol.empty()) ctx.Symbol(symbol + "[" + std::to_string(i) + "]");
        ctx.Place(labels[i]);
        record(items[i]);
    }
}

void WriteLayer(ChunkContext& ctx, const Layer& l)
{
    ctx.Str(l.name);
    ctx.I32(l.id);
    ctx.I32(l.type);
    ctx.I32(l.depth);
    ctx.F32(l.x);
    ctx.F32(l.y);
    ctx.F32(l.hspeed);
    ctx.F32(l.vspeed);
    ctx.Bool(l.visible);
    switch (l.type) {
    case kLayerBackground: {
        const LayerBackground& b = l.background;
        ctx.Bool(b.visible);
        ctx.Bool(b.foreground);
        ctx.I32(b.sprite);
        ctx.Bool(b.htiled);
        ctx.Bool(b.vtiled);
        ctx.Bool(b.stretch);
        ctx.U32(b.colour);
        ctx.F32(b.imageIndex);
        ctx.F32(b.imageSpeed);
        ctx.I32(b.speedType);
        break;
    }
    case kLayerInstances:
        ctx.U32(static_cast<std::uint32_t>(l.instances.size()));
        for (std::int32_t id : l.instances) ctx.I32(id);
        break;
    case kLayerAssets: {
        Label tiles = ctx.NewLabel();
        Label sprites = ctx.NewLabel();
        ctx.Ref(tiles);
        ctx.Ref(sprites);
        WriteList(ctx, tiles, l.tiles, [&](const Tile& t) { WriteTile(ctx, t); });
        WriteList(ctx, sprites, l.sprites, [&](const LayerSprite& s) {
            ctx.Str(s.name);
            ctx.I32(s.sprite);
            ctx.I32(s.x);
            ctx.I32(s.y);
            ctx.F32(s.xscale);
            ctx.F32(s.yscale);
            ctx.U32(s.colour);
            ctx.F32(s.imageSpeed);
            ctx.I32(s.speedType);
            ctx.F32(s.imageIndex);
            ctx.F32(s.angle);
        });
        break;
    }
    case kLayerTilemap: {
        ctx.I32(l.tileset);
        ctx.I32(l.cellsWide);
        ctx.I32(l.cellsHigh);
        std::size_t n = l.cellsWide > 0 && l.cellsHigh > 0
                            ? static_cast<std::size_t>(l.cellsWide) * static_cast<std::size_t>(l.cellsHigh)
                            : 0;
        if (n > static_cast<std::size_t>(kMaxTilemapCells))
            throw WriteError("a tilemap of " + std::to_string(l.cellsWide) + " x " + std::to_string(l.cellsHigh) +
                             " cells is more than the " + std::to_string(kMaxTilemapCells) + " a tilemap may have");
        for (std::size_t i = 0; i < n; ++i) ctx.U32(i < l.cells.size() ? l.cells[i] : 0u);
        break;
    }
    default:
        break;  // no type-specific part
    }
}

}  // namespace

void WriteChunk_ROOM(ChunkContext& ctx)
{
    WriteSlotList(ctx, "ROOM", ctx.game.rooms, [&](const Room& r, std::size_t index) {
        std::uint32_t flags = r.extraFlags;
        if (r.enableViews) flags |= 1u;
        if (r.clearBeforeViews) flags |= 2u;
        if (!r.clearWindow) flags |= 4u;
        if (r.layers && flags <= 0x1FFFF) flags |= 0x20000u;

        Label backgrounds = ctx.NewLabel(), views = ctx.NewLabel(), instances = ctx.NewLabel(),
              tiles = ctx.NewLabel(), layers = r.layers ? ctx.NewLabel() : 0;
        ctx.Str(r.name);
        ctx.Str(r.caption);
        ctx.I32(r.width);
        ctx.I32(r.height);
        ctx.I32(r.speed);
        ctx.Bool(r.persistent);
        ctx.U32(r.colour);
        ctx.Bool(r.showColour);
        ctx.I32(r.creationCode);
        ctx.U32(flags);
        ctx.Ref(backgrounds);
        ctx.Ref(views);
        ctx.Ref(instances);
        ctx.Ref(tiles);
        ctx.Bool(r.physicsWorld);
        for (std::uint32_t w : r.physicsWords) ctx.U32(w);
        ctx.F32(r.gravityX);
        ctx.F32(r.gravityY);
        ctx.F32(r.pixelsToMetres);
        ctx.Ref(layers);

        WriteList(ctx, backgrounds, r.backgrounds, [&](const RoomBackground& b) {
            ctx.Bool(b.visible);
            ctx.Bool(b.foreground);
            ctx.I32(b.index);
            ctx.I32(b.x);
            ctx.I32(b.y);
            ctx.Bool(b.htiled);
            ctx.Bool(b.vtiled);
            ctx.I32(b.hspeed);
            ctx.I32(b.vspeed);
            ctx.Bool(b.stretch);
        });
        WriteList(ctx, views, r.views, [&](const RoomView& v) {
            ctx.Bool(v.visible);
            for (std::int32_t w : {v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth, v.portHeight,
                                   v.hborder, v.vborder, v.hspeed, v.vspeed, v.object})
                ctx.I32(w);
        });
        WriteList(ctx, instances, r.instances, [&](const RoomInstance& i) {
            ctx.I32(i.x);
            ctx.I32(i.y);
            ctx.I32(i.object);
            ctx.I32(i.id);
            ctx.I32(i.creationCode);
            ctx.F32(i.xscale);
            ctx.F32(i.yscale);
            ctx.U32(i.colour);
            ctx.F32(i.angle);
        });
        WriteList(ctx, tiles, r.tiles, [&](const Tile& t) { WriteTile(ctx, t); });
        if (r.layers)
            WriteList(
                ctx, layers, *r.layers, [&](const Layer& l) { WriteLayer(ctx, l); },
                "ROOM[" + std::to_string(index) + "].layer");
    });
}

}  // namespace gdw
