// The connect and disconnect commands of the main window: the login dialog,
// the site's connect and disconnect with their outcome shown, and the
// settings stored once a connect has succeeded.

#include "shell/Main.h"

#include "platform/core/Prompts.h"
#include "shell/Password.h"
#include "site/Site.h"

#include <QDialog>
#include <QTimer>

namespace {

// Ends a signal connection however the scope is left.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
};

} // namespace

void TMainForm::ConnectServer()
{
    for (const QString& message : site->ConnectServer())
        velmora::prompts().message(message);
}

void TMainForm::DisconnectServer()
{
    site->DisconnectServer();
}

void TMainForm::Server_DisConnectClick()
{
    Interval_Timer->setInterval(0);
    Interval_Timer->stop();
    DisconnectServer();
}

void TMainForm::applyLogin(const LoginEntry& entry)
{
    site->ServerAddress = entry.server;
    site->UserID = entry.user;
    site->LoginPassword = entry.password;
    Interval_Timer->setInterval(entry.refreshMs);
    if (entry.refreshMs > 0)
        Interval_Timer->start();
    else
        Interval_Timer->stop();
}

void TMainForm::Server_ConnectClick()
{
    FPassword->showSettings(site->ServerAddress, site->UserID, site->LoginPassword);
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
        site->SaveConnectionSettings();
        Status_ViewClick();
    }
}
