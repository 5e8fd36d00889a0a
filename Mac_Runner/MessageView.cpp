#include "Mac_Runner/MessageView.h"

#include <string>

#include "Files/Debug/Debug_Dialog.h"

MessageView::MessageView() : TextPanel(1, "OK", "Cancel") {}

void MessageView::pressOk()
{
    hide();
    // A copy: the answer may show the next dialog in this panel.
    std::string text = message();
    Dialog_AnswerText(text.c_str());
}

void MessageView::pressExit()
{
    hide();
    Dialog_AnswerText("");
}
