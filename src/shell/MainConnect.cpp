// The connect and disconnect commands of the main window.

#include "platform/data/DataLayer.h"
#include "platform/core/Prompts.h"
#include "platform/widgets/StatusBar.h"
#include "shell/Main.h"
#include "shell/Password.h"

#include <QLineEdit>
#include <QTimer>

void TMainForm::Server_ConnectClick()
{
    FPassword->Server1->setText(ServerAddress);
    FPassword->ElEdit1->setText(UserID);
    FPassword->ElEdit2->setText(LoginPassword);
    velmora::prompts().exec(*FPassword);
}

void TMainForm::Server_DisConnectClick()
{
    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    DisconnectServer();
}

void TMainForm::ConnectServer() {}

void TMainForm::DisconnectServer()
{
    SensorIDConnection->close();
    DBConnection->close();
    RawDBConnection->close();
    ServerConnected = false;
    AdvOfficeStatusBar1->setPanelText(0, QStringLiteral("DisConnected."));
}
