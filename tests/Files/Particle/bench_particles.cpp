// One update of a particle system of 10,000 particles whose type blends two
// colours over its life, pulls them with gravity and wiggles their speed and
// direction: the ageing pass, the motion with the gravity vector sum and the
// colour and alpha rules, as the frame step runs them once per step.
//
// And the drawing of the same 10,000 shape particles into the vertex batch
// (no GL device: the batch is filled and dropped).

#include <benchmark/benchmark.h>

#include "Files/Base/Common.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Particle/Particle_Main.h"

namespace {

struct Cloud {
    int32_t system, type;
    Cloud()
    {
        Random_SetSeed(1);
        system = ParticleSystem_Create();
        type = ParticleType_Create();
        ParticleType_Color2(type, 0x0000FF, 0xFF0000);
        ParticleType_Alpha3(type, 1, 0.5f, 0);
        ParticleType_Gravity(type, 0.2f, 270);
        ParticleType_Speed(type, 1, 4, -0.01f, 0.5f);
        ParticleType_Direction(type, 0, 360, 0.5f, 15);
        ParticleType_Size(type, 0.5f, 1, 0.001f, 0.1f);
        // Long lives: the count stays at 10,000 however many updates run.
        ParticleType_Life(type, 1000000000, 1000000000);
        ParticleSystem_CreateParticles(system, 320, 240, type, 10000);
    }
    ~Cloud() { Particle_FreeTypes(); }
};

void BM_ParticleSystemUpdate_10000(benchmark::State& state)
{
    Cloud cloud;
    for (auto _ : state) ParticleSystem_Update(cloud.system);
    state.counters["particles"] = ParticleSystem_ParticleCount(cloud.system);
}
BENCHMARK(BM_ParticleSystemUpdate_10000)->Unit(benchmark::kMillisecond);

void BM_ParticleSystemDraw_10000(benchmark::State& state)
{
    Cloud cloud;
    ParticleSystem_Update(cloud.system);
    for (auto _ : state) {
        ParticleSystem_Draw(cloud.system);
        GR_Batch_Reset();
    }
}
BENCHMARK(BM_ParticleSystemDraw_10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
