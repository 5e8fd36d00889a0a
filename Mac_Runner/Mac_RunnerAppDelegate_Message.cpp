// The application's side of the game's dialogs: the drawn panels (routing
// the window's events to them, drawing them, the blocking waits) and the
// message window of show_message_ext, which the game waits in while it
// draws itself into the game view.
//
// Message window: while it is up the game is paused and each turn (every
// 0.05 s) runs a message step: the window's events, a frame with the
// window's background, its message and its buttons, and the frame shown.  A
// button is clicked when the mouse button goes up over it after it was held
// in the turn before (wherever it was held).  Drawing is in the game view's
// pixels (its drawable; the same as its render size at a backing scale of
// 1); the pointer is the view's pending position.  The draw colour, the text
// alignment and the viewport are put back afterwards, so the game draws on
// as it was.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/IO_Input.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Various.h"
#include "Mac_Runner/LoginView.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/Mac_Signals.h"
#include "Mac_Runner/MessageView.h"
#include "Mac_Runner/QKGLView.h"
#include "Mac_Runner/QuestionView.h"

namespace {

constexpr int64_t kMessageStepSleep = 50000;  // microseconds between message steps
constexpr size_t kMessageBytes = 250;
constexpr size_t kLabelBytes = 100;

// The first `limit` bytes of a text, not cutting a character in two.
std::string Prefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A text drawn in black from its top, wrapped at `wrap`, its block centred
// on the middle of the area that starts at x.
void CentredText(const std::string& text, int x, int y, int wrap, int separation)
{
    std::string buffer = text;
    int width = GR_Text_Width(buffer.data(), separation, wrap);
    buffer = text;
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
    GR_Text_Draw(float(x + wrap / 2 - width / 2), float(y), buffer.data(), separation, wrap);
}

// A filled rectangle of exactly w x h pixels in a script colour.
void Fill(int x, int y, int w, int h, uint32_t colour, bool outline = false)
{
    GR_Draw_SetColour(colour);
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_Rectangle(float(x), float(y), float(x + w - 1), float(y + h - 1), outline);
}

}  // namespace

// --- Panels ---------------------------------------------------------------------------------------------

TextPanel* Mac_RunnerAppDelegate::visiblePanel() const
{
    if (!m_glView) return nullptr;
    if (m_loginPanel->isVisible()) return m_loginPanel.get();
    if (m_messagePanel->isVisible()) return m_messagePanel.get();
    return nullptr;
}

bool Mac_RunnerAppDelegate::routePanelEvent(const SDL_Event& event)
{
    TextPanel* panel = visiblePanel();
    int dw = g_DrawableWidth, dh = g_DrawableHeight;
    float sx = 1.0f, sy = 1.0f;
    if (m_glView) {
        if (dw <= 0 || dh <= 0) m_glView->backingSize(&dw, &dh);
        float w = 0.0f, h = 0.0f;
        m_glView->frameSize(&w, &h);
        if (w > 0.0f && h > 0.0f) {
            sx = float(dw) / w;
            sy = float(dh) / h;
        }
    }
    auto give = [&]() {
        if (panel) panel->handleEvent(event, dw, dh, sx, sy);
        return true;
    };
    switch (event.type) {
    case SDL_KEYUP: {
        // A key that went down on a panel goes up there too.
        auto held = std::find(m_panelKeys.begin(), m_panelKeys.end(), int(event.key.keysym.scancode));
        if (held == m_panelKeys.end()) return false;
        m_panelKeys.erase(held);
        return give();
    }
    case SDL_MOUSEBUTTONUP: {
        uint32_t bit = 1u << (event.button.button & 31);
        if (!(m_panelButtons & bit)) return false;
        m_panelButtons &= ~bit;
        return give();
    }
    case SDL_KEYDOWN:
        if (!panel) return false;
        if (std::find(m_panelKeys.begin(), m_panelKeys.end(), int(event.key.keysym.scancode)) == m_panelKeys.end())
            m_panelKeys.push_back(int(event.key.keysym.scancode));
        return give();
    case SDL_MOUSEBUTTONDOWN:
        if (!panel) return false;
        m_panelButtons |= 1u << (event.button.button & 31);
        return give();
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        if (!panel) return false;
        return give();
    default:
        return false;
    }
}

