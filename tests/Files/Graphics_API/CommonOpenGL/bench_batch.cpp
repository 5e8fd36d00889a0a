// The vertex batch under load: one frame draws 100,000 small textured quads
// (six vertices of the 24-byte layout each) through GR_Batch_AllocVerts, on
// the offscreen GL context (Mesa's software rasteriser), between Start_Frame
// and End_Frame.  A second case appends the same quads without a GL context,
// which leaves only the batch's own work (key checks, vertex writes, flush
// bookkeeping).
//
// Reported: quads per second (items_per_second), draw calls per frame
// (draws_per_frame) and batches flushed per frame (batches_per_frame).

#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "support/RendererSession.h"

namespace {

constexpr int kQuads = 100000;

// kQuads 2 x 2 quads spread over a 256 x 256 window, one texture.
void DrawQuads(GLTexture* texture)
{
    for (int i = 0; i < kQuads; ++i) {
        auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 6));
        if (!v) return;
        float x = float(i % 254), y = float((i / 254) % 254);
        const uint32_t c = 0xFFFFFFFFu;
        v[0] = {x, y, 0, c, 0, 0};
        v[1] = {x + 2, y, 0, c, 1, 0};
        v[2] = {x + 2, y + 2, 0, c, 1, 1};
        v[3] = {x + 2, y + 2, 0, c, 1, 1};
        v[4] = {x, y + 2, 0, c, 0, 1};
        v[5] = {x, y, 0, c, 0, 0};
    }
}

void BM_TexturedQuadsPerFrame(benchmark::State& state)
{
    GLTest::RendererSession session(256, 256);
    if (!session.Ok()) {
        state.SkipWithError(session.Error().c_str());
        return;
    }
    std::vector<uint32_t> pixels(16 * 16, 0xFF8080FFu);
    GLTexture* texture = CreateTextureFromPixels(pixels.data(), 16, 16, nullptr);
    uint64_t draws = 0;
    int64_t batches = 0;
    for (auto _ : state) {
        uint64_t before = GR_DrawCallCount();
        Start_Frame();
        DrawQuads(texture);
        GR_Batch_Flush();
        batches += GR_Batch_BatchesDrawn();
        End_Frame(true);
        draws += GR_DrawCallCount() - before;
        session.Context().Pixel(0, 0);  // waits for the frame to be rasterised
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
    state.counters["batches_per_frame"] = double(batches) / double(state.iterations());
    FreeTexture(texture);
}
BENCHMARK(BM_TexturedQuadsPerFrame)->Unit(benchmark::kMillisecond);

void BM_BatchAppendWithoutGL(benchmark::State& state)
{
    // No context: the device is not ready and flushes draw nothing.
    GLTexture* texture = nullptr;
    int64_t batches = 0;
    for (auto _ : state) {
        GR_Batch_Reset();
        DrawQuads(texture);
        GR_Batch_Flush();
        batches += GR_Batch_BatchesDrawn();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["batches_per_frame"] = double(batches) / double(state.iterations());
    GR_Batch_Reset();
}
BENCHMARK(BM_BatchAppendWithoutGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
