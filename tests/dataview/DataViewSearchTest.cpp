// The data search window end to end: our own small installation served by
// the sample server, reached through the real ODBC driver.

#include "support/QtPrint.h"

#include "SearchInstallation.h"

#include "common/DateText.h"
#include "dataview/DataView.h"
#include "dataview/DataViewLogic.h"
#include "platform/data/Query.h"
#include "platform/data/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "site/Site.h"
#include "support/RecordingPrompts.h"
#include "support/SampleServer.h"
#include "support/SiteConnect.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using velmora::test::recorder;

namespace {

// A single installation and sample server are built per suite and shared by every test, while each
// test gets its own Site and MDI area.
class DataViewSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The server is handed the installation's folder, so the installation must be created
        // first and outlive the server.
        installation = new velmora::test::SearchInstallation;
        server = new velmora::test::SampleServer(installation->folder());
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation, so the server goes before the folder it serves.
        delete server;
        delete installation;
        server = nullptr;
        installation = nullptr;
    }

    void SetUp() override
    {
        // The prompt recorder is global, so each test starts without messages or errors left over
        // from an earlier test.
        recorder().clear();
        // Connects the site's connections to the shared server with its credentials. open() relies
        // on this.
        velmora::test::connectSite(site, server->serverText(), server->user(), server->password());
    }

    // Runs pending deferred deletions, so objects scheduled for deletion during the test are
    // destroyed while site and area still exist.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TFDataView* open()
    {
        // The MDI area is the parent. create runs the window's set-up, which fills the lists and
        // the period and resets the time format.
        auto* w = new TFDataView(site, &area);
        w->create();
        return w;
    }

    // Chooses the lists and the period as a user would and presses "조회".
    static void search(TFDataView* w, const QString& area, const QString& type, const char* start,
                       const char* end, bool raw = false)
    {
        // findText returns -1 for an unknown text, which leaves no item selected instead of
        // failing.
        w->RzComboBox1->setCurrentIndex(w->RzComboBox1->findText(area));
        w->RzComboBox2->setCurrentIndex(w->RzComboBox2->findText(type));
        w->RzDateTimePicker1->setDate(QDate::fromString(QString::fromLatin1(start), Qt::ISODate));
        w->RzDateTimePicker2->setDate(QDate::fromString(QString::fromLatin1(end), Qt::ISODate));
        w->RzCheckBox1->setChecked(raw);
        // The click emits synchronously, so the grid and recorder can be read straight after
        // search returns.
        w->Button1->click();
    }
    static void searchA(TFDataView* w, const QString& type = QStringLiteral("All"), bool raw = false)
    {
        // Area 1단면A over the installation's fixed start and end days.
        search(w, QStringLiteral("1단면A"), type, velmora::test::SearchInstallation::StartDay,
               velmora::test::SearchInstallation::EndDay, raw);
    }

    static QStringList headers(TFDataView* w)
    {
        QStringList out;
        // Grid column 0 carries no field, so headers index 0 is grid column 1.
        for (int c = 1; c < w->DBAdvGrid1->colCount(); ++c)
            out << w->DBAdvGrid1->columnFieldName(c);
        return out;
    }
    static QStringList column(TFDataView* w, const QString& name)
    {
        auto* m = w->DBAdvGrid1->resultModel();
        // The headers index doubles as the model's field index, and an unknown name gives -1.
        const int field = headers(w).indexOf(name);
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->cellText(r, field);
        return out;
    }
    static QStringList labels(TFDataView* w)
    {
        // Order is area, type, position, name, port, matching the Case labels below.
        return {w->RzLabel3->text(), w->RzLabel6->text(), w->RzLabel8->text(), w->RzLabel10->text(),
                w->RzLabel14->text()};
    }
    static void enter(TFDataView* w, const QString& name)
    {
        const int at = headers(w).indexOf(name);
        ASSERT_GE(at, 0) << name.toStdString();
        // Adding 1 turns the headers index back into a grid column. Entering the column fills the
        // sensor-detail labels.
        w->DBAdvGrid1->setCurrentGridColumn(at + 1);
    }

    // Suite-wide, set in SetUpTestSuite and cleared in TearDownTestSuite.
    static inline velmora::test::SearchInstallation* installation = nullptr;
    static inline velmora::test::SampleServer* server = nullptr;
    // What the main window would share with the window, and its MDI area
    // (which takes the windows with it, before the site goes).
    velmora::Site site;
    QMdiArea area;
};

