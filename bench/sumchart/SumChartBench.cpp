// The displacement window against a running sample server (run.sh starts one
// on the five-year installation):
//
// - opening the window (its two fills of the base-date list) and opening the
//   list's drop-down;
// - the load of one year, from "데이터 보기" until the profiles exist and the
//   grid has painted, beside the data layer's fetch of the same period
//   statement alone (runs interleaved, medians), and the peak growth of the
//   process's resident memory during the load;
// - ten loads in a row (resident memory after the first and the tenth), and
//   the load of all five years;
// - selecting every reading time of a week in mode X,Y, changing the axis
//   mode after the year's load, and saving the year's table as .xls and
//   .xlsx;
// - the grid's find over the year's table for texts that are not there, in
//   every column, forwards from the first cell and backwards from the last
//   (digits that make every number be written and searched, numbers, a
//   date and a word).
//
//   bench_sumchart --address 127.0.0.1 [--days 365] [--runs 3]
//
// Prints one line per figure, the statements and the period, so that another
// client can fetch the same rows ("sql:", "base:", "period:").

#include "platform/chart/Chart.h"
#include "platform/core/Prompts.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"
#include "sumchart/SumChart.h"
#include "support/BenchTiming.h"
#include "support/PrintingPrompts.h"
#include "support/PrivateSettings.h"
#include "support/ProcessMemory.h"
#include "support/SiteConnect.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using velmora::test::median;
using velmora::test::peakGrowthBytes;
using velmora::test::statusBytes;
using velmora::test::timeMs;

namespace {

double mb(long long bytes)
{
    return double(bytes) / 1e6;
}

// The processor time this thread has had, in ms: beside the time on the
// clock, it shows what other work on the machine took from a run.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Presses "데이터 보기" and waits until the grid and the chart have painted.
double loadMs(TFSumChartView* w)
{
    return timeMs([&] {
        w->Button6->click();
        w->DBGridEh2->viewport()->repaint();
        w->Chart1->refresh();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"days", "days of the period of the timed load, ending today", "days", "365"});
    p.addOption({"runs", "timed loads and fetches", "runs", "3"});
    p.process(app);
    const int runs = std::max(1, p.value("runs").toInt());

    auto* prompts = new velmora::test::PrintingPrompts;
    prompts->quiet << QStringLiteral("엑셀 파일로 저장했습니다.");
    velmora::installPrompts(std::unique_ptr<velmora::Prompts>(prompts));
    const velmora::test::PrivateSettings settings;

    velmora::Site site;
    velmora::test::connectSite(site, p.value("address"));

    // Opening: creation and showing, each filling the base-date list.
    TFSumChartView* w = nullptr;
    const double openMs = timeMs([&] {
        w = new TFSumChartView(site, nullptr);
        w->create();
    });
    w->resize(1000, 800);
    app.processEvents();
    std::printf("open: %.0f ms, base-date list %d entries\n", openMs, w->ComboBox1->count());
    // The list opens on the chosen entry; one in the middle of the five years.
    w->ComboBox1->setCurrentIndex(w->ComboBox1->count() / 2);
    std::vector<double> dropDown;
    bool shown = true;
    for (int r = 0; r < runs; ++r) {
        dropDown.push_back(timeMs([&] {
            w->ComboBox1->showPopup();
            w->ComboBox1->view()->viewport()->repaint();
            app.processEvents();
        }));
        shown = shown && w->ComboBox1->view()->isVisible()
            && w->ComboBox1->view()->indexAt(QPoint(4, 4)).isValid();
        w->ComboBox1->hidePopup();
        app.processEvents();
    }
    std::printf("drop-down: %.1f ms (median of %d)%s\n", median(dropDown), runs, shown ? "" : ", NOT SHOWN");

    // The period: `days` days ending today, pickers as the user sets them.
    w->DateTimePicker2->setDate(QDate::currentDate());
    w->DateTimePicker1->setDate(QDate::currentDate().addDays(1 - p.value("days").toInt()));

    std::vector<double> loads, fetches;
    std::vector<long long> growth;
    long long residentAfterFirst = 0;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        growth.push_back(peakGrowthBytes([&] { loads.push_back(loadMs(w)); }));
        if (r == 0) {
            residentAfterFirst = statusBytes("VmRSS");
            std::printf("sql: %s\n", qPrintable(w->Data_Qry->sql()));
            std::printf("basesql: %s\n", qPrintable(w->InitQry->sql()));
            std::printf("base: %s\n", qPrintable(w->BaseDate));
            std::printf("period: %s %s\n", qPrintable(w->DateTimePicker1->date().toString(Qt::ISODate)),
                        qPrintable(w->DateTimePicker2->date().addDays(1).toString(Qt::ISODate)));
        }
        rows = w->kbmMemTable1->rowCount();

        // The data layer alone: the same statement and period on a query of its own.
        velmora::data::Query q;
        q.setConnection(site.DBConnection);
        q.setSql(w->Data_Qry->sql());
        q.setParam(QStringLiteral("StDateA"), velmora::data::ParamType::DateTime,
                   QDateTime(w->DateTimePicker1->date(), QTime(0, 0)));
        q.setParam(QStringLiteral("EdDateA"), velmora::data::ParamType::DateTime,
                   QDateTime(w->DateTimePicker2->date().addDays(1), QTime(0, 0)));
        fetches.push_back(timeMs([&] { q.open(); }));
    }
    const int sensors = w->kbmMemTable1->columnCount() - 1;
    const double budget = 3.0 * rows * sensors * 8.0;
    std::printf("load: %.0f ms (median of %d), %d rows x %d sensors, %zu profiles\n", median(loads), runs, rows,
                sensors, w->XSeries.size() + w->YSeries.size());
    std::printf("fetch alone: %.0f ms (median of %d)\n", median(fetches), runs);
    std::printf("load / fetch: %.2f\n", median(loads) / median(fetches));
    std::printf("peak growth: first load %.1f MB, reloads up to %.1f MB (budget 3 x rows x sensors x 8 = %.1f MB)\n",
                mb(growth.front()), mb(growth.size() > 1 ? *std::max_element(growth.begin() + 1, growth.end()) : 0),
                budget / 1e6);

