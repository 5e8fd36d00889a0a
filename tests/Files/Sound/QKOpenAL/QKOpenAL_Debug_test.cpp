// The audio debug overlay, read through the debug overlay's call log.

#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/State/Runner_Globals.h"
#include "openal_test_support.h"
#include "support/RendererSession.h"

namespace {

using OpenALTest::ContextTest;

// Each test gets a current context from ContextTest. While the test runs, the overlay's drawing
// calls are recorded into m_log instead of being drawn.
class Overlay : public ContextTest {
public:
    Overlay() { GR_Debug_SetCallLog(&m_log); }
    // The call log is detached before m_log is destroyed. DebugDisplayFlags is cleared so flags
    // set by one test (such as 16 | 2) don't make later frames draw overlays.
    ~Overlay() override
    {
        GR_Debug_SetCallLog(nullptr);
        DebugDisplayFlags = 0;
    }

    // Returns everything logged since the previous call and empties the log, so each check sees
    // the calls of one draw only.
    std::vector<GRDebugCall> Drawn()
    {
        std::vector<GRDebugCall> calls = m_log;
        m_log.clear();
        return calls;
    }
    std::vector<GRDebugCall> m_log;
    // Column x positions from the overlay font's widths of "MMM", "MMMMM"
    // and "MMMMMMMM".
    float X(int column) const
    {
        // Widths are measured with the overlay's own font, so the expected columns follow the
        // font. Columns 0 to 4 step by w3, column 5 is w5 wide, and columns 6 and 7 step by w8.
        // With w3 = 30, w5 = 50 and w8 = 80 the columns sit at 10, 40, 70, 100, 130, 180, 260 and
        // 340.
        float w3 = float(GR_Debug_TextWidth("MMM", 0x7FFFFFFF));
        float w5 = float(GR_Debug_TextWidth("MMMMM", 0x7FFFFFFF));
        float w8 = float(GR_Debug_TextWidth("MMMMMMMM", 0x7FFFFFFF));
        const float x[8] = {10, 10 + w3, 10 + 2 * w3, 10 + 3 * w3, 10 + 4 * w3, 10 + 4 * w3 + w5,
                            10 + 4 * w3 + w5 + w8, 10 + 4 * w3 + w5 + 2 * w8};
        return x[column];
    }
    // Rows start at y = 100 and go down by one line height each.
    float Lh() const { return GR_Debug_LineHeight(); }
};

// The text is streamed into each failure message, so a failed check names the cell it came from;
// the outline colour is the same for every text call.
void ExpectText(const GRDebugCall& c, float x, float y, const std::string& text, uint32_t colour = 0xFFFFFFFF)
{
    EXPECT_EQ(c.kind, GRDebugCall::kText);
    EXPECT_EQ(c.x, x) << text;
    EXPECT_EQ(c.y, y) << text;
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.outlineColour, 0x0FF00000u) << text;
    EXPECT_EQ(c.colour, colour) << text;
}

void ExpectRect(const GRDebugCall& c, float x, float y, float w, float h, uint32_t colour)
{
    EXPECT_EQ(c.kind, GRDebugCall::kRect);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);
    EXPECT_EQ(c.colour, colour);
}

TEST_F(Overlay, HeadingsOnlyWithoutPlayingSources)
{
    // An initial source is not playing, so it gets no row.
    NewSource();  // initial, not playing
    QKOpenAL_DrawDebug();
    std::vector<GRDebugCall> calls = Drawn();
    ASSERT_EQ(calls.size(), 2u);
    ExpectText(calls[0], 10, 100, "Audio Debug!");
    ExpectText(calls[1], 10, 100 + Lh(), "Active Sources");

    // Without a current context the overlay draws nothing at all, not even the headings.
    alcMakeContextCurrent(nullptr);
    QKOpenAL_DrawDebug();
    EXPECT_TRUE(Drawn().empty()) << "nothing without a current context";
}