void Mac_RunnerAppDelegate::drawPanels()
{
    TextPanel* panel = visiblePanel();
    if (!panel) return;
    panel->draw(g_DrawableWidth, g_DrawableHeight);
}

void Mac_RunnerAppDelegate::pumpModalEvents()
{
    SDL_Event event;
    // A quit signal is held back as the window system's quit request is.
    if (Mac_QuitSignals_Take()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        quit.quit.timestamp = SDL_GetTicks();
        m_heldQuitEvents.push_back(quit);
    }
    while (SDL_PollEvent(&event)) {
        bool quit = event.type == SDL_QUIT ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE && m_window &&
                     event.window.windowID == SDL_GetWindowID(m_window));
        if (quit) {
            m_heldQuitEvents.push_back(event);
            continue;
        }
        handleEvent(event);
    }
}

void Mac_RunnerAppDelegate::resumeQuitEvents()
{
    for (SDL_Event& event : m_heldQuitEvents) SDL_PushEvent(&event);
    m_heldQuitEvents.clear();
}

void Mac_RunnerAppDelegate::dialogStep()
{
    pumpModalEvents();
    if (modalQuitRequested()) {
        // The application is to end: the panels close unanswered and the
        // event loop gets the request once the wait is over.
        m_messagePanel->hide();
        m_loginPanel->hide();
        m_questionPanel->hide();
        resumeQuitEvents();
        Mac_RunModalStepHook();
        return;
    }
    if (!m_glView || !m_glView->contextCreated()) {
        Mac_RunModalStepHook();
        return;
    }
    m_glView->beginRender(false);
    bool own = !g_Device.inFrame;
    if (own) Start_Frame();
    drawPanels();
    Mac_RunModalStepHook();
    if (own)
        End_Frame(true);
    else
        GR_Batch_Flush();
    m_glView->endRender(0.0f, 0.0f, true);
}

// --- The message window ---------------------------------------------------------------------------------------

int Mac_RunnerAppDelegate::Message_ShowMessage(const char* message, const char* button1, const char* button2,
                                               const char* button3)
{
    releaseOldMessageData();
    windowMessage.message = message ? message : "";
    const char* texts[3] = {button1, button2, button3};
    for (int i = 0; i < 3; ++i) {
        windowMessage.button[i].text = texts[i] ? texts[i] : "";
        // A press left over from an earlier window clicks nothing here.
        windowMessage.button[i].bMouseWasDownOver = false;
    }
    windowMessage.nButtonHit = 0;
    showMessageWindow();
    return windowMessage.nButtonHit;
}

void Mac_RunnerAppDelegate::showMessageWindow()
{
    enterMessageWindowMode(0);
    while (windowMessage.bIsInMessageMode) {
        Clock_Sleep(kMessageStepSleep);
        performMessageStep();
    }
}

void Mac_RunnerAppDelegate::enterMessageWindowMode(int mode)
{
    windowMessage.messageMode = mode;
    windowMessage.bIsInMessageMode = true;
    g_Paused = true;
}

void Mac_RunnerAppDelegate::exitMessageWindowMode()
{
    windowMessage.bIsInMessageMode = false;
    g_Paused = false;
}

void Mac_RunnerAppDelegate::releaseOldMessageData()
{
    windowMessage.message.clear();
    windowMessage.getStringText.clear();
    for (WindowMessageButton& button : windowMessage.button) button.text.clear();
}

void Mac_RunnerAppDelegate::performMessageStep()
{
    pumpModalEvents();
    if (modalQuitRequested() || !g_Running || m_terminated) {
        // Quitting while the window is up: it closes without a button, and
        // the event loop handles the request afterwards.
        windowMessage.nButtonHit = 0;
        exitMessageWindowMode();
        resumeQuitEvents();
        return;
    }
    beginFrame();
    updateRenderMessageWindow();
    Mac_RunModalStepHook();
    endFrame();
}

