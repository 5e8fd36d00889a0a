/*
 * Asks a yes/no question in a modal message box and answers the dialog with the button chosen; the
 * visible flag is set only while the box is up.
 */
#include "Mac_Runner/QuestionView.h"

#include "Files/Debug/Debug_Dialog.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/State/Shell.h"

void QuestionView::show()
{
    m_visible = true;
    static const char* const kButtons[] = {"Yes", "No"};
    int pressed = Mac_MessageBox(GR_Window_GetCaption(), m_label.c_str(), kButtons, 2, 0, 1);
    if (pressed == -2) {
        // No box: the panel is missing.
        m_visible = false;
        return;
    }
    if (pressed == 0)
        pressOk();
    else
        pressNo();
}

void QuestionView::pressOk()
{
    Dialog_AnswerQuestion(true);
    hide();
}

void QuestionView::pressNo()
{
    Dialog_AnswerQuestion(false);
    hide();
}
