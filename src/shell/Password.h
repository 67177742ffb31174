#pragma once
// "로그인 정보 등록": edits the server address, the login name and password
// and the refresh period of the status board. "로그인" hands the three texts
// and the period to whoever shows the dialog (the main window's connect
// command, which takes them as its settings and sets its refresh timer);
// "취소", Esc and the close box close it without any change. Created once,
// hidden, and shown modally by the connect command; its controls keep their
// contents between showings.

#include <QDialog>
#include <QString>

// What "로그인" confirms: the three texts exactly as typed, and the refresh
// period in milliseconds (whole minutes, 0 to 1440 x 60000; 0: no refresh).
struct LoginEntry {
    QString server;
    QString user;
    QString password;
    int refreshMs = 0;
};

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

    // Fills the server, user and password edits before a showing; the
    // period keeps what was entered last.
    void showSettings(const QString& server, const QString& user, const QString& password);

    void FormCreate();
    void Button1Click();
    void Button3Click();

signals:
    // "로그인", before the dialog closes.
    void loginConfirmed(const LoginEntry& entry);

private:
    // Construction (PasswordLayout.cpp).
    void buildLayout();
    void bindHandlers();
};
