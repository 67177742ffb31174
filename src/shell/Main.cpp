// The main window's handlers: the settings loaded at start, the commands that
// open the child windows, the refresh tick, help and exit. Its construction is
// in MainLayout.cpp, its connect and disconnect in MainConnect.cpp.

#include "shell/Main.h"

#include "chartview/ChartView.h"
#include "dataview/DataView.h"
#include "platform/core/Guarded.h"
#include "platform/core/Prompts.h"
#include "platform/data/Connection.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/ChildForm.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Password.h"
#include "shell/Status.h"
#include "site/Site.h"
#include "sumchart/SumChart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QUrl>

using velmora::registry::Registry;

TMainForm* MainForm = nullptr;
QPointer<TFPassword> FPassword;
QPointer<TFChartView> FChartView;
QPointer<TFDataView> FDataView;
QPointer<TFStatus> FStatus;
QPointer<TFSumChartView> FSumChartView;

namespace {


// Sets a window that is minimized or maximized back to normal.
void restoreNormal(QMdiSubWindow* window)
{
    if (window && (window->isMinimized() || window->isMaximized()))
        window->showNormal();
}

} // namespace

// ---- settings ----------------------------------------------------------

void TMainForm::FormCreate()
{
    Registry reg;
    if (const std::optional<QString> warning = site->LoadServerAddress(reg))
        velmora::prompts().message(*warning);
    site->LoadLogin(reg);
    site->LoadLimitSettings(reg);

    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    site->ResetConnectionState();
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
