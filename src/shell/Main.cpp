#include "shell/Main.h"

#include "chartview/ChartView.h"
#include "dataview/DataView.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Password.h"
#include "shell/Pictures.h"
#include "shell/Status.h"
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
TFPassword* FPassword = nullptr;
TFChartView* FChartView = nullptr;
TFDataView* FDataView = nullptr;
TFStatus* FStatus = nullptr;
TFSumChartView* FSumChartView = nullptr;

namespace {

const QString kEthernetKey = QStringLiteral("\\VelmoraQRTClient\\EThernet");
const QString kClientKey = QStringLiteral("\\VelmoraQRTClient");

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The Korean faces the layouts name are Windows fonts; elsewhere the nearest
// installed Korean face stands in for them.
void substituteWindowsFaces()
{
    const QStringList korean = {QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
                                QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum")};
    QFont::insertSubstitutions(u8("굴림"), korean);
    const QStringList latin = {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                               QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), latin + korean);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               QStringList{QStringLiteral("DejaVu Sans")} + korean);
}

// Sets a window that is minimized or maximized back to normal.
void restoreNormal(QMdiSubWindow* window)
{
    if (window && (window->isMinimized() || window->isMaximized()))
        window->showNormal();
}

} // namespace

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner)
{
    // The global names the main window before its creation handler runs, as
    // the child windows and the login dialog reach it through the global.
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
    if (MainForm != this)
        return;
    // Every window the globals name dies with the main window.
    MainForm = nullptr;
    if (FPassword && FPassword->parent() == this)
        FPassword = nullptr;
    FChartView = nullptr;
    FDataView = nullptr;
    FStatus = nullptr;
    FSumChartView = nullptr;
}

void TMainForm::buildLayout()
{
    substituteWindowsFaces();
    setWindowTitle(u8("Velmora For RML4020C(Client)"));
    // The program's icon, which the child windows show too.
    QApplication::setWindowIcon(velmora::shell::picture(16, 32));
    setFont(QFont(u8("굴림"), 9));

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
    SensorIDConnection = new velmora::data::Connection(this);
    SensorIDConnection->setObjectName(QStringLiteral("SensorIDConnection"));
    DBConnection = new velmora::data::Connection(this);
    DBConnection->setObjectName(QStringLiteral("DBConnection"));
    RawDBConnection = new velmora::data::Connection(this);
    RawDBConnection->setObjectName(QStringLiteral("RawDBConnection"));

    Interval_Timer = new QTimer(this);
    Interval_Timer->setObjectName(QStringLiteral("Interval_Timer"));
    connect(Interval_Timer, &QTimer::timeout, this, velmora::guarded([this](auto&&...) { Interval_TimerTimer(); }));

    ChartPreviewer1 = new ChartPreviewer(this);
    ChartPreviewer1->setObjectName(QStringLiteral("ChartPreviewer1"));
    ChartPreviewer1->title = u8("챠트 프린트 미리보기");

    using Kind = StatusBar::PanelKind;
    AdvOfficeStatusBar1 =
        new StatusBar({{230, Kind::Text}, {100, Kind::Text}, {130, Kind::Progress}, {1490, Kind::Text}}, this);
    AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    setStatusBar(AdvOfficeStatusBar1);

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
    QAction* chartView = makeAction("Chart_View", u8("챠트보기"), u8("챠트보기"), &TMainForm::Chart_ViewExecute);
    QAction* dataView = makeAction("Data_View", u8("데이터 보기"), u8("데이터 보기"), &TMainForm::Data_ViewExecute);
    QAction* sumChartView =
        makeAction("SumChart_View", u8("누적챠트보기"), QString(), &TMainForm::SumChart_ViewExecute);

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

    QMenu* file = menuBar->addMenu(u8("파일"));
    file->setObjectName(QStringLiteral("SpTBX_File"));
    file->addAction(runs(item("SpTBXItem14", u8("서버 연결"), {}, 18, 16), &TMainForm::Server_ConnectClick));
    file->addAction(runs(item("SpTBXItem13", u8("서버 연결끊기"), {}, 19, 16), &TMainForm::Server_DisConnectClick));
    file->addSeparator();
    file->addAction(runs(item("SpTBX_Close", u8("종료"), {}, 5, 16), &TMainForm::SpTBX_CloseClick));

    QMenu* view = menuBar->addMenu(u8("보기"));
    view->setObjectName(QStringLiteral("SpTBX_View"));
    view->addAction(runsAction(item("SpTBXItem3", u8("챠트 보기"), {}, 16, 16), chartView));
    view->addAction(
        runsAction(item("SpTBXItem11", u8("변위 챠트(지중경사) "), u8("변위 챠트 (지중경사) 보기"), 12, 16),
                   sumChartView));
    view->addAction(runs(item("Status_View", u8("데이터 보기"), {}, -1, 16), &TMainForm::Status_ViewClick));

    QMenu* database = menuBar->addMenu(u8("데이터베이스"));
    database->setObjectName(QStringLiteral("SpTBX_Database"));
    database->addAction(runsAction(item("SpTBXItem4", u8("데이터 검색"), {}, 15, 16), dataView));

    // One entry per open child window, made each time the menu opens.
    QMenu* windows = menuBar->addMenu(u8("윈도우"));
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

    QMenu* help = menuBar->addMenu(u8("도움말"));
    help->setObjectName(QStringLiteral("SpTBX_Help"));
    help->addAction(runs(item("SpTBX_SHelp", u8("도움말"), {}, 6, 16), &TMainForm::SpTBX_SHelpClick));
    help->addSeparator();
    help->addAction(item("SpTBX_About", u8("..대하여"), {}, -1, 16));

    auto* buttons = new QToolBar(this);
    buttons->setObjectName(QStringLiteral("SpTBXToolbar2"));
    buttons->setMovable(false);
    buttons->setFloatable(false);
    buttons->setIconSize(QSize(32, 32));
    buttons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    buttons->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, buttons);
    buttons->addAction(runs(item("Server_Connect", u8("연결 하기"), u8("데이터 서버 연결 하기"), 18, 32),
                            &TMainForm::Server_ConnectClick));
    buttons->addAction(runs(item("Server_DisConnect", u8("연결 끊기"), u8("데이터 서버 연결 끊기"), 19, 32),
                            &TMainForm::Server_DisConnectClick));
    buttons->addSeparator();
    buttons->addAction(runsAction(item("SpTBXItem10", u8("챠트 보기"), u8("각 센서 챠트 보기"), 16, 32), chartView));
    buttons->addAction(runsAction(
        item("SpTBXItem12", u8("변위 챠트\n(지중경사)"), u8("변위 챠트 (지중경사) 보기"), 12, 32), sumChartView));
    buttons->addAction(runsAction(item("SpTBXItem9", dataView->text(), u8("Static 데이터 보기"), 14, 32), dataView));
    buttons->addSeparator();
    buttons->addAction(runs(item("SpTBXItem23", u8("도움말"), u8("도움말"), 6, 32), &TMainForm::SpTBX_SHelpClick));
    buttons->addAction(runs(item("SpTBXItem22", u8("종료"), u8("종료"), 5, 32), &TMainForm::SpTBX_CloseClick));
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
        velmora::prompts().message(u8("레지스트리 등록 에러!"));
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

    bool limitRead = true;
    try {
        Limit = reg.readFloat(QStringLiteral("Limit"));
    } catch (const RegistryError&) {
        limitRead = false;
    }
    if (!limitRead) {
        reg.writeFloat(QStringLiteral("Limit"), 2.0);
        Limit = 2.0;
    }

    bool vlimitsRead = true;
    try {
        VLimitX = reg.readFloat(QStringLiteral("VLimitX"));
        VLimitY = reg.readFloat(QStringLiteral("VLimitY"));
        VLimitZ = reg.readFloat(QStringLiteral("VLimitZ"));
    } catch (const RegistryError&) {
        vlimitsRead = false;
    }
    if (!vlimitsRead) {
        reg.writeFloat(QStringLiteral("VLimitX"), 5.0);
        reg.writeFloat(QStringLiteral("VLimitY"), 5.0);
        reg.writeFloat(QStringLiteral("VLimitZ"), 5.0);
        VLimitX = VLimitY = VLimitZ = 5.0;
    }

    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    ServerConnected = false;
    AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
    DBReady = false;
}

