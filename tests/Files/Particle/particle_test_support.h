// Shared by the particle tests: a fixture that seeds the generator and frees
// every type and system afterwards, and a look into the vertex batch.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Files/Base/Common.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Random_SetSeed(20240611);
        g_ShowErrors = false;  // an error box ends the game at the first report
    }
    void TearDown() override
    {
        Particle_FreeTypes();
        Sprite_Clear();
        g_LayerMode = false;
        g_Fps = 0;
        g_ShowErrors = true;
    }

    // A system and a type; one particle of the type at (x, y).
    int32_t system = -1;
    int32_t type = -1;
    void MakeSystemAndType()
    {
        system = ParticleSystem_Create();
        type = ParticleType_Create();
    }
    CParticle& Particle(int32_t i, int32_t s = -1) { return ParticleSystem_Get(s < 0 ? system : s)->m_pParticles[i]; }
};

// The vertices added to the batch while it lives, when the drawing uses one
// batch key (untextured triangle lists of textured vertices: the shape
// textures are not made in these tests) and changes no render state.
class BatchCapture {
public:
    BatchCapture()
    {
        GR_SetBlendMode(0);
        GR_Batch_Flush();
        m_start = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_POINTLIST, nullptr, VERTEX_STRIDE_TEXTURED, 0));
    }
    std::vector<SVertexTextured> Vertices() const
    {
        auto* end = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_TEXTURED, 0));
        return std::vector<SVertexTextured>(m_start, end);
    }

private:
    SVertexTextured* m_start;
};
