// The status board against the sample server.

#include "shell_connect/ConnectFixture.h"

#include "common/SensorCode.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "shell/StatusLogic.h"

#include <QLocale>
#include <QTabWidget>

using velmora::data::Query;
using velmora::test::recorder;
using velmora::test::SampleData;
using velmora::test::SampleServer;

namespace {

QString cellText(TFStatus& board, const char* code)
{
    auto* c = board.findChild<QLabel*>(QString::fromLatin1(code));
    return c ? c->text() : QStringLiteral("<none>");
}

QStringList tabs(TFStatus& board)
{
    QStringList out;
    for (int i = 0; i < board.RzPageControl1->count(); ++i)
        out << board.RzPageControl1->tabText(i);
    return out;
}

class StatusServer : public ConnectTest {
protected:
    // Connects the main window to `server` and returns the board that opens.
    TFStatus* connectTo(const SampleServer& server)
    {
        TMainForm& f = form ? *form : makeForm();
        willLogIn(server);
        f.Server_ConnectClick();
        return boards().isEmpty() ? nullptr : boards().last();
    }
};

} // namespace

TEST_F(StatusServer, ShowsTheNewestRowOfEveryArea)
{
    TFStatus* board = connectTo(*shared);
    ASSERT_TRUE(board);
    EXPECT_TRUE(recorder().errors().isEmpty()) << recorder().errors().join('|').toStdString();

    // Captions from Area, in ID order.
    Query area;
    area.setConnection(form->site->SensorIDConnection);
    area.setSql("select * from Area order by ID");
    area.open();
    QStringList names;
    for (; !area.eof(); area.next())
        names << area.asString(QString::fromUtf8("지역"));
    EXPECT_EQ(tabs(*board), names.mid(0, 3));

    // Every cell shows its column's newest value, formatted for its type.
    int checked = 0;
    for (const QString letter : {"A", "B", "C"}) {
        Query q;
        q.setConnection(form->site->DBConnection);
        q.setSql("select * from Area_" + letter + QString::fromUtf8(" order by 날짜"));
        q.open();
        q.last();
        for (const QString& name : q.fieldNames()) {
            if (!name.startsWith(letter))
                continue;
            const QString expected =
                formatSensorValue(q.asFloat(name), velmora::sensorTypeOf(name), QLocale::system().decimalPoint());
            EXPECT_EQ(board->findChild<QLabel*>(name)->text(), expected) << name.toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 111);
}

TEST_F(StatusServer, EmptyTableNullValueFormatsAndForeignColumns)
{
    SampleData data;
    data.exec("ST_Data", "DELETE FROM Area_B;");
    data.exec("ST_Data", "UPDATE Area_C SET C0211011 = NULL, C0211012 = 2.5, C1411011 = 12.34567 "
                         "WHERE 날짜 = (SELECT MAX(날짜) FROM Area_C);");
    data.exec("ST_Data", "UPDATE Area_A SET A2011011 = 2.5, A2011012 = -0.0004 WHERE 날짜 = (SELECT MAX(날짜) FROM Area_A);");
    data.exec("ST_Data", "ALTER TABLE Area_A ADD COLUMN C1411011 REAL DEFAULT 99;");
    data.exec("ST_Data", "ALTER TABLE Area_C DROP COLUMN C0211012;");
    SampleServer server(data.dir());
    TFStatus* board = connectTo(server);
    ASSERT_TRUE(board);
    EXPECT_TRUE(recorder().errors().isEmpty()) << recorder().errors().join('|').toStdString();
    EXPECT_EQ(cellText(*board, "B0311011"), "0");  // empty table: its columns read 0
    EXPECT_EQ(cellText(*board, "B0811010"), "0");
    EXPECT_EQ(cellText(*board, "C0211011"), "0");  // null newest value
    EXPECT_EQ(cellText(*board, "C0211012"), "0.00");  // no column: reset only
    EXPECT_EQ(cellText(*board, "C1411011"), "12.346");  // not Area_A's 99
    EXPECT_EQ(cellText(*board, "A2011011"), "2.5");
    EXPECT_EQ(cellText(*board, "A2011012"), "0");
}

// The areas read before the failure keep their readings; the cells of the
// failed area and those after it stay empty rather than show a zero.
TEST_F(StatusServer, FailedAreaQueryKeepsEarlierAreas)
{
    SampleData data;
    data.exec("ST_Data", "DROP TABLE Area_B;");
    SampleServer server(data.dir());
    TFStatus* board = connectTo(server);
    ASSERT_TRUE(board);
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains("Area_B")) << recorder().errors()[0].toStdString();
    EXPECT_NE(cellText(*board, "A2011011"), "0.00");
    EXPECT_EQ(cellText(*board, "B0311011"), "");
    EXPECT_EQ(cellText(*board, "C1411011"), "");
    EXPECT_FALSE(board->isClosed());
}

