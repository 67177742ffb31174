// Shows the client's main window as the program starts it, for a few seconds,
// so that a screenshot can be taken. Environment:
//   VELMORA_SHOW_LOGIN=1      also shows the login dialog, filled as the
//                             connect command fills it, without blocking
//   VELMORA_SHOW_CHILDREN=1   opens a chart, a data search and the
//                             displacement window; =2 also maximizes the last
//   VELMORA_SHOW_SECONDS=n    how long to stay (default 5)

#include "shell/Main.h"
#include "shell/Password.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelmoraClient"));
    TMainForm window;
    FPassword = new TFPassword(&window);
    window.show();
    if (const int children = qEnvironmentVariableIntValue("VELMORA_SHOW_CHILDREN")) {
        window.Chart_ViewExecute();
        window.Data_ViewExecute();
        window.SumChart_ViewExecute();
        if (children == 2)
            window.mdiArea()->activeSubWindow()->showMaximized();
    }
    if (qEnvironmentVariableIntValue("VELMORA_SHOW_LOGIN") == 1) {
        FPassword->Server1->setText(window.ServerAddress);
        FPassword->ElEdit1->setText(window.UserID);
        FPassword->ElEdit2->setText(window.LoginPassword);
        FPassword->show();
    }
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELMORA_SHOW_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 5) * 1000, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
