// The main window: its layout, bars, status bar, child-window rules, refresh
// tick, help and exit.

#include "support/QtPrint.h"

#include "ShellFixture.h"

#include "UrlCatcher.h"
#include "chartview/ChartView.h"
#include "dataview/DataView.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Status.h"
#include "sumchart/SumChart.h"
#include "support/RecordingPrompts.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>

using velmora::test::recorder;

namespace {

// Turns the UTF-8 literals in these tests into QString, so the Korean captions compare equal to
// the widgets' text.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Lists the object names of the open children in openChildren order. Later instances of a window
// carry "_1", "_2" suffixes, so the counting below matches on a prefix.
QStringList childNames(const TMainForm& f)
{
    QStringList names;
    for (auto* w : f.openChildren())
        names << w->objectName();
    return names;
}

// Counts the open children whose name starts with prefix. For example, with "FChartView" and
// "FChartView_1" open, "FChartView" gives 2, while "FSumChartView" does not match that prefix.
int countOf(const TMainForm& f, const QString& prefix)
{
    int n = 0;
    for (const QString& name : childNames(f))
        n += name.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

// At start the frame has a fixed title, is maximized, uses a set font, has a fixed restored size,
// has no children and no connection, and its refresh timer is stopped.
TEST_F(ShellTest, FreshStartShowsTheMaximizedEmptyFrame)
{
    TMainForm& f = makeForm();
    EXPECT_EQ(f.windowTitle(), "Velmora For RML4020C(Client)");
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f.font().family(), u8("굴림"));
    EXPECT_EQ(f.font().pointSize(), 9);
    EXPECT_EQ(f.normalGeometry().size(), QSize(936, 696));
    EXPECT_TRUE(f.openChildren().isEmpty());
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.Interval_Timer->isActive());

    StatusBar* bar = f.AdvOfficeStatusBar1;
    ASSERT_EQ(bar->panelCount(), 4);
    // These are the panel widths in order. Index 2 holds the progress bar and index 3 is the wide
    // last panel.
    const int widths[] = {230, 100, 130, 1490};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->panelWidth(i), widths[i]);
    EXPECT_EQ(bar->panelText(0), "DisConnected.");
    EXPECT_EQ(bar->panelText(1), "");
    ASSERT_NE(bar->progress(2), nullptr);
    EXPECT_EQ(bar->progress(2)->text(), "0%");
    // A text written to the progress panel is kept but not shown.
    bar->setPanelText(2, "A0111011");
    EXPECT_EQ(bar->panelText(2), "A0111011");
    EXPECT_EQ(bar->progress(2)->text(), "0%");
    // The status bar has a fixed height of 19.
    EXPECT_EQ(bar->height(), 19);
    // The wide last panel never widens the window.
    EXPECT_LT(f.minimumSizeHint().width(), 936);

    // The previewer, the three connections and the timer are found by object name as children of
    // the frame.
    EXPECT_EQ(f.findChild<QObject*>("ChartPreviewer1") != nullptr, true);
    for (const char* name : {"SensorIDConnection", "DBConnection", "RawDBConnection", "Interval_Timer"})
        EXPECT_NE(f.findChild<QObject*>(name), nullptr) << name;
}