TEST_F(StatusServer, FewerAndMoreAreaRows)
{
    struct Case {
        const char* sql;
        QStringList captions;
    } cases[] = {
        // Pages without a row keep their design captions.
        {"UPDATE Area SET 지역 = 지역 || '*'; DELETE FROM Area WHERE ID = 'B';", {"1단면A*", "1단면B", "2단면*"}},
        {"DELETE FROM Area;", {"1단면A", "1단면B", "2단면"}},
        // Only the first three rows in ID order are read: "0" has no page,
        // and C is not reached.
        {"UPDATE Area SET 지역 = 'x' || ID; INSERT INTO Area (ID, 지역) VALUES ('0', '앞'), ('D', '뒤');",
         {"xA", "xB", "2단면"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SampleData data;
        data.exec("Sensor_ID", QString::fromUtf8(c.sql));
        SampleServer server(data.dir());
        TFStatus* board = connectTo(server);
        ASSERT_TRUE(board);
        const QStringList shown = tabs(*board);
        EXPECT_EQ(shown, c.captions);
        form->Server_DisConnectClick();
        form.reset();
        processDeletes();
    }
}

TEST_F(StatusServer, OpenedWhileDisconnectedAfterAConnect)
{
    TFStatus* first = connectTo(*shared);
    ASSERT_TRUE(first);
    const QStringList captions = tabs(*first);
    form->Server_DisConnectClick();
    recorder().shown.clear();

    // Refreshing a board while disconnected changes nothing.
    first->findChild<QLabel*>("A2011011")->setText("kept");
    first->RefreshStatus();
    EXPECT_EQ(cellText(*first, "A2011011"), "kept");

    form->Status_ViewClick();
    EXPECT_EQ(recorder().messages(), QStringList{QString::fromUtf8("데이터 베이스에 연결되어 있지 않습니다.")});
    EXPECT_TRUE(recorder().errors().isEmpty());
    processDeletes();
    EXPECT_EQ(boards().size(), 1);  // the new board closed itself
    EXPECT_TRUE(form->site->SensorIDConnection->connected());  // its caption query opened it again
}

TEST_F(StatusServer, CaptionQueryFailsBeforeAnyConnect)
{
    makeForm();
    form->Status_ViewClick();
    ASSERT_EQ(boards().size(), 1);
    TFStatus* board = boards()[0];
    EXPECT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_EQ(tabs(*board), (QStringList{QString::fromUtf8("1단면A"), QString::fromUtf8("1단면B"),
                                         QString::fromUtf8("2단면")}));
    EXPECT_EQ(cellText(*board, "C1411011"), "0");
}

// Pictures of a connected board, one per page, for looking at it as a user
// would (run under Xvfb with VELMORA_SCREENSHOT_DIR set).
TEST_F(StatusServer, Screenshots)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VELMORA_SCREENSHOT_DIR not set";
    TFStatus* board = connectTo(*shared);
    ASSERT_TRUE(board);
    form->show();
    board->showNormal();
    for (int i = 0; i < 3; ++i) {
        board->RzPageControl1->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString file = dir + QStringLiteral("/status_%1.png").arg(QChar(u'A' + i));
        EXPECT_TRUE(board->grab().save(file)) << file.toStdString();
    }
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/status_main.png")));
}
