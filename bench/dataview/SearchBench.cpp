// The data search window against a running sample server: the time from
// pressing "조회" until the grid has painted the result, for a period of
// days ending today, and the time to save that result as .xlsx and .xls.
//
//   bench_datasearch --address 127.0.0.1 --days 365 [--area 1단면A] [--out DIR]
//
// Prints one line per measurement, the data statement and its period (start
// day, day after the end day), so that another client can fetch the same rows.

#include "dataview/DataView.h"
#include "dataview/DataViewLogic.h"
#include "platform/core/Prompts.h"
#include "platform/data/Query.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"
#include "support/PrintingPrompts.h"
#include "support/SiteConnect.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    QCommandLineParser p;
    p.addOption({"address", "the server as typed at log-in (host or host,port)", "address", "127.0.0.1"});
    p.addOption({"days", "days of the period, ending today", "days", "365"});
    p.addOption({"area", "area name", "area", QStringLiteral("1단면A")});
    p.addOption({"out", "folder for the workbooks", "dir", QDir::tempPath()});
    p.process(app);

    auto* prompts = new velmora::test::PrintingPrompts;
    velmora::installPrompts(std::unique_ptr<velmora::Prompts>(prompts));

    velmora::Site site;
    velmora::test::connectSite(site, p.value("address"));

    auto* w = new TFDataView(site, nullptr);
    w->create();
    w->RzComboBox1->setCurrentIndex(w->RzComboBox1->findText(p.value("area")));
    w->RzComboBox2->setCurrentIndex(0);
    w->RzDateTimePicker1->setDate(QDate::currentDate().addDays(-p.value("days").toInt()));
    w->RzDateTimePicker2->setDate(QDate::currentDate());
    app.processEvents();

    QElapsedTimer clock;
    clock.start();
    w->Button1->click();
    w->DBAdvGrid1->viewport()->repaint();
    const qint64 search = clock.elapsed();
    const int rows = w->DBAdvGrid1->resultModel()->rowCount();
    std::printf("search: %lld ms, %d rows x %d columns\n", search, rows, w->DBAdvGrid1->colCount() - 1);
    std::printf("sql: %s\n", qPrintable(w->Data_Qry->sql()));
    std::printf("period: %s %s\n", qPrintable(w->RzDateTimePicker1->date().toString(Qt::ISODate)),
                qPrintable(w->RzDateTimePicker2->date().addDays(1).toString(Qt::ISODate)));

    for (const char* suffix : {"xlsx", "xls"}) {
        const QString file = QDir(p.value("out")).filePath(QStringLiteral("bench_datasearch.%1").arg(QString::fromLatin1(suffix)));
        prompts->saveAnswers.push_back(file);
        clock.restart();
        w->RzButton1->click();
        std::printf("export %s: %lld ms, %lld bytes\n", suffix, clock.elapsed(), QFileInfo(file).size());
        QFile::remove(file);
    }
    w->close();
    delete w;
    return 0;
}