// Headers of 1단면A under All, in code order: 날짜, then each column under its sensor-info name, with
// A0801011 shown under its code. The names with quotes, brackets and semicolons exercise the SQL
// quoting end to end.
const QStringList areaAAll{QStringLiteral("날짜"),        QStringLiteral("경사계 X"),   QStringLiteral("경사계 Y"),
                           QStringLiteral("변형률계 'S1'; --"), QStringLiteral("수위계 합"),   QStringLiteral("수위계 \"1호\""),
                           QStringLiteral("수위계 [3]"),     QStringLiteral("수위계 99"),  QStringLiteral("A0801011"),
                           QStringLiteral("경사계9 X"),    QStringLiteral("균열계 12"),  QStringLiteral("균열계 1"),
                           QStringLiteral("Hole X-1 x"),   QStringLiteral("Hole X-2 x"), QStringLiteral("내공 3"),
                           QStringLiteral("미등록 타입")};

} // namespace

TEST_F(DataViewSearch, SetUpFillsTheListsThePeriodAndTheTimeFormat)
{
    // A different format is set first, so the window's reset to hh:nn:ss can be observed.
    velmora::setLongTimeFormat(QStringLiteral("AMPM h:nn:ss"));
    TFDataView* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("데이터 보기"));
    EXPECT_EQ(w->size(), QSize(980, 650));
    QStringList areas, types;
    for (int i = 0; i < w->RzComboBox1->count(); ++i)
        areas << w->RzComboBox1->itemText(i);
    for (int i = 0; i < w->RzComboBox2->count(); ++i)
        types << w->RzComboBox2->itemText(i);
    EXPECT_EQ(areas, (QStringList{QStringLiteral("1단면A"), QStringLiteral("1단면B"), QStringLiteral("2단면"),
                                  QStringLiteral("공사예정")}));
    EXPECT_EQ(types, (QStringList{QStringLiteral("All"), QStringLiteral("구조물경사계"), QStringLiteral("변형률계"),
                                  QStringLiteral("지하수위계"), QStringLiteral("하중계"), QStringLiteral("경사계"),
                                  QStringLiteral("균열계"), QStringLiteral("지중경사계"), QStringLiteral("내공변위계"),
                                  QStringLiteral("도상침하계")}));
    EXPECT_EQ(w->RzComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->RzComboBox2->currentIndex(), 0);
    // The default period runs from seven days back through today.
    EXPECT_EQ(w->RzDateTimePicker1->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(w->RzDateTimePicker2->date(), QDate::currentDate());
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));
    EXPECT_FALSE(w->RzCheckBox1->isChecked());
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty());
    w->close();
}

TEST_F(DataViewSearch, AllShowsEveryColumnInCodeOrderWithinTheInclusivePeriod)
{
    TFDataView* w = open();
    searchA(w);
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty()) << recorder().errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(headers(w), areaAAll);
    // A second before the start day is out; the start-day and next-day midnights are in.
    EXPECT_EQ(column(w, QStringLiteral("날짜")),
              (QStringList{QStringLiteral("2026-03-10"), QStringLiteral("2026-03-11 12:34:56"),
                           QStringLiteral("2026-03-12")}));
    // Three decimals; the null stays empty.
    EXPECT_EQ(column(w, QStringLiteral("균열계 12")),
              (QStringList{QString(), QStringLiteral("2.008"), QStringLiteral("3.008")}));
    // The newest row is current.
    EXPECT_EQ(w->DBAdvGrid1->currentIndex().row(), 2);
    // Every data column shows bands.
    for (int c = 1; c < w->DBAdvGrid1->colCount(); ++c)
        EXPECT_TRUE(w->DBAdvGrid1->showBands(c)) << c;
    // The look-up table holds one row per shown column, 날짜 excluded.
    EXPECT_EQ(w->kbmMemTable1->rowCount(), areaAAll.size() - 1);
    w->close();
}

