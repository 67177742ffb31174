// The connect and disconnect commands against the sample server.

#include "ConnectFixture.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/Connection.h"
#include "site/Site.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

using velmora::test::recorder;
using velmora::test::SampleData;
using velmora::test::SampleServer;

TEST(ServerConnectionString, LegacyFormAndQuotedValues)
{
    EXPECT_EQ(velmora::serverConnectionString("7391", "User", "10.0.0.5"),
              "Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=7391;User ID=User;"
              "Data Source=10.0.0.5,1544\\ZELVIK_STATION");
    const QString text = velmora::serverConnectionString("a;b", "it's", "host;Initial Catalog=x");
    const auto props = velmora::data::ConnectionProperties::parse(text);
    EXPECT_EQ(props.value("Password"), "a;b");
    EXPECT_EQ(props.value("User ID"), "it's");
    EXPECT_EQ(props.value("Data Source"), "host;Initial Catalog=x,1544\\ZELVIK_STATION");
    EXPECT_FALSE(props.has("Initial Catalog"));
}

TEST_F(ConnectTest, FirstConnectWritesSettingsAndOpensABoard)
{
    TMainForm& f = makeForm();
    QStringList shown;
    willCancel(&shown);
    f.Server_ConnectClick();
    // Cancelling while not connected does nothing.
    EXPECT_EQ(shown, (QStringList{"0.0.0.0", "User", "7391"}));
    EXPECT_TRUE(boards().isEmpty());
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), "0.0.0.0");

    willLogIn(*shared);
    f.Server_ConnectClick();
    EXPECT_TRUE(recorder().messages().isEmpty()) << recorder().messages().join('|').toStdString();
    EXPECT_TRUE(recorder().errors().isEmpty()) << recorder().errors().join('|').toStdString();
    EXPECT_TRUE(f.site->ServerConnected);
    EXPECT_TRUE(f.site->DBReady);
    EXPECT_EQ(panel0(), "Connected.");
    EXPECT_EQ(f.site->SensorIDConnection->defaultDatabase(), "Sensor_ID");
    EXPECT_EQ(f.site->DBConnection->defaultDatabase(), "ST_Data");
    EXPECT_EQ(f.site->RawDBConnection->defaultDatabase(), "ST_DataRaw");
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), shared->serverText());
    EXPECT_EQ(stored(kClient, "UserID0"), shared->user());
    EXPECT_EQ(stored(kClient, "Password0"), shared->password());
    ASSERT_EQ(boards().size(), 1);
    EXPECT_NE(boards()[0]->findChild<QLabel*>("A2011011")->text(), "0");
}

TEST_F(ConnectTest, WrongPasswordOnFirstConnect)
{
    TMainForm& f = makeForm();
    willLogIn(shared->serverText(), shared->user(), "wrong");
    f.Server_ConnectClick();
    EXPECT_EQ(recorder().messages(), QStringList{kFailure});
    EXPECT_EQ(panel0(), "DisConnected.");
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBReady);
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), "0.0.0.0");
    EXPECT_EQ(stored(kClient, "Password0"), "7391");
    EXPECT_TRUE(boards().isEmpty());
}

TEST_F(ConnectTest, ServerWithoutSensorId)
{
    SampleData data;
    data.remove("Sensor_ID");
    SampleServer server(data.dir());
    TMainForm& f = makeForm();
    willLogIn(server);
    f.Server_ConnectClick();
    EXPECT_EQ(recorder().messages(),
              QStringList{QString::fromUtf8("센서 정보에 연결할 수 없습니다. 연결 설정을 확인 바랍니다.")});
    EXPECT_TRUE(f.site->DBReady);
    EXPECT_TRUE(f.site->ServerConnected);
    EXPECT_EQ(f.site->SensorIDConnection->defaultDatabase(), "");
    EXPECT_EQ(f.site->DBConnection->defaultDatabase(), "ST_Data");
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), server.serverText());
    EXPECT_EQ(boards().size(), 1);  // its captions fail to load: the error box
    EXPECT_EQ(recorder().errors().size(), 1);
}

