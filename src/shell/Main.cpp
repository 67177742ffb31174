#include "shell/Main.h"

#include "chartview/ChartView.h"
#include "dataview/DataView.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/ChildForm.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Password.h"
#include "shell/Pictures.h"
#include "shell/Status.h"
#include "site/Site.h"
#include "sumchart/SumChart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using velmora::registry::Registry;
using velmora::registry::RegistryError;

TMainForm* MainForm = nullptr;
QPointer<TFPassword> FPassword;
QPointer<TFChartView> FChartView;
QPointer<TFDataView> FDataView;
QPointer<TFStatus> FStatus;
QPointer<TFSumChartView> FSumChartView;

namespace {

const QString kEthernetKey = QStringLiteral("\\VelmoraQRTClient\\EThernet");
const QString kClientKey = QStringLiteral("\\VelmoraQRTClient");


// Sets a window that is minimized or maximized back to normal.
void restoreNormal(QMdiSubWindow* window)
{
    if (window && (window->isMinimized() || window->isMaximized()))
        window->showNormal();
}

} // namespace

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner), site(new velmora::Site(this))
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    buildLayout();
    ServerAddress.clear();
    UserID.clear();
    LoginPassword.clear();
    setWindowState(Qt::WindowMaximized);
    velmora::runGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    // The child windows go first, without their close steps, while the site
    // they use is still there.
    delete mdi;
    mdi = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildLayout()
{
    setWindowTitle(QStringLiteral("Velmora For RML4020C(Client)"));
    // The program's icon, which the child windows show too.
    QApplication::setWindowIcon(velmora::shell::picture(16, 32));
    setFont(QFont(QStringLiteral("굴림"), 9));

    // Restored: 936 x 696, centred on the screen.
    resize(936, 696);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), QSize(936, 696));
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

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
    AdvOfficeStatusBar1 =
        new StatusBar({{230, Kind::Text}, {100, Kind::Text}, {130, Kind::Progress}, {1490, Kind::Text}}, this);
    AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    setStatusBar(AdvOfficeStatusBar1);
    site->AdvOfficeStatusBar1 = AdvOfficeStatusBar1;
    site->ChartPreviewer1 = ChartPreviewer1;

    // Actions.
    auto* actions = new QObject(this);
    actions->setObjectName(QStringLiteral("ActionList1"));
    auto makeAction = [&](const char* name, const QString& caption, const QString& hint, void (TMainForm::*run)()) {
        auto* a = new QAction(caption, actions);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setProperty("category", QStringLiteral("ETC"));
        connect(a, &QAction::triggered, this, velmora::guarded([this, run](auto&&...) { (this->*run)(); }));
        return a;
    };
    QAction* chartView = makeAction("Chart_View", QStringLiteral("챠트보기"), QStringLiteral("챠트보기"), &TMainForm::Chart_ViewExecute);
    QAction* dataView = makeAction("Data_View", QStringLiteral("데이터 보기"), QStringLiteral("데이터 보기"), &TMainForm::Data_ViewExecute);
    QAction* sumChartView =
        makeAction("SumChart_View", QStringLiteral("누적챠트보기"), QString(), &TMainForm::SumChart_ViewExecute);

    // Menu and button bar items: caption, hint, picture index and what they run.
    auto item = [&](const char* name, const QString& caption, const QString& hint, int picture, int size) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setProperty("imageIndex", picture);
        if (picture >= 0)
            a->setIcon(velmora::shell::picture(picture, size));
        return a;
    };
    auto runs = [&](QAction* a, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, velmora::guarded([this, handler](auto&&...) { (this->*handler)(); }));
        return a;
    };
    auto runsAction = [&](QAction* a, QAction* action) {
        a->setProperty("action", action->objectName());
        connect(a, &QAction::triggered, action, &QAction::trigger);
        return a;
    };

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("SpTBXToolbar1"));
    setMenuBar(menuBar);

    QMenu* file = menuBar->addMenu(QStringLiteral("파일"));
    file->setObjectName(QStringLiteral("SpTBX_File"));
    file->addAction(runs(item("SpTBXItem14", QStringLiteral("서버 연결"), {}, 18, 16), &TMainForm::Server_ConnectClick));
    file->addAction(runs(item("SpTBXItem13", QStringLiteral("서버 연결끊기"), {}, 19, 16), &TMainForm::Server_DisConnectClick));
    file->addSeparator();
    file->addAction(runs(item("SpTBX_Close", QStringLiteral("종료"), {}, 5, 16), &TMainForm::SpTBX_CloseClick));

    QMenu* view = menuBar->addMenu(QStringLiteral("보기"));
    view->setObjectName(QStringLiteral("SpTBX_View"));
    view->addAction(runsAction(item("SpTBXItem3", QStringLiteral("챠트 보기"), {}, 16, 16), chartView));
    view->addAction(
        runsAction(item("SpTBXItem11", QStringLiteral("변위 챠트(지중경사) "), QStringLiteral("변위 챠트 (지중경사) 보기"), 12, 16),
                   sumChartView));
    view->addAction(runs(item("Status_View", QStringLiteral("데이터 보기"), {}, -1, 16), &TMainForm::Status_ViewClick));

    QMenu* database = menuBar->addMenu(QStringLiteral("데이터베이스"));
    database->setObjectName(QStringLiteral("SpTBX_Database"));
    database->addAction(runsAction(item("SpTBXItem4", QStringLiteral("데이터 검색"), {}, 15, 16), dataView));

    // One entry per open child window, made each time the menu opens.
    QMenu* windows = menuBar->addMenu(QStringLiteral("윈도우"));
    windows->setObjectName(QStringLiteral("SpTBX_Windows"));
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        windows->clear();
        QMdiSubWindow* active = mdi->activeSubWindow();
        for (QMdiSubWindow* child : openChildren()) {
            QAction* entry = windows->addAction(child->windowTitle());
            entry->setObjectName(QStringLiteral("SpTBXMDIWindowItem1"));
            entry->setCheckable(true);
            entry->setChecked(child == active);
            QPointer<QMdiSubWindow> target = child;
            connect(entry, &QAction::triggered, this, [this, target] {
                if (target)
                    mdi->setActiveSubWindow(target);
            });
        }
    });

    QMenu* help = menuBar->addMenu(QStringLiteral("도움말"));
    help->setObjectName(QStringLiteral("SpTBX_Help"));
    help->addAction(runs(item("SpTBX_SHelp", QStringLiteral("도움말"), {}, 6, 16), &TMainForm::SpTBX_SHelpClick));
    help->addSeparator();
    help->addAction(item("SpTBX_About", QStringLiteral("..대하여"), {}, -1, 16));

    auto* buttons = new QToolBar(this);
    buttons->setObjectName(QStringLiteral("SpTBXToolbar2"));
    buttons->setMovable(false);
    buttons->setFloatable(false);
    buttons->setIconSize(QSize(32, 32));
    buttons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    buttons->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, buttons);
    buttons->addAction(runs(item("Server_Connect", QStringLiteral("연결 하기"), QStringLiteral("데이터 서버 연결 하기"), 18, 32),
                            &TMainForm::Server_ConnectClick));
    buttons->addAction(runs(item("Server_DisConnect", QStringLiteral("연결 끊기"), QStringLiteral("데이터 서버 연결 끊기"), 19, 32),
                            &TMainForm::Server_DisConnectClick));
    buttons->addSeparator();
    buttons->addAction(runsAction(item("SpTBXItem10", QStringLiteral("챠트 보기"), QStringLiteral("각 센서 챠트 보기"), 16, 32), chartView));
    buttons->addAction(runsAction(
        item("SpTBXItem12", QStringLiteral("변위 챠트\n(지중경사)"), QStringLiteral("변위 챠트 (지중경사) 보기"), 12, 32), sumChartView));
    buttons->addAction(runsAction(item("SpTBXItem9", dataView->text(), QStringLiteral("Static 데이터 보기"), 14, 32), dataView));
    buttons->addSeparator();
    buttons->addAction(runs(item("SpTBXItem23", QStringLiteral("도움말"), QStringLiteral("도움말"), 6, 32), &TMainForm::SpTBX_SHelpClick));
    buttons->addAction(runs(item("SpTBXItem22", QStringLiteral("종료"), QStringLiteral("종료"), 5, 32), &TMainForm::SpTBX_CloseClick));
}

