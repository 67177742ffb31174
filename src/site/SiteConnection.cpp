// The site's connect and disconnect: the three connections opened on one
// connection string, the check of the server's database list, the default
// databases, and the flags and status bar text that tell the windows where
// the connections stand.

#include "site/Site.h"

#include "platform/core/WaitCursor.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/widgets/StatusBar.h"

#include <memory>

namespace velmora {

namespace {

// One database the connect looks for in the server's list. It holds a pointer to the Site member
// that holds its connection, so one table serves any site, and the text returned when the list
// lacks the database.
struct DatabaseCheck {
    const char* name;
    data::Connection* const Site::*connection;
    const char* missing;
};

// ConnectServer walks this table in order, so the texts for missing databases come back in this
// order.
const DatabaseCheck databaseChecks[] = {
    {"Sensor_ID", &Site::SensorIDConnection, "센서 정보에 연결할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_Data", &Site::DBConnection, "데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_DataRaw", &Site::RawDBConnection, "Raw 데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
};

} // namespace

void Site::showConnectionState(bool connected)
{
    if (AdvOfficeStatusBar1)
        AdvOfficeStatusBar1->setPanelText(0, connected ? QStringLiteral("Connected.") : QStringLiteral("DisConnected."));
}

QStringList Site::ConnectServer()
{
    QStringList messages;
    auto query = std::make_unique<data::Query>(this);
    const QString text = serverConnectionString(LoginPassword, UserID, ServerAddress);
    try {
        {
            WaitCursor hourglass;  // the server may take up to the login time-out
            // All three connections get the same string. If one open throws, the later ones stay
            // unopened, the earlier ones stay open, and the catch below reports it.
            for (data::Connection* c : {SensorIDConnection, DBConnection, RawDBConnection}) {
                c->setConnectionString(text);
                c->open();
            }
        }
        // These run only after all three opened. A later throw, such as from sp_helpdb, leaves
        // ServerConnected set while the status bar reads "DisConnected.".
        showConnectionState(true);
        ServerConnected = true;
        query->setConnection(SensorIDConnection);
        query->close();
        query->setSql(QStringLiteral("EXEC sp_helpdb;"));
        {
            WaitCursor hourglass;
            query->open();
        }
        query->first();
        for (const DatabaseCheck& check : databaseChecks) {
            const QString name = QString::fromUtf8(check.name);
            // A missing database does not fail the connect: only its text is added, and DBReady is
            // still set below.
            if (query->locate(QStringLiteral("name"), name, data::PartialKey))
                (this->*check.connection)->setDefaultDatabase(name);
            else
                messages << QString::fromUtf8(check.missing);
        }
        query->close();
        DBReady = true;
    } catch (...) {
        // Any exception lands here, and its text follows the missing-database texts already
        // gathered.
        messages << QString::fromUtf8("시스템 데이터 베이스에 연결 할 수 없습니다.. 연결 설정을 확인 바랍니다.");
        showConnectionState(false);
        DBReady = false;
    }
    return messages;
}

void Site::DisconnectServer()
{
    SensorIDConnection->close();
    DBConnection->close();
    RawDBConnection->close();
    ServerConnected = false;
    showConnectionState(false);
}

void Site::LinkLost()
{
    DisconnectServer();
    // DisconnectServer leaves DBReady as it was. Clearing it here makes the windows' DBReady test
    // fail until the next connect.
    DBReady = false;
}

void Site::ResetConnectionState()
{
    ServerConnected = false;
    showConnectionState(false);
    DBReady = false;
}

} // namespace velmora