// "ST_DataRaw" begins with "ST_Data", so the check passes and the server then
// refuses ST_Data as the default database: the connect fails with the
// connections open.
TEST_F(ConnectTest, ServerWithRawDataOnly)
{
    SampleData data;
    data.remove("ST_Data");
    SampleServer server(data.dir());
    TMainForm& f = makeForm();
    willLogIn(server);
    f.Server_ConnectClick();
    ASSERT_FALSE(recorder().messages().isEmpty());
    EXPECT_EQ(recorder().messages().first(), kFailure);
    EXPECT_EQ(recorder().messages().count(kFailure), 1);
    EXPECT_TRUE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBReady);
    EXPECT_EQ(panel0(), "DisConnected.");
    EXPECT_TRUE(f.site->SensorIDConnection->connected());
    EXPECT_TRUE(f.site->DBConnection->connected());
    EXPECT_TRUE(f.site->RawDBConnection->connected());
    // A failed connect stores nothing and opens no board.
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), "0.0.0.0");
    EXPECT_EQ(stored(kClient, "UserID0"), "User");
    EXPECT_TRUE(boards().isEmpty());

    // A later connect closes those connections first, so the settings just
    // entered are the ones tried. Settings that fail are not stored, and no
    // board opens.
    recorder().shown.clear();
    willLogIn(shared->serverText(), "Other", "pw");
    f.Server_ConnectClick();
    EXPECT_EQ(recorder().messages(), QStringList{kFailure});
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBConnection->connected());
    EXPECT_EQ(stored(kClient, "UserID0"), "User");
    EXPECT_EQ(stored(kClient, "Password0"), "7391");
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), "0.0.0.0");
    EXPECT_TRUE(boards().isEmpty());

    // Nor does a "취소" then.
    recorder().shown.clear();
    willCancel();
    f.Server_ConnectClick();
    EXPECT_EQ(stored(kClient, "UserID0"), "User");
    EXPECT_TRUE(boards().isEmpty());
    EXPECT_TRUE(recorder().messages().isEmpty());

    // Settings that work connect, are stored and open a board.
    willLogIn(*shared);
    f.Server_ConnectClick();
    EXPECT_TRUE(recorder().messages().isEmpty()) << recorder().messages().join('|').toStdString();
    EXPECT_TRUE(f.site->DBReady);
    EXPECT_EQ(panel0(), "Connected.");
    EXPECT_EQ(f.site->DBConnection->defaultDatabase(), "ST_Data");
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), shared->serverText());
    EXPECT_EQ(boards().size(), 1);
}

TEST_F(ConnectTest, ReconnectKeepsThePeriodAndCancelRewritesSettings)
{
    TMainForm& f = makeForm();
    willLogIn(*shared, 0);
    f.Server_ConnectClick();
    ASSERT_TRUE(f.site->DBReady);

    // A reconnect to another server with a period of 5 minutes.
    SampleServer other(SampleServer::sampleDataDir());
    willLogIn(other, 5);
    f.Server_ConnectClick();
    EXPECT_TRUE(recorder().messages().isEmpty()) << recorder().messages().join('|').toStdString();
    EXPECT_TRUE(f.site->ServerConnected);
    EXPECT_TRUE(f.site->DBReady);
    EXPECT_TRUE(f.site->DBConnection->connectionString().contains(other.serverText()));
    EXPECT_TRUE(f.Interval_Timer->isActive());
    EXPECT_EQ(f.Interval_Timer->interval(), 5 * 60000);
    EXPECT_EQ(boards().size(), 2);

    // Cancelling while connected writes the unchanged settings again and
    // opens one more board.
    key(kEthernet)->writeString("TCP_IP0", "scribbled");
    willCancel();
    f.Server_ConnectClick();
    EXPECT_EQ(stored(kEthernet, "TCP_IP0"), other.serverText());
    EXPECT_EQ(boards().size(), 3);
    EXPECT_EQ(f.Interval_Timer->interval(), 5 * 60000);

    // A disconnect stops the timer and leaves DBReady set.
    f.Server_DisConnectClick();
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_TRUE(f.site->DBReady);
    EXPECT_EQ(panel0(), "DisConnected.");
    EXPECT_FALSE(f.Interval_Timer->isActive());
    EXPECT_EQ(f.Interval_Timer->interval(), 0);
    EXPECT_FALSE(f.site->DBConnection->connected());
    EXPECT_FALSE(f.site->SensorIDConnection->connected());
    EXPECT_FALSE(f.site->RawDBConnection->connected());
}

// The server stops under an open window: the next action says in Korean that
// the link is lost, over the driver's words; the status bar and the flags
// say disconnected; and the next "연결 하기" connects again.
TEST_F(ConnectTest, ALostServerShowsDisconnectedUntilTheNextConnect)
{
    TMainForm& f = makeForm();
    auto server = std::make_unique<SampleServer>(SampleServer::sampleDataDir());
    willLogIn(*server);
    f.Server_ConnectClick();
    ASSERT_TRUE(f.site->DBReady);
    ASSERT_EQ(boards().size(), 1);
    ASSERT_EQ(server->stop(), 0);
    recorder().clear();

    QAction* board = f.findChild<QAction*>(QStringLiteral("Status_View"));
    ASSERT_NE(board, nullptr);
    board->trigger();
    const QStringList errors = recorder().errors();
    ASSERT_EQ(errors.size(), 1) << recorder().messages().join('|').toStdString();
    const QStringList lines = errors[0].split('\n');
    EXPECT_EQ(lines[0], QString::fromUtf8("서버와의 연결이 끊어졌습니다. 다시 연결해 주십시오."));
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(panel0(), "DisConnected.");
    EXPECT_FALSE(f.site->ServerConnected);
    EXPECT_FALSE(f.site->DBReady);
    EXPECT_FALSE(f.site->DBConnection->connected());

    // The server back (here at an address of its own), one "연결 하기".
    recorder().clear();
    SampleServer back(SampleServer::sampleDataDir());
    willLogIn(back);
    f.Server_ConnectClick();
    EXPECT_TRUE(recorder().messages().isEmpty()) << recorder().messages().join('|').toStdString();
    EXPECT_TRUE(recorder().errors().isEmpty()) << recorder().errors().join('|').toStdString();
    EXPECT_EQ(panel0(), "Connected.");
    EXPECT_TRUE(f.site->DBReady);
    ASSERT_FALSE(boards().isEmpty());
    EXPECT_NE(boards().last()->findChild<QLabel*>("A2011011")->text(), "0");
}