    // Ten loads in a row.
    for (int r = runs; r < 10; ++r)
        loadMs(w);
    const long long residentAfterTenth = statusBytes("VmRSS");
    std::printf("resident after load 1: %.1f MB, after load 10: %.1f MB (ratio %.3f)\n", mb(residentAfterFirst),
                mb(residentAfterTenth), double(residentAfterTenth) / double(residentAfterFirst));

    // The axis mode changed after the year's load: the walk over every row,
    // with none selected and with three, and the chart drawn.
    const auto modeChange = [&] {
        std::vector<double> times;
        QRadioButton* modes[] = {w->RzRadioButton9, w->RzRadioButton5, w->RzRadioButton4};
        for (int r = 0; r < runs; ++r)
            for (QRadioButton* mode : modes)
                times.push_back(timeMs([&] {
                    mode->click();
                    w->Chart1->refresh();
                    w->Chart1->repaint();
                }));
        return median(times);
    };
    const double noneSelected = modeChange();
    QItemSelectionModel* selection = w->DBGridEh2->selectionModel();
    for (int row : {rows / 4, rows / 2, rows - 1})
        selection->setCurrentIndex(w->DBGridEh2->resultModel()->index(row, 1),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const double threeSelected = modeChange();
    std::printf("axis mode change after the year's load: %.1f ms with no row selected, %.1f ms with three "
                "(median of %d)\n", noneSelected, threeSelected, 3 * runs);

    // The year's table to Excel.
    for (const char* suffix : {"xls", "xlsx"}) {
        std::vector<double> times;
        qint64 bytes = 0;
        for (int r = 0; r < runs; ++r) {
            // A fresh window workbook each time: the table's one sheet.
            w->Dataset2Excel1 = velmora::workbook::Workbook();
            const QString file = settings.filePath(QStringLiteral("year.%1").arg(QString::fromLatin1(suffix)));
            prompts->saveAnswers.push_back(file);
            times.push_back(timeMs([&] { w->RzButton2->click(); }));
            bytes = QFileInfo(file).size();
            QFile::remove(file);
        }
        std::printf("excel %s of the year: %.0f ms (median of %d), %.1f MB\n", suffix, median(times), runs,
                    double(bytes) / 1e6);
    }

    // The find dialog's search over the year's table, every column, for
    // texts that no cell holds: the whole table walked.
    {
        auto* grid = w->DBGridEh2;
        const int columns = grid->resultModel()->columnCount();
        const struct {
            const char* what;
            QString text;
            bool forward;
            int fromRow;
        } asks[] = {
            {"digits every number is written for", QStringLiteral("456789"), true, 0},
            {"a number", QStringLiteral("98765.4321"), true, 0},
            {"a number, backwards", QStringLiteral("-98765.4"), false, rows - 1},
            {"a date", QStringLiteral("1999-"), true, 0},
            {"a word, case ignored", QStringLiteral("없는값x"), true, 0},
        };
        for (const auto& a : asks) {
            velmora::widgets::FindRequest request;
            request.text = a.text;
            request.forward = a.forward;
            std::vector<double> times, cpu;
            bool found = false;
            for (int r = 0; r < runs; ++r) {
                grid->selectionModel()->setCurrentIndex(
                    grid->resultModel()->index(a.fromRow, a.forward ? 0 : columns - 1), QItemSelectionModel::NoUpdate);
                const double cpuBefore = threadCpuMs();
                times.push_back(timeMs([&] { found = found || grid->findNext(request).has_value(); }));
                cpu.push_back(threadCpuMs() - cpuBefore);
            }
            std::printf("find %s not there (\"%s\") in %d rows x %d columns: %.0f ms, %.0f ms of processor time "
                        "(medians of %d)%s\n",
                        a.what, qPrintable(a.text), rows, columns, median(times), median(cpu), runs,
                        found ? ", FOUND" : "");
        }
    }

    // The window's growing workbook: three exports of the year in a row, each
    // a new sheet of the same file; the later ones write only their new sheet.
    {
        std::vector<std::vector<double>> times(3);
        const QString file = settings.filePath(QStringLiteral("grow.xlsx"));
        for (int r = 0; r < runs; ++r) {
            w->Dataset2Excel1 = velmora::workbook::Workbook();
            for (int k = 0; k < 3; ++k) {
                prompts->saveAnswers.push_back(file);
                times[std::size_t(k)].push_back(timeMs([&] { w->RzButton2->click(); }));
            }
        }
        const qint64 bytes = QFileInfo(file).size();
        QFile::remove(file);
        const double first = median(times[0]);
        const double third = median(times[2]);
        std::printf("growing workbook .xlsx, exports 1, 2, 3: %.0f, %.0f, %.0f ms (medians of %d), third/first %.2f, "
                    "%.1f MB, workbook holds %.1f MB\n",
                    first, median(times[1]), third, runs, third / first, double(bytes) / 1e6,
                    double(w->Dataset2Excel1.heldBytes()) / 1e6);
        w->Dataset2Excel1 = velmora::workbook::Workbook();
    }

    // A week in mode X,Y: every reading time selected at once (Ctrl+A) and
    // drawn, 2 profiles each.
    {
        w->DateTimePicker2->setDate(QDate::currentDate());
        w->DateTimePicker1->setDate(QDate::currentDate().addDays(-7));
        loadMs(w);
        w->RzRadioButton9->click();
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            w->DBGridEh2->clearSelection();
            w->RzRadioButton4->click();
            w->RzRadioButton9->click();
            w->Chart1->refresh();
            times.push_back(timeMs([&] {
                w->DBGridEh2->selectAll();
                w->Chart1->refresh();
                w->Chart1->repaint();
            }));
        }
        int shown = 0;
        for (std::size_t r = 0; r < w->XSeries.size(); ++r)
            shown += int(w->XSeries[r]->active()) + int(w->YSeries[r]->active());
        std::printf("select all of a week in mode X,Y: %.0f ms (median of %d), %d rows, %d profiles drawn\n",
                    median(times), runs, w->kbmMemTable1->rowCount(), shown);
        w->DBGridEh2->clearSelection();
        w->RzRadioButton4->click();
    }

    // Everything the installation holds.
    w->DateTimePicker1->setDate(QDate::currentDate().addYears(-6));
    double all = 0;
    const long long allGrowth = peakGrowthBytes([&] { all = loadMs(w); });
    std::printf("all years: %.0f ms, %d rows, peak growth %.1f MB\n", all, w->kbmMemTable1->rowCount(),
                mb(allGrowth));

    w->close();
    delete w;
    return 0;
}