TEST_F(ShellTest, MenuAndButtonBarItems)
{
    TMainForm& f = makeForm();
    // Each row gives an action's object name, caption, tooltip, image index and the object that
    // must hold it.
    struct Item {
        const char* name;
        const char* caption;
        const char* hint;
        int picture;
        const char* container;  // menu or bar object name
    };
    const Item items[] = {
        {"SpTBXItem14", "서버 연결", "", 18, "SpTBX_File"},
        {"SpTBXItem13", "서버 연결끊기", "", 19, "SpTBX_File"},
        {"SpTBX_Close", "종료", "", 5, "SpTBX_File"},
        {"SpTBXItem3", "챠트 보기", "", 16, "SpTBX_View"},
        {"SpTBXItem11", "변위 챠트(지중경사) ", "변위 챠트 (지중경사) 보기", 12, "SpTBX_View"},
        {"Status_View", "데이터 보기", "", -1, "SpTBX_View"},
        {"SpTBXItem4", "데이터 검색", "", 15, "SpTBX_Database"},
        {"SpTBX_SHelp", "도움말", "", 6, "SpTBX_Help"},
        {"SpTBX_About", "..대하여", "", -1, "SpTBX_Help"},
        {"Server_Connect", "연결 하기", "데이터 서버 연결 하기", 18, "SpTBXToolbar2"},
        {"Server_DisConnect", "연결 끊기", "데이터 서버 연결 끊기", 19, "SpTBXToolbar2"},
        {"SpTBXItem10", "챠트 보기", "각 센서 챠트 보기", 16, "SpTBXToolbar2"},
        {"SpTBXItem12", "변위 챠트\n(지중경사)", "변위 챠트 (지중경사) 보기", 12, "SpTBXToolbar2"},
        {"SpTBXItem9", "데이터 보기", "Static 데이터 보기", 14, "SpTBXToolbar2"},
        {"SpTBXItem23", "도움말", "도움말", 6, "SpTBXToolbar2"},
        {"SpTBXItem22", "종료", "종료", 5, "SpTBXToolbar2"},
    };
    for (const Item& it : items) {
        SCOPED_TRACE(it.name);
        auto* a = f.findChild<QAction*>(it.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), u8(it.caption));
        // An empty hint means the row's tooltip is left unchecked.
        if (*it.hint) {
            EXPECT_EQ(a->toolTip(), u8(it.hint));
        }
        // An image index of -1 marks an item without a picture, so its icon must be null. Any
        // index of 0 or more must give a non-null icon.
        EXPECT_EQ(a->property("imageIndex").toInt(), it.picture);
        EXPECT_EQ(a->icon().isNull(), it.picture < 0);
        auto* container = f.findChild<QWidget*>(it.container);
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->actions().contains(a));
    }
    auto* menu = f.findChild<QMenu*>("SpTBX_File");
    EXPECT_EQ(menu->title(), u8("파일"));
    // Index 2 of the File menu must be a separator.
    EXPECT_TRUE(menu->actions().at(2)->isSeparator());
    EXPECT_EQ(f.findChild<QMenu*>("SpTBX_Windows")->title(), u8("윈도우"));
    EXPECT_EQ(f.findChild<QToolBar*>("SpTBXToolbar2")->iconSize(), QSize(32, 32));

    // These three actions are checked only for their captions, not for a container.
    const struct {
        const char* name;
        const char* caption;
    } actions[] = {{"Chart_View", "챠트보기"}, {"Data_View", "데이터 보기"}, {"SumChart_View", "누적챠트보기"}};
    for (const auto& a : actions)
        EXPECT_EQ(f.findChild<QAction*>(a.name)->text(), u8(a.caption)) << a.name;
}

