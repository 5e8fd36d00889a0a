/*
 * Keeps every texture object in one linked list, uploads its pixels to OpenGL on demand, binds
 * textures to eight stages, and runs render targets through a stack of framebuffer entries. A
 * texture comes from a file source (PNG, raw or PVR data read by TextureSource_Parse), from a CPU
 * pixel copy, or as a render target with its own framebuffer, depth and optional stencil storage.
 * When a texture's GL name is negative, UploadTexture chooses among these sources to create it.
 * g_stage records what each stage holds so that SetTexture can skip repeat binds, and
 * ForgetActiveStage clears that record whenever this code binds a texture for its own work. The
 * render-target stack copies its top entry on push and rebinds the framebuffer below on pop,
 * keeping g_CurrentFramebuffer and g_RenderTargetSign in step.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_PVRTC.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_TextureSource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

// -1 once SetRenderTargetTexture binds a texture's own framebuffer; 1 again when a pop returns to
// the window framebuffer (name 0).
int g_RenderTargetSign = 1;
// Counts texture binds made through SetTexture and stage records dropped by ForgetActiveStage.
int g_TextureSwitchCount = 0;
// While true, FlushTexture deletes GPU objects of every texture, not only those whose framebuffer
// is -1.
bool g_TexturesReleasingAll = false;
// Name of the last framebuffer bound through this code; 0 is the window's own framebuffer.
int g_CurrentFramebuffer = 0;

namespace {

constexpr int kStages = 8;
// The stack has 100 entries, so at most 99 pushes fit above the bottom entry.
constexpr int kTargetEntries = 100;
// The packed size holds at most 8192 per side.
constexpr int kPackedMax = 8192;

// Head of the texture list; Link puts the newest texture first.
GLTexture* g_list = nullptr;
// What SetTexture last bound on each stage. Null means the white texture or nothing.
GLTexture* g_stage[kStages] = {};
// Mirrors the GL active texture unit, so Activate can skip redundant glActiveTexture calls.
int g_activeStage = 0;
// The 16 x 16 white texture bound wherever no texture is set.
GLTexture* g_white = nullptr;

struct TargetEntry {
    int framebuffer;
    int attachment[4];  // GL texture names of colour attachments 1-3 (0: none)
};
TargetEntry g_targets[kTargetEntries] = {};
int g_targetTop = 0;
// min(GL_MAX_COLOR_ATTACHMENTS, 4), so it always fits the four-slot attachment array.
int g_attachmentCount = 0;  // 0 until queried with a device
// The window framebuffer's draw buffer, read together with the attachment count and restored by
// SelectDrawBuffers.
GLint g_defaultDrawBuffer = GL_BACK;

// Where the last framebuffer bind came from, printed when the name is -1.
const char* g_traceFile = "";
int g_traceLine = 0;
// Records the file and line of the bind that follows, for PrintTraceWhenBad.
#define BIND_TRACE() (g_traceFile = __FILE__, g_traceLine = __LINE__)

bool Ready() { return g_Device.ready; }

// Smallest power of two at or above v, capped at 2^30. For example, 300 gives 512, and any v of 1
// or less gives 1.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// The largest side a texture may have: the device's, never more than the
// packed size holds; 8192 while no device has reported one.
int MaxSide()
{
    int max = g_Device.maxTextureSize;
    return max > 0 ? std::min(max, kPackedMax) : kPackedMax;
}

void SetPackedSize(GLTexture* t, int width, int height)
{
    width = std::clamp(width, 1, kPackedMax);
    height = std::clamp(height, 1, kPackedMax);
    // Width - 1 goes in bits 0-12 and height - 1 from bit 13 up. For example, 512 x 256 packs as
    // 511 | 255 << 13.
    t->packedSize = uint32_t(width - 1) | uint32_t(height - 1) << 13;
}

void Link(GLTexture* t)
{
    t->next = g_list;
    g_list = t;
}

void Unlink(GLTexture* t)
{
    // Walks pointers to the links, so unlinking the head needs no special case. A texture not in
    // the list is ignored.
    for (GLTexture** p = &g_list; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}

void PrintTraceWhenBad(int framebuffer)
{
    if (framebuffer == -1) gMainConsole->Output("File: %s\n, Line: %d\n\n", g_traceFile, g_traceLine);
}

void BindGLTexture(int name) { glBindTexture(GL_TEXTURE_2D, GLuint(name)); }

int GenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return int(name);
}

void Activate(int stage)
{
    if (stage == g_activeStage) return;
    glActiveTexture(GL_TEXTURE0 + GLenum(stage));
    g_activeStage = stage;
}

// Before a bind of its own: the active stage records nothing, so that the
// next SetTexture on it binds again; the white texture goes back on it.
void ForgetActiveStage()
{
    // Counted as a switch only when the stage actually held a texture.
    if (g_stage[g_activeStage]) ++g_TextureSwitchCount;
    g_stage[g_activeStage] = nullptr;
    if (!g_white || !Ready()) return;
    // Passes false so the upload does not call ForgetActiveStage again.
    if (g_white->texture < 0) UploadTexture(g_white, false);
    BindGLTexture(g_white->texture);
    // The white texture is rebound here, so the stage's sampler parameters are applied again.
    GR_D3D_ApplySamplerParameters(g_activeStage);
}

void DeleteGLObjects(GLTexture* t)
{
    // The depth-stencil bookkeeping is told about the framebuffer even when there is no device to
    // delete it.
    if (t->framebuffer > 0) DepthStencil_NoteDeleted(t->framebuffer);
    if (Ready()) {
        auto name = [](int n) { return GLuint(n); };
        if (t->texture > 0) {
            GLuint n = name(t->texture);
            glDeleteTextures(1, &n);
        }
        if (t->framebuffer > 0) {
            GLuint n = name(t->framebuffer);
            glDeleteFramebuffers(1, &n);
        }
        for (int buffer : {t->depthBuffer, t->stencilBuffer}) {
            if (buffer <= 0) continue;
            GLuint n = name(buffer);
            glDeleteRenderbuffers(1, &n);
        }
    }
    // -1 marks missing GL objects, which makes SetTexture and SetRenderTargetTexture rebuild them
    // through UploadTexture.
    t->texture = t->framebuffer = t->depthBuffer = t->stencilBuffer = -1;
}

int AttachmentCount()
{
    // Cached only after a query made with a device; without one, 1 is returned and nothing is
    // stored.
    if (g_attachmentCount > 0) return g_attachmentCount;
    if (!Ready()) return 1;
    GLint n = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &n);
    g_attachmentCount = n > 0 ? std::min(n, 4) : 1;
    glGetIntegerv(GL_DRAW_BUFFER, &g_defaultDrawBuffer);
    return g_attachmentCount;
}

// The store of a render target's colour for the bound texture: 8 bits a
// channel, RGBA, or in the byte order of the window's own colour buffer
// (blue, green, red, alpha), which the GL picks for an unsized RGBA texture
// given BGRA bytes (see RenderTarget_SetWindowByteOrder).
void AllocateRenderTargetStore(int w, int h, bool windowByteOrder)
{
    if (windowByteOrder)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Detaches colour attachments 1 .. n - 1 recorded in the top entry.
void DetachExtraAttachments()
{
    // Attachment 0 is left alone; only slots 1 to n - 1 are cleared.
    TargetEntry& top = g_targets[g_targetTop];
    for (int j = 1; j < AttachmentCount(); ++j) {
        if (!top.attachment[j]) continue;
        if (Ready())
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(j), GL_TEXTURE_2D, 0, 0);
        top.attachment[j] = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture objects

GLTexture* GLTexture_First() { return g_list; }

GLTexture* CreateTextureObject(int width, int height, int flags, int format)
{
    GLTexture* t = new GLTexture;
    t->format = format;
    // An empty object gets names 0 instead of -1, so SetTexture never tries to upload it.
    if (width <= 0 || height <= 0) {
        t->packedSize = 0xFFFFFFFFu;
        t->texture = t->framebuffer = t->depthBuffer = t->stencilBuffer = 0;
        Link(t);
        return t;
    }
    const bool target = (flags & 2) != 0;
    const int max = MaxSide();
    // Sides round up to powers of two within MaxSide. A render target on a device with NPOT
    // support keeps its exact size, so 300 x 200 stays 300 x 200 instead of becoming 512 x 256.
    int w = std::min(NextPowerOfTwo(width), max);
    int h = std::min(NextPowerOfTwo(height), max);
    if (target && g_Device.supportsNPOT) {
        w = std::min(width, max);
        h = std::min(height, max);
    }
    SetPackedSize(t, w, h);
    t->flags = 0;
    Link(t);
    // Called before any bind below, so the active stage's record is not left pointing at a binding
    // that has changed.
    if (Ready()) ForgetActiveStage();
    if (!target) {
        // A plain texture gets a zeroed CPU store of 4 bytes per pixel plus 16; SetTexturePixels
        // or UploadTexture sends it to GL.
        t->pixelAllocation = static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * size_t(h) * 4 + 16, true));
        t->pixels = reinterpret_cast<uint32_t*>(t->pixelAllocation);
        return t;
    }
    // Without a device a render target gets no GL objects here; UploadTexture's last branch builds
    // them later.
    if (Ready()) {
        t->texture = GenTexture();
        BindGLTexture(t->texture);
        AllocateRenderTargetStore(w, h, t->windowByteOrder);
        CreateTexture(t, w, h);
    }
    return t;
}

void CreateTexture(GLTexture* t, int w, int h)
{
    if (!t || t->texture < 0 || !Ready()) return;
    BindGLTexture(t->texture);
    // Render targets sample linearly and clamp at the edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint name = 0;
    glGenFramebuffers(1, &name);
    t->framebuffer = int(name);
    BIND_TRACE();
    PrintTraceWhenBad(t->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t->texture), 0);

    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    t->depthBuffer = int(depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // With packed depth-stencil support, one renderbuffer serves as both depth and stencil.
    if (g_Device.supportsPackedDepthStencil) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    } else {
        // Otherwise depth is 24-bit when supported and 16-bit if not, with a separate 8-bit
        // stencil buffer when that is supported.
        glRenderbufferStorage(GL_RENDERBUFFER, g_Device.supportsDepth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                              w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (g_Device.supportsStencil8) {
            GLuint stencil = 0;
            glGenRenderbuffers(1, &stencil);
            t->stencilBuffer = int(stencil);
            gMainConsole->Output("StencilID: %d\n", t->stencilBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, stencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    // The viewport and scissor cover the whole target for the clear, then the device's applied
    // viewport is restored.
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    DepthStencil_NoteMade(t->framebuffer, w, h);
    const int* v = g_Device.appliedViewport;
    GR_D3D_ApplyViewport(v[0], v[1], v[2], v[3]);

    // Checked while the new framebuffer is still bound; an incomplete framebuffer is only reported
    // on the console.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        gMainConsole->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    BIND_TRACE();
    PrintTraceWhenBad(g_CurrentFramebuffer);
    // Rebinds the framebuffer that was current before, since this can run in the middle of
    // rendering to another target.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFramebuffer));
}

bool SetTexturePixels(GLTexture* t, int, int width, int height, const uint32_t* words)
{
    if (!t) return false;
    if (width == 0 || height == 0) return true;
    // An image that does not fit the store is refused: it is never copied
    // past the store's end.
    const int pw = t->Width(), ph = t->Height();
    // For example, a 300 x 200 image into a 512 x 256 store is accepted, while a 600-wide image is
    // refused.
    if (width < 0 || height < 0 || width > pw || height > ph || !t->pixels || !words) return false;
    // Only a smaller image triggers the clear, so the store's padding reads as zero. Rows are then
    // copied at the store's stride of pw pixels.
    if (pw > width || ph > height) memset(t->pixels, 0, size_t(pw) * size_t(ph) * 4);
    for (int y = 0; y < height; ++y)
        memcpy(t->pixels + size_t(y) * size_t(pw), words + size_t(y) * size_t(width), size_t(width) * 4);
    gMainConsole->Output("Check TextureID\n");
    // The whole padded store is uploaded, but only when a GL texture already exists.
    if (t->texture >= 0 && Ready()) {
        ForgetActiveStage();
        BindGLTexture(t->texture);
        gMainConsole->Output("Check glTexParameterf\n");
        gMainConsole->Output("Check glTexImage2D\n");
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels);
    }
    gMainConsole->Output("finished(2)!!\n");
    return true;
}

GLTexture* CreateTextureFromPixels(const uint32_t* words, int width, int height, GLTextureInfo* info)
{
    // An image larger than the largest texture cannot be held: refused rather
    // than cut.
    if (width > MaxSide() || height > MaxSide() || width < 0 || height < 0) return nullptr;
    GLTexture* t = CreateTextureObject(width, height, 0, 6);
    // info reports the padded store size, not the image size.
    if (info) *info = GLTextureInfo{t->Width(), t->Height(), 32, 6};
    SetTexturePixels(t, 0, width, height, words);
    return t;
}

void getTextureInfo(GLTexture* t)
{
    if (!t) return;
    int w = 0, h = 0;
    // Only the PNG header's size is read. On failure the packed size and format stay as they were.
    if (!PNG_ReadSize(t->source, size_t(t->sourceLength), &w, &h, "getTextureInfo")) return;
    SetPackedSize(t, w, h);
    t->format = 6;
}

GLTexture* CreateTextureFromFileData(const uint8_t* data, int length, GLTextureInfo* info, int format, bool scale)
{
    GLTexture* t = new GLTexture;
    // The pointer is kept and parsed again at upload, so the data must stay valid while the
    // texture lives.
    t->source = data;
    t->sourceLength = length > 0 ? length : 0;
    t->format = format;
    // Flag 2 is set when scale is false; LoadTextureFromPNG passes its absence on to DecodePNG.
    t->flags = scale ? 0 : 2;
    // Stays 0 for a source kind that is not recognised.
    t->packedSize = 0;
    Link(t);
    TextureSource s = TextureSource_Parse(data, size_t(t->sourceLength));
    switch (s.kind) {
    case TextureSource::kPNG: getTextureInfo(t); break;
    case TextureSource::kRaw:
        SetPackedSize(t, s.width, s.height);
        // rawType 1 gives format 11, reported as 16 bits; every other raw type gives format 6,
        // reported as 32 bits.
        t->format = s.rawType == 1 ? 11 : 6;
        break;
    case TextureSource::kPVR:
        SetPackedSize(t, s.width, s.height);
        t->format = 6;
        break;
    default: break;
    }
    if (info) *info = GLTextureInfo{t->Width(), t->Height(), t->format == 6 ? 32 : 16, t->format};
    return t;
}

bool LoadTextureFromPNG(GLTexture* t)
{
    int w = 0, h = 0;
    const uint8_t* pixels = DecodePNG(t->source, size_t(t->sourceLength), &w, &h, (t->flags & 2) == 0);
    if (!pixels) {
        gMainConsole->Output("LoadTextureFromPNG :: a PNG error occured\n");
        return false;
    }
    ForgetActiveStage();
    int fullWidth = 0, fullHeight = 0;
    DecodePNG_FullSize(&fullWidth, &fullHeight);
    // The packed size takes the decoder's full size, while the upload uses the decoded w and h.
    SetPackedSize(t, fullWidth, fullHeight);
    t->texture = GenTexture();
    BindGLTexture(t->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    DecodePNG_Free();
    t->format = 6;
    return true;
}

// Decompresses on the CPU and uploads into whatever texture is bound, so callers bind first.
bool Texture_UploadPVRTC(const uint8_t* data, size_t length, bool twoBpp, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    uint8_t* rgba = static_cast<uint8_t*>(MEM_ALLOC(size_t(width) * size_t(height) * 4, true));
    if (!rgba) return false;
    bool ok = DecompressPVRTC(data, length, twoBpp, width, height, rgba);
    if (ok) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    MEM_FREE(rgba);
    return ok;
}

void UploadTexture(GLTexture* t, bool forgetStage)
{
    if (!t || !Ready()) return;
    if (forgetStage) ForgetActiveStage();
    if (t->source) {
        TextureSource s = TextureSource_Parse(t->source, size_t(t->sourceLength));
        switch (s.kind) {
        case TextureSource::kPNG:
            gMainConsole->Output("Texture #3 %d,%d\n", t->Width(), t->Height());
            LoadTextureFromPNG(t);
            return;
        case TextureSource::kRaw:
            SetPackedSize(t, s.width, s.height);
            t->format = s.rawType == 1 ? 11 : 6;
            t->texture = GenTexture();
            BindGLTexture(t->texture);
            // rawType 1 data is uploaded as 4-4-4-4 shorts; other raw data is uploaded as bytes.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s.width, s.height, 0, GL_RGBA,
                         s.rawType == 1 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE, s.pixels);
            return;
        case TextureSource::kPVR:
            SetPackedSize(t, s.width, s.height);
            t->format = 6;
            t->texture = GenTexture();
            BindGLTexture(t->texture);
            Texture_UploadPVRTC(s.pixels, s.pixelBytes, s.twoBpp, s.width, s.height);
            return;
        // An unknown source creates no GL texture, so the name stays as it was and later binds try
        // again.
        default: gMainConsole->Output("FAILED\n"); return;
        }
    }
    gMainConsole->Output("Texture #1 %d,%d\n", t->Width(), t->Height());
    if (t->pixels) {
        gMainConsole->Output("Texture #2 %d,%d\n", t->Width(), t->Height());
        t->texture = GenTexture();
        BindGLTexture(t->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels);
        return;
    }
    // A render target whose GPU objects were dropped: it comes back cleared.
    t->texture = GenTexture();
    BindGLTexture(t->texture);
    AllocateRenderTargetStore(t->Width(), t->Height(), t->windowByteOrder);
    CreateTexture(t, t->Width(), t->Height());
}

// Gives readable RGBA pixels. mustFree is true only for a PNG decode. Raw 4-4-4-4 data, PVR data
// and unknown sources give null and a size of 0 x 0.
const uint8_t* DecodeTextureSource(GLTexture* t, bool* mustFree, int* width, int* height)
{
    if (mustFree) *mustFree = false;
    int w = 0, h = 0;
    const uint8_t* pixels = nullptr;
    if (t && !t->source) {
        pixels = reinterpret_cast<const uint8_t*>(t->pixels);
        if (pixels) w = t->Width(), h = t->Height();
    } else if (t) {
        TextureSource s = TextureSource_Parse(t->source, size_t(t->sourceLength));
        switch (s.kind) {
        case TextureSource::kPNG:
            pixels = DecodePNG(t->source, size_t(t->sourceLength), &w, &h, false);
            if (pixels && mustFree) *mustFree = true;
            break;
        case TextureSource::kRaw:
            if (s.rawType != 1) pixels = s.pixels, w = s.width, h = s.height;
            break;
        case TextureSource::kPVR: break;
        default: gMainConsole->Output("FAILED\n"); break;
        }
    }
    if (width) *width = pixels ? w : 0;
    if (height) *height = pixels ? h : 0;
    return pixels;
}

bool UpdateTextureRegion(GLTexture* t, int x, int y, int w, int h)
{
    if (!t || !t->pixels) return false;
    // Without a GL texture the CPU copy already holds the change, which counts as success.
    if (t->texture < 0 || !Ready()) return true;
    const int pw = t->Width(), ph = t->Height();
    // The region is clipped to the store. For example, x = -10 and w = 30 on a 64-wide store gives
    // x = 0, x1 = 20 and cols = 20.
    int x1 = x + w, y1 = y + h;
    if (x1 < 0 || y1 < 0) return true;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x > pw - 1 || y > ph - 1) return true;
    x1 = std::min(x1, pw);
    if (x >= x1) return true;
    const int rows = std::min(ph, y1) - y;
    if (rows <= 0) return true;
    const int cols = x1 - x;
    // Rows are gathered into a tight block, because the store's stride is pw while glTexSubImage2D
    // reads rows cols wide.
    uint32_t* block = static_cast<uint32_t*>(MEM_ALLOC(size_t(cols) * size_t(rows) * 4, false));
    for (int r = 0; r < rows; ++r)
        memcpy(block + size_t(r) * size_t(cols), t->pixels + size_t(y + r) * size_t(pw) + size_t(x), size_t(cols) * 4);
    ForgetActiveStage();
    BindGLTexture(t->texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, cols, rows, GL_RGBA, GL_UNSIGNED_BYTE, block);
    MEM_FREE(block);
    return true;
}

void FlushTexture(GLTexture* t)
{
    if (!t) return;
    // Outside a full release, only textures whose framebuffer is -1 lose their GL objects.
    if (!g_TexturesReleasingAll && t->framebuffer != -1) return;
    DeleteGLObjects(t);
}

void FreeTexture(GLTexture* t)
{
    if (!t) return;
    GR_Batch_ForgetTexture(t);
    // Clears matching stage records, so a later pointer comparison in SetTexture cannot match a
    // freed texture.
    for (GLTexture*& s : g_stage)
        if (s == t) s = nullptr;
    DeleteGLObjects(t);
    MEM_FREE(t->pixelAllocation);
    t->pixelAllocation = nullptr;
    t->pixels = nullptr;
    t->source = nullptr;
    Unlink(t);
    if (t == g_white) g_white = nullptr;
    delete t;
}

// ---------------------------------------------------------------------------
// Stages

void SetTexture(int stage, GLTexture* texture)
{
    // The unsigned cast also rejects negative stages.
    if (unsigned(stage) >= unsigned(kStages) || !Ready()) return;
    // A null texture binds the white one, but the stage still records null.
    GLTexture* bind = texture ? texture : g_white;
    // A repeat bind is skipped only when the recorded texture matches and has a GL name.
    if (g_stage[stage] == texture && bind && bind->texture >= 0) return;
    // The stage is activated before the checks below, so it becomes active even when nothing is
    // bound.
    Activate(stage);
    if (!bind) return;
    if (bind->texture < 0) {
        UploadTexture(bind, true);
        // A source that does not upload leaves the stage as it is; every
        // later bind tries again.
        if (bind->texture < 0) return;
    }
    BindGLTexture(bind->texture);
    ++g_TextureSwitchCount;
    g_stage[stage] = texture;
    GR_D3D_ApplySamplerParameters(stage);
}

void SetActiveTextureStage(int stage)
{
    if (unsigned(stage) >= unsigned(kStages) || !Ready()) return;
    Activate(stage);
    // Sampler parameters are applied only when a texture with a GL name backs the stage.
    GLTexture* bound = g_stage[stage] ? g_stage[stage] : g_white;
    if (bound && bound->texture >= 0) GR_D3D_ApplySamplerParameters(stage);
}

void ResetActiveTextureStage()
{
    if (!Ready()) return;
    glActiveTexture(GL_TEXTURE0);
    // Set without comparing to the recorded stage, so the record and the GL unit agree afterwards.
    g_activeStage = 0;
}

void BindCurrentTexture()
{
    if (!Ready()) return;
    GLTexture* bound = g_stage[g_activeStage] ? g_stage[g_activeStage] : g_white;
    if (bound && bound->texture >= 0) BindGLTexture(bound->texture);
}

void FreeAllTextures()
{
    if (g_white) FreeTexture(g_white);
    g_white = nullptr;
    // Clears every stage record so no stage points at a freed texture.
    for (GLTexture*& s : g_stage) s = nullptr;
}

void RecreateBuiltinTextures()
{
    FreeAllTextures();
    // A new context starts with unit 0 active, the window's framebuffer bound
    // and the render-target stack at its bottom.
    GR_RenderTarget_Reset();
    // An all-white pixel block for the 16 x 16 fallback texture.
    uint32_t white[16 * 16];
    for (uint32_t& w : white) w = 0xFFFFFFFFu;
    // Made while no white texture exists, so that making it binds nothing.
    GLTexture* t = CreateTextureObject(16, 16, 0, 6);
    SetTexturePixels(t, 0, 16, 16, white);
    g_white = t;
}

int GR_GetMaxTextureSize() { return MaxSide(); }

// ---------------------------------------------------------------------------
// Render targets

bool PushRenderTarget()
{
    // Push copies the top entry, so the new level starts with the same framebuffer and
    // attachments.
    if (g_targetTop >= kTargetEntries - 1) return false;
    g_targets[g_targetTop + 1] = g_targets[g_targetTop];
    ++g_targetTop;
    return true;
}

bool PushRenderTargetFrame() { return PushRenderTarget(); }

// Drops a level without rebinding any framebuffer.
void PopRenderTargetFrame()
{
    if (g_targetTop > 0) --g_targetTop;
}

bool PopRenderTarget()
{
    // Flushed before any early return, so queued draws reach the target they were meant for.
    GR_Batch_Flush();
    if (g_targetTop == 0) return false;
    // The extra attachments are detached from the framebuffer still bound, before the bind below
    // changes it.
    if (AttachmentCount() > 1) DetachExtraAttachments();
    const int below = g_targets[g_targetTop - 1].framebuffer;
    BIND_TRACE();
    PrintTraceWhenBad(below);
    if (Ready()) glBindFramebuffer(GL_FRAMEBUFFER, GLuint(below));
    g_CurrentFramebuffer = below;
    --g_targetTop;
    // Back on the window's framebuffer the picture is upright again; inside
    // nested targets it stays flipped.
    if (below == 0) g_RenderTargetSign = 1;
    return true;
}

bool SetRenderTargetTexture(int index, GLTexture* t)
{
    GR_Batch_Flush();
    // Index 0 binds t's own framebuffer; higher indexes attach t to the framebuffer of the top
    // entry.
    if (index < 0 || index >= AttachmentCount() || !t) return false;
    // Rebuilds GPU objects that were dropped before using them.
    if (t->texture < 0) UploadTexture(t, true);
    if (index == 0) {
        if (t->framebuffer > 0) {
            BindFramebuffer(t->framebuffer);
            g_RenderTargetSign = -1;
        }
        return true;
    }
    TargetEntry& top = g_targets[g_targetTop];
    // Extra attachments are made only while a texture framebuffer is bound, never on the window's
    // (0) or on -1.
    if (top.framebuffer != 0 && top.framebuffer != -1) {
        if (Ready())
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(index), GL_TEXTURE_2D,
                                   GLuint(std::max(t->texture, 0)), 0);
        // 0 is recorded when t has no GL texture, matching the detaching attach above.
        top.attachment[index] = std::max(t->texture, 0);
        SelectDrawBuffers();
    }
    return true;
}

void BindFramebuffer(int framebuffer)
{
    // Extra attachments are removed from the framebuffer being left, before the new bind.
    if (g_targets[g_targetTop].framebuffer != 0) DetachExtraAttachments();
    BIND_TRACE();
    PrintTraceWhenBad(framebuffer);
    if (Ready()) glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    // Recorded in the top entry, so PopRenderTarget on the level above can return to it.
    g_targets[g_targetTop].framebuffer = framebuffer;
    g_CurrentFramebuffer = framebuffer;
    SelectDrawBuffers();
}

void SelectDrawBuffers()
{
    if (!Ready()) return;
    const TargetEntry& top = g_targets[g_targetTop];
    if (top.framebuffer == 0) {
        glDrawBuffer(GLenum(g_defaultDrawBuffer));
        return;
    }
    // For example, an attachment only in slot 2 gives {COLOR_ATTACHMENT0, COLOR_ATTACHMENT2} and n
    // = 2.
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, 0, 0, 0};
    int n = 1;
    for (int j = 1; j < AttachmentCount(); ++j)
        if (top.attachment[j]) buffers[n++] = GL_COLOR_ATTACHMENT0 + GLenum(j);
    glDrawBuffers(n, buffers);
}

bool RenderTarget_SetWindowByteOrder(GLTexture* t, bool on)
{
    // Only a render target has a store of its own to order.
    if (!t || t->pixels || t->source || t->framebuffer == 0) return false;
    if (t->windowByteOrder == on) return true;
    t->windowByteOrder = on;
    // Without GPU objects the store is made in the new order when they are.
    if (!Ready() || t->texture <= 0 || t->framebuffer < 0) return true;
    GR_Batch_Flush();
    const GLint w = t->Width(), h = t->Height();
    GLint read = 0, draw = 0;
    // Both bindings are saved so they can be restored after the two blits.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // The scissor test would cut the copies.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // The pixels wait in a texture of the new order while the store is made
    // again; the depth and stencil storage stays as it is.
    ForgetActiveStage();
    GLuint held = 0, heldFramebuffer = 0;
    glGenTextures(1, &held);
    BindGLTexture(int(held));
    AllocateRenderTargetStore(w, h, on);
    glGenFramebuffers(1, &heldFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, heldFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(t->framebuffer));
    // The first blit copies the old store into the held texture in the new order.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindGLTexture(t->texture);
    // Reallocating the store discards its contents, which is why they were copied out first.
    AllocateRenderTargetStore(w, h, on);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, heldFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(t->framebuffer));
    // The second blit copies the pixels back into the new store.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glDeleteFramebuffers(1, &heldFramebuffer);
    glDeleteTextures(1, &held);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // BindGLTexture changed the active stage's binding, so its record is dropped again.
    ForgetActiveStage();
    return true;
}

bool CanCopyRenderTargetToCurrent(GLTexture* t)
{
    // Refuses the framebuffer that is already current, and refuses a multisampled current
    // framebuffer (GL_SAMPLE_BUFFERS above 0).
    if (!Ready() || !t || t->framebuffer <= 0 || t->framebuffer == g_CurrentFramebuffer) return false;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    return samples <= 0;
}

bool CopyRenderTargetToCurrent(GLTexture* t, bool flipRows)
{
    if (!CanCopyRenderTargetToCurrent(t)) return false;
    const GLint w = t->Width(), h = t->Height();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(t->framebuffer));
    // flipRows swaps the destination's y0 and y1. For example, with h = 256 the rows land from 256
    // down to 0.
    glBlitFramebuffer(0, 0, w, h, 0, flipRows ? h : 0, w, flipRows ? 0 : h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Restores the read binding to the current framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(g_CurrentFramebuffer));
    return true;
}

void BindFramebufferTraced(int framebuffer)
{
    BIND_TRACE();
    PrintTraceWhenBad(framebuffer);
    if (Ready()) glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
}

int GR_RenderTarget_Depth() { return g_targetTop; }

// Resets only the bookkeeping and deletes no GL objects; the attachment count is queried again on
// next use.
void GR_RenderTarget_Reset()
{
    for (TargetEntry& e : g_targets) e = TargetEntry{};
    g_targetTop = 0;
    g_attachmentCount = 0;
    g_CurrentFramebuffer = 0;
    g_RenderTargetSign = 1;
    DepthStencil_Forget();
    g_activeStage = 0;
    for (GLTexture*& s : g_stage) s = nullptr;
}

void Texture_PreloadHook(GLTexture*) {}
void Texture_PriorityHook(GLTexture*, int) {}
void Texture_BlendingHook(bool) {}
