/*
 * Lays out, draws and edits a centred text-entry panel of a label, one or more fields and OK and
 * Cancel buttons. layout computes every box from the drawable size and is recomputed by both
 * handleEvent and draw, so clicks are tested against the same boxes that are drawn. Field text is
 * kept as UTF-8 and edited whole characters at a time within kMaxFieldBytes; a fresh field's first
 * edit replaces its text. The buttons call pressOk and pressExit, which the subclasses supply.
 */
#include "Mac_Runner/TextPanel.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

namespace {

constexpr int kPad = 12;
constexpr int kLineHeight = 15;  // the overlay font's
constexpr int kFieldHeight = 22;
constexpr int kGap = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMaxLabelLines = 8;
constexpr int kMaxWidth = 420;

// Colours as 0xAABBGGRR words.
constexpr uint32_t kBody = 0xFFE4E4E4;
constexpr uint32_t kEdge = 0xFF404040;
constexpr uint32_t kFieldBody = 0xFFFFFFFF;
constexpr uint32_t kFocusEdge = 0xFFC08040;
constexpr uint32_t kFieldEdge = 0xFF909090;
constexpr uint32_t kSelection = 0xFFF0D0A8;
constexpr uint32_t kButtonBody = 0xFFC8C8C8;
constexpr uint32_t kText = 0xFF000000;

// The text as the overlay font can draw it: one byte per character, '?'
// for a character it has no glyph for.
std::string Displayable(const std::string& utf8)
{
    std::string out;
    const char* p = utf8.c_str();
    while (*p) {
        int c = utf8_next_char(&p);
        // Each character becomes one byte, so offsets in a displayed string are character offsets;
        // draw's scrolling relies on this.
        out += c >= 32 && c <= 136 ? char(c) : '?';
    }
    return out;
}

size_t CharacterCount(const std::string& utf8)
{
    size_t n = 0;
    for (const char* p = utf8.c_str(); *p; ++n) utf8_next_char(&p);
    return n;
}

int Width(const std::string& text) { return GR_Debug_TextWidth(text.c_str(), int(text.size())); }

void Frame(const TextPanel::Box& b, uint32_t body, uint32_t edge)
{
    GR_Debug_FillRect(float(b.x), float(b.y), float(b.w), float(b.h), edge);
    GR_Debug_FillRect(float(b.x + 1), float(b.y + 1), float(b.w - 2), float(b.h - 2), body);
}

// Removes the last UTF-8 character of the text.
void PopCharacter(std::string& text)
{
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.erase(end);
}

}  // namespace

// At least one field is always held, so m_focus 0 is a valid index and Tab's modulo never divides
// by zero.
TextPanel::TextPanel(int fieldCount, const char* okText, const char* cancelText)
    : m_fields(size_t(std::max(1, fieldCount))), m_okText(okText ? okText : ""), m_cancelText(cancelText ? cancelText : "")
{
}

TextPanel::~TextPanel() = default;

void TextPanel::setLabel(const char* text) { m_label = text ? text : ""; }

void TextPanel::setCaption(int field, const char* text)
{
    if (field >= 0 && field < fieldCount()) m_fields[size_t(field)].caption = text ? text : "";
}

void TextPanel::setSecret(int field, bool secret)
{
    if (field >= 0 && field < fieldCount()) m_fields[size_t(field)].secret = secret;
}

void TextPanel::setFieldText(int field, const char* text)
{
    if (field < 0 || field >= fieldCount()) return;
    Field& f = m_fields[size_t(field)];
    f.text = text ? text : "";
    // Cutting to one byte past the limit and popping the last character removes any split
    // character: if byte 1025 continues a character that began at byte 1023, the text ends up 1022
    // bytes long.
    if (f.text.size() > size_t(kMaxFieldBytes)) {
        f.text.resize(size_t(kMaxFieldBytes) + 1);
        PopCharacter(f.text);
    }
    f.fresh = true;
}

