// The login dialog's construction: server, user and password fields, the
// refresh period, the two buttons, and their wiring. The handlers are in
// Password.cpp.

#include "shell/Password.h"

#include "platform/core/Guarded.h"
#include "platform/widgets/Place.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

using velmora::widgets::place;
using velmora::widgets::placeCaptioned;
using velmora::widgets::placeLabel;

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
    buildLayout();
    bindHandlers();
    velmora::runGuarded([this] { FormCreate(); });
}

void TFPassword::buildLayout()
{
    Label2 = placeLabel(this, "Label2", 100, 15, QStringLiteral("IP : xxx.xxx.xxx.xxx"));
    Label4 = placeLabel(this, "Label4", 45, 35, QStringLiteral("Server : "));
    Server1 = place<QLineEdit>(this, "Server1", 96, 33, 123, 21);
    Server1->setPlaceholderText(QString::fromUtf8("서버 주소 또는 IP"));
    italicWhileEmpty(Server1);
    Label5 = placeLabel(this, "Label5", 40, 77, QStringLiteral("User ID : "));
    ElEdit1 = place<QLineEdit>(this, "ElEdit1", 96, 73, 123, 21);
    Label1 = placeLabel(this, "Label1", 33, 103, QStringLiteral("Password :"));
    ElEdit2 = place<QLineEdit>(this, "ElEdit2", 96, 101, 123, 21);
    ElEdit2->setEchoMode(QLineEdit::Normal);  // the password is shown as typed

    Label6 = placeLabel(this, "Label6", 41, 136, 84, 26, QString::fromUtf8("데이터 새로\n 고침 주기"));
    Label6->setAlignment(Qt::AlignCenter);
    ElSpinEdit1 = place<QSpinBox>(this, "ElSpinEdit1", 136, 137, 65, 21);
    ElSpinEdit1->setRange(0, 1440);
    ElSpinEdit1->setSingleStep(1);
    ElSpinEdit1->setValue(0);
    ElSpinEdit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = placeLabel(this, "Label3", 205, 140, QString::fromUtf8("분"));

    Label7 = placeLabel(this, "Label7", 17, 171, 236, 22,
                        QString::fromUtf8("※ 새로 고침 주기가 0일 경우는 새로 고침을\n    하지 않습니다."));
    Label7->setFont(QFont(QString::fromUtf8("굴림"), 8));
    Label7->setStyleSheet(QStringLiteral("color: red;"));
    // Both lines stay whole where the stand-in face is taller than the layout's.
    Label7->resize(236, std::max(22, Label7->sizeHint().height()));

    keepLeftOf(Label4, Server1);
    keepLeftOf(Label5, ElEdit1);
    keepLeftOf(Label1, ElEdit2);

    Button1 = placeCaptioned<QPushButton>(this, "Button1", 46, 203, 62, 25, QString::fromUtf8("로그인"));
    Button1->setDefault(true);
    Button3 = placeCaptioned<QPushButton>(this, "Button3", 154, 203, 62, 25, QString::fromUtf8("취소"));

    // Tab order: the two buttons, user, password, period, server.
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, ElEdit1);
    setTabOrder(ElEdit1, ElEdit2);
    setTabOrder(ElEdit2, ElSpinEdit1);
    setTabOrder(ElSpinEdit1, Server1);
    Button1->setFocus();
}

void TFPassword::bindHandlers()
{
    connect(Button1, &QPushButton::clicked, this, velmora::guarded([this](auto&&...) { Button1Click(); }));
    connect(Button3, &QPushButton::clicked, this, velmora::guarded([this](auto&&...) { Button3Click(); }));
}

