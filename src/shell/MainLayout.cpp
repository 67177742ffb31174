// The main window's construction: its frame, the components, the actions,
// the menus and the button bar, each item wired to its handler. The handlers
// live in Main.cpp (commands and settings) and MainConnect.cpp (connect and
// disconnect).

#include "shell/Main.h"

#include "platform/core/Guarded.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Pictures.h"
#include "site/Site.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

namespace {

// A menu or button bar item: caption, hint and picture index (-1: none).
QAction* item(QObject* owner, const char* name, const QString& caption, const QString& hint, int picture, int size)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    // The index is stored even when it is -1, so every item carries its slot. Only a non-negative
    // index asks for a picture.
    a->setProperty("imageIndex", picture);
    // picture() returns an empty icon for an index it has no drawing for, so such an item just
    // shows no icon.
    if (picture >= 0)
        a->setIcon(velmora::shell::picture(picture, size));
    return a;
}

// An item that triggers one of the window's actions.
QAction* runsAction(QAction* a, QAction* action)
{
    // The item only forwards to the action. The action's own guarded connection runs the handler,
    // so a menu entry and a button that share an action run one handler per click.
    a->setProperty("action", action->objectName());
    QObject::connect(a, &QAction::triggered, action, &QAction::trigger);
    return a;
}

} // namespace

// site is built in the initializer list because buildFrame hands it the status bar and the chart
// previewer. MainForm is set before FormCreate runs, so code reached from FormCreate can find the
// window.
TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner), site(new velmora::Site(this))
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    buildLayout();
    // Maximized only after the restored geometry set in buildFrame, so leaving the maximized state
    // returns to that centred size.
    setWindowState(Qt::WindowMaximized);
    velmora::runGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    // The child windows go first, without their close steps, while the site
    // they use is still there.
    delete mdi;
    mdi = nullptr;
    // The global is cleared only while it still points to this window, so another window's
    // registration is not wiped.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildLayout()
{
    buildFrame();
    // Actions come before menus and buttons, because both pass Chart_View, Data_View and
    // SumChart_View to runsAction, which dereferences them.
    buildActions();
    buildMenus();
    buildButtonBar();
}

QAction* TMainForm::runs(QAction* a, void (TMainForm::*handler)())
{
    // The variadic lambda accepts triggered(bool) and drops the flag. The member pointer is called
    // on this through velmora::guarded, and the connection ends when the window is destroyed.
    connect(a, &QAction::triggered, this, velmora::guarded([this, handler](auto&&...) { (this->*handler)(); }));
    return a;
}

void TMainForm::buildFrame()
{
    setWindowTitle(QStringLiteral("Velmora For RML4020C(Client)"));
    // The program's icon, which the child windows show too.
    QApplication::setWindowIcon(velmora::shell::picture(16, 32));
    setFont(QFont(QStringLiteral("굴림"), 9));

    // Restored: 936 x 696, centred on the screen.
    resize(936, 696);
    // With no primary screen the window keeps Qt's default position. Example: an available area of
    // 1920 x 1040 is centred at (960, 520), so the window's top-left lands at (492, 172).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), QSize(936, 696));
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Child windows live in this area, and the window menu reads its list when it opens.
    mdi = new QMdiArea(this);
    mdi->setObjectName(QStringLiteral("MDIClient"));
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi);

    // Components.
    Interval_Timer = new QTimer(this);
    Interval_Timer->setObjectName(QStringLiteral("Interval_Timer"));
    connect(Interval_Timer, &QTimer::timeout, this, velmora::guarded([this](auto&&...) { Interval_TimerTimer(); }));

    ChartPreviewer1 = new ChartPreviewer(this);
    ChartPreviewer1->setObjectName(QStringLiteral("ChartPreviewer1"));
    ChartPreviewer1->title = QStringLiteral("챠트 프린트 미리보기");

    using Kind = StatusBar::PanelKind;
    // Four panels with widths 230, 100, 130 and 1490; only the third is a progress panel.
    AdvOfficeStatusBar1 =
        new StatusBar({{230, Kind::Text}, {100, Kind::Text}, {130, Kind::Progress}, {1490, Kind::Text}}, this);
    AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    setStatusBar(AdvOfficeStatusBar1);
    // The site is given the same status bar and previewer pointers that the window holds.
    site->AdvOfficeStatusBar1 = AdvOfficeStatusBar1;
    site->ChartPreviewer1 = ChartPreviewer1;
}

void TMainForm::buildActions()
{
    // A plain QObject owns the three actions, so they are freed with the window.
    auto* actions = new QObject(this);
    actions->setObjectName(QStringLiteral("ActionList1"));
    auto makeAction = [&](const char* name, const QString& caption, const QString& hint, void (TMainForm::*run)()) {
        auto* a = new QAction(caption, actions);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setProperty("category", QStringLiteral("ETC"));
        return runs(a, run);
    };
    Chart_View = makeAction("Chart_View", QStringLiteral("챠트보기"), QStringLiteral("챠트보기"), &TMainForm::Chart_ViewExecute);
    Data_View = makeAction("Data_View", QStringLiteral("데이터 보기"), QStringLiteral("데이터 보기"), &TMainForm::Data_ViewExecute);
    // SumChart_View has no hint; its menu and button items set their own hints.
    SumChart_View = makeAction("SumChart_View", QStringLiteral("누적챠트보기"), QString(), &TMainForm::SumChart_ViewExecute);
}

