#pragma once
// The login panel of get_login_async: a user-name field and a password field
// (shown as stars).  Login answers with both texts and status 1, Cancel
// with two empty texts and status 0 (Dialog_AnswerLogin); both hide the
// panel.

#include "Mac_Runner/TextPanel.h"

class LoginView : public TextPanel {
public:
    LoginView();

    void setUsername(const char* text) { setFieldText(0, text); }
    void setPassword(const char* text) { setFieldText(1, text); }
    const std::string& username() const { return fieldText(0); }
    const std::string& password() const { return fieldText(1); }

    void pressOk() override;
    void pressExit() override;
};
