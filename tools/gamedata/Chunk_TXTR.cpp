// The texture table (TXTR): count, record offsets; a record is {flags, offset
// of the encoded image}.  The images follow the records inside the chunk,
// each at a multiple of 4.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_TXTR(ChunkContext& ctx)
{
    const std::vector<Texture>& textures = ctx.game.textures;
    std::vector<Label> images;
    WriteRecordList(ctx, "TXTR", textures, [&](const Texture& t, std::size_t) {
        ctx.U32(t.flags);
        images.push_back(ctx.NewLabel());
        ctx.Ref(images.back());
    });
    for (std::size_t i = 0; i < textures.size(); ++i) {
        ctx.Align4();
        ctx.Symbol("TXTR.image[" + std::to_string(i) + "]");
        ctx.Place(images[i]);
        ctx.Raw(textures[i].data);
    }
}

}  // namespace gdw
