// The connect and disconnect commands of the main window and the routines
// behind them: the site's three connections opened on one connection string,
// the check of the server's database list, the default databases, and the
// settings stored once a connect has succeeded.

#include "shell/Main.h"

#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Password.h"
#include "site/Site.h"

#include <QDialog>
#include <QTimer>

#include <memory>

using velmora::data::Connection;
using velmora::data::Query;

namespace {

struct DatabaseCheck {
    const char* name;
    Connection* const velmora::Site::*connection;
    const char* missing;
};

const DatabaseCheck databaseChecks[] = {
    {"Sensor_ID", &velmora::Site::SensorIDConnection, "센서 정보에 연결할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_Data", &velmora::Site::DBConnection, "데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_DataRaw", &velmora::Site::RawDBConnection, "Raw 데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
};

// Ends a signal connection however the scope is left.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
};

} // namespace

void TMainForm::ConnectServer()
{
    auto query = std::make_unique<Query>(this);
    const QString text = velmora::serverConnectionString(LoginPassword, UserID, ServerAddress);
    try {
        {
            velmora::WaitCursor hourglass;  // the server may take up to the login time-out
            for (Connection* c : {site->SensorIDConnection, site->DBConnection, site->RawDBConnection}) {
                c->setConnectionString(text);
                c->open();
            }
        }
        AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("Connected."));
        site->ServerConnected = true;
        query->setConnection(site->SensorIDConnection);
        query->close();
        query->setSql(QStringLiteral("EXEC sp_helpdb;"));
        {
            velmora::WaitCursor hourglass;
            query->open();
        }
        query->first();
        for (const DatabaseCheck& check : databaseChecks) {
            const QString name = QString::fromUtf8(check.name);
            if (query->locate(QStringLiteral("name"), name, velmora::data::PartialKey))
                (site->*check.connection)->setDefaultDatabase(name);
            else
                velmora::prompts().message(QString::fromUtf8(check.missing));
        }
        query->close();
        site->DBReady = true;
    } catch (...) {
        velmora::prompts().message(
            QString::fromUtf8("시스템 데이터 베이스에 연결 할 수 없습니다.. 연결 설정을 확인 바랍니다."));
        AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
        site->DBReady = false;
    }
}

void TMainForm::DisconnectServer()
{
    site->SensorIDConnection->close();
    site->DBConnection->close();
    site->RawDBConnection->close();
    site->ServerConnected = false;
    AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
}

void TMainForm::Server_DisConnectClick()
{
    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    DisconnectServer();
}

void TMainForm::applyLogin(const LoginEntry& entry)
{
    ServerAddress = entry.server;
    UserID = entry.user;
    LoginPassword = entry.password;
    Interval_Timer->setInterval(entry.refreshMs);
    if (entry.refreshMs > 0)
        Interval_Timer->start();
    else
        Interval_Timer->stop();
}

void TMainForm::Server_ConnectClick()
{
    velmora::registry::Registry registry;
    FPassword->showSettings(ServerAddress, UserID, LoginPassword);
    int result = QDialog::Rejected;
    {
        // The dialog's "로그인" applies its entry to this window while it is shown.
        const ScopedConnection applies{connect(FPassword, &TFPassword::loginConfirmed, this, &TMainForm::applyLogin)};
        result = velmora::prompts().exec(*FPassword);
    }
    if (result == QDialog::Accepted) {
        // An earlier connect is closed first: one that ran to its end, and
        // also one whose later step failed with its connections left open,
        // which could otherwise never take the settings just entered. The
        // refresh period the dialog has just set stays in force.
        if (site->DBReady || site->ServerConnected)
            DisconnectServer();
        ConnectServer();
    }
    // Only settings that connected are stored, and only then does a board
    // open: after a connect that succeeded, or a "취소" while its connections
    // are still open (the unchanged settings again). A connect that failed
    // writes nothing and opens nothing, also when an earlier step left the
    // connections open, on settings other than those just entered.
    if (site->ServerConnected && site->DBReady) {
        registry.openKey(QStringLiteral("\\VelmoraQRTClient\\EThernet"), true);
        registry.writeString(QStringLiteral("TCP_IP0"), ServerAddress);
        registry.openKey(QStringLiteral("\\VelmoraQRTClient"), true);
        registry.writeString(QStringLiteral("UserID0"), UserID);
        registry.writeString(QStringLiteral("Password0"), LoginPassword);
        Status_ViewClick();
    }
}