// ---- settings ----------------------------------------------------------

void TMainForm::FormCreate()
{
    Registry reg;

    if (reg.openKey(kEthernetKey, false)) {
        QString address;
        bool readable = true;
        try {
            address = reg.readString(QStringLiteral("TCP_IP0"));
        } catch (const RegistryError&) {
            readable = false;
        }
        if (readable) {
            ServerAddress = address;
        } else {
            reg.writeString(QStringLiteral("TCP_IP0"), QStringLiteral("0.0.0.0"));
            ServerAddress = QStringLiteral("0.0.0.0");
        }
    } else if (reg.openKey(kEthernetKey, true)) {
        try {
            reg.writeString(QStringLiteral("TCP_IP0"), QStringLiteral("0.0.0.0"));
            ServerAddress = QStringLiteral("0.0.0.0");
        } catch (const std::exception& e) {
            velmora::prompts().message(QString::fromUtf8(e.what()));
        }
    } else {
        velmora::prompts().message(QStringLiteral("레지스트리 등록 에러!"));
    }

    reg.openKey(kClientKey, true);

    UserID = reg.readString(QStringLiteral("UserID0"));
    if (UserID.isEmpty()) {
        reg.writeString(QStringLiteral("UserID0"), QStringLiteral("User"));
        UserID = QStringLiteral("User");
    }

    LoginPassword = reg.readString(QStringLiteral("Password0"));
    if (LoginPassword.isEmpty()) {
        reg.writeString(QStringLiteral("Password0"), QStringLiteral("7391"));
        LoginPassword = QStringLiteral("7391");
    }

    site->LoadLimitSettings(reg);

    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    site->ServerConnected = false;
    AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
    site->DBReady = false;
}

