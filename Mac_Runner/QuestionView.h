#pragma once
// The yes/no panel of show_question and show_question_async: the window
// system's message box with the question, a Yes and a No button (Return
// answers yes, Escape no).  Showing it runs the box and presses the button
// chosen; closing the box counts as No.  When no box can be shown the panel
// stays hidden and nothing is answered.

#include <string>

class QuestionView {
public:
    void mySetLabel(const char* text) { m_label = text ? text : ""; }
    const std::string& label() const { return m_label; }

    // Visible while the box is up; answered and hidden when it returns.
    void show();
    void hide() { m_visible = false; }
    bool isVisible() const { return m_visible; }

    // Dialog_AnswerQuestion (yes or no), then the panel hides.
    void pressOk();
    void pressNo();

private:
    std::string m_label;
    bool m_visible = false;
};