void TMainForm::SaveLimitSettings()
{
    Registry reg;
    reg.openKey(kClientKey, true);
    reg.writeFloat(QStringLiteral("Limit"), Limit);
    reg.writeFloat(QStringLiteral("VLimitX"), VLimitX);
    reg.writeFloat(QStringLiteral("VLimitY"), VLimitY);
    reg.writeFloat(QStringLiteral("VLimitZ"), VLimitZ);
}

// ---- child windows -------------------------------------------------------

QList<QMdiSubWindow*> TMainForm::openChildren() const
{
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : mdi->subWindowList()) {
        auto* child = qobject_cast<ChildForm*>(w);
        if (!child || !child->isClosed())
            open << w;
    }
    return open;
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
    auto* window = new TFChartView(qApp);
    window->create();
    FChartView = window;
    restoreNormal(FChartView);
}

void TMainForm::Data_ViewExecute()
{
    auto* window = new TFDataView(qApp);
    window->create();
    FDataView = window;
    restoreNormal(FDataView);
}

void TMainForm::Status_ViewClick()
{
    auto* window = new TFStatus(qApp);
    window->create();
    FStatus = window;
    lastStatus = window;
    restoreNormal(window);
}

void TMainForm::SumChart_ViewExecute()
{
    QMdiSubWindow* found = openChildNamed(QStringLiteral("FSumChartView"));
    if (!found) {
        auto* window = new TFSumChartView(qApp);
        window->create();
        FSumChartView = window;
        found = window;
    }
    restoreNormal(found);
}

TFStatus* TMainForm::statusBoardForTick() const
{
    if (!openChildNamed(QStringLiteral("FStatus")) || !lastStatus)
        return nullptr;
    return openChildren().contains(lastStatus.data()) ? lastStatus.data() : nullptr;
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
    SensorIDConnection->close();
    DBConnection->close();
    RawDBConnection->close();
}
