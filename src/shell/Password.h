#pragma once
// "로그인 정보 등록": edits the server address, the login name and password
// and the refresh period of the status board. "로그인" copies the three texts
// into the main window and sets its refresh timer; "취소", Esc and the close
// box close it without any change. Created once, hidden, and shown modally by
// the connect command; its controls keep their contents between showings.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFPassword(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Server1 = nullptr;
    QLineEdit* ElEdit1 = nullptr;
    QLineEdit* ElEdit2 = nullptr;
    QSpinBox* ElSpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;

    void FormCreate();
    void Button1Click();
    void Button3Click();
};