TEST_F(ShellTest, ItemsRunTheirCommands)
{
    TMainForm& f = makeForm();
    const auto trigger = [&](const char* name) { f.findChild<QAction*>(name)->trigger(); };

    // Each chart item opens a new instance, so two triggers give two chart views. The two
    // displacement items give only one window, because that window is reused.
    trigger("SpTBXItem3");
    trigger("SpTBXItem10");
    EXPECT_EQ(countOf(f, "FChartView"), 2);
    trigger("SpTBXItem4");
    trigger("SpTBXItem9");
    EXPECT_EQ(countOf(f, "FDataView"), 2);
    trigger("SpTBXItem11");
    trigger("SpTBXItem12");
    EXPECT_EQ(countOf(f, "FSumChartView"), 1);
    trigger("Status_View");
    EXPECT_EQ(countOf(f, "FStatus"), 1);

    // Both connect items show exactly one prompt, the password form, which the recorder reports by
    // its text "FPassword".
    for (const char* connect : {"SpTBXItem14", "Server_Connect"}) {
        recorder().clear();
        trigger(connect);
        ASSERT_EQ(recorder().shown.size(), 1u) << connect;
        EXPECT_EQ(recorder().shown[0].text, "FPassword");
    }
    for (const char* disconnect : {"SpTBXItem13", "Server_DisConnect"}) {
        // The timer and panel 0 are set up before each disconnect item. This shows that each item
        // on its own stops the timer, sets its interval to 0 and writes "DisConnected.".
        f.Interval_Timer->start(60000);
        f.AdvOfficeStatusBar1->setPanelText(0, "Connected.");
        trigger(disconnect);
        EXPECT_FALSE(f.Interval_Timer->isActive()) << disconnect;
        EXPECT_EQ(f.Interval_Timer->interval(), 0);
        EXPECT_EQ(f.AdvOfficeStatusBar1->panelText(0), "DisConnected.");
    }

    // About must change neither the open children nor the recorded prompts.
    recorder().clear();
    const QStringList before = childNames(f);
    trigger("SpTBX_About");
    EXPECT_EQ(childNames(f), before);
    EXPECT_TRUE(recorder().shown.empty());

    for (const char* close : {"SpTBX_Close", "SpTBXItem22"}) {
        // The frame is shown before each close item, so that the hiding can be observed.
        f.show();
        trigger(close);
        EXPECT_FALSE(f.isVisible()) << close;
    }
}

TEST_F(ShellTest, ChartWindowsOpenAsNewInstancesWithTheNamingRule)
{
    TMainForm& f = makeForm();
    f.Chart_ViewExecute();
    // The first window is kept here because the FChartView global is moved to each window opened
    // after it.
    TFChartView* first = FChartView;
    f.Chart_ViewExecute();
    f.Chart_ViewExecute();
    EXPECT_EQ(childNames(f), (QStringList{"FChartView", "FChartView_1", "FChartView_2"}));
    EXPECT_EQ(FChartView->objectName(), "FChartView_2") << "the global holds the third";
    EXPECT_EQ(FChartView->windowTitle(), u8("챠트 보기"));
    EXPECT_TRUE(FChartView->testAttribute(Qt::WA_DeleteOnClose));

    // They open cascaded from the frame's top-left corner, each a step
    // further down and right, none beyond it.
    const auto cascade = f.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    EXPECT_EQ(cascade[0]->pos(), QPoint(0, 0));
    EXPECT_GT(cascade[1]->pos().x(), 0);
    // Equal x and y mean each step goes diagonally. The third window at twice the second's offset
    // means the step is constant.
    EXPECT_EQ(cascade[1]->pos().x(), cascade[1]->pos().y());
    EXPECT_EQ(cascade[2]->pos(), cascade[1]->pos() * 2);

    // A closed window's plain name is free again at once; gaps are filled
    // from 1 upward.
    first->close();
    // No processDeletes runs between the close and this open, yet the plain name is taken again.
    f.Chart_ViewExecute();
    EXPECT_EQ(FChartView->objectName(), "FChartView");
    // With FChartView and FChartView_2 open, closing _1 and processing deletes leaves the gap
    // "_1". The next window fills that gap, giving three chart views.
    f.findChild<QMdiSubWindow*>("FChartView_1")->close();
    processDeletes();
    f.Chart_ViewExecute();
    EXPECT_EQ(FChartView->objectName(), "FChartView_1");
    EXPECT_EQ(countOf(f, "FChartView"), 3);

    // A new window opening while the active child is maximized is set to normal.
    FChartView->showMaximized();
    f.mdiArea()->setActiveSubWindow(FChartView);
    // The data view is checked for its normal state and its caption while a maximized chart view
    // is the active child.
    f.Data_ViewExecute();
    EXPECT_FALSE(FDataView->isMaximized());
    EXPECT_FALSE(FDataView->isMinimized());
    EXPECT_EQ(FDataView->windowTitle(), u8("데이터 보기"));

    // The window menu lists every open child.
    auto* windows = f.findChild<QMenu*>("SpTBX_Windows");
    // Emitting aboutToShow makes the window menu rebuild, with one action per open child.
    emit windows->aboutToShow();
    EXPECT_EQ(windows->actions().size(), f.openChildren().size());

    // A global never names a freed window: it turns null.
    FChartView->close();
    FDataView->close();
    processDeletes();
    EXPECT_EQ(FChartView, nullptr);
    EXPECT_EQ(FDataView, nullptr);
}

