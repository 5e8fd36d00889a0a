// The extension packages (EXTN): package count and record offsets (0 = an
// empty slot); a package is {name, second text, third text, file count,
// file offsets}; a file {file name, final function, init function, kind,
// function count, function offsets}; a function {name, id, kind, return
// type, external name, argument count, argument types}.  Records are
// recorded as the symbols "EXTN[i]", "EXTN[i].file[j]" and
// "EXTN[i].file[j].function[k]".

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

void WriteFunction(ChunkContext& ctx, const ExtensionFunction& f)
{
    ctx.Str(f.name);
    ctx.I32(f.id);
    ctx.I32(f.kind);
    ctx.I32(f.returnType);
    ctx.Str(f.externalName);
    ctx.I32(f.argCount ? *f.argCount : static_cast<std::int32_t>(f.argTypes.size()));
    for (std::int32_t type : f.argTypes) ctx.I32(type);
}

void WriteFile(ChunkContext& ctx, const ExtensionFile& file, const std::string& name)
{
    ctx.Str(file.fileName);
    ctx.Str(file.finalFunction);
    ctx.Str(file.initFunction);
    ctx.I32(file.kind);
    ctx.I32(file.functionCount ? *file.functionCount : static_cast<std::int32_t>(file.functions.size()));
    std::vector<Label> labels;
    for (const auto& f : file.functions) {
        labels.push_back(f ? ctx.NewLabel() : 0);
        ctx.Ref(labels.back());
    }
    for (std::size_t k = 0; k < file.functions.size(); ++k) {
        if (!file.functions[k]) continue;
        ctx.Align4();
        ctx.Symbol(name + ".function[" + std::to_string(k) + "]");
        ctx.Place(labels[k]);
        WriteFunction(ctx, *file.functions[k]);
    }
}

}  // namespace

void WriteChunk_EXTN(ChunkContext& ctx)
{
    WriteSlotList(ctx, "EXTN", ctx.game.extensions, [&](const ExtensionPackage& p, std::size_t i) {
        const std::string name = "EXTN[" + std::to_string(i) + "]";
        ctx.Str(p.name);
        ctx.Str(p.secondText);
        ctx.Str(p.thirdText);
        ctx.I32(static_cast<std::int32_t>(p.files.size()));
        std::vector<Label> labels;
        for (const auto& f : p.files) {
            labels.push_back(f ? ctx.NewLabel() : 0);
            ctx.Ref(labels.back());
        }
        for (std::size_t j = 0; j < p.files.size(); ++j) {
            if (!p.files[j]) continue;
            ctx.Align4();
            const std::string fileName = name + ".file[" + std::to_string(j) + "]";
            ctx.Symbol(fileName);
            ctx.Place(labels[j]);
            WriteFile(ctx, *p.files[j], fileName);
        }
    });
}

}  // namespace gdw
