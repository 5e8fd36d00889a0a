// The audio debug overlay: a table of the playing sources with their buffer
// queues, drawn over the game while the audio overlay flag is set.

#include "Files/Graphics/GR_Debug.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

constexpr uint32_t kOutline = 0x0FF00000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kMarker = 0xFF0000FF;

// Draws each buffer in the source's queue as a box 100 wide, one every 105 units, labelled with
// the buffer's name. The current buffer also gets a 1-wide marker at offset/frames of the box's
// width: offset 2205 into 4410 frames puts it at x + 50. The frames > 0 check keeps an empty
// buffer from dividing by zero.
void DrawQueue(const ALsource* s, float x, float y, float lineHeight)
{
    for (const ALbuffer* b = s->queueHead; b; b = b->queueNext) {
        GR_Debug_FillRect(x, y, 100.0f, lineHeight, kWhite);
        GR_Debug_Printf(x + 40.0f, y, kOutline, kMarker, "%d", int(b->name));
        if (b == s->currentBuffer && b->frames > 0)
            GR_Debug_FillRect(x + float(s->offset) * 100.0f / float(b->frames), y, 1.0f, lineHeight, kMarker);
        x += 105.0f;
    }
}

}  // namespace

void QKOpenAL_DrawDebug()
{
    // Column widths are measured from runs of "M". The first five columns (source, current buffer,
    // processed, queued, gain) start 3 M apart, the display name gets 5 M, the offset 8 M, and the
    // queue boxes begin after that.
    const float w3 = float(GR_Debug_TextWidth("MMM", 0x7FFFFFFF));
    const float w5 = float(GR_Debug_TextWidth("MMMMM", 0x7FFFFFFF));
    const float w8 = float(GR_Debug_TextWidth("MMMMMMMM", 0x7FFFFFFF));
    const float x0 = 10.0f, x1 = 10.0f + w3, x2 = 10.0f + 2 * w3, x3 = 10.0f + 3 * w3, x4 = 10.0f + 4 * w3;
    const float x5 = x4 + w5, x6 = x5 + w8, x7 = x6 + w8;

    // The context stays locked for the whole table, so sources and queues cannot change while they
    // are drawn. Without a current context nothing is drawn, not even the title.
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context) return;

    GR_Debug_Printf(10.0f, 100.0f, kOutline, kWhite, "Audio Debug!");
    GR_Debug_Printf(10.0f, 100.0f + GR_Debug_LineHeight(), kOutline, kWhite, "Active Sources");
    float y = 100.0f + 2 * GR_Debug_LineHeight();
    // Only playing sources get a row; paused, stopped and initial ones are skipped.
    for (const ALsource* s = context->sourceHead; s; s = s->next) {
        if (s->state != AL_PLAYING) continue;
        const ALbuffer* current = s->currentBuffer;
        GR_Debug_Printf(x0, y, kOutline, kWhite, "%d", int(s->name));
        GR_Debug_Printf(x1, y, kOutline, kWhite, "%d", current ? int(current->name) : -1);
        GR_Debug_Printf(x2, y, kOutline, kWhite, "%d", s->buffersProcessed);
        GR_Debug_Printf(x3, y, kOutline, kWhite, "%d", s->buffersQueued);
        // Gain is shown in 1/65536 units and truncated: a gain of 0.5 prints 32768.
        GR_Debug_Printf(x4, y, kOutline, kWhite, "%d", QKOpenAL_Truncate(s->gain * 65536.0f));
        GR_Debug_Printf(x5, y, kOutline, kWhite, "%-10s", current ? QKOpenAL_BufferDisplayName(current) : "none");
        GR_Debug_Printf(x6, y, kOutline, kWhite, "%08x", s->offset);
        DrawQueue(s, x7, y, GR_Debug_LineHeight());
        y += GR_Debug_LineHeight();
    }
}
