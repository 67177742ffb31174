// The connect and disconnect commands of the main window and the routines
// behind them: one connection string for the three database connections,
// the check of the server's database list and the default databases.

#include "shell/MainConnect.h"

#include "platform/core/Prompts.h"
#include "platform/core/WaitCursor.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Main.h"
#include "shell/Password.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using velmora::data::Connection;
using velmora::data::Query;

QString serverConnectionString(const QString& password, const QString& user, const QString& address)
{
    // A value holding ";" or a quote is quoted, so that the login carries
    // exactly what was typed and nothing typed adds a setting; other values
    // go in as they are. The address is quoted together with its port and
    // instance, which make one value.
    return QStringLiteral("Provider=SQLOLEDB.1;") + QStringLiteral("Network Library=DBMSSOCN;") +
           QStringLiteral("Password=") + velmora::data::quoteConnectionValue(password) + QStringLiteral(";") +
           QStringLiteral("User ID=") + velmora::data::quoteConnectionValue(user) + QStringLiteral(";") +
           QStringLiteral("Data Source=") +
           velmora::data::quoteConnectionValue(address + QStringLiteral(",1544\\ZELVIK_STATION"));
}

namespace {

struct DatabaseCheck {
    const char* name;
    Connection* TMainForm::*connection;
    const char* missing;
};

const DatabaseCheck databaseChecks[] = {
    {"Sensor_ID", &TMainForm::SensorIDConnection, "센서 정보에 연결할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_Data", &TMainForm::DBConnection, "데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
    {"ST_DataRaw", &TMainForm::RawDBConnection, "Raw 데이터 베이스에 연결 할 수 없습니다. 연결 설정을 확인 바랍니다."},
};

} // namespace

void TMainForm::ConnectServer()
{
    auto query = std::make_unique<Query>(this);
    const QString text = serverConnectionString(LoginPassword, UserID, ServerAddress);
    try {
        {
            velmora::WaitCursor hourglass;  // the server may take up to the login time-out
            for (Connection* c : {SensorIDConnection, DBConnection, RawDBConnection}) {
                c->setConnectionString(text);
                c->open();
            }
        }
        AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("Connected."));
        ServerConnected = true;
        query->setConnection(SensorIDConnection);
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
                (this->*check.connection)->setDefaultDatabase(name);
            else
                velmora::prompts().message(QString::fromUtf8(check.missing));
        }
        query->close();
        DBReady = true;
    } catch (...) {
        velmora::prompts().message(
            QString::fromUtf8("시스템 데이터 베이스에 연결 할 수 없습니다.. 연결 설정을 확인 바랍니다."));
        AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
        DBReady = false;
    }
}

void TMainForm::DisconnectServer()
{
    SensorIDConnection->close();
    DBConnection->close();
    RawDBConnection->close();
    ServerConnected = false;
    AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
}

void TMainForm::Server_DisConnectClick()
{
    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    DisconnectServer();
}

void TMainForm::Server_ConnectClick()
{
    velmora::registry::Registry registry;
    FPassword->Server1->setText(ServerAddress);
    FPassword->ElEdit1->setText(UserID);
    FPassword->ElEdit2->setText(LoginPassword);
    if (velmora::prompts().exec(*FPassword) == QDialog::Accepted) {
        // An earlier connect that ran to its end is closed first; the refresh
        // period the dialog has just set stays in force.
        if (DBReady)
            DisconnectServer();
        ConnectServer();
    }
    if (ServerConnected) {
        // Written whenever the dialog leaves the connections open, also after
        // "취소" (the unchanged settings again).
        registry.openKey(QStringLiteral("\\VelmoraQRTClient\\EThernet"), true);
        registry.writeString(QStringLiteral("TCP_IP0"), ServerAddress);
        registry.openKey(QStringLiteral("\\VelmoraQRTClient"), true);
        registry.writeString(QStringLiteral("UserID0"), UserID);
        registry.writeString(QStringLiteral("Password0"), LoginPassword);
        Status_ViewClick();
    }
}
