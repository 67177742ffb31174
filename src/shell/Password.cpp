#include "shell/Password.h"

#include "platform/core/Guarded.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// Puts a control at its place; without a size it takes the size of its content.
template <class W>
W* placed(W* widget, const char* name, int x, int y, int w = -1, int h = -1)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (w < 0) {
        widget->adjustSize();
        widget->move(x, y);
    } else {
        widget->setGeometry(x, y, w, h);
    }
    return widget;
}

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w = -1, int h = -1)
{
    return placed(new W(parent), name, x, y, w, h);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = -1, int h = -1)
{
    return placed(new QLabel(text, parent), name, x, y, w, h);
}

// A caption set in a wider face than the layout's must not run into the
// control to its right: it is moved left just enough.
void keepLeftOf(QLabel* label, const QWidget* control)
{
    const int overlap = label->geometry().right() + 3 - control->x();
    if (overlap > 0)
        label->move(std::max(0, label->x() - overlap), label->y());
}

// The server field shows its prompt in italics while it is empty; typed text
// is upright.
void italicWhileEmpty(QLineEdit* edit)
{
    auto apply = [edit](const QString& text) {
        QFont f = edit->font();
        f.setItalic(text.isEmpty());
        edit->setFont(f);
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, apply);
    apply(edit->text());
}

} // namespace

TFPassword::TFPassword(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FPassword"));
    setWindowTitle(QString::fromUtf8("로그인 정보 등록"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 9));
    setFixedSize(269, 237);

    Label2 = label(this, "Label2", QStringLiteral("IP : xxx.xxx.xxx.xxx"), 100, 15);
    Label4 = label(this, "Label4", QStringLiteral("Server : "), 45, 35);
    Server1 = place<QLineEdit>(this, "Server1", 96, 33, 123, 21);
    Server1->setPlaceholderText(QString::fromUtf8("서버 주소 또는 IP"));
    italicWhileEmpty(Server1);
    Label5 = label(this, "Label5", QStringLiteral("User ID : "), 40, 77);
    ElEdit1 = place<QLineEdit>(this, "ElEdit1", 96, 73, 123, 21);
    Label1 = label(this, "Label1", QStringLiteral("Password :"), 33, 103);
    ElEdit2 = place<QLineEdit>(this, "ElEdit2", 96, 101, 123, 21);
    ElEdit2->setEchoMode(QLineEdit::Normal);  // the password is shown as typed

    Label6 = label(this, "Label6", QString::fromUtf8("데이터 새로\n 고침 주기"), 41, 136, 84, 26);
    Label6->setAlignment(Qt::AlignCenter);
    ElSpinEdit1 = place<QSpinBox>(this, "ElSpinEdit1", 136, 137, 65, 21);
    ElSpinEdit1->setRange(0, 1440);
    ElSpinEdit1->setSingleStep(1);
    ElSpinEdit1->setValue(0);
    ElSpinEdit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = label(this, "Label3", QString::fromUtf8("분"), 205, 140);

    Label7 = label(this, "Label7",
                   QString::fromUtf8("※ 새로 고침 주기가 0일 경우는 새로 고침을\n    하지 않습니다."), 17, 171,
                   236, 22);
    Label7->setFont(QFont(QString::fromUtf8("굴림"), 8));
    Label7->setStyleSheet(QStringLiteral("color: red;"));
    // Both lines stay whole where the stand-in face is taller than the layout's.
    Label7->resize(236, std::max(22, Label7->sizeHint().height()));

    keepLeftOf(Label4, Server1);
    keepLeftOf(Label5, ElEdit1);
    keepLeftOf(Label1, ElEdit2);

    Button1 = place<QPushButton>(this, "Button1", 46, 203, 62, 25);
    Button1->setText(QString::fromUtf8("로그인"));
    Button1->setDefault(true);
    Button3 = place<QPushButton>(this, "Button3", 154, 203, 62, 25);
    Button3->setText(QString::fromUtf8("취소"));

    // Tab order: the two buttons, user, password, period, server.
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, ElEdit1);
    setTabOrder(ElEdit1, ElEdit2);
    setTabOrder(ElEdit2, ElSpinEdit1);
    setTabOrder(ElSpinEdit1, Server1);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, velmora::guarded([this](auto&&...) { Button1Click(); }));
    connect(Button3, &QPushButton::clicked, this, velmora::guarded([this](auto&&...) { Button3Click(); }));

    velmora::runGuarded([this] { FormCreate(); });
}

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