TEST_F(DataViewSearch, TypeTwentyTurnsTheSecondAxisXIntoY)
{
    TFDataView* w = open();
    // Under 지중경사계, the column whose code ends in channel 2 turns its upper-case X into Y (Hole X-2
    // x becomes Hole Y-2 x).
    searchA(w, QStringLiteral("지중경사계"));
    EXPECT_EQ(headers(w), (QStringList{QStringLiteral("날짜"), QStringLiteral("Hole X-1 x"), QStringLiteral("Hole Y-2 x")}));
    // Under 지하수위계 the names pass unchanged, quotes and brackets included.
    searchA(w, QStringLiteral("지하수위계"));
    EXPECT_EQ(headers(w), (QStringList{QStringLiteral("날짜"), QStringLiteral("수위계 합"), QStringLiteral("수위계 \"1호\""),
                                       QStringLiteral("수위계 [3]"), QStringLiteral("수위계 99")}));
    w->close();
}

// A start after the end still runs the query: the fields come back, no row matches, and nothing is
// reported.
TEST_F(DataViewSearch, StartAfterEndGivesHeadersAndNoRows)
{
    TFDataView* w = open();
    search(w, QStringLiteral("1단면A"), QStringLiteral("All"), "2026-03-11", "2026-03-10");
    EXPECT_EQ(headers(w), areaAAll);
    EXPECT_EQ(w->DBAdvGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty());
    w->close();
}

TEST_F(DataViewSearch, RawBoxTickedAfterSetUpReadsTheRawTableWithTheSameNames)
{
    TFDataView* w = open();
    // With raw ticked, the same names are chosen, but the readings come from the raw table, whose
    // values here differ from the regular ones.
    searchA(w, QStringLiteral("균열계"), true);
    EXPECT_EQ(headers(w), (QStringList{QStringLiteral("날짜"), QStringLiteral("균열계 12"), QStringLiteral("균열계 1")}));
    EXPECT_EQ(column(w, QStringLiteral("균열계 1")),
              (QStringList{QStringLiteral("1001.001"), QStringLiteral("1002.001"), QStringLiteral("1003.001")}));
    // The connected test stays on the regular database: with it closed the
    // raw search does nothing at all.
    site.DBConnection->close();
    // With the regular connection closed, the raw search leaves the grid's model without columns
    // and records no prompt.
    searchA(w, QStringLiteral("균열계"), true);
    EXPECT_EQ(w->DBAdvGrid1->model()->columnCount(), 0);
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty());
    w->close();
}

TEST_F(DataViewSearch, ColumnDetailsDecodeTheEnteredColumn)
{
    TFDataView* w = open();
    searchA(w);
    struct Case {
        const char* column;
        QStringList labels;  // area, type, position, name, port
    };
    const QString a = QStringLiteral("1단면A");
    const Case cases[] = {
        {"경사계 X", {a, QStringLiteral("구조물경사계"), QStringLiteral("P-1"), QStringLiteral("경사계 X"), QStringLiteral("X축")}},
        {"경사계 Y", {a, QStringLiteral("구조물경사계"), QStringLiteral("P-1"), QStringLiteral("경사계 Y"), QStringLiteral("Y축")}},
        {"수위계 합", {a, QStringLiteral("지하수위계"), QStringLiteral("P-1"), QStringLiteral("수위계 합"), QStringLiteral("통합")}},
        {"경사계9 X", {a, QStringLiteral("경사계"), QStringLiteral("P-1"), QStringLiteral("경사계9 X"), QStringLiteral("X축")}},
        {"내공 3", {a, QStringLiteral("내공변위계"), QStringLiteral("P-1"), QStringLiteral("내공 3"), QStringLiteral("Y축")}},
        {"수위계 [3]", {a, QStringLiteral("지하수위계"), QStringLiteral("P-1"), QStringLiteral("수위계 [3]"), QStringLiteral("3 포트")}},
        // Look-ups that find nothing fall back.
        {"수위계 99", {a, QStringLiteral("지하수위계"), QStringLiteral("홀 지정없음"), QStringLiteral("수위계 99"), QStringLiteral("1 포트")}},
        {"미등록 타입", {a, QStringLiteral("센서타입 오류"), QStringLiteral("P-1"), QStringLiteral("미등록 타입"), QStringLiteral("1 포트")}},
        // Shown under its code: the code itself is decoded.
        {"A0801011", {a, QStringLiteral("하중계"), QStringLiteral("P-1"), QStringLiteral("A0801011"), QStringLiteral("1 포트")}},
        // "균열계 1" begins "균열계 12", added first: its channel 1 shows.
        {"균열계 1", {a, QStringLiteral("균열계"), QStringLiteral("P-1"), QStringLiteral("균열계 1"), QStringLiteral("1 포트")}},
    };
    // Each column is entered in turn, so each case's labels replace the previous ones.
    for (const Case& c : cases) {
        enter(w, QString::fromUtf8(c.column));
        EXPECT_EQ(labels(w), c.labels) << c.column;
    }
    // Entering 날짜 leaves the labels as they are.
    enter(w, QStringLiteral("날짜"));
    // Entering 날짜 keeps the labels of the last case.
    EXPECT_EQ(labels(w), cases[std::size(cases) - 1].labels);
    // A new search clears them.
    searchA(w);
    // A new search resets all five labels to empty.
    EXPECT_EQ(labels(w), QStringList(5, QString()));
    EXPECT_TRUE(recorder().errors().isEmpty());
    w->close();
}