TEST_F(Overlay, RowOfASourceHalfWayThroughItsSecondQueuedBuffer)
{
    std::vector<int16_t> samples(200);
    ALuint s = NewSource();
    ALuint b[3] = {NewBuffer(AL_FORMAT_MONO16, samples, 8000), NewBuffer(AL_FORMAT_MONO16, samples, 8000),
                   NewBuffer(AL_FORMAT_MONO16, samples, 8000)};
    QKOpenAL_SetBufferName(b[1], "snd_shot");
    alSourceQueueBuffers(s, 3, b);
    alSourcef(s, AL_GAIN, 0.5f);
    alSourcePlay(s);
    // The record is edited directly to put playback halfway through b[1]: offset 100 of its 200
    // samples, with one buffer already processed.
    ALsource* r = Record(s);
    r->currentBuffer = QKOpenAL_FindBuffer(alcGetCurrentContext(), b[1]);
    r->offset = 100;
    r->buffersProcessed = 1;

    QKOpenAL_DrawDebug();
    std::vector<GRDebugCall> calls = Drawn();
    // Two headings, seven text columns, a box and a label for each of the three queued buffers,
    // and one marker rectangle: 16 calls.
    ASSERT_EQ(calls.size(), 2u + 7u + 3u * 2u + 1u);
    const float y = 100 + 2 * Lh();
    ExpectText(calls[2], X(0), y, "1");
    ExpectText(calls[3], X(1), y, "2");
    ExpectText(calls[4], X(2), y, "1");
    ExpectText(calls[5], X(3), y, "3");
    // A gain of 0.5 is shown as 32768, and the offset of 100 is shown in hex as 00000064; the name
    // is padded to ten characters.
    ExpectText(calls[6], X(4), y, "32768");
    ExpectText(calls[7], X(5), y, "snd_shot  ");
    ExpectText(calls[8], X(6), y, "00000064");
    // The strip: a box per queued buffer, its name, and the marker in the
    // middle of the current one.
    ExpectRect(calls[9], X(7), y, 100, Lh(), 0xFFFFFFFF);
    // Boxes are 100 wide and start 105 apart, with labels 40 into each box. The marker sits at 50,
    // because offset 100 of 200 samples is half of the 100-wide box.
    ExpectText(calls[10], X(7) + 40, y, "1", 0xFF0000FF);
    ExpectRect(calls[11], X(7) + 105, y, 100, Lh(), 0xFFFFFFFF);
    ExpectText(calls[12], X(7) + 105 + 40, y, "2", 0xFF0000FF);
    ExpectRect(calls[13], X(7) + 105 + 50, y, 1, Lh(), 0xFF0000FF);
    ExpectRect(calls[14], X(7) + 210, y, 100, Lh(), 0xFFFFFFFF);
}

TEST_F(Overlay, PlayingSourceWithoutCurrentBufferShowsNone)
{
    std::vector<int16_t> samples(200);
    ALuint idle = NewSource();
    ALuint s = NewSource();
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, 8000);
    alSourceQueueBuffers(s, 1, &b);
    alSourcei(s, AL_BUFFER, 0);  // the queue stays, the current buffer goes
    alSourcePlay(s);
    ALuint plain = NewSource();
    alSourcei(plain, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO16, samples, 8000)));
    alSourcePlay(plain);
    (void)idle;

    QKOpenAL_DrawDebug();
    std::vector<GRDebugCall> calls = Drawn();
    // The first row has a box and a label for its one queued buffer but no marker, since it has no
    // current buffer. The plain source's row has only its seven columns.
    ASSERT_EQ(calls.size(), 2u + 7u + 2u + 7u);
    const float y = 100 + 2 * Lh();
    ExpectText(calls[2], X(0), y, "2");
    // With no current buffer, the buffer column shows -1 and the name column shows "none".
    ExpectText(calls[3], X(1), y, "-1");
    ExpectText(calls[7], X(5), y, "none      ");
    ExpectRect(calls[9], X(7), y, 100, Lh(), 0xFFFFFFFF);
    ExpectText(calls[10], X(7) + 40, y, "1", 0xFF0000FF);
    // The next playing source on the next line, labelled "test" by default.
    ExpectText(calls[11], X(0), y + Lh(), "3");
    ExpectText(calls[16], X(5), y + Lh(), "test      ");
}

TEST_F(Overlay, DrawnAtFrameEndWhileTheAudioFlagIsSet)
{
    // A real frame on an offscreen renderer: its end draws the overlays.
    GLTest::RendererSession session;
    ASSERT_TRUE(session.Ok()) << session.Error();
    // The rate line alone (flag 2), then the audio display after it.
    DebugDisplayFlags = 2;
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    std::vector<GRDebugCall> calls = Drawn();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find("fps\t\t("), std::string::npos) << calls[0].text;
    DebugDisplayFlags = 16 | 2;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
        calls = Drawn();
        // Each frame logs the rate line and the two audio headings, with no playing sources, and
        // this holds on every frame, not only the first.
        ASSERT_EQ(calls.size(), 3u) << "frame " << frame;
        EXPECT_NE(calls[0].text.find("fps"), std::string::npos);
        ExpectText(calls[1], 10, 100, "Audio Debug!");
    }
}

}  // namespace