void Mac_RunnerAppDelegate::beginFrame()
{
    if (!m_glView) return;
    m_glView->beginRender(false);
    m_glView->updateEvents();
    // Called from inside a step the renderer's frame is already open.
    m_messageFrameOwned = !g_Device.inFrame;
    if (m_messageFrameOwned) Start_Frame();
}

void Mac_RunnerAppDelegate::endFrame()
{
    if (!m_glView) return;
    if (m_messageFrameOwned)
        End_Frame(true);
    else
        GR_Batch_Flush();
    m_messageFrameOwned = false;
    m_glView->endRender(float(GetScreenWidth()), float(GetScreenHeight()), true);
}

void Mac_RunnerAppDelegate::updateRenderMessageWindow()
{
    if (!windowMessage.bIsInMessageMode) return;
    MessageRect rect = getMesageWindowRect();

    uint32_t colour = GR_Draw_GetColour();
    float alpha = GR_Draw_GetAlpha();
    int32_t halign = GR_Text_GetHAlign(), valign = GR_Text_GetVAlign();
    int viewport[4];
    memcpy(viewport, g_Device.viewport, sizeof viewport);
    GR_Text_SetHAlign(0);
    GR_Text_SetVAlign(0);
    if (g_DrawableWidth > 0 && g_DrawableHeight > 0) GR_D3D_SetViewport(0, 0, g_DrawableWidth, g_DrawableHeight);
    GR_BeginWindowSpace();

    messageRenderBackground(rect);
    messageRenderMessage(MessageRect{rect.x + 30, rect.y + 50, rect.w - 60, rect.h - 100});
    bool clicked = messageRenderButtons(rect);

    GR_EndWindowSpace();
    GR_Batch_Flush();
    if (viewport[2] > 0 && viewport[3] > 0) GR_D3D_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GR_Text_SetHAlign(halign);
    GR_Text_SetVAlign(valign);
    GR_Draw_SetColour(colour & 0xFFFFFF);
    GR_Draw_SetAlpha(alpha);

    if (clicked) {
        exitMessageWindowMode();
        if (m_glView) m_glView->clearKeys();
    }
}

MessageRect Mac_RunnerAppDelegate::messageWindowRect(int viewWidth, int viewHeight, const WindowMessage& record)
{
    MessageRect r{viewWidth / 4, viewHeight / 4, viewWidth / 2, viewHeight / 2};
    if (record.positionX != 0) r.x = record.positionX;
    if (record.positionY != 0) r.y = record.positionY;
    if (record.width != 0) r.w = record.width;
    if (record.height != 0) r.h = record.height;
    return r;
}

MessageRect Mac_RunnerAppDelegate::getMesageWindowRect() const
{
    int w = g_DrawableWidth, h = g_DrawableHeight;
    if ((w <= 0 || h <= 0) && m_glView) {
        float rw = 0.0f, rh = 0.0f;
        m_glView->renderSize(&rw, &rh);
        w = int(rw);
        h = int(rh);
    }
    return messageWindowRect(w, h, windowMessage);
}

void Mac_RunnerAppDelegate::messageRenderBackground(const MessageRect& rect)
{
    CBackground* background =
        windowMessage.backgroundTexture >= 0 ? Background_Get(windowMessage.backgroundTexture) : nullptr;
    if (background && background->GetWidth() > 0 && background->GetHeight() > 0) {
        float bw = float(background->GetWidth()), bh = float(background->GetHeight());
        background->DrawPart(0.0f, 0.0f, bw, bh, float(rect.x), float(rect.y), float(rect.w) / bw, float(rect.h) / bh,
                             0xFFFFFF, 1.0f);
        return;
    }
    Fill(rect.x, rect.y, rect.w, rect.h, GR_MakeColourRGB(128, 128, 128));
}

void Mac_RunnerAppDelegate::messageRenderMessage(const MessageRect& rect)
{
    CentredText(Prefix(windowMessage.message, kMessageBytes), rect.x, rect.y, rect.w, 20);
}