// Opened while another child is maximized, a new window comes up restored at
// the size its set-up gives it, and keeps that size through a later maximize
// and restore.
TEST_F(ShellTest, NewWindowsBesideAMaximizedChildComeUpAtTheirOwnSize)
{
    // Each row pairs a command with the name prefix and the restored size its window must have.
    TMainForm& f = makeForm();
    f.show();
    const struct {
        const char* name;
        void (TMainForm::*command)();
        QSize size;
    } windows[] = {
        {"FDataView", &TMainForm::Data_ViewExecute, {980, 650}},
        {"FStatus", &TMainForm::Status_ViewClick, {825, 430}},
        {"FChartView", &TMainForm::Chart_ViewExecute, {960, 650}},
        {"FSumChartView", &TMainForm::SumChart_ViewExecute, {1000, 800}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        // When no child is active, a chart view is opened to serve as the maximized child.
        QMdiSubWindow* active = f.mdiArea()->activeSubWindow();
        if (!active) {
            f.Chart_ViewExecute();
            active = FChartView;
        }
        active->showMaximized();
        ASSERT_TRUE(active->isMaximized());

        (f.*w.command)();
        // The newest subwindow in creation order is the one just opened. Only its name prefix is
        // checked, because it may carry a suffix.
        QMdiSubWindow* opened = f.mdiArea()->subWindowList(QMdiArea::CreationOrder).last();
        ASSERT_TRUE(opened->objectName().startsWith(QString::fromLatin1(w.name)));
        EXPECT_FALSE(opened->isMaximized());
        EXPECT_EQ(opened->size(), w.size);
        // The size must survive a round trip through maximize and restore.
        opened->showMaximized();
        opened->showNormal();
        EXPECT_EQ(opened->size(), w.size);
    }
}

// Unlike the chart and data windows, the displacement window exists at most once, and the command
// brings back the existing one.
TEST_F(ShellTest, DisplacementWindowOpensOnceAndIsRestored)
{
    TMainForm& f = makeForm();
    f.SumChart_ViewExecute();
    TFSumChartView* window = FSumChartView;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "FSumChartView");
    EXPECT_EQ(window->windowTitle(), u8("지중경사계 변위 챠트"));

    // The window is minimized and another child is placed in front. The command then restores the
    // same window instead of opening a second one.
    window->showMinimized();
    f.Chart_ViewExecute();  // another child in front
    f.SumChart_ViewExecute();
    EXPECT_EQ(countOf(f, "FSumChartView"), 1);
    EXPECT_EQ(FSumChartView, window);
    EXPECT_FALSE(window->isMinimized());

    window->showMaximized();
    // A maximized displacement window is also set back by the command, and still only one exists.
    f.SumChart_ViewExecute();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(countOf(f, "FSumChartView"), 1);

    // Closed, the next command opens a new one under the plain name.
    window->close();
    processDeletes();
    f.SumChart_ViewExecute();
    EXPECT_EQ(countOf(f, "FSumChartView"), 1);
    EXPECT_NE(FSumChartView, nullptr);
    EXPECT_EQ(FSumChartView->objectName(), "FSumChartView");
}