TEST_F(DataViewSearch, ColumnDetailsOfAnUnknownAreaAndOfAnUnreadableCode)
{
    TFDataView* w = open();
    // Area 2단면 over a single day.
    search(w, QStringLiteral("2단면"), QStringLiteral("All"), "2026-03-10", "2026-03-10");
    EXPECT_EQ(headers(w), (QStringList{QStringLiteral("날짜"), QStringLiteral("수위 C"), QStringLiteral("이상 코드"),
                                       QStringLiteral("외부 센서")}));
    enter(w, QStringLiteral("외부 센서"));
    // The column's area does not resolve to a listed area, so the area label shows its error text
    // while the other four labels are still filled.
    EXPECT_EQ(labels(w), (QStringList{QStringLiteral("지역정보 오류"), QStringLiteral("지하수위계"), QStringLiteral("P-1"),
                                      QStringLiteral("외부 센서"), QStringLiteral("1 포트")}));
    const QStringList before = labels(w);
    enter(w, QStringLiteral("이상 코드"));
    // The type part XY is not an integer. The error prompt shows the conversion message and the
    // labels keep their previous values.
    EXPECT_EQ(recorder().errors(), QStringList{QStringLiteral("'XY' is not a valid integer value")});
    EXPECT_EQ(labels(w), before);
    w->close();
}

TEST_F(DataViewSearch, FailuresOfTheSearch)
{
    TFDataView* w = open();
    searchA(w);
    ASSERT_EQ(w->DBAdvGrid1->model()->rowCount(), 3);

    // Not logged in: a message, the grid as it was.
    site.DBReady = false;
    // With DBReady false, the search stops with the not-logged-in message and the grid keeps its
    // three rows.
    searchA(w);
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("로그인 되어 있지 않습니다.")});
    EXPECT_EQ(w->DBAdvGrid1->model()->rowCount(), 3);
    site.DBReady = true;

    // No column of the chosen type: a message, the grid let go of.
    recorder().clear();
    // No field has type 도상침하계, so a message is shown and the grid shows no columns. Data_Qry still
    // holds the previous open result.
    searchA(w, QStringLiteral("도상침하계"));
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("설치되지 않은 센서 타입입니다.")});
    EXPECT_EQ(w->DBAdvGrid1->model()->columnCount(), 0);
    // The previous result is still held, though no longer shown.
    EXPECT_TRUE(w->Data_Qry->active());
    EXPECT_EQ(w->Data_Qry->recordCount(), 3);

    // An area without a table: the server's own message.
    recorder().clear();
    // A successful search comes first, so the failing one below replaces a shown result.
    searchA(w);
    // 공사예정 maps to Area_D, which the server has no table for, so its error names it.
    search(w, QStringLiteral("공사예정"), QStringLiteral("All"), "2026-03-10", "2026-03-11");
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains(QStringLiteral("Area_D"))) << recorder().errors()[0].toStdString();
    EXPECT_EQ(w->DBAdvGrid1->model()->columnCount(), 0);

    // A type chosen and a column whose type part is no number.
    recorder().clear();
    // The type filter reads every column's type part. The XY column throws after C0501011 has
    // already been stored in kbmMemTable1.
    search(w, QStringLiteral("2단면"), QStringLiteral("지하수위계"), "2026-03-10", "2026-03-10");
    EXPECT_EQ(recorder().errors(), QStringList{QStringLiteral("'XY' is not a valid integer value")});
    EXPECT_EQ(w->DBAdvGrid1->model()->columnCount(), 0);
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 1);  // C0501011, chosen before the stop

    // Nothing shown: nothing to save.
    recorder().clear();
    // RzButton1 exports. With no columns shown it refuses before any file prompt.
    w->RzButton1->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("선택된 항목이 없습니다.")});
    EXPECT_TRUE(recorder().saveRequests.empty());
    w->close();
}