const std::string& TextPanel::fieldText(int field) const
{
    static const std::string none;
    return field >= 0 && field < fieldCount() ? m_fields[size_t(field)].text : none;
}

void TextPanel::show()
{
    m_visible = true;
    m_focus = 0;
    m_pressedButton = 0;
}

std::vector<std::string> TextPanel::labelLines() const
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < m_label.size(); ++i) {
        char c = m_label[i];
        if (c == '\r' || c == '\n') {
            // CR LF and LF CR are one break.
            if (i + 1 < m_label.size() && (m_label[i + 1] == '\r' || m_label[i + 1] == '\n') && m_label[i + 1] != c)
                ++i;
            // The break that would start a ninth line ends the scan, dropping the rest. Example:
            // "a\r\nb" is two lines, "a\n\nb" three with the middle one empty.
            if (int(lines.size()) == kMaxLabelLines) break;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

TextPanel::Layout TextPanel::layout(int w, int h) const
{
    Layout l;
    int lines = int(labelLines().size());
    // Example: one label line and one captioned field give 12 + 15 + 8, then 15 + 22 + 8, then 26
    // + 12: 118 pixels.
    int height = kPad + lines * kLineHeight + kGap;
    for (const Field& f : m_fields) height += (f.caption.empty() ? 0 : kLineHeight) + kFieldHeight + kGap;
    height += kButtonHeight + kPad;
    int width = std::min(kMaxWidth, w - 16);
    // The width never goes below both buttons, the gap between them and the padding (192), even
    // when the area is narrower; the centring below then pins the panel at 0.
    width = std::max(width, 2 * kButtonWidth + kGap + 2 * kPad);
    l.panel = Box{std::max(0, (w - width) / 2), std::max(0, (h - height) / 2), width, height};
    int x = l.panel.x + kPad, inner = width - 2 * kPad;
    int y = l.panel.y + kPad;
    l.label = Box{x, y, inner, lines * kLineHeight};
    y += lines * kLineHeight + kGap;
    for (const Field& f : m_fields) {
        // A field without a caption gets a caption box of height 0, so captions and fields keep
        // the same index.
        Box caption{x, y, inner, f.caption.empty() ? 0 : kLineHeight};
        l.captions.push_back(caption);
        y += caption.h;
        l.fields.push_back(Box{x, y, inner, kFieldHeight});
        y += kFieldHeight + kGap;
    }
    int right = l.panel.x + width - kPad;
    l.cancel = Box{right - kButtonWidth, y, kButtonWidth, kButtonHeight};
    l.ok = Box{l.cancel.x - kGap - kButtonWidth, y, kButtonWidth, kButtonHeight};
    return l;
}

void TextPanel::type(const char* utf8)
{
    Field& f = m_fields[size_t(m_focus)];
    if (f.fresh) f.text.clear();
    f.fresh = false;
    for (const char* p = utf8; *p;) {
        const char* start = p;
        int c = utf8_next_char(&p);
        if (c < 32 || c == 127) continue;  // control characters are not text
        // Characters are appended whole; the first one that would pass kMaxFieldBytes ends the
        // input, dropping it and everything after it.
        if (f.text.size() + size_t(p - start) > size_t(kMaxFieldBytes)) break;
        f.text.append(start, size_t(p - start));
    }
}

void TextPanel::backspace()
{
    Field& f = m_fields[size_t(m_focus)];
    if (f.fresh)
        f.text.clear();
    else
        PopCharacter(f.text);
    f.fresh = false;
}

bool TextPanel::handleEvent(const SDL_Event& event, int w, int h, float sx, float sy)
{
    if (!m_visible) return false;
    switch (event.type) {
    case SDL_TEXTINPUT:
        type(event.text.text);
        return true;
    case SDL_TEXTEDITING:
    case SDL_KEYUP:
        return true;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Key repeat is ignored for Return and Escape so a held key presses once, while
            // Backspace repeats.
            if (!event.key.repeat) pressOk();
            break;
        case SDLK_ESCAPE:
            if (!event.key.repeat) pressExit();
            break;
        case SDLK_BACKSPACE:
            backspace();
            break;
        case SDLK_TAB: {
            int n = fieldCount();
            // Adding n - 1 instead of subtracting 1 keeps the result non-negative; with one field
            // the focus stays at 0.
            m_focus = (event.key.keysym.mod & KMOD_SHIFT) ? (m_focus + n - 1) % n : (m_focus + 1) % n;
            break;
        }
        default:
            break;
        }
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Positions arrive in window points and are scaled to drawable pixels, the units layout
        // works in.
        int px = int(float(event.button.x) * sx), py = int(float(event.button.y) * sy);
        Layout l = layout(w, h);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            // A press on neither button clears the pressed button, so a release over a button
            // counts only when the press began on that same button.
            m_pressedButton = l.ok.contains(px, py) ? 1 : l.cancel.contains(px, py) ? 2 : 0;
            for (size_t i = 0; i < l.fields.size(); ++i)
                if (l.fields[i].contains(px, py)) m_focus = int(i);
            return true;
        }
        int pressed = m_pressedButton;
        m_pressedButton = 0;
        if (pressed == 1 && l.ok.contains(px, py))
            pressOk();
        else if (pressed == 2 && l.cancel.contains(px, py))
            pressExit();
        return true;
    }
    default:
        return false;
    }
}