void TMainForm::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("SpTBXToolbar1"));
    setMenuBar(menuBar);

    QMenu* file = menuBar->addMenu(QStringLiteral("파일"));
    file->setObjectName(QStringLiteral("SpTBX_File"));
    // The file menu calls the same connect, disconnect and close handlers as the button bar. Each
    // item gets its own connection, so each click runs its handler once.
    file->addAction(runs(item(this, "SpTBXItem14", QStringLiteral("서버 연결"), {}, 18, 16), &TMainForm::Server_ConnectClick));
    file->addAction(runs(item(this, "SpTBXItem13", QStringLiteral("서버 연결끊기"), {}, 19, 16), &TMainForm::Server_DisConnectClick));
    file->addSeparator();
    file->addAction(runs(item(this, "SpTBX_Close", QStringLiteral("종료"), {}, 5, 16), &TMainForm::SpTBX_CloseClick));

    QMenu* view = menuBar->addMenu(QStringLiteral("보기"));
    view->setObjectName(QStringLiteral("SpTBX_View"));
    view->addAction(runsAction(item(this, "SpTBXItem3", QStringLiteral("챠트 보기"), {}, 16, 16), Chart_View));
    view->addAction(runsAction(
        item(this, "SpTBXItem11", QStringLiteral("변위 챠트(지중경사) "), QStringLiteral("변위 챠트 (지중경사) 보기"), 12, 16),
        SumChart_View));
    // Status_View has no picture, because its index is -1.
    view->addAction(runs(item(this, "Status_View", QStringLiteral("데이터 보기"), {}, -1, 16), &TMainForm::Status_ViewClick));

    QMenu* database = menuBar->addMenu(QStringLiteral("데이터베이스"));
    database->setObjectName(QStringLiteral("SpTBX_Database"));
    database->addAction(runsAction(item(this, "SpTBXItem4", QStringLiteral("데이터 검색"), {}, 15, 16), Data_View));

    // One entry per open child window, made each time the menu opens.
    QMenu* windows = menuBar->addMenu(QStringLiteral("윈도우"));
    windows->setObjectName(QStringLiteral("SpTBX_Windows"));
    // The entries are rebuilt each time the menu opens. clear() deletes the actions the menu owns,
    // so old entries don't pile up.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        windows->clear();
        QMdiSubWindow* active = mdi->activeSubWindow();
        for (QMdiSubWindow* child : openChildren()) {
            QAction* entry = windows->addAction(child->windowTitle());
            entry->setObjectName(QStringLiteral("SpTBXMDIWindowItem1"));
            entry->setCheckable(true);
            entry->setChecked(child == active);
            // A window closed between opening the menu and choosing an entry leaves the pointer
            // null, and that entry then does nothing.
            QPointer<QMdiSubWindow> target = child;
            connect(entry, &QAction::triggered, this, [this, target] {
                if (target)
                    mdi->setActiveSubWindow(target);
            });
        }
    });

    QMenu* help = menuBar->addMenu(QStringLiteral("도움말"));
    help->setObjectName(QStringLiteral("SpTBX_Help"));
    help->addAction(runs(item(this, "SpTBX_SHelp", QStringLiteral("도움말"), {}, 6, 16), &TMainForm::SpTBX_SHelpClick));
    help->addSeparator();
    help->addAction(item(this, "SpTBX_About", QStringLiteral("..대하여"), {}, -1, 16));
}

void TMainForm::buildButtonBar()
{
    // The button bar is fixed: it can't be moved or floated, and its view toggle is disabled, so
    // it can't be hidden.
    auto* buttons = new QToolBar(this);
    buttons->setObjectName(QStringLiteral("SpTBXToolbar2"));
    buttons->setMovable(false);
    buttons->setFloatable(false);
    buttons->setIconSize(QSize(32, 32));
    buttons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    buttons->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, buttons);
    buttons->addAction(runs(item(this, "Server_Connect", QStringLiteral("연결 하기"), QStringLiteral("데이터 서버 연결 하기"), 18, 32),
                            &TMainForm::Server_ConnectClick));
    buttons->addAction(runs(item(this, "Server_DisConnect", QStringLiteral("연결 끊기"), QStringLiteral("데이터 서버 연결 끊기"), 19, 32),
                            &TMainForm::Server_DisConnectClick));
    buttons->addSeparator();
    buttons->addAction(runsAction(item(this, "SpTBXItem10", QStringLiteral("챠트 보기"), QStringLiteral("각 센서 챠트 보기"), 16, 32), Chart_View));
    // The line break gives a two-line caption under the icon.
    buttons->addAction(runsAction(
        item(this, "SpTBXItem12", QStringLiteral("변위 챠트\n(지중경사)"), QStringLiteral("변위 챠트 (지중경사) 보기"), 12, 32), SumChart_View));
    // The caption is taken from Data_View's text, so this button's label follows the action's.
    buttons->addAction(runsAction(item(this, "SpTBXItem9", Data_View->text(), QStringLiteral("Static 데이터 보기"), 14, 32), Data_View));
    buttons->addSeparator();
    buttons->addAction(runs(item(this, "SpTBXItem23", QStringLiteral("도움말"), QStringLiteral("도움말"), 6, 32), &TMainForm::SpTBX_SHelpClick));
    buttons->addAction(runs(item(this, "SpTBXItem22", QStringLiteral("종료"), QStringLiteral("종료"), 5, 32), &TMainForm::SpTBX_CloseClick));
}