TEST_F(DataViewSearch, NotConnectedAtSetUpOrAtTheSearch)
{
    site.DBConnection->close();
    // Opening with the connection closed shows the not-connected message and leaves both lists
    // empty, yet the end date is still set to today.
    TFDataView* w = open();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.")});
    EXPECT_EQ(w->RzComboBox1->count(), 0);
    EXPECT_EQ(w->RzComboBox2->count(), 0);
    EXPECT_EQ(w->RzDateTimePicker2->date(), QDate::currentDate());
    // Logged in but the connection closed: nothing at all.
    recorder().clear();
    // Logged in but with the connection closed, the search returns without any prompt.
    w->Button1->click();
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_TRUE(recorder().errors().isEmpty());
    w->close();

    // A database error during set-up: the standard box, the window stays open.
    velmora::test::connectOne(site.DBConnection, "ST_Data", server->serverText(), server->user(), server->password());
    site.SensorIDConnection->setDefaultDatabase(QStringLiteral("ST_Data"));
    recorder().clear();
    TFDataView* broken = open();
    ASSERT_EQ(recorder().errors().size(), 1);
    // The error box is shown, yet the window stays open with its area list empty, and the time
    // format is still reset.
    EXPECT_FALSE(broken->isClosed());
    EXPECT_EQ(broken->RzComboBox1->count(), 0);
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));
    broken->close();
}

namespace {

// Sheet names and row counts (header included) of a saved workbook, read by an
// independent reader.
QStringList sheetsOf(const QString& file)
{
    // The workbook is read by a separate Python process: openpyxl for .xlsx and xlrd otherwise.
    // Each output line is sheet name|row count|header cell of column 1.
    const bool xlsx = file.endsWith(QStringLiteral(".xlsx"));
    const QString script = xlsx ? QStringLiteral("import openpyxl,sys\n"
                                                 "b=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
                                                 "for s in b.worksheets:\n"
                                                 "  rows=list(s.iter_rows(values_only=True))\n"
                                                 "  print(s.title+'|'+str(len(rows))+'|'+str(rows[0][1] if rows and len(rows[0])>1 else ''))\n")
                                : QStringLiteral("import xlrd,sys\n"
                                                 "b=xlrd.open_workbook(sys.argv[1])\n"
                                                 "for s in b.sheets():\n"
                                                 "  print(s.name+'|'+str(s.nrows)+'|'+str(s.cell_value(0,1) if s.ncols>1 else ''))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    // Waits at most 120000 ms, that is two minutes.
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // With no standard output, the standard error becomes the single entry, so a failing reader's
    // message appears in the comparison.
    return out.isEmpty() ? QStringList{QString::fromUtf8(p.readAllStandardError())} : out.split(QLatin1Char('\n'));
}

} // namespace

TEST_F(DataViewSearch, ExportNamesTheSheetFromTheListsAtSaving)
{
    QTemporaryDir dir;
    TFDataView* w = open();
    searchA(w);
    // Changed after the search: the name follows the lists as they stand now.
    w->RzComboBox2->setCurrentIndex(w->RzComboBox2->findText(QStringLiteral("지중경사계")));
    const QString file = dir.filePath(QStringLiteral("결과.xlsx"));
    // The recorded save prompt answers with this queued path.
    recorder().saveAnswers.push_back(file);
    w->RzButton1->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("엑셀 파일로 저장했습니다.")});
    ASSERT_EQ(recorder().saveRequests.size(), 1u);
    EXPECT_EQ(recorder().saveRequests[0].title, QStringLiteral("데이터 저장"));
    EXPECT_EQ(recorder().saveRequests[0].fileName, QStringLiteral("Data"));
    EXPECT_EQ(recorder().saveRequests[0].defaultSuffix, QStringLiteral("xls"));
    // Four rows are the header plus the three readings. The header of column 1 is the first data
    // column's name.
    EXPECT_EQ(sheetsOf(file), QStringList{QStringLiteral("1단면A 지중경사계|4|경사계 X")});

    // Cancelled: nothing written, nothing said.
    recorder().clear();
    // No answer is queued, so the save prompt is cancelled: nothing is written and no message is
    // recorded.
    w->RzButton1->click();
    EXPECT_TRUE(recorder().messages().isEmpty());

    // A folder that does not exist: the writer's message and no "saved".
    recorder().clear();
    // A path inside a missing folder makes the writer fail. One error is recorded and no saved
    // message.
    recorder().saveAnswers.push_back(dir.filePath(QStringLiteral("없는폴더/결과.xlsx")));
    w->RzButton1->click();
    EXPECT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().messages().isEmpty());
    w->close();
}