TEST_F(ShellTest, RefreshTickPicksTheBoardOpenedLast)
{
    TMainForm& f = makeForm();
    // statusBoardForTick returns the board the refresh timer would update, or null when there is
    // none.
    EXPECT_EQ(f.statusBoardForTick(), nullptr) << "no board open";

    // Unconnected boards stay open (their caption query fails).
    f.Status_ViewClick();
    TFStatus* first = FStatus;
    EXPECT_EQ(first->objectName(), "FStatus");
    EXPECT_EQ(f.statusBoardForTick(), first);

    // The second board takes "FStatus_1" because the first still holds the plain name.
    f.Status_ViewClick();
    TFStatus* second = FStatus;
    EXPECT_EQ(second->objectName(), "FStatus_1");
    EXPECT_EQ(f.statusBoardForTick(), second) << "the board opened last";

    second->close();
    // The result is null as soon as the last-opened board is closed, before deletes are processed,
    // even though the first board is still open.
    EXPECT_EQ(f.statusBoardForTick(), nullptr) << "the last board is closed: the first is not refreshed";
    processDeletes();
    EXPECT_EQ(f.statusBoardForTick(), nullptr);

    f.Status_ViewClick();
    TFStatus* third = FStatus;
    // The third board again gets "FStatus_1" while the first holds "FStatus".
    EXPECT_EQ(third->objectName(), "FStatus_1");
    first->close();
    processDeletes();
    EXPECT_EQ(f.statusBoardForTick(), nullptr) << "no open board bears FStatus";

    // A tick with nothing to refresh, and one that refreshes an unconnected
    // board, show nothing.
    recorder().clear();
    // The tick with no board only has to run. The recorder is cleared after the next board opens,
    // so only the second tick's prompts are checked.
    f.Interval_TimerTimer();
    f.Status_ViewClick();
    ASSERT_EQ(FStatus->objectName(), "FStatus");
    ASSERT_EQ(f.statusBoardForTick(), FStatus);
    recorder().clear();
    f.Interval_TimerTimer();
    EXPECT_TRUE(recorder().shown.empty());
}


TEST_F(ShellTest, ExitDestroysChildrenWithoutTheirCloseSteps)
{
    TMainForm& f = makeForm();
    f.show();
    int closes = 0;
    (new CountingChild(closes, f.mdiArea()))->create();
    (new CountingChild(closes, f.mdiArea()))->create();
    f.Chart_ViewExecute();
    f.Data_ViewExecute();
    // close() returns true, and no child's close step runs either at exit or when the form is
    // reset and its deletes are processed. The MainForm global then turns null.
    EXPECT_TRUE(f.close());
    EXPECT_EQ(closes, 0);
    form.reset();
    processDeletes();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(MainForm, nullptr);

    // A child closed by itself runs its close step.
    TMainForm& g = makeForm();
    // A child closed directly, not through exit, runs its close step exactly once.
    auto* child = new CountingChild(closes, g.mdiArea());
    child->create();
    child->close();
    EXPECT_EQ(closes, 1);
    (void)g;
}

TEST_F(ShellTest, HelpOpensTheProgramsChmFromTheCurrentFolder)
{
    TMainForm& f = makeForm();
    // In this test binary the help file name is "test_shell.chm".
    const QString name = TMainForm::helpFileName();
    EXPECT_EQ(name, QStringLiteral("test_shell.chm"));

    // The catcher takes file URLs in place of the desktop, so the opened URL can be read. The
    // current folder and the handler are both restored before any assert runs.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    f.findChild<QAction*>("SpTBXItem23")->trigger();
    QDir::setCurrent(previous);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(catcher.opened.size(), 1);
    // The URL is built from the current folder at the moment of the trigger. The file does not
    // have to exist, and no message is shown either way.
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(QDir(dir.path()).absoluteFilePath(name)));
    EXPECT_TRUE(recorder().shown.empty()) << "no message, also without a help file";
}
