// The client as a user sees it with the displacement window, for pictures
// under Xvfb: the main window connects to a running sample server with the
// stored login, as a confirmed login dialog does, opens the displacement
// window and loads the last seven days (or `--days`); then, as asked, chooses
// a mode and an axis mode, narrows the grid's columns, selects rows of the
// grid, opens the print preview or the grid's find dialog (the text typed,
// "위로" chosen and "다음 찾기" pressed once). It stays for some seconds, so that
// `import -window root` can take the screen.
//
//   sumchart_shot --address 127.0.0.32 [--cumulative] [--axes 0|1|2]
//                 [--select N] [--preview] [--base | --base-first] [--range R]
//                 [--days 7] [--column-width W] [--find TEXT] [--seconds 8]
//
// Messages go to the log; the print preview is the real dialog.

#include "platform/core/Prompts.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "site/Site.h"
#include "sumchart/SumChart.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridFindDialog.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/core/Fonts.h"

#include <QHeaderView>

namespace {

// The real dialogs, but messages and errors go to the log.
class LoggingPrompts : public velmora::WidgetPrompts {
public:
    void message(const QString& text) override { qWarning("message: %s", qUtf8Printable(text)); }
    void error(const QString& text) override { qWarning("error: %s", qUtf8Printable(text)); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"cumulative", "cumulative displacement"});
    p.addOption({"axes", "axis mode: 0 X, 1 Y, 2 X,Y", "tag", "0"});
    p.addOption({"select", "rows of the grid to select, spread over the week", "count", "0"});
    p.addOption({"preview", "open the print preview"});
    p.addOption({"seconds", "how long to stay", "seconds", "8"});
    p.addOption({"base", "pick the first reading time of the period as the base date"});
    p.addOption({"base-first", "pick the first reading time of all as the base date"});
    p.addOption({"range", "displacement axes from -R to R, as typed into their spin edits", "R"});
    p.addOption({"days", "days of the period, ending today", "days", "7"});
    p.addOption({"column-width", "width of the grid's sensor columns, as dragged", "pixels"});
    p.addOption({"find", "open the grid's find dialog and search for this text", "text"});
    p.process(app);
    velmora::installPrompts(std::make_unique<LoggingPrompts>());

    TMainForm window;
    FPassword = new TFPassword(&window);
    window.show();
    window.site->ServerAddress = p.value("address");
    window.ConnectServer();
    window.SumChart_ViewExecute();
    TFSumChartView* w = FSumChartView;
    if (!w)
        return 1;

    if (p.isSet("base") || p.isSet("base-first")) {
        // As the user picks it in the list: the first entry of the start day,
        // or the first of all.
        const QString day = w->DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
        const int at = p.isSet("base-first") ? 0 : w->ComboBox1->findText(day, Qt::MatchStartsWith);
        w->ComboBox1->setCurrentIndex(at);
        emit w->ComboBox1->activated(at);
    }
    if (p.isSet("days"))
        w->DateTimePicker1->setDate(w->DateTimePicker2->date().addDays(1 - p.value("days").toInt()));
    if (p.isSet("cumulative"))
        w->RzRadioButton7->click();
    else
        w->Button6->click();
    QRadioButton* axes[] = {w->RzRadioButton4, w->RzRadioButton5, w->RzRadioButton9};
    axes[std::clamp(p.value("axes").toInt(), 0, 2)]->click();

    if (p.isSet("range")) {
        const double r = p.value("range").toDouble();
        for (QRadioButton* axis : {w->RzRadioButton1, w->RzRadioButton2}) {
            axis->click();
            w->AdvSpinEdit3->setValue(r);
            w->AdvSpinEdit4->setValue(-r);
            // Both edits hold the values already: write them once more.
            w->AdvSpinEdit3Change();
        }
        w->RzRadioButton1->click();
    }
    const int count = p.value("select").toInt();
    const int rows = w->DBGridEh2->resultModel()->rowCount();
    if (count > 0 && rows > 0) {
        // As Ctrl+clicks on rows spread over the week, the last one current.
        QItemSelectionModel* selection = w->DBGridEh2->selectionModel();
        for (int i = 0; i < count; ++i) {
            const int row = std::min(rows - 1, i * (rows - 1) / std::max(1, count - 1));
            const QModelIndex at = w->DBGridEh2->resultModel()->index(row, 0);
            selection->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    if (p.isSet("column-width")) {
        QHeaderView* header = w->DBGridEh2->horizontalHeader();
        for (int field = 1; field < w->DBGridEh2->resultModel()->columnCount(); ++field)
            header->resizeSection(field, p.value("column-width").toInt());
    }
    if (p.isSet("preview"))
        QTimer::singleShot(1000, w, [w] { w->Button5->click(); });
    if (p.isSet("find")) {
        const QString text = p.value("find");
        QTimer::singleShot(1000, w, [w, text] {
            QTimer::singleShot(500, w, [] {
                if (auto* d = qobject_cast<velmora::widgets::GridFindDialog*>(QApplication::activeModalWidget()))
                    d->FindButton->click();
            });
            // Upwards: the last row is the active one after the load.
            w->DBGridEh2->lastFind.text = text;
            w->DBGridEh2->lastFind.forward = false;
            w->DBGridEh2->setFocus();
            w->DBGridEh2->openFindDialog();
        });
    }
    QTimer::singleShot(p.value("seconds").toInt() * 1000, &app, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::quit();
    });
    const int code = QApplication::exec();
    velmora::installPrompts(nullptr);
    return code;
}
