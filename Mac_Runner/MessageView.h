#pragma once
// The text-entry panel of get_string and get_string_async: the prompt as
// its label and one editable field.  OK answers with the field's text,
// Cancel with the empty text (Dialog_AnswerText); both hide the panel.

#include "Mac_Runner/TextPanel.h"

class MessageView : public TextPanel {
public:
    MessageView();

    void mySetLabel(const char* text) { setLabel(text); }
    void mySetMessage(const char* text) { setFieldText(0, text); }
    const std::string& message() const { return fieldText(0); }

    // Hides the panel, then answers with the field's text.
    void pressOk() override;
    // Hides the panel, then answers with the empty text.
    void pressExit() override;
};
