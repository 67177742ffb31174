// The login settings dialog, shown by the connect command.

#include "ShellFixture.h"

#include "support/RecordingPrompts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using velmora::test::recorder;

namespace {

// Builds the string from UTF-8 bytes, so the Korean literals below compare equal to the dialog's
// texts whatever narrow charset the compiler uses for plain literals.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Handlers queued on the recorder receive the dialog as a QDialog; this cast assumes the one being
// shown is the login dialog.
TFPassword& dialogOf(QDialog& d)
{
    return static_cast<TFPassword&>(d);
}

// Answers the next showing: sets the period (and the texts when given) and
// ends the dialog with the given action.
enum class End { Login, Cancel, Escape, CloseBox };

// Queues one handler on the recorder, and handlers answer showings in the order they were queued,
// so each answer call must come before the connect click it serves. A period of -1 leaves the spin
// edit at the value the dialog came up with.
void answer(End end, int period = -1, std::function<void(TFPassword&)> edit = {})
{
    recorder().dialogHandlers.push_back([=](QDialog& d) {
        TFPassword& p = dialogOf(d);
        // Clears any result left from an earlier showing, so the value returned below comes only
        // from this showing's action.
        p.setResult(-1);
        // Made visible first so that the check after the action shows that the action itself hid
        // the dialog.
        p.show();
        // The edit callback runs before the period is set, so a callback reading the spin edit
        // sees the value the dialog was shown with (the last test relies on this).
        if (edit)
            edit(p);
        if (period >= 0)
            p.ElSpinEdit1->setValue(period);
        switch (end) {
        case End::Login: p.Button1->click(); break;
        case End::Cancel: p.Button3->click(); break;
        // QDialog rejects when Escape reaches it as a key press, so this goes through the same
        // path as a user pressing the key.
        case End::Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&p, &esc);
            break;
        }
        // Closing a visible QDialog through its close event rejects it, as the close box would.
        case End::CloseBox: p.close(); break;
        }
        EXPECT_FALSE(p.isVisible());
        // Returned to the recorder as the outcome of this showing.
        return p.result();
    });
}

} // namespace