void TextPanel::draw(int w, int h)
{
    if (!m_visible || !g_Device.ready || w <= 0 || h <= 0) return;
    int saved[4];
    // The viewport is saved here and put back after drawing only if it had a positive size.
    memcpy(saved, g_Device.viewport, sizeof saved);
    GR_D3D_SetViewport(0, 0, w, h);
    GR_BeginWindowSpace();

    Layout l = layout(w, h);
    Frame(l.panel, kBody, kEdge);
    std::vector<std::string> lines = labelLines();
    for (size_t i = 0; i < lines.size(); ++i)
        GR_Debug_PrintAt(float(l.label.x), float(l.label.y + int(i) * kLineHeight), kText, "%s",
                         Displayable(lines[i]).c_str());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (!f.caption.empty())
            GR_Debug_PrintAt(float(l.captions[i].x), float(l.captions[i].y), kText, "%s",
                             Displayable(f.caption).c_str());
        const Box& box = l.fields[i];
        bool focused = int(i) == m_focus;
        Frame(box, kFieldBody, focused ? kFocusEdge : kFieldEdge);
        std::string shown = f.secret ? std::string(CharacterCount(f.text), '*') : Displayable(f.text);
        // The end of a long text stays in view.
        size_t from = 0;
        while (from < shown.size() && Width(shown.substr(from)) > box.w - 10) ++from;
        shown = shown.substr(from);
        int textWidth = Width(shown);
        if (f.fresh && !shown.empty())
            GR_Debug_FillRect(float(box.x + 3), float(box.y + 3), float(textWidth + 2), float(box.h - 6), kSelection);
        GR_Debug_PrintAt(float(box.x + 4), float(box.y + 4), kText, "%s", shown.c_str());
        if (focused) GR_Debug_FillRect(float(box.x + 5 + textWidth), float(box.y + 4), 1.0f, float(box.h - 8), kText);
    }
    const Box* buttons[2] = {&l.ok, &l.cancel};
    const std::string* texts[2] = {&m_okText, &m_cancelText};
    for (int b = 0; b < 2; ++b) {
        const Box& box = *buttons[b];
        Frame(box, kButtonBody, kEdge);
        std::string text = Displayable(*texts[b]);
        GR_Debug_PrintAt(float(box.x + (box.w - Width(text)) / 2), float(box.y + (box.h - kLineHeight) / 2 + 1), kText,
                         "%s", text.c_str());
    }

    GR_EndWindowSpace();
    GR_Batch_Flush();
    if (saved[2] > 0 && saved[3] > 0) GR_D3D_SetViewport(saved[0], saved[1], saved[2], saved[3]);
}
