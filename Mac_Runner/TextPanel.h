#pragma once
// A panel drawn over the game view that asks for one or two lines of text:
// a label (line breaks allowed), the fields (each with an optional caption;
// a secret field shows stars), and two buttons, OK on the left and Cancel on
// the right.  The text-entry panel (MessageView) and the login panel
// (LoginView) are made of it.
//
// While it is visible the application hands it the window's keyboard and
// mouse-button events (handleEvent):
//   typed text       goes into the focused field; a field's first edit
//                    replaces the text it was shown with
//   Backspace        deletes the last character (all of a fresh text)
//   Tab              moves to the next field
//   Return, Enter    OK
//   Escape           Cancel
//   a click          on a field focuses it; released over a button that it
//                    was pressed on, presses the button
//
// It is drawn in window pixels with the overlay font (characters 32 to 136;
// others show as '?'), centred in the drawable area.  Fields hold at most
// 1024 bytes.

#include <SDL2/SDL_events.h>

#include <string>
#include <vector>

class TextPanel {
public:
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
        bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    struct Layout {
        Box panel;
        Box label;                // the first label line's top left, the label's size
        std::vector<Box> captions;
        std::vector<Box> fields;
        Box ok, cancel;
    };

    static constexpr int kMaxFieldBytes = 1024;

    TextPanel(int fieldCount, const char* okText, const char* cancelText);
    virtual ~TextPanel();
    TextPanel(const TextPanel&) = delete;
    TextPanel& operator=(const TextPanel&) = delete;

    void setLabel(const char* text);
    const std::string& label() const { return m_label; }
    void setCaption(int field, const char* text);
    void setSecret(int field, bool secret);
    // The field's text; setting it makes it fresh (the first edit replaces it).
    void setFieldText(int field, const char* text);
    const std::string& fieldText(int field) const;
    int fieldCount() const { return int(m_fields.size()); }
    int focus() const { return m_focus; }

    // Shown with the focus on the first field.
    void show();
    void hide() { m_visible = false; }
    bool isVisible() const { return m_visible; }

    // Where everything goes in a drawable area of w x h pixels.
    Layout layout(int w, int h) const;
    // A key, text or mouse-button event while visible; true when the panel
    // took it.  Mouse positions are window points, turned into pixels by the
    // given factors.
    bool handleEvent(const SDL_Event& event, int drawableWidth, int drawableHeight, float pixelsPerPointX,
                     float pixelsPerPointY);
    // Draws the panel in window space over whatever the frame holds, with the
    // viewport set to the whole area (put back afterwards).
    void draw(int drawableWidth, int drawableHeight);

    // The buttons (the subclasses answer the dialog; both hide the panel).
    virtual void pressOk() = 0;
    virtual void pressExit() = 0;

private:
    struct Field {
        std::string text;
        std::string caption;
        bool secret = false;
        bool fresh = false;
    };
    void type(const char* utf8);
    void backspace();
    std::vector<std::string> labelLines() const;

    std::vector<Field> m_fields;
    std::string m_label;
    std::string m_okText, m_cancelText;
    int m_focus = 0;
    int m_pressedButton = 0;  // 1 OK, 2 Cancel: the button a click went down on
    bool m_visible = false;
};
