// The login dialog's handlers: the stored settings shown, "로그인" confirming
// the entry with its refresh period, "취소". Its construction is in
// PasswordLayout.cpp.

#include "shell/Password.h"

#include <QLineEdit>
#include <QSpinBox>

void TFPassword::showSettings(const QString& server, const QString& user, const QString& password)
{
    Server1->setText(server);
    ElEdit1->setText(user);
    ElEdit2->setText(password);
}

void TFPassword::FormCreate() {}

void TFPassword::Button1Click()
{
    // Whole minutes; at most 1440 x 60000 ms, well inside an int.
    emit loginConfirmed({Server1->text(), ElEdit1->text(), ElEdit2->text(), ElSpinEdit1->value() * 60000});
    accept();
}

void TFPassword::Button3Click()
{
    reject();
}