// ---- child windows -------------------------------------------------------

QList<QMdiSubWindow*> TMainForm::openChildren() const
{
    return openChildWindows(*mdi);
}

QMdiSubWindow* TMainForm::openChildNamed(const QString& name) const
{
    const QList<QMdiSubWindow*> children = openChildren();
    for (auto i = children.size() - 1; i >= 0; --i)
        if (children[i]->objectName() == name)
            return children[i];
    return nullptr;
}

void TMainForm::Chart_ViewExecute()
{
    auto* window = new TFChartView(*site, mdi);
    window->create();
    FChartView = window;
    restoreNormal(window);
}

void TMainForm::Data_ViewExecute()
{
    auto* window = new TFDataView(*site, mdi);
    window->create();
    FDataView = window;
    restoreNormal(window);
}

void TMainForm::Status_ViewClick()
{
    auto* window = new TFStatus(*site, mdi);
    window->create();
    FStatus = window;
    restoreNormal(window);
}

void TMainForm::SumChart_ViewExecute()
{
    QMdiSubWindow* found = openChildNamed(QStringLiteral("FSumChartView"));
    if (!found) {
        auto* window = new TFSumChartView(*site, mdi);
        window->create();
        FSumChartView = window;
        found = window;
    }
    restoreNormal(found);
}

TFStatus* TMainForm::statusBoardForTick() const
{
    // The board opened last, while it is open, and only while some open
    // board bears the plain name.
    if (!openChildNamed(QStringLiteral("FStatus")) || !FStatus)
        return nullptr;
    return openChildren().contains(FStatus.data()) ? FStatus.data() : nullptr;
}

void TMainForm::Interval_TimerTimer()
{
    if (TFStatus* board = statusBoardForTick())
        board->RefreshStatus();
}

// ---- help and exit -------------------------------------------------------

QString TMainForm::helpFileName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString suffix = program.suffix();
    const QString name = program.fileName();
    return (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)) + QStringLiteral(".chm");
}

void TMainForm::SpTBX_SHelpClick()
{
    // By bare file name, that is from the current folder; the outcome is not
    // reported, also when there is no help file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(helpFileName())));
}

void TMainForm::SpTBX_CloseClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    velmora::runGuarded([this] { FormClose(); });
    event->accept();
}

void TMainForm::FormClose()
{
    site->SensorIDConnection->close();
    site->DBConnection->close();
    site->RawDBConnection->close();
}
