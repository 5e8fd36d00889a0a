/*
 * Brings the renderer up on an OffscreenGL context and takes it down again, resetting the
 * renderer's process-wide globals both before start-up and after shutdown so each session starts
 * from the same state whatever an earlier one left. The constructor stops after the reset when the
 * context failed. Ok and Error report the context first, then whether the device became ready.
 */
#include "RendererSession.h"

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

namespace GLTest {

namespace {

void ResetRendererState()
{
    GR_Batch_Reset();
    g_RenderStateManager.Reset();
    g_3DMode = false;
    g_DrawDepth = 0.0f;
    g_SpriteCullBypass = false;
    GR_Transform_StackClear();
    g_RenderTargetSign = 1;
    g_StateCopies = GRStateCopies{};
    g_SamplerSettings = GRSamplerSettings{};
    g_Device = GRDeviceState{};
    // The text layer's default font and the overlay font texture belong to
    // the device just ended; the draw colour and the frame timing go back to
    // their start.
    GR_Text_Shutdown();
    GR_Timing_ResetStatistics();
}

}  // namespace

RendererSession::RendererSession(int width, int height, uint32_t optionFlags, int depthBits, int stencilBits)
    : m_gl(width, height, depthBits, stencilBits)
{
    // Runs even when the context failed, so the globals are at their start either way.
    ResetRendererState();
    if (!m_gl.Ok()) return;
    BuiltinImages_Init(g_BuiltinImageTable);
    GR_Window_InitSize(width, height);
    GR_D3D_Init(width, height, optionFlags);
}

RendererSession::~RendererSession()
{
    GR_D3D_ReleaseResources();
    GR_D3D_Shutdown();
    ResetRendererState();
}

bool RendererSession::Ok() const { return m_gl.Ok() && g_Device.ready; }

std::string RendererSession::Error() const
{
    if (!m_gl.Ok()) return m_gl.Error();
    return g_Device.ready ? std::string() : std::string("the device did not become ready");
}

uint32_t RendererSession::Pixel(int x, int y)
{
    // Queued quads reach GL only when the batch flushes; without this, the read would miss them.
    GR_Batch_Flush();
    return m_gl.Pixel(x, y);
}

}  // namespace GLTest