std::vector<int> Mac_RunnerAppDelegate::messageShownButtons() const
{
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i)
        if (!windowMessage.button[i].text.empty()) shown.push_back(i);
    if (shown.empty()) shown.push_back(0);
    return shown;
}

int Mac_RunnerAppDelegate::messageGetInterButtonDist(int nButtons, int width)
{
    return nButtons <= 1 ? width / 4 : width / (nButtons + 1);
}

int Mac_RunnerAppDelegate::messageGetButtonWidth(int nButtons, int width, int spacing, const CSprite* sprite)
{
    if (sprite) return sprite->m_width;
    if (nButtons <= 1) return width - 2 * spacing;
    // Two or three buttons: three quarters of the distance between their
    // centres, so that each can be clicked and a gap stays between them.
    return spacing * 3 / 4;
}

int Mac_RunnerAppDelegate::messageGetButtonCentreX(int index, int nButtons, int width)
{
    if (nButtons <= 1) return width / 2;
    if (nButtons == 2) return width / 3 * (index + 1);
    return width / 4 * (index + 1);
}

int Mac_RunnerAppDelegate::messageGetButtonHeight(const CSprite* sprite) { return sprite ? sprite->m_height : 20; }

bool Mac_RunnerAppDelegate::messageRenderButtons(const MessageRect& rect)
{
    std::vector<int> shown = messageShownButtons();
    int n = int(shown.size());
    const CSprite* sprite = windowMessage.buttonSprite >= 0 ? Sprite_Get(windowMessage.buttonSprite) : nullptr;
    int spacing = messageGetInterButtonDist(n, rect.w);
    int height = messageGetButtonHeight(sprite);
    int width = messageGetButtonWidth(n, rect.w, spacing, sprite);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        int centre = messageGetButtonCentreX(i, n, rect.w);
        MessageRect button{centre - width / 2 + rect.x, rect.y + rect.h - 20 - height, width, height};
        if (messageRenderButton(shown[size_t(i)], button)) {
            if (!any) windowMessage.nButtonHit = shown[size_t(i)] + 1;
            any = true;
        }
    }
    return any;
}

bool Mac_RunnerAppDelegate::messageRenderButton(int index, const MessageRect& rect)
{
    WindowMessageButton& button = windowMessage.button[index];
    int mx = PendingInput.mouseX, my = PendingInput.mouseY;
    bool over = mx >= rect.x && mx < rect.x + rect.w && my >= rect.y && my < rect.y + rect.h;
    bool down = (PendingInput.buttons & 7) != 0;
    bool clicked = !down && over && button.bMouseWasDownOver;

    CSprite* sprite = windowMessage.buttonSprite >= 0 ? Sprite_Get(windowMessage.buttonSprite) : nullptr;
    if (sprite) {
        int frame = over ? (down ? 2 : 1) : 0;
        if (frame >= sprite->m_numFrames) frame = 0;
        float xscale = sprite->m_width > 0 ? float(rect.w) / float(sprite->m_width) : 1.0f;
        float yscale = sprite->m_height > 0 ? float(rect.h) / float(sprite->m_height) : 1.0f;
        SpriteDraw(sprite, frame, float(rect.x) + float(sprite->m_xorigin) * xscale,
                   float(rect.y) + float(sprite->m_yorigin) * yscale, xscale, yscale, 0.0f, 0xFFFFFF, 1.0f);
    } else {
        uint32_t fill = !over ? GR_MakeColourRGB(64, 64, 64)
                              : !down ? GR_MakeColourRGB(255, 192, 192) : GR_MakeColourRGB(192, 192, 192);
        Fill(rect.x, rect.y, rect.w, rect.h, fill);
        Fill(rect.x, rect.y, rect.w, rect.h, 0, true);
    }
    CentredText(Prefix(button.text, kLabelBytes), rect.x, rect.y, rect.w, 10);

    button.bMouseWasDownOver = down;
    return clicked;
}
