// The language table (LANG): {unused word, language count L, key count K,
// K key-name offsets, L records {code, region, K text offsets}}.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_LANG(ChunkContext& ctx)
{
    const LanguageTable& t = ctx.game.language;
    ctx.U32(t.word0);
    ctx.U32(static_cast<std::uint32_t>(t.languages.size()));
    ctx.U32(static_cast<std::uint32_t>(t.keys.size()));
    for (const Text& key : t.keys) ctx.Str(key);
    for (std::size_t i = 0; i < t.languages.size(); ++i) {
        const Language& lang = t.languages[i];
        ctx.Symbol("LANG.language[" + std::to_string(i) + "]");
        ctx.Str(lang.code);
        ctx.Str(lang.region);
        for (std::size_t k = 0; k < t.keys.size(); ++k)
            ctx.Str(k < lang.texts.size() ? lang.texts[k] : Text{});
    }
}

}  // namespace gdw