// Minutes become milliseconds: 5 gives 5 * 60000 = 300000, 1440 gives 86400000 (one day), and 0
// leaves the timer stopped.
TEST_F(ShellTest, LoginSetsTheRefreshPeriod)
{
    TMainForm& f = makeForm();
    connectsGiveUpQuickly();
    const struct {
        int minutes;
        int interval;
        bool running;
    } cases[] = {{5, 5 * 60000, true}, {0, 0, false}, {1440, 86400000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        answer(End::Login, c.minutes);
        // Each click shows the dialog once, and the handler queued just above answers it.
        f.Server_ConnectClick();
        EXPECT_EQ(f.Interval_Timer->interval(), c.interval);
        EXPECT_EQ(f.Interval_Timer->isActive(), c.running);
    }
    // The spin edit holds the range.
    FPassword->ElSpinEdit1->setValue(2000);
    // QSpinBox clamps out-of-range values, so 2000 falls to the maximum 1440 and -1 rises to the
    // minimum 0.
    EXPECT_EQ(FPassword->ElSpinEdit1->value(), 1440);
    FPassword->ElSpinEdit1->setValue(-1);
    EXPECT_EQ(FPassword->ElSpinEdit1->value(), 0);
}

// Leading and trailing spaces, non-ASCII letters and a semicolon must all reach the site
// unchanged.
TEST_F(ShellTest, LoginCopiesTheTextsExactlyAsTyped)
{
    TMainForm& f = makeForm();
    connectsGiveUpQuickly();
    std::vector<QString> shownTexts;
    answer(End::Login, -1, [&](TFPassword& p) {
        // The connect command filled the three edits from the settings.
        shownTexts = {p.Server1->text(), p.ElEdit1->text(), p.ElEdit2->text()};
        EXPECT_EQ(p.ElEdit2->echoMode(), QLineEdit::Normal) << "the password shows in clear text";
        p.Server1->setText(" 127.255.255.254 ");
        p.ElEdit1->setText(u8("관리자"));
        p.ElEdit2->setText("pa;ss ");
    });
    f.Server_ConnectClick();
    // These are the defaults that a first start writes, since no settings were stored before
    // makeForm.
    EXPECT_EQ(shownTexts, (std::vector<QString>{"0.0.0.0", "User", "7391"}));
    EXPECT_EQ(f.site->ServerAddress, " 127.255.255.254 ");
    EXPECT_EQ(f.site->UserID, u8("관리자"));
    EXPECT_EQ(f.site->LoginPassword, "pa;ss ");

    // An empty server field is still accepted and stored as an empty address.
    answer(End::Login, -1, [](TFPassword& p) { p.Server1->clear(); });
    f.Server_ConnectClick();
    EXPECT_EQ(f.site->ServerAddress, "") << "nothing typed is rejected";
}

// A first login with 3 minutes sets the baseline of 3 * 60000 = 180000 ms that the rejecting ends
// must leave alone.
TEST_F(ShellTest, CancelEscapeAndCloseBoxChangeNothing)
{
    TMainForm& f = makeForm();
    connectsGiveUpQuickly();
    answer(End::Login, 3);
    f.Server_ConnectClick();
    ASSERT_EQ(f.Interval_Timer->interval(), 180000);

    for (End end : {End::Cancel, End::Escape, End::CloseBox}) {
        SCOPED_TRACE(int(end));
        answer(end, 5, [](TFPassword& p) {
            p.Server1->setText("10.9.9.9");
            p.ElEdit1->setText("other");
        });
        f.Server_ConnectClick();
        // FPassword is the dialog that makeForm created beside the window.
        EXPECT_EQ(FPassword->result(), QDialog::Rejected);
        EXPECT_EQ(f.site->ServerAddress, "0.0.0.0");
        EXPECT_EQ(f.site->UserID, "User");
        EXPECT_EQ(f.Interval_Timer->interval(), 180000) << "the timer is not touched";
        EXPECT_TRUE(f.Interval_Timer->isActive());
    }
    // The period entered last is shown again; the edits are refilled.
    int shownPeriod = -1;
    QString shownServer;
    // Answered with Cancel too, so this last look at the dialog changes nothing.
    answer(End::Cancel, -1, [&](TFPassword& p) {
        shownPeriod = p.ElSpinEdit1->value();
        shownServer = p.Server1->text();
    });
    f.Server_ConnectClick();
    // The spin edit keeps 5 from the last rejected showing, while the server field is refilled
    // from the stored settings.
    EXPECT_EQ(shownPeriod, 5);
    EXPECT_EQ(shownServer, "0.0.0.0");
}

TEST_F(ShellTest, LoginDialogLayout)
{
    makeForm();
    TFPassword& p = *FPassword;
    EXPECT_EQ(p.windowTitle(), u8("로그인 정보 등록"));
    EXPECT_EQ(p.size(), QSize(269, 237));
    EXPECT_EQ(p.minimumSize(), p.maximumSize()) << "fixed size";
    EXPECT_FALSE(p.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(p.isVisible());

    const struct {
        QWidget* w;
        QRect place;
    } places[] = {
        {p.Server1, {96, 33, 123, 21}}, {p.ElEdit1, {96, 73, 123, 21}},   {p.ElEdit2, {96, 101, 123, 21}},
        {p.ElSpinEdit1, {136, 137, 65, 21}}, {p.Button1, {46, 203, 62, 25}}, {p.Button3, {154, 203, 62, 25}},
        {p.Label6, {41, 136, 84, 26}},
    };
    for (const auto& pl : places)
        EXPECT_EQ(pl.w->geometry(), pl.place) << pl.w->objectName().toStdString();
    EXPECT_EQ(p.Label7->pos(), QPoint(17, 171));
    EXPECT_EQ(p.Label7->width(), 236);
    EXPECT_GE(p.Label7->height(), 22);
    // QRect::bottom() is y + height - 1, so a bottom at or above the button's top means the two do
    // not overlap.
    EXPECT_LE(p.Label7->geometry().bottom(), p.Button1->y()) << "the note stays clear of the buttons";
    // Each label's right edge must end left of its control's x.
    for (auto [label, control] : {std::pair<QWidget*, QWidget*>{p.Label4, p.Server1}, {p.Label5, p.ElEdit1},
                                  {p.Label1, p.ElEdit2}})
        EXPECT_LT(label->geometry().right(), control->x()) << label->objectName().toStdString();
    EXPECT_EQ(p.Label2->pos(), QPoint(100, 15));
    EXPECT_EQ(p.Label2->text(), "IP : xxx.xxx.xxx.xxx");
    EXPECT_EQ(p.Label6->text(), u8("데이터 새로\n 고침 주기"));
    EXPECT_EQ(p.Button1->text(), u8("로그인"));
    EXPECT_EQ(p.Button3->text(), u8("취소"));
    EXPECT_EQ(p.ElSpinEdit1->alignment() & Qt::AlignRight, Qt::AlignRight);

    // Tab order: login, cancel, user, password, period, server.
    const QList<QWidget*> order = {p.Button1, p.Button3, p.ElEdit1, p.ElEdit2, p.ElSpinEdit1, p.Server1};
    QList<QWidget*> chain;
    // Walks the focus chain from the widget after the login button until it wraps back to it,
    // keeping only the listed widgets; comparing with order.mid(1) checks everything that follows
    // login.
    for (QWidget* w = p.Button1->nextInFocusChain(); w != p.Button1; w = w->nextInFocusChain())
        if (order.contains(w))
            chain << w;
    EXPECT_EQ(chain, order.mid(1));

    // The empty server field shows its prompt in italics; typed text is upright.
    p.Server1->clear();
    // The prompt is checked on the cleared field, where it is what the user sees.
    EXPECT_EQ(p.Server1->placeholderText(), u8("서버 주소 또는 IP"));
    EXPECT_TRUE(p.Server1->font().italic());
    p.Server1->setText("10.0.0.1");
    EXPECT_FALSE(p.Server1->font().italic());
}
