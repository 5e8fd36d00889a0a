/*
 * Turns the two-field TextPanel into a login prompt whose second field is secret. Both buttons
 * hide the panel before passing the outcome to Dialog_AnswerLogin.
 */
#include "Mac_Runner/LoginView.h"

#include <string>

#include "Files/Debug/Debug_Dialog.h"

LoginView::LoginView() : TextPanel(2, "Login", "Cancel")
{
    setLabel("Login");
    setCaption(0, "User name:");
    setCaption(1, "Password:");
    setSecret(1, true);
}

void LoginView::pressOk()
{
    hide();
    std::string user = username(), secret = password();
    Dialog_AnswerLogin(true, user.c_str(), secret.c_str());
}

void LoginView::pressExit()
{
    hide();
    Dialog_AnswerLogin(false, nullptr, nullptr);
}