TEST_F(DataViewSearch, ALongResultGoesOnInFurtherSheetsAndIsReportedOnce)
{
    QTemporaryDir dir;
    TFDataView* w = open();
    // A period of about four months on 1단면B returns LongRows rows.
    search(w, QStringLiteral("1단면B"), QStringLiteral("All"), "2025-12-01", "2026-03-31");
    ASSERT_EQ(w->DBAdvGrid1->model()->rowCount(), velmora::test::SearchInstallation::LongRows);
    for (const char* name : {"long.xlsx", "long.xls"}) {
        recorder().clear();
        const QString file = dir.filePath(QString::fromLatin1(name));
        recorder().saveAnswers.push_back(file);
        w->RzButton1->click();
        EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("엑셀 파일로 저장했습니다.")}) << name;
        // Both formats split the same way. The first sheet holds 65536 rows including its header,
        // and Sheet2 repeats the header, so it carries 4465 more readings, for 65535 + 4465 =
        // 70000 in all.
        EXPECT_EQ(sheetsOf(file), (QStringList{QStringLiteral("1단면B All|65536|수위 B"), QStringLiteral("Sheet2|4466|수위 B")}))
            << name;
    }
    w->close();
}

// A search whose readings the server cannot send whole (a value it cannot
// convert in every 50th row of the day): the server's message, no rows shown
// or held, and nothing to export.
TEST_F(DataViewSearch, ASearchCutShortByTheServerShowsItsMessageAndNoRows)
{
    // A private installation, so the altered data never reaches the shared one.
    velmora::test::SearchInstallation broken;
    // rowid % 50 = 0 picks every 50th row and puts text into a column that the query reads as
    // float.
    broken.exec(QStringLiteral("ST_Data"),
                QStringLiteral("UPDATE Area_B SET B0501011 = 'not a number' WHERE rowid % 50 = 0;"));
    velmora::test::SampleServer other(broken.folder());
    // The site is moved off the shared server onto the one serving the altered copy.
    for (velmora::data::Connection* c : {site.SensorIDConnection, site.DBConnection, site.RawDBConnection})
        c->close();
    velmora::test::connectSite(site, other.serverText());

    TFDataView* w = open();
    search(w, QStringLiteral("1단면B"), QStringLiteral("All"), "2026-01-01", "2026-01-01");
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains(QStringLiteral("Error converting data type nvarchar to float.")))
        << recorder().errors()[0].toStdString();
    // The failure comes while rows are fetched, so the grid ends empty and Data_Qry is closed,
    // unlike the no-column case where the earlier result stays held.
    EXPECT_EQ(w->DBAdvGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(w->Data_Qry->active());

    recorder().clear();
    // Nothing is held, so export never asks for a file.
    w->RzButton1->click();
    EXPECT_TRUE(recorder().saveRequests.empty());
    w->close();
}
